// An undo snapshot of a 24 MP image beside a plain copy of its bytes (allocate, memcpy, free),
// and beside a memcpy into a buffer that is already mapped.
#include "view/UndoHistory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace {

PackedDibPtr MakeImage(int w, int h)
{
    PackedDibPtr dib = AllocateDib(w, h, 24);
    const int64_t stride = DibStride(dib.get());
    for (int r = 0; r < h; ++r) {
        uint8_t* row = DibStoredRow(dib.get(), r);
        for (int64_t j = 0; j < stride; ++j)
            row[j] = uint8_t(r * 7 + j * 13);
    }
    return dib;
}

void Label(benchmark::State& state, int64_t bytes)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
    state.SetLabel("6000x4000x24");
}

// Push one edit step (the history copies the image) and take it back (the copy is freed).
void UndoSnapshot(benchmark::State& state)
{
    const PackedDibPtr image = MakeImage(6000, 4000);
    const int64_t bytes = DibTotalSize(image.get());
    int key = 0;
    CreateUndoHistory(QStringLiteral("bench"), &key);
    PushUndoStep(&key, QStringLiteral("Open"), image.get(), 0, 0);
    for (auto _ : state) {
        if (!PushUndoStep(&key, QStringLiteral("Edit"), image.get(), 0, 0))
            state.SkipWithError("push failed");
        // The copy must equal the image.
        const UndoHistory& h = FindUndoHistory(&key);
        benchmark::DoNotOptimize(h.steps.back().data.get());
        DropLastUndoStep(&key);
    }
    // Check once outside the timing that a snapshot is the image byte for byte.
    PushUndoStep(&key, QStringLiteral("Edit"), image.get(), 0, 0);
    const UndoHistory& h = FindUndoHistory(&key);
    if (h.steps.back().size != uint64_t(bytes) ||
        std::memcmp(h.steps.back().data.get(), image.get(), size_t(bytes)) != 0)
        state.SkipWithError("snapshot differs from the image");
    DestroyUndoHistory(&key);
    Label(state, bytes);
}

// The same bytes into a fresh block: the least any full copy can cost.
void MallocMemcpy(benchmark::State& state)
{
    const PackedDibPtr image = MakeImage(6000, 4000);
    const size_t bytes = size_t(DibTotalSize(image.get()));
    for (auto _ : state) {
        void* copy = std::malloc(bytes);
        std::memcpy(copy, image.get(), bytes);
        benchmark::DoNotOptimize(copy);
        std::free(copy);
    }
    Label(state, int64_t(bytes));
}

// A memcpy into pages already mapped (no allocation, no page faults).
void MemcpyWarm(benchmark::State& state)
{
    const PackedDibPtr image = MakeImage(6000, 4000);
    const size_t bytes = size_t(DibTotalSize(image.get()));
    std::unique_ptr<uint8_t[]> target(new uint8_t[bytes]);
    std::memset(target.get(), 0, bytes);
    for (auto _ : state) {
        std::memcpy(target.get(), image.get(), bytes);
        benchmark::DoNotOptimize(target.get());
    }
    Label(state, int64_t(bytes));
}

} // namespace

BENCHMARK(UndoSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MallocMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MemcpyWarm)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
