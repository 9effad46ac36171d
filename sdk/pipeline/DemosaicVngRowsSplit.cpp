// Row loop of demosaic method 1 on the hand-vectorised kernels, 8- and 16-bit samples.
#include "sdk/pipeline/DemosaicVngRows.h"
#include "sdk/pipeline/DemosaicVngSimd.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace pel {

namespace {

// Every raw row is kept split into its even and odd columns; the estimates of each column
// parity come out split too, and the last step interleaves them with the raw samples into
// pixels. The ring's sides are filled in the row loop, while the rows are cached. Rows whose
// raw rows y - 2 .. y + 2 hold a 16-bit sample above kVngNarrowMax go to the compiler-vectorised
// kernels of form instead.
template <typename T>
void RowsSplit(const VngKernels<T>& kernels, KernelForm form,
               const DemosaicPlaneKernels<T>& rowKernels, const uint8_t* map, int32_t w, int32_t h,
               const T* raw, const DemosaicOutput<T>& out, int32_t maxValue,
               const DemosaicBorderSides<T>& sides)
{
    const std::ptrdiff_t half = (w + 1) / 2;
    // Each slot: the even columns, the odd ones, then the kernels' slack.
    const std::size_t slot = 2 * static_cast<std::size_t>(half) + kVngSlack;
    // Raw rows y - 2 .. y + 2 are in use at once; eight slots, each split when first asked for.
    std::vector<T> rawSplit(8 * slot + kVngSlack);
    const std::size_t estimates = static_cast<std::size_t>(half) + kVngSlack;
    // The two estimates of the even columns, then of the odd ones.
    std::vector<T> results(4 * estimates);
    // The or-ed bits of each raw slot's samples (0 for bytes).
    int32_t rawBits[8] = {};
    // The compiler-vectorised kernels' estimates, for rows the narrow ones cannot take.
    std::vector<int32_t> wide1, wide2;
    int32_t lastSplit = -1;
    const auto rawRow = [&](int32_t y) {
        while (lastSplit < y) {
            ++lastSplit;
            T* even = rawSplit.data() + (lastSplit & 7) * slot;
            rawBits[lastSplit & 7] = rowKernels.split(raw + static_cast<std::size_t>(lastSplit) * w,
                                                      w, even, even + half);
        }
        return static_cast<const T*>(rawSplit.data() + (y & 7) * slot);
    };
    // Index of column x in a split row.
    const auto at = [&](int32_t x) { return (x & 1) * half + x / 2; };
    // Sites x0, x0 + 2, .. up to column w - 3.
    const auto sites = [&](int32_t x0) { return x0 <= w - 3 ? (w - 3 - x0) / 2 + 1 : 0; };
    const std::size_t n = out.n;
    const int32_t pairs = (w - 4) / 2;
    for (int32_t y = 2; y <= h - 3; ++y) {
        sides.Fill(y);
        int32_t bits = 0;
        for (int32_t r = y - 2; r <= y + 2; ++r) {
            rawRow(r);
            bits |= rawBits[r & 7];
        }
        // Each output sample's source for the even columns from 2 and for the odd ones from 3.
        const T* source[2][3];
        for (const int32_t x0 : {2, 3}) {
            const int32_t p = x0 & 1;
            const std::ptrdiff_t i = at(x0);
            const T* rows[5] = {rawRow(y - 2) + i, rawRow(y - 1) + i, rawRow(y) + i,
                                rawRow(y + 1) + i, rawRow(y + 2) + i};
            T* e1 = results.data() + 2 * p * estimates;
            T* e2 = e1 + estimates;
            const uint8_t c = map[2 * p + (y & 1)];
            const bool green = c == 1;
            const std::ptrdiff_t other = p == 0 ? half : 1 - half;
            if (bits <= kVngNarrowMax) {
                (green ? kernels.greenSites : kernels.colourSites)(rows, other, sites(x0), maxValue,
                                                                   e1, e2);
            } else if constexpr (sizeof(T) == 2) {
                wide1.resize(static_cast<std::size_t>(half));
                wide2.resize(static_cast<std::size_t>(half));
                VngRowEstimates(form, green, false, rows, other, sites(x0), maxValue, wide1.data(),
                                wide2.data());
                std::copy_n(wide1.data(), sites(x0), e1);
                std::copy_n(wide2.data(), sites(x0), e2);
            }
            // Green sites estimate the row's colour (left-right) first, red and blue sites green.
            const uint8_t first = green ? map[2 * (1 - p) + (y & 1)] : 1;
            const uint8_t second = green ? 2 - first : 2 - c;
            source[p][c] = rows[2];
            source[p][first] = e1;
            source[p][second] = e2;
        }
        T* o = out.Row(y) + 2 * n;
        (n == 3 ? rowKernels.interleave3 : rowKernels.interleave4)(source[0], source[1], pairs, o);
        if ((w - 4) & 1) {
            // Odd widths end on an even column, w - 3.
            T* px = o + 2 * n * static_cast<std::size_t>(pairs);
            for (int s = 0; s < 3; ++s) {
                px[s] = source[0][s][pairs];
            }
        }
    }
}

} // namespace

void VngRowsSplit(const VngKernels8& kernels, const DemosaicPlaneKernels<uint8_t>& rowKernels,
                  const uint8_t* map, int32_t w, int32_t h, const uint8_t* raw,
                  const DemosaicOutput<uint8_t>& out, int32_t maxValue,
                  const DemosaicBorderSides<uint8_t>& sides)
{
    RowsSplit<uint8_t>(kernels, KernelForm::Vector128, rowKernels, map, w, h, raw, out, maxValue,
                       sides);
}

void VngRowsSplit(const VngKernels16& narrow, KernelForm form,
                  const DemosaicPlaneKernels<uint16_t>& rowKernels, const uint8_t* map, int32_t w,
                  int32_t h, const uint16_t* raw, const DemosaicOutput<uint16_t>& out,
                  int32_t maxValue, const DemosaicBorderSides<uint16_t>& sides)
{
    RowsSplit<uint16_t>(narrow, form, rowKernels, map, w, h, raw, out, maxValue, sides);
}

} // namespace pel
