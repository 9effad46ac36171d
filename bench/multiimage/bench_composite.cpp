// Colour composite beside OpenCV: four adjusted grey channels tinted red, green, blue and
// white and summed with saturation, against the peer's per-plane lookup, cv::merge and a
// saturating cv::add of the same data. 8-bit planes use cv::LUT; OpenCV's LUT takes only
// 8-bit sources, so the 16-bit peer looks its planes up in a plain loop. Both run on one
// thread; every case checks once that both give the same picture. Interleaved repetitions,
// medians of 5 (the defaults main() adds).
#include "multiimage/composite/CompositeArithmetic.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 5472; // 20 MP
constexpr int kHeight = 3648;
constexpr uint32_t kColours[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
constexpr int kLevels[4][3] = {{60, 55, 45}, {45, 60, 50}, {55, 40, 60}, {50, 70, 40}};

struct Data {
    int bits = 16;
    std::vector<cv::Mat> planes;        // the peer's grey planes, top-down
    std::vector<PackedDibPtr> channels; // the same pictures as the program holds them
    std::vector<cv::Mat> tables;        // per channel: the level table (peer's LUT)
};

// Smooth gradients with noise: the value spread of a fluorescence channel.
cv::Mat MakePlane(int bits, int seed)
{
    const int depth = bits == 8 ? CV_8U : CV_16U;
    cv::Mat plane(kHeight, kWidth, depth);
    std::mt19937 rng{static_cast<uint32_t>(seed)};
    std::uniform_int_distribution<int> noise(-2000, 2000);
    const double maximum = bits == 8 ? 255.0 : 65535.0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            double v = maximum * (0.5 + 0.45 * std::sin((x + seed * 700) * 0.0011) *
                                            std::cos((y - seed * 300) * 0.0017));
            v += noise(rng) * (bits == 8 ? 0.004 : 1.0);
            v = std::clamp(v, 0.0, maximum);
            if (bits == 8)
                plane.at<uint8_t>(y, x) = uint8_t(v);
            else
                plane.at<uint16_t>(y, x) = uint16_t(v);
        }
    return plane;
}

std::unique_ptr<Data> Make(int bits)
{
    auto d = std::make_unique<Data>();
    d->bits = bits;
    for (int k = 0; k < 4; ++k) {
        d->planes.push_back(MakePlane(bits, k + 1));
        PackedDibPtr dib = AllocateDib(kWidth, kHeight, bits == 8 ? 8 : 48);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = DibStoredRow(dib.get(), kHeight - 1 - y);
            if (bits == 8) {
                std::memcpy(row, d->planes[k].ptr<uint8_t>(y), kWidth);
            } else {
                auto* r = reinterpret_cast<uint16_t*>(row);
                const uint16_t* p = d->planes[k].ptr<uint16_t>(y);
                for (int x = 0; x < kWidth; ++x)
                    r[3 * x] = r[3 * x + 1] = r[3 * x + 2] = p[x];
            }
        }
        d->channels.push_back(std::move(dib));
        const std::vector<uint16_t> t =
            BuildLevelTable(bits, kLevels[k][0], kLevels[k][1], kLevels[k][2]);
        cv::Mat table(1, int(t.size()), bits == 8 ? CV_8U : CV_16U);
        for (size_t i = 0; i < t.size(); ++i) {
            if (bits == 8)
                table.at<uint8_t>(0, int(i)) = uint8_t(t[i]);
            else
                table.at<uint16_t>(0, int(i)) = t[i];
        }
        d->tables.push_back(table);
    }
    return d;
}

Data& Shared(int bits)
{
    static std::unique_ptr<Data> d8, d16;
    std::unique_ptr<Data>& d = bits == 8 ? d8 : d16;
    if (!d)
        d = Make(bits);
    return *d;
}

CompositeModel Model(Data& d)
{
    CompositeModel m;
    m.format = {kWidth, kHeight, d.bits, d.bits == 8 ? 24 : 48};
    m.result = AllocateCompositeResult(m.format);
    for (int k = 0; k < 4; ++k) {
        CompositeChannel c;
        c.image = d.channels[size_t(k)].get();
        c.inList = true;
        c.colour = kColours[k];
        c.brightness = kLevels[k][0];
        c.contrast = kLevels[k][1];
        c.gamma = kLevels[k][2];
        m.channels.push_back(std::move(c));
    }
    return m;
}

// The peer's buffers, kept from one run to the next as the composite keeps its result.
struct PeerBuffers {
    std::vector<cv::Mat> looked = std::vector<cv::Mat>(4);
    cv::Mat bgr, white, sum;
};

// The peer: look each plane up, merge red, green and blue, add the white one to all three.
const cv::Mat& Peer(Data& d, PeerBuffers& b)
{
    for (int k = 0; k < 4; ++k) {
        cv::Mat& out = b.looked[size_t(k)];
        if (d.bits == 8) {
            cv::LUT(d.planes[size_t(k)], d.tables[size_t(k)], out);
        } else {
            out.create(kHeight, kWidth, CV_16U);
            const uint16_t* t = d.tables[size_t(k)].ptr<uint16_t>(0);
            for (int y = 0; y < kHeight; ++y) {
                const uint16_t* s = d.planes[size_t(k)].ptr<uint16_t>(y);
                uint16_t* o = out.ptr<uint16_t>(y);
                for (int x = 0; x < kWidth; ++x)
                    o[x] = t[s[x]];
            }
        }
    }
    cv::merge(std::vector<cv::Mat>{b.looked[2], b.looked[1], b.looked[0]}, b.bgr);
    cv::merge(std::vector<cv::Mat>{b.looked[3], b.looked[3], b.looked[3]}, b.white);
    cv::add(b.bgr, b.white, b.sum);
    return b.sum;
}

bool Same(const PackedDib* ours, const cv::Mat& peer, int bits)
{
    for (int y = 0; y < kHeight; ++y) {
        const uint8_t* row = DibStoredRow(ours, kHeight - 1 - y);
        const size_t bytes = size_t(kWidth) * 3 * (bits == 8 ? 1 : 2);
        if (std::memcmp(row, peer.ptr(y), bytes) != 0)
            return false;
    }
    return true;
}

void BM_Compose(benchmark::State& state)
{
    Data& d = Shared(int(state.range(0)));
    CompositeModel m = Model(d);
    for (auto _ : state) {
        Compose(m);
        benchmark::DoNotOptimize(DibBits(m.result.get()));
    }
    PeerBuffers peer;
    if (!Same(m.result.get(), Peer(d, peer), d.bits))
        state.SkipWithError("the composite differs from the peer's picture");
}

void BM_MergeLutPeer(benchmark::State& state)
{
    Data& d = Shared(int(state.range(0)));
    PeerBuffers buffers;
    for (auto _ : state) {
        const cv::Mat& sum = Peer(d, buffers);
        benchmark::DoNotOptimize(sum.data);
    }
}

BENCHMARK(BM_Compose)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MergeLutPeer)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    cv::setNumThreads(1);
    std::vector<char*> args(argv, argv + argc);
    std::string reps = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    args.insert(args.begin() + 1, {reps.data(), interleave.data(), aggregates.data()});
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
