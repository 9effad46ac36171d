// Row loop of demosaic method 1 on the hand-vectorised 8-bit kernels.
#include "sdk/pipeline/DemosaicVngSimd.h"

#include <initializer_list>
#include <vector>

namespace pel {

// Every raw row is kept split into its even and odd columns; the estimates of each column
// parity come out split too, and the last step interleaves them with the raw samples into
// pixels. The ring's sides are filled in the row loop, while the rows are cached.
void VngRowsSplit(const VngKernels8& kernels, const DirectionalKernels8& rowKernels,
                  const uint8_t* map, int32_t w, int32_t h, const uint8_t* raw,
                  const DemosaicOutput<uint8_t>& out, int32_t maxValue,
                  const DemosaicBorderSides<uint8_t>& sides)
{
    const std::ptrdiff_t half = (w + 1) / 2;
    // Each slot: the even columns, the odd ones, then the kernels' slack.
    const std::size_t slot = 2 * static_cast<std::size_t>(half) + kVngSlack;
    // Raw rows y - 2 .. y + 2 are in use at once; eight slots, each split when first asked for.
    std::vector<uint8_t> rawSplit(8 * slot + kVngSlack);
    const std::size_t estimates = static_cast<std::size_t>(half) + kVngSlack;
    // The two estimates of the even columns, then of the odd ones.
    std::vector<uint8_t> results(4 * estimates);
    int32_t lastSplit = -1;
    const auto rawRow = [&](int32_t y) {
        while (lastSplit < y) {
            ++lastSplit;
            uint8_t* even = rawSplit.data() + (lastSplit & 7) * slot;
            rowKernels.split(raw + static_cast<std::size_t>(lastSplit) * w, w, even, even + half);
        }
        return static_cast<const uint8_t*>(rawSplit.data() + (y & 7) * slot);
    };
    // Index of column x in a split row.
    const auto at = [&](int32_t x) { return (x & 1) * half + x / 2; };
    // Sites x0, x0 + 2, .. up to column w - 3.
    const auto sites = [&](int32_t x0) { return x0 <= w - 3 ? (w - 3 - x0) / 2 + 1 : 0; };
    const std::size_t n = out.n;
    const int32_t pairs = (w - 4) / 2;
    for (int32_t y = 2; y <= h - 3; ++y) {
        sides.Fill(y);
        // Each output sample's source for the even columns from 2 and for the odd ones from 3.
        const uint8_t* source[2][3];
        for (const int32_t x0 : {2, 3}) {
            const int32_t p = x0 & 1;
            const std::ptrdiff_t i = at(x0);
            const uint8_t* rows[5] = {rawRow(y - 2) + i, rawRow(y - 1) + i, rawRow(y) + i,
                                      rawRow(y + 1) + i, rawRow(y + 2) + i};
            uint8_t* e1 = results.data() + 2 * p * estimates;
            uint8_t* e2 = e1 + estimates;
            const uint8_t c = map[2 * p + (y & 1)];
            const bool green = c == 1;
            (green ? kernels.greenSites : kernels.colourSites)(rows, p == 0 ? half : 1 - half,
                                                               sites(x0), maxValue, e1, e2);
            // Green sites estimate the row's colour (left-right) first, red and blue sites green.
            const uint8_t first = green ? map[2 * (1 - p) + (y & 1)] : 1;
            const uint8_t second = green ? 2 - first : 2 - c;
            source[p][c] = rows[2];
            source[p][first] = e1;
            source[p][second] = e2;
        }
        uint8_t* o = out.Row(y) + 2 * n;
        (n == 3 ? rowKernels.interleave3 : rowKernels.interleave4)(source[0], source[1], pairs, o);
        if ((w - 4) & 1) {
            // Odd widths end on an even column, w - 3.
            uint8_t* px = o + 2 * n * static_cast<std::size_t>(pairs);
            for (int s = 0; s < 3; ++s) {
                px[s] = source[0][s][pairs];
            }
        }
    }
}

} // namespace pel
