// Default demosaic method: scalar definition and row kernels that the compiler vectorises.
#include "sdk/pipeline/DemosaicBilinear.h"

#include "sdk/pipeline/DemosaicBilinearSimd.h"
#include "sdk/pipeline/PlServices.h"

#include <algorithm>
#include <type_traits>

namespace pel {

namespace {

// Sums of up to four samples: 16 bits hold them for 8-bit samples, 32 bits for 16-bit ones.
template <typename T> using Acc = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;

// One interior pixel from its raw neighbours; the definition every form must match.
template <typename T>
void CellPixel(const uint8_t* map, const T* raw, int32_t w, const DemosaicOutput<T>& out, int32_t x,
               int32_t y)
{
    // The row index is widened before the multiplication so that large frames do not overflow 32
    // bits.
    const auto X = [&](int32_t xx, int32_t yy) -> uint32_t {
        return raw[static_cast<std::size_t>(yy) * w + xx];
    };
    T* px = out.Pixel(x, y);
    // The map is indexed by column parity, then row parity, and yields the output channel the
    // sensor measured here; 1 is green, 0 and 2 are the other two colours.
    const uint8_t c = map[2 * (x & 1) + (y & 1)];
    if (c != 1) {
        px[c] = static_cast<T>(X(x, y));
        px[1] = static_cast<T>((X(x - 1, y) + X(x + 1, y) + X(x, y - 1) + X(x, y + 1)) / 4);
        // At a red or blue site the other colour, 2 - c, lies on the four diagonals, while green
        // lies on the four sides. Both means are truncated.
        px[2 - c] = static_cast<T>(
            (X(x - 1, y - 1) + X(x + 1, y - 1) + X(x - 1, y + 1) + X(x + 1, y + 1)) / 4);
    } else {
        // At a green site, h is the colour of the left and right neighbours; the remaining colour,
        // 2 - h, lies above and below.
        const uint8_t h = map[2 * ((x + 1) & 1) + (y & 1)];
        // Green is averaged with the green sample up and to the left instead of being copied: 100
        // and 103 give 101. The row kernels must repeat this exact neighbour to match.
        px[1] = static_cast<T>((X(x, y) + X(x - 1, y - 1)) / 2);
        px[h] = static_cast<T>((X(x - 1, y) + X(x + 1, y)) / 2);
        px[2 - h] = static_cast<T>((X(x, y - 1) + X(x, y + 1)) / 2);
    }
}

// One row of cells for a row whose even columns are green and odd columns hold colour C.
// x, u, d point at column 2 of the raw row and of the rows above and below; o at output
// pixel 2. Green's left-right colour is C, its up-down colour 2 - C.
template <typename T, int N, int C>
inline __attribute__((always_inline)) void
RowGreenFirst(const T* __restrict u, const T* __restrict x, const T* __restrict d, T* __restrict o,
              int32_t pairs)
{
    using A = Acc<T>;
    // A step handles two raw columns and writes two pixels. It reads columns from i - 1 to i + 2,
    // so the caller must leave a raw column to the left of the first pair and one to the right of
    // the last.
    for (int32_t k = 0; k < pairs; ++k) {
        const int32_t i = 2 * k;
        T* __restrict p = o + i * N;
        p[1] = static_cast<T>((A(x[i]) + A(u[i - 1])) >> 1);
        p[C] = static_cast<T>((A(x[i - 1]) + A(x[i + 1])) >> 1);
        p[2 - C] = static_cast<T>((A(u[i]) + A(d[i])) >> 1);
        // The second pixel of the pair starts at offset N and sits on colour C, so its own sample
        // is copied unchanged. For N = 4 the fourth sample of both pixels is not written.
        p[N + C] = x[i + 1];
        p[N + 1] = static_cast<T>((A(x[i]) + A(x[i + 2]) + A(u[i + 1]) + A(d[i + 1])) >> 2);
        p[N + 2 - C] = static_cast<T>((A(u[i]) + A(u[i + 2]) + A(d[i]) + A(d[i + 2])) >> 2);
    }
}

// One row of cells whose even columns hold colour C and odd columns are green; the green's
// left-right colour is then C as well.
template <typename T, int N, int C>
inline __attribute__((always_inline)) void
RowColourFirst(const T* __restrict u, const T* __restrict x, const T* __restrict d, T* __restrict o,
               int32_t pairs)
{
    using A = Acc<T>;
    for (int32_t k = 0; k < pairs; ++k) {
        const int32_t i = 2 * k;
        T* __restrict p = o + i * N;
        // The two pixels swap roles compared with RowGreenFirst: the measured colour comes first
        // and the green site second.
        p[C] = x[i];
        p[1] = static_cast<T>((A(x[i - 1]) + A(x[i + 1]) + A(u[i]) + A(d[i])) >> 2);
        p[2 - C] = static_cast<T>((A(u[i - 1]) + A(u[i + 1]) + A(d[i - 1]) + A(d[i + 1])) >> 2);
        // For the green site at i + 1 the green sample up and to the left is u[i], the same
        // neighbour CellPixel uses.
        p[N + 1] = static_cast<T>((A(x[i + 1]) + A(u[i])) >> 1);
        p[N + C] = static_cast<T>((A(x[i]) + A(x[i + 2])) >> 1);
        p[N + 2 - C] = static_cast<T>((A(u[i + 1]) + A(d[i + 1])) >> 1);
    }
}

template <typename T> using RowFn = void (*)(const T*, const T*, const T*, T*, int32_t);

// Row kernels by [samples per pixel is 4][even columns green][colour is class 2].
template <typename T> struct RowTable {
    // The initialiser in the macro below must follow this index order. Colour rows stand before
    // Green rows because the middle index is 0 when even columns are not green.
    RowFn<T> fn[2][2][2];
};

} // namespace

// The row kernels are compiled twice: for the baseline instruction set and for AVX2. They are
// integer-only, so the vectorised loops give exactly the scalar results.
#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")

#define PEL_BILINEAR_ROWS(NAME, ATTR)                                                              \
    template <typename T, int N, int C>                                                            \
    ATTR void NAME##Green(const T* u, const T* x, const T* d, T* o, int32_t pairs)                 \
    {                                                                                              \
        RowGreenFirst<T, N, C>(u, x, d, o, pairs);                                                 \
    }                                                                                              \
    template <typename T, int N, int C>                                                            \
    ATTR void NAME##Colour(const T* u, const T* x, const T* d, T* o, int32_t pairs)                \
    {                                                                                              \
        RowColourFirst<T, N, C>(u, x, d, o, pairs);                                                \
    }                                                                                              \
    template <typename T> RowTable<T> NAME##Table()                                                \
    {                                                                                              \
        return RowTable<T>{{{{NAME##Colour<T, 3, 0>, NAME##Colour<T, 3, 2>},                       \
                             {NAME##Green<T, 3, 0>, NAME##Green<T, 3, 2>}},                        \
                            {{NAME##Colour<T, 4, 0>, NAME##Colour<T, 4, 2>},                       \
                             {NAME##Green<T, 4, 0>, NAME##Green<T, 4, 2>}}}};                      \
    }

namespace {
// The loop bodies are forced inline so that they are compiled for the instruction set of the
// wrapper around them. Calling a Rows256 kernel requires a processor with AVX2; the kernels do not
// check it.
PEL_BILINEAR_ROWS(Rows128, )
PEL_BILINEAR_ROWS(Rows256, __attribute__((target("avx2"))))
} // namespace

#undef PEL_BILINEAR_ROWS
#pragma GCC pop_options

namespace {

// The interior rows [rowBegin, rowEnd) (source rows); the ring is written by the caller.
template <typename T>
void BilinearRows(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t w, int32_t h,
                  const T* raw, T* output, uint8_t n, uint8_t upsideDown, int32_t rowBegin,
                  int32_t rowEnd)
{
    // A frame of four rows or columns or fewer has no interior, and a pixel needs room for three
    // channels.
    if (h <= 4 || w <= 4 || n < 3) {
        return;
    }
    // The channel map holds four entries for each pattern, one for every combination of column and
    // row parity.
    const uint8_t* map = channelMap + 4 * DemosaicPattern(pattern);
    const DemosaicOutput<T> out{output, DemosaicStride<T>(w, n), h, n, upsideDown != 0};
    // Interior rows are counted in pairs starting at row 2, leaving at least one raw row below the
    // last. Heights 9 and 10 both give 3 pairs, rows 2 to 7. The columns follow the same rule.
    const int32_t cellRows = (h - 5) / 2 + 1;
    const int32_t cellCols = (w - 5) / 2 + 1;
    // The requested range is cut to the interior. Output rows depend on raw samples alone, so a
    // frame can be worked on in separate bands, and a band may start on an odd row because the
    // colours are looked up per row.
    const int32_t yBegin = std::max(2, rowBegin);
    const int32_t yEnd = std::min(2 + 2 * cellRows, rowEnd);
    // Row kernels exist for three and four samples per pixel, so wider pixels take the scalar path
    // whatever form was asked for.
    if (form == KernelForm::Scalar || n > 4) {
        for (int32_t y = yBegin; y < yEnd; ++y) {
            for (int32_t x = 2; x < 2 + 2 * cellCols; ++x) {
                CellPixel(map, raw, w, out, x, y);
            }
        }
        return;
    }
    static const RowTable<T> table128 = Rows128Table<T>();
    // Filling this table just stores function addresses, which is harmless on a processor without
    // AVX2; the kernels run when the form selects them.
    static const RowTable<T> table256 = Rows256Table<T>();
    const bool wide = form == KernelForm::Vector256;
    const RowTable<T>& table = wide ? table256 : table128;
    // Three-sample pixels take the hand-written rows; they leave the last pairs of a row to
    // the compiled loops.
    const bool handRows = n == 3 && (wide || GetCpuFeatures().ssse3);
    for (int32_t y = yBegin; y < yEnd; ++y) {
        // A Bayer row alternates between green and one other colour, so these two classes describe
        // the whole row and select its kernel once, outside the inner loop.
        const uint8_t evenClass = map[y & 1];
        const uint8_t oddClass = map[2 + (y & 1)];
        const bool greenFirst = evenClass == 1;
        const uint8_t colour = greenFirst ? oddClass : evenClass;
        // Raw rows run downwards in memory, while out.Pixel finds the output row and so accounts
        // for upsideDown.
        const T* x = raw + static_cast<std::size_t>(y) * w + 2;
        T* o = out.Pixel(2, y);
        int32_t done = 0;
        if (handRows) {
            // The return value counts finished pairs, not pixels or samples.
            done = wide ? BilinearRow3Avx2(x - w, x, x + w, o, cellCols, greenFirst, colour)
                        : BilinearRow3Ssse3(x - w, x, x + w, o, cellCols, greenFirst, colour);
        }
        const RowFn<T> fn = table.fn[n == 4][greenFirst][colour == 2];
        // A pair is two raw columns and 2 x n output samples: with done = 8 and n = 3, input moves
        // by 16 and output by 48. The even step keeps the colour order, and when no pairs remain
        // the kernel's loop does not run.
        x += 2 * done;
        fn(x - w, x, x + w, o + static_cast<std::size_t>(2 * done) * n, cellCols - done);
    }
}

template <typename T>
void BilinearImpl(KernelForm form, uint8_t pattern, const uint8_t* channelMap, int32_t w, int32_t h,
                  const T* raw, T* output, uint8_t bitDepth, uint8_t n, uint8_t upsideDown)
{
    // The border is written separately because BilinearRows leaves the outer ring alone. For
    // frames too small to have an interior this is the one call that produces output, and bitDepth
    // matters to it alone.
    DemosaicBorder(pattern, channelMap, raw, output, w, h, bitDepth, n, upsideDown);
    BilinearRows(form, pattern, channelMap, w, h, raw, output, n, upsideDown, 0, h);
}

} // namespace

// Writes interior rows only, so a caller that splits a frame into bands must produce the outer
// ring itself.
void DemosaicBilinearRows(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                          const uint8_t* raw, uint8_t* output, uint8_t samplesPerPixel,
                          uint8_t upsideDown, int32_t rowBegin, int32_t rowEnd)
{
    BilinearRows(BestKernelForm(), pattern, channelMap, width, height, raw, output, samplesPerPixel,
                 upsideDown, rowBegin, rowEnd);
}

void DemosaicBilinearRows(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                          const uint16_t* raw, uint16_t* output, uint8_t samplesPerPixel,
                          uint8_t upsideDown, int32_t rowBegin, int32_t rowEnd)
{
    BilinearRows(BestKernelForm(), pattern, channelMap, width, height, raw, output, samplesPerPixel,
                 upsideDown, rowBegin, rowEnd);
}

// Runs the form it is given without testing the processor, so Vector256 may be requested only
// where AVX2 is available. The forms are meant to be interchangeable, with CellPixel as the
// reference for comparing them.
void DemosaicBilinearWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                          int32_t width, int32_t height, const uint8_t* raw, uint8_t* output,
                          uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BilinearImpl(form, pattern, channelMap, width, height, raw, output, bitDepth, samplesPerPixel,
                 upsideDown);
}

void DemosaicBilinearWith(KernelForm form, uint8_t pattern, const uint8_t* channelMap,
                          int32_t width, int32_t height, const uint16_t* raw, uint16_t* output,
                          uint8_t bitDepth, uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BilinearImpl(form, pattern, channelMap, width, height, raw, output, bitDepth, samplesPerPixel,
                 upsideDown);
}

// Covers the whole frame, ring and interior, with the form that BestKernelForm reports.
void DemosaicBilinear(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                      const uint8_t* raw, uint8_t* output, uint8_t bitDepth,
                      uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BilinearImpl(BestKernelForm(), pattern, channelMap, width, height, raw, output, bitDepth,
                 samplesPerPixel, upsideDown);
}

void DemosaicBilinear(uint8_t pattern, const uint8_t* channelMap, int32_t width, int32_t height,
                      const uint16_t* raw, uint16_t* output, uint8_t bitDepth,
                      uint8_t samplesPerPixel, uint8_t upsideDown)
{
    BilinearImpl(BestKernelForm(), pattern, channelMap, width, height, raw, output, bitDepth,
                 samplesPerPixel, upsideDown);
}

} // namespace pel
