// Brightness, contrast, gamma, HMS, invert, grey scale and channel operations.
#include "imageops/ToneOps.h"

#include "imageops/DibAccess.h"
#include "imageops/PointRows.h"
#include "imageops/RowRanges.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

using Lut = std::array<uint8_t, 256>;

// Colour walk shared by the table-driven operations: the first colour-count
// entries of the table, or the colour bytes of every 24- or 32-bit pixel
// (the fourth byte of a 32-bit pixel is not a colour and is skipped).
// Returns false when the image has a layout the walk does not serve.
template <class Fn> bool ForEachColor(PackedDib* dib, bool useTable, Fn&& fn)
{
    const auto& h = dib->header;
    if (useTable) {
        // Palette pixels are only indices, so changing the table recolours the image without
        // touching a pixel.
        RgbQuad* table = DibColors(dib);
        const uint32_t count = DibColorCount(dib);
        for (uint32_t i = 0; i < count; ++i)
            fn(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
        return true;
    }
    if (h.biBitCount != 24 && h.biBitCount != 32)
        return false;
    // In the pixel walk fn runs on several threads at once, so it may change only the three bytes
    // it is given and must not write to captured state.
    const int step = h.biBitCount / 8;
    const int64_t width = h.biWidth;
    // Every pixel is independent, so row ranges run at once on the row pool.
    ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
        for (int64_t r = begin; r < end; ++r) {
            uint8_t* p = DibRow(dib, r);
            for (int64_t x = 0; x < width; ++x, p += step)
                fn(p[0], p[1], p[2]);
        }
    });
    return true;
}

// The colour bytes of every row of a 24- or 32-bit image, as runs that MapBytes and XorBytes
// take: which bytes of each 4 are colours (the fourth byte of a 32-bit pixel is not), and the
// rows split into ranges on the row pool.
template <class Fn> void ForEachColorRun(PackedDib* dib, Fn&& run)
{
    const auto& h = dib->header;
    static constexpr uint8_t kAll[4] = {0, 0, 0, 0};
    static constexpr uint8_t kSkipFourth[4] = {0, 0, 0, 1};
    const uint8_t* skip = h.biBitCount == 32 ? kSkipFourth : kAll;
    // Colour and fourth bytes of one row, without its padding: 10 pixels give 30 bytes at 24 bits
    // and 40 at 32 bits.
    const int64_t bytes = int64_t(h.biWidth) * (h.biBitCount / 8);
    ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
        for (int64_t r = begin; r < end; ++r)
            run(DibRow(dib, r), bytes, skip);
    });
}

// The same 256-entry map serves all three channels, so the pixel path can treat a row as plain
// bytes and needs only the skip pattern. Without a table, bit counts other than 24 and 32 are left
// unchanged.
void ApplyLut(PackedDib* dib, const Lut& t, bool useTable)
{
    if (useTable) {
        ForEachColor(dib, true, [&](uint8_t& b, uint8_t& g, uint8_t& r) {
            b = t[b];
            g = t[g];
            r = t[r];
        });
        return;
    }
    const int bits = dib->header.biBitCount;
    if (bits != 24 && bits != 32)
        return;
    ForEachColorRun(dib, [&](uint8_t* row, int64_t bytes, const uint8_t* skip) {
        MapBytes(t.data(), row, bytes, skip);
    });
}

// Brightness and contrast: colour table for palette bit counts, pixels for 24-bit only.
void ApplyLutByBitCount(PackedDib* dib, const Lut& t)
{
    // A 32-bit image matches neither branch and stays as it is, although ApplyLut itself could
    // walk it.
    const int bits = dib->header.biBitCount;
    if (IsPaletteBits(bits))
        ApplyLut(dib, t, true);
    else if (bits == 24)
        ApplyLut(dib, t, false);
}

// Gamma and HMS choose by the colour count: a table when there is one, pixels otherwise.
bool WalkableByColorCount(const PackedDib* dib)
{
    if (DibColorCount(dib) != 0)
        return true;
    return dib->header.biBitCount == 24 || dib->header.biBitCount == 32;
}

} // namespace

// Brightening scales and darkening subtracts a share of the value, so black stays black either
// way. With amount 51 the factor is 255 / 204 = 1.25: 100 becomes 125, and everything from 204 up
// reaches 255. With amount -51, 100 loses 5100 / 255 = 20 and becomes 80.
void AdjustDibBrightness(PackedDib* dib, int amount)
{
    if (!dib || amount == 0)
        return;
    Lut t{};
    for (int v = 0; v < 256; ++v) {
        int d;
        if (amount >= 255)
            d = v == 0 ? 0 : 255; // the scale 255 / (255 - a) has no finite value here
        else if (amount > 0)
            d = int((255.0 / (255.0 - amount) - 1.0) * v);
        else
            d = int((int64_t(amount) * v) / 255);
        // The 64-bit product above keeps a large negative amount from overflowing, and since v is
        // at most 255 the quotient is never larger in size than the amount itself, so it fits an
        // int again.
        t[size_t(v)] = ClampByte(v + d);
    }
    ApplyLutByBitCount(dib, t);
}

// Moves each value away from 128, or towards it for a negative amount, in proportion to its
// distance; 128 itself never changes. With amount 51, 228 gains 51 * 100 / 255 = 20 and becomes
// 248, while 28 drops to 8. Amount -255 turns every value into 128.
void AdjustDibContrast(PackedDib* dib, int amount)
{
    if (!dib || amount == 0)
        return;
    Lut t{};
    for (int v = 0; v < 256; ++v) {
        const int64_t value = v + (int64_t(amount) * (v - 128)) / 255;
        // Limiting to -1 … 256 before the cast keeps a huge amount from wrapping in the int, while
        // a value out of byte range stays out of range on its own side for ClampByte.
        t[size_t(v)] = ClampByte(int(std::clamp<int64_t>(value, -1, 256)));
    }
    ApplyLutByBitCount(dib, t);
}

// A gamma above 1 darkens the middle tones and one between 0 and 1 brightens them. A table with a
// nonzero colour count is changed whatever the bit count, unlike in brightness and contrast, and
// 32-bit pixels are served too.
int AdjustDibGamma(PackedDib* dib, double gamma)
{
    if (!dib || std::fabs(gamma - 1.0) < 1e-8 || !WalkableByColorCount(dib))
        return 0;
    // Dividing by k makes the curve 255 * (v / 255) ^ gamma, so for a positive gamma 0 and 255 map
    // to themselves. With gamma 2, k is 255 and 128 gives 16384 / 255 + 0.5 = 64.75, stored as 64;
    // the added 0.5 turns the truncation into rounding.
    const double k = std::pow(255.0, gamma) / 255.0;
    Lut t{};
    for (int v = 0; v < 256; ++v) {
        const double value = std::pow(double(v), gamma) / k + 0.5;
        t[size_t(v)] = value >= 255.0 ? 255 : (value <= 0.0 ? 0 : uint8_t(int(value)));
    }
    ApplyLut(dib, t, DibColorCount(dib) != 0);
    return 1;
}

int AdjustDibHighlights(PackedDib* dib, int amount)
{
    if (!dib || !WalkableByColorCount(dib))
        return 0;
    // A zero amount counts as success here, with the image untouched; AdjustDibGamma reports 0 for
    // its neutral value.
    if (amount == 0)
        return 1;
    ForEachColor(dib, DibColorCount(dib) != 0, [&](uint8_t& b, uint8_t& g, uint8_t& r) {
        // The sum is tested once, before any channel changes, and means an average above 170: grey
        // 170 sums to 510 and is left alone, grey 171 is shifted. All three channels move by the
        // same amount, so their differences hold until one reaches 0 or 255.
        if (b + g + r > 510) {
            b = ClampByte(std::clamp(b + amount, -1, 256));
            g = ClampByte(std::clamp(g + amount, -1, 256));
            r = ClampByte(std::clamp(r + amount, -1, 256));
        }
    });
    return 1;
}

int AdjustDibShadows(PackedDib* dib, int amount)
{
    if (!dib || !WalkableByColorCount(dib))
        return 0;
    if (amount == 0)
        return 1;
    ForEachColor(dib, DibColorCount(dib) != 0, [&](uint8_t& b, uint8_t& g, uint8_t& r) {
        // An average below 85: grey 84 sums to 252 and is shifted, grey 85 sums to 255 and is not.
        if (b + g + r <= 254) {
            b = ClampByte(std::clamp(b + amount, -1, 256));
            g = ClampByte(std::clamp(g + amount, -1, 256));
            r = ClampByte(std::clamp(r + amount, -1, 256));
        }
    });
    return 1;
}

int AdjustDibHms(PackedDib* dib, int highlight, int midtone, int shadow)
{
    if (!dib || (highlight == 0 && midtone == 0 && shadow == 0) || !WalkableByColorCount(dib))
        return 0;
    // The passes run one after another, each testing the colours the previous one left, so their
    // order affects the result. Grey 80 with midtone 20 becomes 100, whose sum of 300 is past the
    // shadow limit, and the shadow amount then no longer reaches it. A pass with amount 0 changes
    // nothing.
    AdjustDibHighlights(dib, highlight);
    AdjustDibShadows(dib, midtone);
    AdjustDibShadows(dib, shadow);
    return 1;
}

int InvertDib(PackedDib* dib)
{
    if (!dib)
        return 0;
    const auto& h = dib->header;
    const int bits = h.biBitCount;
    const int64_t width = h.biWidth;
    if (IsPaletteBits(bits)) {
        ForEachColor(dib, true, [](uint8_t& b, uint8_t& g, uint8_t& r) {
            b = uint8_t(~b);
            g = uint8_t(~g);
            r = uint8_t(~r);
        });
        return 1;
    }
    if (bits == 24 || bits == 32) {
        ForEachColorRun(dib, [](uint8_t* row, int64_t bytes, const uint8_t* skip) {
            // XOR with 0xFF gives 255 - v, the same result as the complement used on the table; a
            // 0 in the mask leaves the fourth byte of a 32-bit pixel as it was.
            const uint8_t flip[4] = {uint8_t(skip[0] ? 0 : 0xFF), uint8_t(skip[1] ? 0 : 0xFF),
                                     uint8_t(skip[2] ? 0 : 0xFF), uint8_t(skip[3] ? 0 : 0xFF)};
            XorBytes(row, bytes, flip);
        });
        return 1;
    }
    if (IsDeepColorDib(dib)) {
        // Each channel sits in a 16-bit word, but its range follows from the bit count: 48 / 3 =
        // 16 bits gives 65535.
        const uint16_t max = uint16_t((1u << (bits / 3)) - 1);
        ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r) {
                uint8_t* row = DibRow(dib, r);
                for (int64_t i = 0; i < width * 3; ++i) {
                    uint16_t v;
                    std::memcpy(&v, row + 2 * i, 2);
                    // A word above max is cut to max first and so becomes 0; without that the
                    // subtraction would go negative and wrap to a large value.
                    v = uint16_t(max - (v > max ? max : v));
                    std::memcpy(row + 2 * i, &v, 2);
                }
            }
        });
        return 1;
    }
    return 0;
}

int FilterDibColor(PackedDib* dib, int channel)
{
    if (!dib || channel < ChannelRed || channel > ChannelBlue)
        return 0;
    const auto& h = dib->header;
    const int bits = h.biBitCount;
    const int byteIndex = 3 - channel; // red is byte 2, blue byte 0
    // Picks the channel by its position in blue, green, red order, so one function serves both
    // table entries and pixels. The index is captured by value, and nothing is shared between the
    // row threads.
    auto clear = [byteIndex](uint8_t& b, uint8_t& g, uint8_t& r) {
        uint8_t* c[3] = {&b, &g, &r};
        *c[byteIndex] = 0;
    };
    if (IsPaletteBits(bits)) {
        ForEachColor(dib, true, clear);
        return 1;
    }
    if (bits == 24 || bits == 32) {
        ForEachColor(dib, false, clear);
        return 1;
    }
    if (IsDeepColorDib(dib)) {
        ForRowRanges(h.biHeight, DibRowStride(dib), [&](int64_t begin, int64_t end) {
            for (int64_t r = begin; r < end; ++r) {
                // A deep pixel is three 2-byte words, 6 bytes in all, so red with byteIndex 2
                // starts at offset 4.
                uint8_t* p = DibRow(dib, r) + 2 * byteIndex;
                for (int64_t x = 0; x < h.biWidth; ++x, p += 6)
                    p[0] = p[1] = 0;
            }
        });
        return 1;
    }
    return 0;
}

namespace {

// A new 8-bit image with the source header and a 256-entry table; pixel from (b, g, r).
template <class Fn> PackedDibPtr Make8BitFrom24(const PackedDib* src, Fn&& pixel)
{
    // The source must be 24-bit, since the loop steps 3 bytes per pixel; both callers check this
    // first. The colour table is not filled here: each caller writes the one that fits its pixel
    // values. The pixel function runs on several threads at once.
    const auto& h = src->header;
    PackedDibPtr out = NewDibBlock(h.biWidth, h.biHeight, 8);
    if (!out)
        return nullptr;
    // Saved because copying the source header overwrites it, and the 8-bit rows need a different
    // image size than the 24-bit ones. The fields that describe the layout are then set again,
    // while the rest, such as the resolution, carry over.
    const uint32_t sizeImage = out->header.biSizeImage;
    out->header = h;
    out->header.biSize = 40;
    out->header.biBitCount = 8;
    out->header.biCompression = BI_RGB;
    out->header.biSizeImage = sizeImage;
    out->header.biClrUsed = 0;
    out->header.biClrImportant = 0;
    ForRowRanges(h.biHeight, DibRowStride(src), [&](int64_t begin, int64_t end) {
        for (int64_t r = begin; r < end; ++r) {
            const uint8_t* s = DibRow(src, r);
            uint8_t* d = DibRow(out.get(), r);
            for (int64_t x = 0; x < h.biWidth; ++x, s += 3)
                d[x] = pixel(s[0], s[1], s[2]);
        }
    });
    return out;
}

} // namespace

int GrayScaleDib(PackedDibPtr& dib)
{
    if (!dib)
        return 0;
    const int bits = dib->header.biBitCount;
    if (IsPaletteBits(bits)) {
        ForEachColor(dib.get(), true, [](uint8_t& b, uint8_t& g, uint8_t& r) {
            // The weights add up to 100, so greys keep their value: white gives 25500 / 100 = 255.
            // Pure green gives 59 * 255 / 100 = 150 after truncation. The result is computed
            // before the assignment because b, g and r refer to the entry being changed.
            const uint8_t y = uint8_t((59 * g + 30 * r + 11 * b) / 100);
            b = g = r = y;
        });
        return 1;
    }
    if (bits != 24)
        return 0;
    PackedDibPtr out = Make8BitFrom24(
        dib.get(), [](int b, int g, int r) { return uint8_t((59 * g + 11 * b + 30 * r) / 100); });
    if (!out)
        return 0;
    SetGreyPalette(out.get());
    // The caller's image is replaced only once the new one is complete, so a failed allocation
    // leaves it as it was. Pointers taken from the old image must not be used after this.
    dib = std::move(out);
    return 1;
}

int ExtractDibColor(PackedDibPtr& dib, int channel)
{
    if (!dib || channel < ChannelRed || channel > ChannelBlue)
        return 0;
    const int bits = dib->header.biBitCount;
    const int keep = 3 - channel; // byte index of the kept channel
    if (IsPaletteBits(bits)) {
        ForEachColor(dib.get(), true, [keep](uint8_t& b, uint8_t& g, uint8_t& r) {
            uint8_t* c[3] = {&b, &g, &r};
            for (int i = 0; i < 3; ++i) {
                if (i != keep)
                    *c[i] = 0;
            }
        });
        return 1;
    }
    if (bits != 24)
        return 0;
    // The kept channel's value becomes the palette index itself, so the table below must map index
    // i back to that channel at strength i.
    PackedDibPtr out = Make8BitFrom24(dib.get(), [keep](uint8_t b, uint8_t g, uint8_t r) {
        const uint8_t c[3] = {b, g, r};
        return c[keep];
    });
    if (!out)
        return 0;
    RgbQuad* table = DibColors(out.get());
    // For red, keep is 2, so a pixel with red 200 gets index 200, and entry 200 is blue 0, green
    // 0, red 200. The image therefore shows in shades of the kept colour, not in grey.
    for (int i = 0; i < 256; ++i) {
        uint8_t c[3] = {0, 0, 0};
        c[keep] = uint8_t(i);
        table[i] = RgbQuad{c[0], c[1], c[2], 0};
    }
    dib = std::move(out);
    return 1;
}
