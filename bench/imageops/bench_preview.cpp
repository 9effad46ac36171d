// The live preview of a 3 x 3 filter on 24 MP images: how long after the last of a burst of
// slider moves the preview of the newest value is ready (the worker, newest value wins), set
// beside the filter's own time on the same image (the copy of the unedited image and the
// filter, as one preview job does) and beside OpenCV's 3 x 3 filter of the same image.
#include "imageops/Convolution.h"
#include "imageops/DibAccess.h"
#include "imageops/PreviewWorker.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000, kHeight = 4000;
// A burst of moves as keyboard auto-repeat or page clicks make them.
constexpr int kMoves = 12;
constexpr auto kMoveGap = std::chrono::milliseconds(15);

std::shared_ptr<const PackedDib> Image(int bits)
{
    PackedDibPtr dib = NewDibBlock(kWidth, kHeight, bits);
    if (bits == 8)
        SetGreyPalette(dib.get());
    uint32_t seed = 12345;
    const int64_t bytes = DibRowStride(dib.get()) * kHeight;
    uint8_t* p = GetDibBits(dib.get());
    for (int64_t i = 0; i < bytes; ++i) {
        seed = seed * 1664525u + 1013904223u;
        p[i] = uint8_t(((i % 4093) / 17 + (seed >> 28)) & 255);
    }
    return std::shared_ptr<const PackedDib>(dib.release(), PackedDibFree{});
}

const std::shared_ptr<const PackedDib>& Pristine(int bits)
{
    static const auto grey = Image(8), colour = Image(24);
    return bits == 8 ? grey : colour;
}

// The 3 x 3 kernels a slider steps through.
constexpr int kKernels[] = {KernelLopass3,  KernelHipass3, KernelLaplace3,
                            KernelUnsharp3, KernelTophat3, KernelWell3};

// The preview job of a slider value, as the live preview runs it: the unedited image copied
// into the block an earlier preview left (or a fresh one), then filtered by the value's kernel.
PreviewOutcome PreviewJob(const std::shared_ptr<const PackedDib>& original, int value,
                          PackedDibPtr spare)
{
    PreviewOutcome out;
    if (spare) {
        std::memcpy(spare.get(), original.get(), size_t(DibTotalSize(original.get())));
        out.image = std::move(spare);
    } else {
        out.image = CopyDib(original.get());
    }
    const KERNAL* kernel = GetPredefinedKernel(kKernels[value % std::size(kKernels)]);
    if (out.image)
        out.status = ConvolveDib(out.image.get(), *kernel, 1, 10);
    return out;
}

// The moves of a burst, 15 ms apart; the time from the last move until the preview of its
// value can be taken.
void BM_PreviewAfterLastMove(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const std::shared_ptr<const PackedDib>& original = Pristine(bits);
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    PreviewWorker worker([&] {
        std::lock_guard<std::mutex> lock(m);
        ready = true;
        cv.notify_all();
    });
    // The steady state of a dialog: the blocks of earlier previews are there to be filled (the
    // first preview of a dialog pays for fresh blocks once).
    worker.Recycle(CopyDib(original.get()));
    worker.Recycle(CopyDib(original.get()));
    int status = 0;
    for (auto _ : state) {
        Clock::time_point last;
        for (int move = 0; move < kMoves; ++move) {
            {
                std::lock_guard<std::mutex> lock(m);
                ready = false;
            }
            last = Clock::now();
            worker.Submit(
                [original, move](const std::function<bool()>&, PackedDibPtr spare) {
                    return PreviewJob(original, move, std::move(spare));
                },
                DibTotalSize(original.get()));
            if (move + 1 < kMoves)
                std::this_thread::sleep_for(kMoveGap);
        }
        std::optional<PreviewOutcome> outcome;
        while (!outcome) {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return ready; });
            ready = false;
            lock.unlock();
            outcome = worker.Take();
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - last).count();
        state.SetIterationTime(seconds);
        status = outcome->status;
        // The view lets go of the preview it showed when the next one arrives.
        worker.Recycle(std::move(outcome->image));
    }
    state.counters["filtered"] = status;
}

// One preview job on its own: the filter's own time on the same image.
void BM_PreviewJobAlone(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const std::shared_ptr<const PackedDib>& original = Pristine(bits);
    int status = 0;
    PackedDibPtr spare = CopyDib(original.get());
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        PreviewOutcome out = PreviewJob(original, 3, std::move(spare));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        status = out.status;
        spare = std::move(out.image);
    }
    state.counters["filtered"] = status;
}

// The peer: the same image copied into a kept buffer and OpenCV's filter2D with the kernel of
// the job above.
void BM_OpenCvCopyAndFilter3x3(benchmark::State& state)
{
    const int bits = int(state.range(0));
    const PackedDib* original = Pristine(bits).get();
    const int type = bits == 8 ? CV_8UC1 : CV_8UC3;
    const cv::Mat source(kHeight, kWidth, type, const_cast<uint8_t*>(GetDibBits(original)),
                         size_t(DibRowStride(original)));
    cv::Mat copy = source.clone(), out = source.clone();
    // The kernel the job of value 3 runs, as filter2D takes it.
    const KERNAL& k = *GetPredefinedKernel(KernelUnsharp3);
    const double sum = double(KernelWeightSum(k));
    cv::Mat kernel = cv::Mat::zeros(k.height, k.width, CV_32F);
    for (int i = 0; i < k.pointCount; ++i)
        kernel.at<float>(k.anchorY - k.points[i].dy, k.anchorX + k.points[i].dx) =
            float(k.weights[i] / (sum != 0 ? sum : 1.0));
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        source.copyTo(copy);
        cv::filter2D(copy, out, -1, kernel);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        benchmark::DoNotOptimize(out.data);
    }
}

} // namespace

BENCHMARK(BM_PreviewAfterLastMove)->Arg(8)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PreviewJobAlone)->Arg(8)->Arg(24)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvCopyAndFilter3x3)
    ->Arg(8)
    ->Arg(24)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
