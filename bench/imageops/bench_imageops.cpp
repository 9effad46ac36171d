// Image operations on 12 and 24 MP images beside their OpenCV peers, on one thread or on all.
#include "imageops/Convolution.h"
#include "imageops/DibAccess.h"
#include "imageops/Enhance.h"
#include "imageops/LevelOps.h"
#include "imageops/Morphology.h"
#include "imageops/Resample.h"
#include "imageops/ToneOps.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

struct Size {
    const char* name;
    int width;
    int height;
};
constexpr Size kSizes[] = {{"12MP", 4000, 3000}, {"24MP", 6000, 4000}};
constexpr int kBits[] = {8, 24};

// A photograph-like test image: smooth gradients, edges and some noise.
PackedDibPtr MakeImage(int w, int h, int bits)
{
    PackedDibPtr dib = NewDibBlock(w, h, bits);
    if (bits == 8)
        SetGreyPalette(dib.get());
    const int ch = bits / 8;
    uint32_t seed = 12345;
    for (int r = 0; r < h; ++r) {
        uint8_t* row = DibRow(dib.get(), r);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < ch; ++c) {
                seed = seed * 1664525u + 1013904223u;
                const int smooth = (x * (3 + c) / 17 + r / 11) & 255;
                const int block = ((x / 97 + r / 89) & 1) * 60;
                row[x * ch + c] = uint8_t(std::min(255, smooth / 2 + block + int(seed >> 27)));
            }
    }
    return dib;
}

// Zero-copy view of the rows; the PackedDib block owns the pixels and outlives the view.
cv::Mat View(PackedDib* dib)
{
    const int type = dib->header.biBitCount == 24 ? CV_8UC3 : CV_8UC1;
    return cv::Mat(dib->header.biHeight, dib->header.biWidth, type, GetDibBits(dib),
                   size_t(DibRowStride(dib)));
}

// Largest absolute difference and PSNR of two images, leaving a border of `margin` pixels.
void Compare(benchmark::State& state, const cv::Mat& ours, const cv::Mat& peer, int margin)
{
    const cv::Rect inner(margin, margin, ours.cols - 2 * margin, ours.rows - 2 * margin);
    // cv::norm rather than saturated differences summed both ways: OpenCV takes abs(a - b) of
    // two byte images for absdiff(a, b), so such a sum counted every difference twice.
    state.counters["maxdiff"] = cv::norm(ours(inner), peer(inner), cv::NORM_INF);
    state.counters["psnr"] = std::min(99.0, cv::PSNR(ours(inner), peer(inner)));
}

// Runs an in-place operation on a fresh copy of the image every iteration.
void RunInPlace(benchmark::State& state, const PackedDib* pristine,
                const std::function<void(PackedDib*)>& op)
{
    PackedDibPtr work = CloneDibBlock(pristine);
    const size_t bytes = size_t(DibBlockBytes(pristine));
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(work.get(), pristine, bytes);
        state.ResumeTiming();
        op(work.get());
        benchmark::DoNotOptimize(GetDibBits(work.get()));
    }
}

using Ours = std::function<void(PackedDib*)>;
using Peer = std::function<void(const cv::Mat&, cv::Mat&)>;

// Registers "<topic>/<size>/<bits>/ours" and ".../opencv" and checks ours against the peer.
void Pair(const std::string& topic, const Ours& ours, const Peer& peer, int margin,
          std::initializer_list<int> bitCounts = {kBits[0], kBits[1]})
{
    for (const auto& size : kSizes) {
        for (int bits : bitCounts) {
            const std::string base = topic + "/" + size.name + "/" + std::to_string(bits) + "bit";
            benchmark::RegisterBenchmark(
                (base + "/ours").c_str(),
                [=](benchmark::State& state) {
                    PackedDibPtr image = MakeImage(size.width, size.height, bits);
                    {
                        PackedDibPtr checked = CloneDibBlock(image.get());
                        ours(checked.get());
                        cv::Mat expected;
                        peer(View(image.get()), expected);
                        Compare(state, View(checked.get()), expected, margin);
                    }
                    RunInPlace(state, image.get(), ours);
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);
            benchmark::RegisterBenchmark((base + "/opencv").c_str(),
                                         [=](benchmark::State& state) {
                                             PackedDibPtr image =
                                                 MakeImage(size.width, size.height, bits);
                                             PackedDibPtr work = CloneDibBlock(image.get());
                                             const size_t bytes =
                                                 size_t(DibBlockBytes(image.get()));
                                             const cv::Mat src = View(work.get());
                                             cv::Mat dst;
                                             peer(src, dst);
                                             for (auto _ : state) {
                                                 // The same untimed copy as ours before each
                                                 // call: both read a freshly written source
                                                 // after the same pause, in which either
                                                 // side's idle threads may fall asleep.
                                                 state.PauseTiming();
                                                 std::memcpy(work.get(), image.get(), bytes);
                                                 state.ResumeTiming();
                                                 peer(src, dst);
                                                 benchmark::DoNotOptimize(dst.data);
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);
        }
    }
}

void SobelMagnitude(const cv::Mat& src, cv::Mat& out)
{
    // Work images kept between calls, as the operation under test keeps no
    // whole-image buffers either (fresh pages cost more than the arithmetic).
    thread_local cv::Mat gx, gy, fx, fy, mag;
    cv::Sobel(src, gx, CV_16S, 1, 0, 3, 1, 0, cv::BORDER_REPLICATE);
    cv::Sobel(src, gy, CV_16S, 0, 1, 3, 1, 0, cv::BORDER_REPLICATE);
    gx.convertTo(fx, CV_32F);
    gy.convertTo(fy, CV_32F);
    cv::magnitude(fx, fy, mag);
    mag.convertTo(out, src.type());
}

// RotateDib's inverse map from destination (j, i) to source (sx, sy), as an affine matrix.
cv::Mat RotationMatrix(int w, int h, int newW, int newH, float angle)
{
    const double theta = angle / 180.0 * 3.14159265358979323846;
    const float c = float(std::cos(theta)), s = float(std::sin(theta));
    const double tx = -double(c) * (newW / 2) + double(s) * (newH / 2) + w / 2;
    const double ty = -double(s) * (newW / 2) - double(c) * (newH / 2) + h / 2;
    return (cv::Mat_<double>(2, 3) << c, -s, tx, s, c, ty);
}

void RegisterAll()
{
    // The peers are OpenCV's dedicated smoothing calls. Ours divides the weighted sum and cuts
    // the fraction off, where they round to nearest: inside the margin (where ours keeps the
    // input and they replicate the border) outputs differ by at most 1 ("maxdiff").
    Pair(
        "convolution_gauss3", [](PackedDib* d) { ConvolveDib(d, *GetGaussKernel(0), 1, 10); },
        [](const cv::Mat& s, cv::Mat& d) {
            cv::GaussianBlur(s, d, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
        },
        1);
    Pair(
        "convolution_lopass7",
        [](PackedDib* d) { ConvolveDib(d, *GetPredefinedKernel(20), 1, 10); },
        [](const cv::Mat& s, cv::Mat& d) {
            cv::blur(s, d, cv::Size(7, 7), cv::Point(-1, -1), cv::BORDER_REPLICATE);
        },
        3);
    Pair(
        "median3", [](PackedDib* d) { RankFilterDib(d, 3, 1, 50); },
        [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 3); }, 1);
    Pair(
        "median5", [](PackedDib* d) { RankFilterDib(d, 5, 1, 50); },
        [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 5); }, 2);
    const KERNAL& square = *GetPredefinedKernel(KernelSquare3);
    Pair(
        "erode3x3",
        [&square](PackedDib* d) {
            (d->header.biBitCount == 8 ? ErodeDib8 : ErodeDib24)(d, square.points,
                                                                 square.pointCount, 1);
        },
        [](const cv::Mat& s, cv::Mat& d) { cv::erode(s, d, cv::Mat::ones(3, 3, CV_8U)); }, 0);
    Pair(
        "dilate3x3",
        [&square](PackedDib* d) {
            (d->header.biBitCount == 8 ? DilateDib8 : DilateDib24)(d, square.points,
                                                                   square.pointCount, 1);
        },
        [](const cv::Mat& s, cv::Mat& d) { cv::dilate(s, d, cv::Mat::ones(3, 3, CV_8U)); }, 0);
    Pair(
        "sobel", [](PackedDib* d) { SobelEdgeDib(d); },
        [](const cv::Mat& s, cv::Mat& d) { SobelMagnitude(s, d); }, 1);

    // Point operations on pixels (8-bit grey images change their colour table only, so
    // they are measured on 24-bit images).
    Pair(
        "gamma_0.6", [](PackedDib* d) { AdjustDibGamma(d, 0.6); },
        [](const cv::Mat& s, cv::Mat& d) {
            cv::Mat lut(1, 256, CV_8U);
            for (int v = 0; v < 256; ++v)
                lut.at<uint8_t>(v) =
                    cv::saturate_cast<uint8_t>(std::floor(std::pow(v / 255.0, 0.6) * 255.0 + 0.5));
            cv::LUT(s, lut, d);
        },
        0, {24});
    Pair(
        "invert", [](PackedDib* d) { InvertDib(d); },
        [](const cv::Mat& s, cv::Mat& d) { cv::bitwise_not(s, d); }, 0, {24});
    Pair(
        "autolevel", [](PackedDib* d) { AutoLevelDib(d, 0.005, 0.995); },
        [](const cv::Mat& s, cv::Mat& d) {
            // OpenCV has no clipped stretch; the peer does the same amount of work: a
            // histogram and a linear stretch per channel (outputs differ near the ends).
            std::vector<cv::Mat> planes;
            cv::split(s, planes);
            for (cv::Mat& p : planes) {
                cv::Mat hist;
                const int histSize = 256;
                const float range[] = {0, 256};
                const float* ranges[] = {range};
                cv::calcHist(&p, 1, nullptr, cv::Mat(), hist, 1, &histSize, ranges);
                double lo = 0, hi = 255;
                cv::minMaxLoc(p, &lo, &hi);
                p.convertTo(p, CV_8U, 255.0 / std::max(1.0, hi - lo),
                            -lo * 255.0 / std::max(1.0, hi - lo));
            }
            cv::merge(planes, d);
        },
        0, {24});

    // Resampling: ours makes a new block per call; the peer resizes into an output made once,
    // its fastest use.
    for (const auto& size : kSizes) {
        for (int bits : kBits) {
            const std::string base = std::string(size.name) + "/" + std::to_string(bits) + "bit";
            const int newW = size.width * 7 / 10, newH = size.height * 7 / 10;
            benchmark::RegisterBenchmark(
                ("resize_0.7/" + base + "/ours").c_str(),
                [=](benchmark::State& state) {
                    PackedDibPtr image = MakeImage(size.width, size.height, bits);
                    {
                        PackedDibPtr out = CloneDibBlock(image.get());
                        ResizeDib(out, newW, newH, ResizeBilinear);
                        cv::Mat peer;
                        cv::resize(View(image.get()), peer, cv::Size(newW, newH), 0, 0,
                                   cv::INTER_LINEAR);
                        Compare(state, View(out.get()), peer, 2);
                    }
                    for (auto _ : state) {
                        state.PauseTiming();
                        PackedDibPtr work = CloneDibBlock(image.get());
                        state.ResumeTiming();
                        ResizeDib(work, newW, newH, ResizeBilinear);
                        benchmark::DoNotOptimize(work.get());
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);
            benchmark::RegisterBenchmark(
                ("resize_0.7/" + base + "/opencv").c_str(),
                [=](benchmark::State& state) {
                    PackedDibPtr image = MakeImage(size.width, size.height, bits);
                    cv::Mat dst(newH, newW, View(image.get()).type());
                    for (auto _ : state) {
                        // The same untimed copy as ours: both start from a freshly written
                        // source after the same idle pause, and both free it in the timing.
                        state.PauseTiming();
                        PackedDibPtr work = CloneDibBlock(image.get());
                        const cv::Mat src = View(work.get());
                        state.ResumeTiming();
                        cv::resize(src, dst, cv::Size(newW, newH), 0, 0, cv::INTER_LINEAR);
                        benchmark::DoNotOptimize(dst.data);
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);

            const float angle = 30.0f;
            benchmark::RegisterBenchmark(
                ("rotate_30/" + base + "/ours").c_str(),
                [=](benchmark::State& state) {
                    PackedDibPtr image = MakeImage(size.width, size.height, bits);
                    {
                        PackedDibPtr out = CloneDibBlock(image.get());
                        RotateDib(out, angle, RotateQualityBilinear);
                        const int nw = out->header.biWidth, nh = out->header.biHeight;
                        cv::Mat peer;
                        cv::warpAffine(View(image.get()), peer,
                                       RotationMatrix(size.width, size.height, nw, nh, angle),
                                       cv::Size(nw, nh), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                                       cv::BORDER_CONSTANT, cv::Scalar::all(255));
                        // Compare the middle of the picture: the borders differ in how the
                        // background meets the last pixels.
                        const cv::Rect mid(nw / 4, nh / 4, nw / 2, nh / 2);
                        Compare(state, View(out.get())(mid), peer(mid), 0);
                    }
                    for (auto _ : state) {
                        state.PauseTiming();
                        PackedDibPtr work = CloneDibBlock(image.get());
                        state.ResumeTiming();
                        RotateDib(work, angle, RotateQualityBilinear);
                        benchmark::DoNotOptimize(work.get());
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);
            benchmark::RegisterBenchmark(
                ("rotate_30/" + base + "/opencv").c_str(),
                [=](benchmark::State& state) {
                    PackedDibPtr image = MakeImage(size.width, size.height, bits);
                    const cv::Mat src = View(image.get());
                    PackedDibPtr probe = CloneDibBlock(image.get());
                    RotateDib(probe, angle, RotateQualityBilinear);
                    const int nw = probe->header.biWidth, nh = probe->header.biHeight;
                    const cv::Mat m = RotationMatrix(size.width, size.height, nw, nh, angle);
                    for (auto _ : state) {
                        cv::Mat dst;
                        cv::warpAffine(src, dst, m, cv::Size(nw, nh),
                                       cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                                       cv::Scalar::all(255));
                        benchmark::DoNotOptimize(dst.data);
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);

            benchmark::RegisterBenchmark(
                ("histogram/" + base + "/ours").c_str(),
                [=](benchmark::State& state) {
                    PackedDibPtr image = MakeImage(size.width, size.height, bits);
                    int32_t hist[256];
                    const int channel = bits == 8 ? 1 : 2; // grey, or green (byte 1)
                    ComputeDibHistogram(image.get(), hist, channel);
                    cv::Mat peer;
                    const int cvChannel = bits == 8 ? 0 : 1;
                    const int histSize = 256;
                    const float range[] = {0, 256};
                    const float* ranges[] = {range};
                    cv::Mat src = View(image.get());
                    cv::calcHist(&src, 1, &cvChannel, cv::Mat(), peer, 1, &histSize, ranges);
                    double diff = 0;
                    for (int i = 0; i < 256; ++i)
                        diff =
                            std::max(diff, double(std::fabs(peer.at<float>(i) - float(hist[i]))));
                    state.counters["maxdiff"] = diff;
                    for (auto _ : state) {
                        ComputeDibHistogram(image.get(), hist, channel);
                        benchmark::DoNotOptimize(hist);
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);
            benchmark::RegisterBenchmark(
                ("histogram/" + base + "/opencv").c_str(),
                [=](benchmark::State& state) {
                    PackedDibPtr image = MakeImage(size.width, size.height, bits);
                    cv::Mat src = View(image.get());
                    const int cvChannel = bits == 8 ? 0 : 1;
                    const int histSize = 256;
                    const float range[] = {0, 256};
                    const float* ranges[] = {range};
                    for (auto _ : state) {
                        cv::Mat hist;
                        cv::calcHist(&src, 1, &cvChannel, cv::Mat(), hist, 1, &histSize, ranges);
                        benchmark::DoNotOptimize(hist.data);
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.3);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The peer runs single-threaded unless ORB_BENCH_PEER_THREADS gives its thread count. Ours
    // split rows over every processor the process may use: an all-threads comparison sets
    // ORB_BENCH_PEER_THREADS to the core count, a single-thread one runs under `taskset -c 0`.
    const char* peerThreads = std::getenv("ORB_BENCH_PEER_THREADS");
    cv::setNumThreads(peerThreads ? std::atoi(peerThreads) : 1);
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
