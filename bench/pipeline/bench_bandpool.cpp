// The band pool's hand-over cost: an empty call, and a short job (a few milliseconds of rows on
// every thread) called back to back or after an idle gap, beside the same rows on one thread.
#include "sdk/pipeline/BandPool.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// About as much memory as a grey 12 MP image scaled by 0.7 writes.
constexpr size_t kBytes = 6 << 20;

void Touch(std::vector<uint8_t>& buf, int part, int parts, uint8_t value)
{
    const size_t begin = buf.size() * size_t(part) / size_t(parts);
    const size_t end = buf.size() * size_t(part + 1) / size_t(parts);
    std::memset(buf.data() + begin, value, end - begin);
}

void BM_EmptyCall(benchmark::State& state)
{
    const pel::BandPoolLease lease;
    const int parts = pel::BandPoolThreads();
    for (auto _ : state)
        pel::RunOnBandPool(parts, [](int part) { benchmark::DoNotOptimize(part); });
}

// range(0): idle microseconds before each call (0: back to back).
void BM_ShortJob(benchmark::State& state)
{
    const pel::BandPoolLease lease;
    const auto gap = std::chrono::microseconds(state.range(0));
    const int parts = pel::BandPoolThreads();
    std::vector<uint8_t> buf(kBytes, 1);
    uint8_t value = 0;
    for (auto _ : state) {
        if (gap.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(gap);
            state.ResumeTiming();
        }
        ++value;
        pel::RunOnBandPool(parts, [&](int part) { Touch(buf, part, parts, value); });
        benchmark::ClobberMemory();
    }
}

void BM_ShortJobOneThread(benchmark::State& state)
{
    std::vector<uint8_t> buf(kBytes, 1);
    uint8_t value = 0;
    for (auto _ : state) {
        ++value;
        Touch(buf, 0, 1, value);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_EmptyCall)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortJob)->Arg(0)->Arg(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShortJobOneThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
