// Border-ring fill, 16-bit clamp and pattern FourCC shared by every demosaic path.
#include "sdk/pipeline/DemosaicFrame.h"

#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <immintrin.h>
#include <initializer_list>

namespace pel {

// Fills the two-pixel ring at a demosaiced frame's edges, clamps 16-bit frames to a maximum value,
// and packs a pattern's four letters into a code, first letter in the lowest byte ("RGGB" becomes
// 0x42474752). A ring pixel keeps its own sample and takes each other channel as the mean of the
// neighbours of that channel within a 3x3 window cut at the frame's edges. Edge rows go through
// BorderPixel at both ends and BorderRow between them; the remaining rows go through
// DemosaicBorderSides, whose constructor must prepare the per-column tables before Fill is called.
// The averaging paths share the reciprocal table and clamp means alike, so they agree wherever
// they meet.
uint32_t DemosaicFourcc(uint8_t pattern)
{
    static constexpr char kNames[4][5] = {"GBRG", "RGGB", "BGGR", "GRBG"};
    const char* s = kNames[DemosaicPattern(pattern)];
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
           static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

namespace {

// ceil(2^32 / d) for the neighbour counts d = 1..8.
constexpr uint64_t kReciprocal[9] = {0,          4294967296u, 2147483648u, 1431655766u, 1073741824u,
                                     858993460u, 715827883u,  613566757u,  536870912u};

// Handles any position by clipping the window on all four sides, at the cost of looking up every
// neighbour's class. The faster paths must keep giving the same results as this one.
template <typename T>
void BorderPixel(const uint8_t* map, const T* in, const DemosaicOutput<T>& out, int32_t w,
                 int32_t h, uint32_t maxValue, int32_t x, int32_t y)
{
    // The map is indexed column parity first: pixel (3, 2) reads entry 2 * 1 + 0 = 2. Swapping the
    // parities would exchange the classes at (1, 0) and (0, 1).
    const uint8_t c = map[2 * (x & 1) + (y & 1)];
    uint32_t sum[3] = {0, 0, 0};
    uint32_t count[3] = {0, 0, 0};
    // Clipping shortens the window instead of mirroring samples, so a corner has three neighbours,
    // an edge pixel five and an inner one eight.
    const int32_t y0 = y > 0 ? y - 1 : 0, y1 = y < h - 1 ? y + 1 : h - 1;
    const int32_t x0 = x > 0 ? x - 1 : 0, x1 = x < w - 1 ? x + 1 : w - 1;
    for (int32_t yy = y0; yy <= y1; ++yy) {
        const T* row = in + static_cast<std::size_t>(yy) * w;
        for (int32_t xx = x0; xx <= x1; ++xx) {
            const uint8_t k = map[2 * (xx & 1) + (yy & 1)];
            // Samples of the pixel's own class are left out, which also drops the centre itself,
            // as that channel is copied rather than averaged.
            if (k != c) {
                sum[k] += row[xx];
                ++count[k];
            }
        }
    }
    T* px = out.Pixel(x, y);
    // Just three samples are written, so a fourth one in the output pixel keeps its value. A
    // channel with no neighbour in the window is also left as it was.
    for (uint8_t k = 0; k < 3; ++k) {
        if (k == c) {
            px[k] = in[static_cast<std::size_t>(y) * w + x];
        } else if (count[k] != 0) {
            // The mean of at most 8 whole samples: the integer quotient equals the truncated
            // double-precision one (a fraction lies at least 1/8 from an integer), and the
            // rounded-up reciprocal gives it exactly for sums below 2^29 (ours stay below 2^19).
            const uint32_t q =
                static_cast<uint32_t>((uint64_t{sum[k]} * kReciprocal[count[k]]) >> 32);
            // An input sample may exceed the bit depth's maximum, so the mean is limited here; the
            // pixel's own sample is copied without this limit. For two neighbours 10 and 13 the
            // sum 23 times 2^31, shifted right by 32, gives 11.
            px[k] = static_cast<T>(q > maxValue ? maxValue : q);
        }
    }
}

// Columns 1 .. w - 2 of a ring row, where no neighbourhood is clipped sideways. The classes
// of a pixel's neighbours, their counts and reciprocals depend only on the column parity, so
// they are set up once per row; the sums are those of BorderPixel.
template <typename T>
void BorderRow(const uint8_t* map, const T* in, const DemosaicOutput<T>& out, int32_t w, int32_t h,
               uint32_t maxValue, int32_t y)
{
    // The first and last frame rows have a window of two rows, others three. With two rows, cls[2]
    // is never filled and never read, since both loops stop at rows.
    const int32_t y0 = y > 0 ? y - 1 : 0, y1 = y < h - 1 ? y + 1 : h - 1;
    const int32_t rows = y1 - y0 + 1;
    struct Kind {
        uint8_t own;
        int8_t cls[3][3]; // class of neighbour (dx + 1, row - y0), -1 when skipped
        uint64_t reciprocal[3];
    } kinds[2];
    for (int parity = 0; parity < 2; ++parity) {
        Kind& k = kinds[parity];
        k.own = map[2 * parity + (y & 1)];
        uint32_t count[3] = {0, 0, 0};
        for (int32_t r = 0; r < rows; ++r) {
            for (int dx = -1; dx <= 1; ++dx) {
                // Adding 2 keeps the column term from going negative: parity 0 with dx -1 gives 1,
                // the odd column to the left. Since x and parity are equal modulo 2, one table
                // serves every second pixel of the row.
                const uint8_t c = map[2 * ((parity + dx + 2) & 1) + ((y0 + r) & 1)];
                const bool skip = c == k.own;
                k.cls[r][dx + 1] = skip ? int8_t{-1} : static_cast<int8_t>(c);
                count[c] += skip ? 0 : 1;
            }
        }
        for (int c = 0; c < 3; ++c) {
            // A count of zero picks reciprocal 0, which the pixel loop below reads as "no such
            // neighbour" and leaves the channel unwritten, as BorderPixel does.
            k.reciprocal[c] = kReciprocal[count[c]];
        }
    }
    // The middle entry steps down only if a second row exists, so no pointer leaves the frame.
    // With two rows, entries 1 and 2 are the same row.
    const T* rowPtr[3] = {in + static_cast<std::size_t>(y0) * w,
                          in + static_cast<std::size_t>(y0 + (rows > 1 ? 1 : 0)) * w,
                          in + static_cast<std::size_t>(y1) * w};
    T* dst = out.Row(y);
    const T* centre = in + static_cast<std::size_t>(y) * w;
    for (int32_t x = 1; x < w - 1; ++x) {
        const Kind& k = kinds[x & 1];
        uint32_t sum[3] = {0, 0, 0};
        for (int32_t r = 0; r < rows; ++r) {
            // The last window row is always taken from entry 2, whether the window has two rows or
            // three. The pointer starts at column x - 1, so dx counts 0..2 here, matching the
            // second index of cls.
            const T* row = rowPtr[r == rows - 1 ? 2 : r] + x - 1;
            for (int dx = 0; dx < 3; ++dx) {
                const int8_t c = k.cls[r][dx];
                if (c >= 0) {
                    sum[c] += row[dx];
                }
            }
        }
        T* px = dst + static_cast<std::size_t>(x) * out.n;
        for (int c = 0; c < 3; ++c) {
            if (c == k.own) {
                px[c] = centre[x];
            } else if (k.reciprocal[c] != 0) {
                // The product needs 64 bits: for a single neighbour the reciprocal is 2^32 itself,
                // and the shift then returns the sum unchanged.
                const uint32_t q =
                    static_cast<uint32_t>((uint64_t{sum[c]} * k.reciprocal[c]) >> 32);
                px[c] = static_cast<T>(q > maxValue ? maxValue : q);
            }
        }
    }
}

// Writes the top two and bottom two rows over their full width and leaves the rows between them
// alone.
template <typename T>
void BorderEdgesImpl(uint8_t pattern, const uint8_t* channelMap, const T* in, T* output, int32_t w,
                     int32_t h, uint8_t depth, uint8_t n, uint8_t upsideDown)
{
    // Below 4 in either direction the ring's two sides would overlap: with h = 3 the row list
    // would be 0, 1, 1, 2. Such a frame's output is left untouched.
    if (w < 4 || h < 4) {
        return;
    }
    // Each pattern owns four consecutive map bytes, one for each combination of column and row
    // parity.
    const uint8_t* map = channelMap + 4 * DemosaicPattern(pattern);
    const uint32_t maxValue = DemosaicMax<T>(depth);
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    for (const int32_t y : {0, 1, h - 2, h - 1}) {
        BorderPixel(map, in, out, w, h, maxValue, 0, y);
        BorderRow(map, in, out, w, h, maxValue, y);
        BorderPixel(map, in, out, w, h, maxValue, w - 1, y);
    }
}

// Completes the ring: the edge rows first, then columns 0, 1, w - 2 and w - 1 of rows 2 .. h - 3.
// The two sets don't overlap, and at h = 4 the second one is empty.
template <typename T>
void BorderImpl(uint8_t pattern, const uint8_t* channelMap, const T* in, T* output, int32_t w,
                int32_t h, uint8_t depth, uint8_t n, uint8_t upsideDown)
{
    if (w < 4 || h < 4) {
        return;
    }
    BorderEdgesImpl(pattern, channelMap, in, output, w, h, depth, n, upsideDown);
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    const DemosaicBorderSides<T> sides(pattern, channelMap, in, out, w, depth);
    for (int32_t y = 2; y <= h - 3; ++y) {
        sides.Fill(y);
    }
}

// Also finishes the tail of both vector versions, so it must accept a count of zero.
void ClampRunScalar(uint16_t* p, std::size_t count, uint16_t m)
{
    for (std::size_t i = 0; i < count; ++i) {
        if (p[i] > m) {
            p[i] = m;
        }
    }
}

// min(a, m) as a - saturate(a - m): plain SSE2, no 16-bit unsigned min needed.
void ClampRun128(uint16_t* p, std::size_t count, uint16_t m)
{
    const __m128i vm = _mm_set1_epi16(static_cast<short>(m));
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        const __m128i a = _mm_loadu_si128(q);
        // With m = 4095, a sample of 5000 has an excess of 905 and becomes 4095, while 100
        // saturates to an excess of 0 and stays 100.
        _mm_storeu_si128(q, _mm_sub_epi16(a, _mm_subs_epu16(a, vm)));
    }
    ClampRunScalar(p + i, count - i, m);
}

// The attribute enables AVX2 for this function alone, so the rest of the file keeps its baseline
// code. It may be called only on a processor that has AVX2.
__attribute__((target("avx2"))) void ClampRun256(uint16_t* p, std::size_t count, uint16_t m)
{
    const __m256i vm = _mm256_set1_epi16(static_cast<short>(m));
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256i* q = reinterpret_cast<__m256i*>(p + i);
        // The minimum has to be unsigned: a signed one would take samples from 32768 up as
        // negative and let them through.
        _mm256_storeu_si256(q, _mm256_min_epu16(_mm256_loadu_si256(q), vm));
    }
    ClampRunScalar(p + i, count - i, m);
}

} // namespace

// Works out, for the four side columns and both row parities, which window samples count towards
// which channel and by what reciprocal, so that Fill only adds and multiplies. The width must be
// at least 4 for the columns to be distinct.
template <typename T>
DemosaicBorderSides<T>::DemosaicBorderSides(uint8_t pattern, const uint8_t* channelMap,
                                            const T* input, const DemosaicOutput<T>& out,
                                            int32_t width, uint8_t bitDepth)
    : in_(input), out_(out), w_(width), max_(DemosaicMax<T>(bitDepth))
{
    const uint8_t* map = channelMap + 4 * DemosaicPattern(pattern);
    const int32_t xs[4] = {0, 1, width - 2, width - 1};
    for (int side = 0; side < 4; ++side) {
        Column& col = columns_[side];
        const int32_t x = xs[side];
        col.x = x;
        col.x0 = x > 0 ? x - 1 : 0;
        // Columns 0 and width - 1 get two window columns, the inner two get three. For x = 0, x0
        // is 0 and the count is 1 - 0 + 1 = 2.
        col.cols = (x < width - 1 ? x + 1 : width - 1) - col.x0 + 1;
        for (int parity = 0; parity < 2; ++parity) {
            Kind& k = col.kinds[parity];
            k.own = map[2 * (x & 1) + parity];
            uint32_t count[3] = {0, 0, 0};
            for (int r = 0; r < 3; ++r) {
                for (int32_t i = 0; i < 3; ++i) {
                    // Window row r is frame row y - 1 + r, whose parity equals that of y + r + 1;
                    // the plus sign avoids a negative term.
                    const uint8_t c = map[2 * ((col.x0 + i) & 1) + ((parity + r + 1) & 1)];
                    // Positions past a clipped window are marked as skipped and stay out of the
                    // counts, so the divisor matches the samples that Fill really adds.
                    const bool skip = i >= col.cols || c == k.own;
                    k.cls[r][i] = skip ? int8_t{-1} : static_cast<int8_t>(c);
                    count[c] += skip ? 0 : 1;
                }
            }
            for (int c = 0; c < 3; ++c) {
                k.reciprocal[c] = kReciprocal[count[c]];
            }
        }
    }
}

// Reads rows y - 1 and y + 1 without clipping, so y must lie in 1 .. h - 2; the callers here pass
// 2 .. h - 3. It changes only the four side pixels of row y.
template <typename T> void DemosaicBorderSides<T>::Fill(int32_t y) const
{
    for (const Column& col : columns_) {
        const Kind& k = col.kinds[y & 1];
        uint32_t sum[3] = {0, 0, 0};
        for (int r = 0; r < 3; ++r) {
            const T* row = in_ + static_cast<std::size_t>(y - 1 + r) * w_ + col.x0;
            for (int32_t i = 0; i < col.cols; ++i) {
                const int8_t c = k.cls[r][i];
                if (c >= 0) {
                    sum[c] += row[i];
                }
            }
        }
        T* px = out_.Pixel(col.x, y);
        for (int c = 0; c < 3; ++c) {
            if (c == k.own) {
                px[c] = in_[static_cast<std::size_t>(y) * w_ + col.x];
            } else if (k.reciprocal[c] != 0) {
                const uint32_t q =
                    static_cast<uint32_t>((uint64_t{sum[c]} * k.reciprocal[c]) >> 32);
                px[c] = static_cast<T>(q > max_ ? max_ : q);
            }
        }
    }
}

namespace {

// Fills the ring's share of rows rowBegin .. rowEnd - 1. Each row is computed from the input
// alone, so bands covering the frame give the same ring as BorderImpl, in whatever order they are
// run.
template <typename T>
void BorderRowsImpl(uint8_t pattern, const uint8_t* channelMap, const T* in, T* output, int32_t w,
                    int32_t h, uint8_t depth, uint8_t n, uint8_t upsideDown, int32_t rowBegin,
                    int32_t rowEnd)
{
    if (w < 4 || h < 4) {
        return;
    }
    const uint8_t* map = channelMap + 4 * DemosaicPattern(pattern);
    const uint32_t maxValue = DemosaicMax<T>(depth);
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    // The range is cut to the frame, and an empty or reversed one writes nothing.
    const int32_t begin = std::max(0, rowBegin);
    const int32_t end = std::min(h, rowEnd);
    // The sides' set-up is only paid by bands that hold side rows.
    const bool sideRows = begin < h - 2 && end > 2;
    // With h = 10, the bands 0 .. 2 and 8 .. 10 (end excluded) hold edge rows only and return
    // through this branch.
    if (!sideRows) {
        for (int32_t y = begin; y < end; ++y) {
            BorderPixel(map, in, out, w, h, maxValue, 0, y);
            BorderRow(map, in, out, w, h, maxValue, y);
            BorderPixel(map, in, out, w, h, maxValue, w - 1, y);
        }
        return;
    }
    const DemosaicBorderSides<T> sides(pattern, channelMap, in, out, w, depth);
    for (int32_t y = begin; y < end; ++y) {
        if (y >= 2 && y < h - 2) {
            sides.Fill(y);
            continue;
        }
        BorderPixel(map, in, out, w, h, maxValue, 0, y);
        BorderRow(map, in, out, w, h, maxValue, y);
        BorderPixel(map, in, out, w, h, maxValue, w - 1, y);
    }
}

} // namespace

// The member definitions live in this source file, so the two sample types in use are instantiated
// here for other files to link against.
template class DemosaicBorderSides<uint8_t>;
template class DemosaicBorderSides<uint16_t>;

void DemosaicBorderEdges(uint8_t pattern, const uint8_t* channelMap, const uint8_t* input,
                         uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BorderEdgesImpl(pattern, channelMap, input, output, width, height, bitDepth, samplesPerPixel,
                    upsideDown);
}

void DemosaicBorderEdges(uint8_t pattern, const uint8_t* channelMap, const uint16_t* input,
                         uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                         uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BorderEdgesImpl(pattern, channelMap, input, output, width, height, bitDepth, samplesPerPixel,
                    upsideDown);
}

// Takes a half-open row range, for callers that process a frame in bands.
void DemosaicBorderRows(uint8_t pattern, const uint8_t* channelMap, const uint8_t* input,
                        uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                        uint8_t samplesPerPixel, uint8_t upsideDown, int32_t rowBegin,
                        int32_t rowEnd)
{
    BorderRowsImpl(pattern, channelMap, input, output, width, height, bitDepth, samplesPerPixel,
                   upsideDown, rowBegin, rowEnd);
}

void DemosaicBorderRows(uint8_t pattern, const uint8_t* channelMap, const uint16_t* input,
                        uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                        uint8_t samplesPerPixel, uint8_t upsideDown, int32_t rowBegin,
                        int32_t rowEnd)
{
    BorderRowsImpl(pattern, channelMap, input, output, width, height, bitDepth, samplesPerPixel,
                   upsideDown, rowBegin, rowEnd);
}

void DemosaicBorder(uint8_t pattern, const uint8_t* channelMap, const uint8_t* input,
                    uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                    uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BorderImpl(pattern, channelMap, input, output, width, height, bitDepth, samplesPerPixel,
               upsideDown);
}

void DemosaicBorder(uint8_t pattern, const uint8_t* channelMap, const uint16_t* input,
                    uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                    uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BorderImpl(pattern, channelMap, input, output, width, height, bitDepth, samplesPerPixel,
               upsideDown);
}

// Clamps in place with the form the caller names; the form is not checked against the processor,
// so Vector256 requires AVX2.
void ClampToBitDepth16With(KernelForm form, uint16_t* frame, int32_t width, int32_t height,
                           uint8_t samplesPerPixel, uint8_t bitDepth)
{
    if (width <= 0 || height <= 0) {
        return;
    }
    const auto m = static_cast<uint16_t>(DemosaicMax<uint16_t>(bitDepth));
    const std::size_t run = static_cast<std::size_t>(width) * samplesPerPixel;
    // Rows start at an even sample offset: width 5 with 3 samples gives a run of 15 and a stride
    // of 16.
    const std::size_t stride = (run + 1) & ~std::size_t{1};
    // A form other than the two vector ones falls back to the scalar loop.
    void (*clamp)(uint16_t*, std::size_t, uint16_t) = form == KernelForm::Vector256 ? ClampRun256
                                                      : form == KernelForm::Vector128
                                                          ? ClampRun128
                                                          : ClampRunScalar;
    if (run == stride) {
        // Contiguous rows: one run over the whole frame.
        clamp(frame, run * static_cast<std::size_t>(height), m);
        return;
    }
    // Going row by row leaves the padding sample after each odd-length run untouched.
    for (int32_t y = 0; y < height; ++y) {
        clamp(frame + static_cast<std::size_t>(y) * stride, run, m);
    }
}

// Never picks the scalar form, since the 128-bit clamp needs nothing beyond SSE2.
KernelForm BestKernelForm()
{
    return GetCpuFeatures().avx2 ? KernelForm::Vector256 : KernelForm::Vector128;
}

void ClampToBitDepth16(uint16_t* frame, int32_t width, int32_t height, uint8_t samplesPerPixel,
                       uint8_t bitDepth)
{
    ClampToBitDepth16With(BestKernelForm(), frame, width, height, samplesPerPixel, bitDepth);
}

} // namespace pel
