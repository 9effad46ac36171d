// PackedDib conversion speed beside the same work done by OpenCV.
#include "image/DibConvert.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>

namespace {

// A deterministic image: byte j of stored row r is (r * 7 + j * 13) & 0xFF.
PackedDibPtr MakeImage(int w, int h, int bits) {
    PackedDibPtr dib = AllocateDib(w, h, bits);
    const int64_t stride = DibStride(dib.get());
    for (int r = 0; r < h; ++r) {
        uint8_t* row = DibStoredRow(dib.get(), r);
        // The loop runs over the stride rather than the visible width, so any padding at the end
        // of a row is filled as well and no byte of the image is left unset.
        for (int64_t j = 0; j < stride; ++j)
            row[j] = uint8_t(r * 7 + j * 13);
    }
    return dib;
}

// A view of the stored rows; the PackedDib owns the pixels and outlives it.
cv::Mat RowsOf(PackedDib* dib, int type) {
    // Passing the stride as the step lets OpenCV skip row padding, and Mat row r is then stored
    // row r. The height is used as the row count, so it must be positive.
    return cv::Mat(dib->header.biHeight, dib->header.biWidth, type, DibBits(dib),
                   size_t(DibStride(dib)));
}

void SetSize(benchmark::State& state, int w, int h) {
    // This adds one per pixel whatever the bit depth, 2,073,600 per iteration at 1920x1080, so
    // rates compare pixels across formats.
    state.SetBytesProcessed(int64_t(state.iterations()) * w * h);
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void Ours48To24(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto src = MakeImage(w, h, 48);
    PackedDibPtr out;
    for (auto _ : state) {
        // Assigning over the previous result frees it inside the loop, so each timing includes
        // allocation and release. The last result survives for the check below.
        out = ConvertDib48To24(src.get());
        benchmark::DoNotOptimize(out.get());
    }
    const uint8_t* in = DibStoredRow(src.get(), h - 1);
    // Samples are little-endian, so byte 5 is the high byte of the first pixel's third sample and
    // must become byte 2 of the output. At h = 1080 it is (1079 * 7 + 5 * 13) & 0xFF = 194.
    if (!out || DibStoredRow(out.get(), h - 1)[2] != in[5])
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void OpenCv48To24(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto src = MakeImage(w, h, 48);
    cv::Mat out;
    for (auto _ : state) {
        out = cv::Mat(); // a new image each time, as the conversion returns one
        RowsOf(src.get(), CV_16UC3).convertTo(out, CV_8UC3, 1.0 / 256.0);
        benchmark::DoNotOptimize(out.data);
    }
    // OpenCV rounds where the conversion truncates: allow one step.
    const int expected = DibStoredRow(src.get(), h - 1)[5];
    // At h = 1080 the sample is 194 * 256 + 181 = 49845; divided by 256 that is 194.7, which
    // rounds to 195 while the high byte is 194.
    if (std::abs(out.at<cv::Vec3b>(h - 1, 0)[2] - expected) > 1)
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void Ours24To32Flipped(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto src = MakeImage(w, h, 24);
    PackedDibPtr out;
    for (auto _ : state) {
        out = ConvertDib24To32Flipped(src.get());
        benchmark::DoNotOptimize(out.get());
    }
    // The flip must bring source row 0 to stored row h - 1. Three bytes cover the first pixel's
    // colours and leave its fourth byte out.
    if (!out || std::memcmp(DibStoredRow(out.get(), h - 1), DibStoredRow(src.get(), 0), 3) != 0)
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void OpenCv24To32Flipped(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto src = MakeImage(w, h, 24);
    cv::Mat bgra, out;
    for (auto _ : state) {
        out = cv::Mat();
        // After the first iteration bgra already has the right size and type, so cvtColor reuses
        // its buffer. Only out is allocated anew each time.
        cv::cvtColor(RowsOf(src.get(), CV_8UC3), bgra, cv::COLOR_BGR2BGRA);
        cv::flip(bgra, out, 0);
        benchmark::DoNotOptimize(out.data);
    }
    if (std::memcmp(out.ptr(h - 1), DibStoredRow(src.get(), 0), 3) != 0)
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void OursFlipInPlace(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto img = MakeImage(w, h, 24);
    // The value is copied, not pointed to, because the flips overwrite the row it came from.
    const uint8_t first = DibStoredRow(img.get(), 0)[0];
    int64_t flips = 0;
    for (auto _ : state) {
        FlipDibRowsInPlace(img.get());
        ++flips;
    }
    // After an odd number of flips the original first row lies at h - 1, after an even number back
    // at 0. The fill makes the two differ: at h = 1080 their first bytes are 0 and 129.
    const uint8_t now = DibStoredRow(img.get(), (flips & 1) ? h - 1 : 0)[0];
    if (now != first)
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void OpenCvFlipInPlace(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto img = MakeImage(w, h, 24);
    cv::Mat rows = RowsOf(img.get(), CV_8UC3);
    const uint8_t first = rows.ptr(0)[0];
    int64_t flips = 0;
    for (auto _ : state) {
        // Source and destination are the same Mat over img's pixels, so OpenCV flips in place
        // without a new image, and img must stay alive throughout.
        cv::flip(rows, rows, 0);
        ++flips;
    }
    if (rows.ptr((flips & 1) ? h - 1 : 0)[0] != first)
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void OursGreyTo32(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto src = MakeImage(w, h, 8); // grey table from AllocateDib
    PackedDibPtr out;
    for (auto _ : state) {
        out = ConvertPaletteDibTo32(src.get(), false);
        benchmark::DoNotOptimize(out.get());
    }
    // Byte 4 starts the second output pixel, which must equal the second grey index in the same
    // row, (7 + 13) = 20. This needs a table mapping each index to itself and an image of at least
    // 2x2.
    if (!out || DibStoredRow(out.get(), 1)[4] != DibStoredRow(src.get(), 1)[1])
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void OpenCvGreyTo32(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    auto src = MakeImage(w, h, 8);
    cv::Mat out;
    for (auto _ : state) {
        out = cv::Mat();
        // OpenCV has no palette here: it copies the grey byte into three channels and sets alpha
        // to 255.
        cv::cvtColor(RowsOf(src.get(), CV_8UC1), out, cv::COLOR_GRAY2BGRA);
        benchmark::DoNotOptimize(out.data);
    }
    if (out.ptr(1)[4] != DibStoredRow(src.get(), 1)[1])
        state.SkipWithError("wrong output");
    SetSize(state, w, h);
}

void Sizes(benchmark::internal::Benchmark* b) {
    // The argument order is width, then height, as every benchmark reads range(0) and range(1).
    b->Args({1920, 1080})->Args({4096, 3000})->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(Ours48To24)->Apply(Sizes);
BENCHMARK(OpenCv48To24)->Apply(Sizes);
BENCHMARK(Ours24To32Flipped)->Apply(Sizes);
BENCHMARK(OpenCv24To32Flipped)->Apply(Sizes);
BENCHMARK(OursFlipInPlace)->Apply(Sizes);
BENCHMARK(OpenCvFlipInPlace)->Apply(Sizes);
BENCHMARK(OursGreyTo32)->Apply(Sizes);
BENCHMARK(OpenCvGreyTo32)->Apply(Sizes);

BENCHMARK_MAIN();
