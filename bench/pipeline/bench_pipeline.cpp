// Benchmarks of the orientation, binning and sharpening kernels beside OpenCV and memcpy.
#include "sdk/pipeline/AlignedBuffer.h"
#include "sdk/pipeline/BandPool.h"
#include "sdk/pipeline/Binning.h"
#include "sdk/pipeline/Orientation.h"
#include "sdk/pipeline/Pl.h"
#include "sdk/pipeline/PlServices.h"
#include "sdk/pipeline/QuarterTurnCopy.h"
#include "sdk/pipeline/UnsharpMask.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace pel;

namespace {

struct Size {
    int w, h;
};
constexpr Size kSizes[] = {{1920, 1080}, {3840, 2160}, {5472, 3648}};

// Frame of random samples of the given depth; 3 samples per pixel unless mono.
cv::Mat RandomFrame(Size s, int depth, int channels)
{
    const int type = depth == 8 ? CV_8UC(channels) : CV_16UC(channels);
    cv::Mat m(s.h, s.w, type);
    std::mt19937 rng(42);
    if (depth == 8) {
        for (size_t i = 0; i < m.total() * channels; ++i) {
            m.data[i] = static_cast<uint8_t>(rng());
        }
    } else {
        auto* p = reinterpret_cast<uint16_t*>(m.data);
        for (size_t i = 0; i < m.total() * channels; ++i) {
            p[i] = static_cast<uint16_t>(rng() & ((1u << depth) - 1));
        }
    }
    return m;
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "output check failed: %s\n", what.c_str());
    std::exit(1);
}

void SetBytes(benchmark::State& state, const cv::Mat& m)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * m.total() * m.elemSize());
    state.counters["Mpx/s"] = benchmark::Counter(
        static_cast<double>(m.total()) * 1e-6 * state.iterations(), benchmark::Counter::kIsRate);
}

// A copy of m in memory from the SDK's own allocator, as its frame and scratch buffers are.
cv::Mat SdkOwned(const cv::Mat& m, AlignedBuffer& buffer)
{
    if (!buffer.Allocate(m.total() * m.elemSize())) {
        Fail("allocation");
    }
    cv::Mat owned(m.rows, m.cols, m.type(), buffer.data());
    m.copyTo(owned);
    return owned;
}

// Benchmarks named "…_all" keep the band pool running for the whole benchmark, so that ours
// run on every thread of it, as in a pipeline; the others run on the calling thread alone.
class PoolFor {
public:
    explicit PoolFor(bool all)
    {
        if (all) {
            lease_.emplace();
        }
    }
    int Bands() const { return BandPoolThreads(); }

private:
    std::optional<BandPoolLease> lease_;
};

// A copy from one buffer into another, both from SDK memory: a random frame, a second buffer
// of its size, and the bands the pool splits the work into.
struct CopyBench {
    PoolFor pool;
    AlignedBuffer source, target;
    cv::Mat src, dst;
    int bands;
    CopyBench(Size s, int depth, bool all)
        : pool(all), src(SdkOwned(RandomFrame(s, depth, 3), source)), dst(SdkOwned(src, target)),
          bands(pool.Bands())
    {
    }
};

std::string Name(const char* op, const char* who, Size s, int depth)
{
    return std::string(op) + "/" + who + "/" + std::to_string(s.w) + "x" + std::to_string(s.h) +
           "/" + std::to_string(depth) + "bit";
}

// Our images are cv::Mat buffers: rows of 3 x width samples are multiples of 4 bytes here.
void OurFlip(const cv::Mat& m, uint8_t mirror)
{
    if (m.depth() == CV_8U) {
        FlipImage8(mirror, m.cols, m.rows, m.data, 3, 0);
    } else {
        FlipImage16(mirror, m.cols, m.rows, reinterpret_cast<uint16_t*>(m.data), 3, 0);
    }
}

void RegisterFlips(Size s, int depth)
{
    for (int code : {1, 0}) {
        const char* op = code == 1 ? "flip_h" : "flip_v";
        const uint8_t mirror = code == 1 ? 1 : 2;
        benchmark::RegisterBenchmark(Name(op, "ours", s, depth).c_str(), [=](benchmark::State& st) {
            cv::Mat m = RandomFrame(s, depth, 3);
            cv::Mat ref;
            cv::flip(m, ref, code);
            cv::Mat chk = m.clone();
            OurFlip(chk, mirror);
            if (cv::norm(chk, ref, cv::NORM_INF) != 0) {
                Fail(op);
            }
            for (auto _ : st) {
                OurFlip(m, mirror);
                benchmark::ClobberMemory();
            }
            SetBytes(st, m);
        });
        benchmark::RegisterBenchmark(Name(op, "opencv", s, depth).c_str(),
                                     [=](benchmark::State& st) {
                                         cv::Mat m = RandomFrame(s, depth, 3);
                                         cv::Mat dst(m.size(), m.type());
                                         cv::flip(m, dst, code);
                                         for (auto _ : st) {
                                             cv::flip(m, dst, code);
                                             benchmark::ClobberMemory();
                                         }
                                         SetBytes(st, m);
                                     });
    }
}

void RegisterRotations(Size s, int depth)
{
    struct Turn {
        int angle;
        bool all;
    };
    // The quarter turn again on all threads, beside memcpy_rgb_all (OpenCV's rotate has one).
    for (const Turn turn : {Turn{90, false}, Turn{180, false}, Turn{90, true}}) {
        const int angle = turn.angle;
        const bool all = turn.all;
        const std::string op = "rotate" + std::to_string(angle) + (all ? "_all" : "");
        benchmark::RegisterBenchmark(
            Name(op.c_str(), "ours", s, depth).c_str(), [=](benchmark::State& st) {
                const PoolFor pool(all);
                AlignedBuffer image, scratchBuffer;
                cv::Mat m = SdkOwned(RandomFrame(s, depth, 3), image);
                cv::Mat ref;
                cv::rotate(m, ref, angle == 90 ? cv::ROTATE_90_COUNTERCLOCKWISE : cv::ROTATE_180);
                const size_t bytes = m.total() * m.elemSize();
                if (!scratchBuffer.Allocate(bytes)) {
                    Fail("allocation");
                }
                const std::span<unsigned char> scratch(scratchBuffer.data(), bytes);
                cv::Mat chk = m.clone();
                auto run = [&](cv::Mat& img, int w, int h) {
                    if (img.depth() == CV_8U) {
                        if (angle == 90) {
                            RotateImage90(img.data, bytes, scratch.data(), bytes, w, h, 3);
                        } else {
                            RotateImage180(img.data, w, h, 3);
                        }
                    } else {
                        auto* p = reinterpret_cast<uint16_t*>(img.data);
                        auto* q = reinterpret_cast<uint16_t*>(scratch.data());
                        if (angle == 90) {
                            RotateImage90(p, bytes, q, bytes, w, h, 3);
                        } else {
                            RotateImage180(p, w, h, 3);
                        }
                    }
                };
                run(chk, m.cols, m.rows);
                // Our buffer order is bottom-up, so a clockwise turn of the bitmap is a
                // counter-clockwise turn of the top-down matrix.
                cv::Mat chkView(ref.rows, ref.cols, ref.type(), chk.data);
                if (cv::norm(chkView, ref, cv::NORM_INF) != 0) {
                    Fail(op);
                }
                int w = m.cols, h = m.rows;
                for (auto _ : st) {
                    run(m, w, h);
                    if (angle == 90) {
                        std::swap(w, h);
                    }
                    benchmark::ClobberMemory();
                }
                SetBytes(st, m);
            });
        if (all) {
            continue;
        }
        benchmark::RegisterBenchmark(
            Name(op.c_str(), "opencv", s, depth).c_str(), [=](benchmark::State& st) {
                cv::Mat m = RandomFrame(s, depth, 3);
                cv::Mat dst;
                const int code = angle == 90 ? cv::ROTATE_90_CLOCKWISE : cv::ROTATE_180;
                for (auto _ : st) {
                    cv::rotate(m, dst, code);
                    benchmark::ClobberMemory();
                }
                SetBytes(st, m);
            });
    }
}

// The turn's copy alone, from one SDK buffer into another, without the copy into scratch that
// RotateImage90 makes first: what the kernel costs beside memcpy of the same bytes.
void RegisterTurnCopy(Size s, int depth, bool all)
{
    benchmark::RegisterBenchmark(
        Name(all ? "turn90_copy_all" : "turn90_copy", "ours", s, depth).c_str(),
        [=](benchmark::State& st) {
            const CopyBench bench(s, depth, all);
            const cv::Mat& m = bench.src;
            TurnCopy t;
            t.src = m.data;
            t.srcStride = m.step;
            t.dst = bench.dst.data;
            t.dstStride = static_cast<std::size_t>(s.h) * m.elemSize();
            t.width = s.w;
            t.height = s.h;
            t.pixelBytes = static_cast<uint32_t>(m.elemSize());
            t.clockwise = false;
            t.wholeLines = TurnWritesWholeLines(m.total() * m.elemSize(), t.pixelBytes);
            QuarterTurnCopyBands(t, bench.bands, GetCpuFeatures());
            // Counter-clockwise on the bottom-up bitmap is clockwise on the top-down matrix.
            cv::Mat ref;
            cv::rotate(m, ref, cv::ROTATE_90_CLOCKWISE);
            if (cv::norm(cv::Mat(ref.rows, ref.cols, ref.type(), bench.dst.data), ref,
                         cv::NORM_INF) != 0) {
                Fail("turn90_copy");
            }
            for (auto _ : st) {
                QuarterTurnCopyBands(t, bench.bands, GetCpuFeatures());
                benchmark::ClobberMemory();
            }
            SetBytes(st, m);
        });
}

void RegisterMemcpy(Size s, int depth)
{
    // Source and destination from the SDK's allocator, like the turns' image and scratch; on
    // all threads, bands of rows on the band pool.
    for (const bool all : {false, true}) {
        benchmark::RegisterBenchmark(
            Name(all ? "memcpy_rgb_all" : "memcpy_rgb", "memcpy", s, depth).c_str(),
            [=](benchmark::State& st) {
                const CopyBench bench(s, depth, all);
                const cv::Mat& m = bench.src;
                const int bands = bench.bands;
                unsigned char* const out = bench.dst.data;
                std::memcpy(out, m.data, m.total() * m.elemSize()); // touch the pages
                for (auto _ : st) {
                    RunOnBandPool(bands, [&](int i) {
                        const size_t first = m.step * (m.rows * size_t(i) / bands);
                        const size_t end = m.step * (m.rows * size_t(i + 1) / bands);
                        std::memcpy(out + first, m.data + first, end - first);
                    });
                    benchmark::ClobberMemory();
                }
                SetBytes(st, m);
            });
    }
    benchmark::RegisterBenchmark(Name("memcpy_raw", "memcpy", s, depth).c_str(),
                                 [=](benchmark::State& st) {
                                     cv::Mat m = RandomFrame(s, depth, 1);
                                     cv::Mat dst(m.size(), m.type());
                                     const size_t bytes = m.total() * m.elemSize();
                                     std::memcpy(dst.data, m.data, bytes); // touch the pages
                                     for (auto _ : st) {
                                         std::memcpy(dst.data, m.data, bytes);
                                         benchmark::ClobberMemory();
                                     }
                                     SetBytes(st, m);
                                 });
}

void OurBin2(cv::Mat& m, bool bayer)
{
    if (m.depth() == CV_8U) {
        BinKernel2_v5(m.data, m.cols, m.rows, 8, bayer);
    } else {
        BinKernel2_v6(reinterpret_cast<uint16_t*>(m.data), m.cols, m.rows, 12, bayer);
    }
}

void RegisterBinning(Size s, int depth)
{
    for (bool bayer : {false, true}) {
        const char* op = bayer ? "bin2_avg_bayer" : "bin2_avg_mono";
        benchmark::RegisterBenchmark(Name(op, "ours", s, depth).c_str(), [=](benchmark::State& st) {
            const cv::Mat src = RandomFrame(s, depth, 1);
            cv::Mat chk = src.clone();
            OurBin2(chk, bayer);
            if (!bayer) {
                // Floor of the 2 x 2 mean at a grid of sample points.
                const int ow = s.w / 2, oh = s.h / 2;
                for (int y = 0; y < oh; y += 97) {
                    for (int x = 0; x < ow; x += 89) {
                        uint32_t t = 0;
                        for (int k = 0; k < 4; ++k) {
                            t += depth == 8 ? src.at<uint8_t>(2 * y + k / 2, 2 * x + k % 2)
                                            : src.at<uint16_t>(2 * y + k / 2, 2 * x + k % 2);
                        }
                        const uint32_t got =
                            depth == 8 ? chk.data[y * ow + x]
                                       : reinterpret_cast<uint16_t*>(chk.data)[y * ow + x];
                        if (got != t / 4) {
                            Fail(op);
                        }
                    }
                }
            }
            cv::Mat m = src.clone();
            for (auto _ : st) {
                // Binning works in place; the cost does not depend on the contents, so the
                // frame is not restored between runs.
                OurBin2(m, bayer);
                benchmark::ClobberMemory();
            }
            SetBytes(st, src);
        });
    }
    benchmark::RegisterBenchmark(
        Name("bin2_avg_mono", "opencv_area", s, depth).c_str(), [=](benchmark::State& st) {
            const cv::Mat src = RandomFrame(s, depth, 1);
            cv::Mat dst;
            for (auto _ : st) {
                cv::resize(src, dst, cv::Size(s.w / 2, s.h / 2), 0, 0, cv::INTER_AREA);
                benchmark::ClobberMemory();
            }
            SetBytes(st, src);
        });
    // The same area mean over a Bayer mosaic: each pair of rows seen as one row of two-sample
    // pixels, so a 2 x 2 area of that view averages the four same-colour sites that the bayer
    // variant bins (row pairs 4q, 4q + 2 and 4q + 1, 4q + 3 into output rows 2q and 2q + 1, in
    // our output layout). OpenCV rounds the mean where ours truncates it.
    benchmark::RegisterBenchmark(
        Name("bin2_avg_bayer", "opencv_area", s, depth).c_str(), [=](benchmark::State& st) {
            const cv::Mat src = RandomFrame(s, depth, 1);
            const int pairType = depth == 8 ? CV_8UC2 : CV_16UC2;
            const cv::Mat view(s.h / 2, s.w, pairType, src.data, 2 * src.step);
            cv::Mat dst;
            cv::resize(view, dst, cv::Size(s.w / 2, s.h / 4), 0, 0, cv::INTER_AREA);
            cv::Mat ours = src.clone();
            OurBin2(ours, true);
            // Both hold w / 2 x h / 2 samples in the same order; the means differ by rounding.
            const cv::Mat oursBinned(s.h / 4, s.w, depth == 8 ? CV_8UC1 : CV_16UC1, ours.data);
            if (cv::norm(oursBinned, dst.reshape(1), cv::NORM_INF) > 1) {
                Fail("bayer area peer");
            }
            for (auto _ : st) {
                cv::resize(view, dst, cv::Size(s.w / 2, s.h / 4), 0, 0, cv::INTER_AREA);
                benchmark::ClobberMemory();
            }
            SetBytes(st, src);
        });
}

void RegisterUsm(Size s, int depth)
{
    benchmark::RegisterBenchmark(
        Name("usm_r2", "ours", s, depth).c_str(), [=](benchmark::State& st) {
            const cv::Mat src = RandomFrame(s, depth, 3);
            auto run = [&](auto* pl, cv::Mat& img, bool simd) {
                pl->bytesPerPixel = 3;
                pl->bitDepth = static_cast<uint8_t>(depth);
                pl->bufferWidth = s.w;
                pl->bufferHeight = s.h;
                pl->params.options = WithUsmStrength(0, 150);
                pl->usmRadius = 2;
                pl->usmThreshold = 3;
                pl->useSimd = simd ? 1 : 0;
                using S = typename std::remove_pointer_t<decltype(pl)>::sample_type;
                PL_UnsharpMask(pl, reinterpret_cast<S*>(img.data), s.w, s.h);
            };
            cv::Mat a = src.clone(), b = src.clone();
            if (depth == 8) {
                PL8 p1, p2;
                run(&p1, a, false);
                run(&p2, b, true);
            } else {
                PL16 p1, p2;
                run(&p1, a, false);
                run(&p2, b, true);
            }
            if (cv::norm(a, b, cv::NORM_INF) != 0 || cv::norm(a, src, cv::NORM_INF) == 0) {
                Fail("usm");
            }
            cv::Mat m = src.clone();
            if (depth == 8) {
                PL8 pl;
                run(&pl, m, true); // buffers are allocated on the first frame
                for (auto _ : st) {
                    run(&pl, m, true);
                    benchmark::ClobberMemory();
                }
            } else {
                PL16 pl;
                run(&pl, m, true);
                for (auto _ : st) {
                    run(&pl, m, true);
                    benchmark::ClobberMemory();
                }
            }
            SetBytes(st, src);
        });
    benchmark::RegisterBenchmark(Name("usm_r2", "opencv", s, depth).c_str(),
                                 [=](benchmark::State& st) {
                                     const cv::Mat src = RandomFrame(s, depth, 3);
                                     cv::Mat blur, out;
                                     cv::GaussianBlur(src, blur, cv::Size(5, 5), 1.1);
                                     cv::addWeighted(src, 2.5, blur, -1.5, 0, out);
                                     for (auto _ : st) {
                                         cv::GaussianBlur(src, blur, cv::Size(5, 5), 1.1);
                                         cv::addWeighted(src, 2.5, blur, -1.5, 0, out);
                                         benchmark::ClobberMemory();
                                     }
                                     SetBytes(st, src);
                                 });
}

} // namespace

int main(int argc, char** argv)
{
    // The peer runs single-threaded unless ORB_BENCH_PEER_THREADS gives its thread count
    // (the machine's core count for an all-threads comparison; ours stay on one thread).
    const char* peerThreads = std::getenv("ORB_BENCH_PEER_THREADS");
    cv::setNumThreads(peerThreads ? std::atoi(peerThreads) : 1);
    for (const Size& s : kSizes) {
        for (int depth : {8, 12}) {
            RegisterMemcpy(s, depth);
            RegisterFlips(s, depth);
            RegisterRotations(s, depth);
            RegisterTurnCopy(s, depth, false);
            RegisterTurnCopy(s, depth, true);
            RegisterBinning(s, depth);
            RegisterUsm(s, depth);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
