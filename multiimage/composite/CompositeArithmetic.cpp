// Colour composite arithmetic: level tables, the tinted saturating sum and Best Fit.
#include "multiimage/composite/CompositeArithmetic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds a colour composite by adding shifted, tinted channels into one result image, and works
// out levels that stretch an image's tones. Compose clears the result, then AddTintedChannel folds
// a channel's levels and tint into lookup tables and adds its samples with a cap, so bright
// overlaps saturate instead of wrapping. Global levels come last, through AdjustImageLevels. Two
// pixel layouts run through the code: bytes for 8-bit and 24-bit images, and 16-bit samples for
// depths of 10, 12, 14 or 16 bits a component.
bool IsCompositeDeepBitCount(int bitCount)
{
    return bitCount == 30 || bitCount == 36 || bitCount == 42 || bitCount == 48;
}

// Red sits in the lowest byte of a colour, so 0x0000FF is pure red. Pixels store blue first, which
// is why the tint arrays list the components in reverse.
uint32_t Red(uint32_t c)
{
    return c & 0xFF;
}
uint32_t Green(uint32_t c)
{
    return (c >> 8) & 0xFF;
}
uint32_t Blue(uint32_t c)
{
    return (c >> 16) & 0xFF;
}

// The palette colour of an index; entries a short table lacks are black.
RgbQuad PaletteEntry(const PackedDib* image, int index)
{
    if (index < DibColorTableEntries(image))
        return DibColorTable(image)[index];
    return RgbQuad{0, 0, 0, 0};
}

// Per-component sum tables of one channel: the value a source sample adds to the result, with
// the channel's levels and tint folded in (blue, green, red order as the pixels are stored).
struct ChannelTables {
    std::array<std::vector<uint16_t>, 3> add;
    // False when the tint has none of that component. The adding loops then skip it, and
    // BuildDeepTables leaves its table empty.
    std::array<bool, 3> used{};
};

// 8-bit result: tables indexed by the source byte (palette index or component level).
ChannelTables BuildNarrowTables(const PackedDib* src, const std::vector<uint16_t>* levels,
                                uint32_t colour)
{
    const uint32_t tint[3] = {Blue(colour), Green(colour), Red(colour)};
    ChannelTables t;
    const bool palette = src->header.biBitCount == 8;
    for (int c = 0; c < 3; ++c) {
        t.used[c] = tint[c] != 0;
        t.add[c].resize(256);
    }
    for (int i = 0; i < 256; ++i) {
        // For a palette image the levels move the index and the palette is read afterwards; for a
        // 24-bit image they move the component itself.
        const int level = levels ? (*levels)[i] : i;
        uint32_t v[3];
        if (palette) {
            const RgbQuad q = PaletteEntry(src, level);
            v[0] = q.rgbBlue;
            v[1] = q.rgbGreen;
            v[2] = q.rgbRed;
        } else {
            v[0] = v[1] = v[2] = uint32_t(level);
        }
        // A sample of 200 under a tint of 128 adds 200 * 128 / 255 = 100, while a tint of 255 adds
        // the full 200.
        for (int c = 0; c < 3; ++c)
            t.add[c][i] = uint16_t(v[c] * tint[c] / 255);
    }
    return t;
}

// Deep result: tables over every 16-bit sample; adjusted samples above the depth's maximum
// count as the maximum (the level table has no entry for them).
ChannelTables BuildDeepTables(const std::vector<uint16_t>* levels, int32_t bits, uint32_t colour)
{
    const uint32_t tint[3] = {Blue(colour), Green(colour), Red(colour)};
    const uint32_t maximum = (1u << bits) - 1;
    ChannelTables t;
    for (int c = 0; c < 3; ++c) {
        t.used[c] = tint[c] != 0;
        if (!t.used[c])
            continue;
        // The table covers every value a 16-bit sample can hold, so AddRow can index it without a
        // range check, even for a 10-bit image.
        t.add[c].resize(65536);
        uint16_t* out = t.add[c].data();
        for (uint32_t i = 0; i < 65536; ++i) {
            const uint32_t s = levels ? (*levels)[std::min(i, maximum)] : i;
            out[i] = uint16_t(std::min<uint32_t>(tint[c] * s / 255, 65535));
        }
    }
    return t;
}

// dst[k] = min(limit, dst[k] + table[src[k]]) over count samples spaced by step.
template <typename Dst, typename Src>
void AddRow(Dst* dst, const Src* src, int64_t count, int step, const uint16_t* table,
            uint32_t limit)
{
    for (int64_t k = 0; k < count; ++k) {
        // The sum is taken in 32 bits: two samples of 65535 would wrap in 16 bits before the limit
        // could be applied.
        const uint32_t v = uint32_t(dst[k * step]) + table[src[k * step]];
        dst[k * step] = Dst(v < limit ? v : limit);
    }
}

} // namespace

// Brightness and contrast form a straight line that is clamped to the range, and the gamma curve
// is then applied to its outcome. Settings are expected in 0..100; at contrast 100 the divisor 255
// - 2c is still 63, so it stays positive over that range.
std::vector<uint16_t> BuildLevelTable(int32_t bitsPerChannel, int32_t brightness, int32_t contrast,
                                      int32_t gamma)
{
    const double b = (brightness - 50) * 128.0 / 50.0;
    const double c = (contrast - 50) * 96.0 / 50.0;
    const double g = gamma;
    // The exponent is 5 at gamma 0, 1 at gamma 50 (1.55 - 5.55 + 5) and 0.1 at gamma 100, so
    // higher settings brighten the midtones.
    const double e = 0.00062 * g * g - 0.111 * g + 5.0;
    const int32_t bits = std::clamp(bitsPerChannel, 8, 16);
    const int64_t entries = int64_t(1) << bits;
    const double u = double(entries - 1);
    std::vector<uint16_t> gammaTable(static_cast<size_t>(entries));
    for (int64_t j = 0; j < entries; ++j)
        gammaTable[size_t(j)] =
            uint16_t(std::trunc(std::clamp(std::pow(double(j) / u, e) * u, 0.0, u)));
    std::vector<uint16_t> table(static_cast<size_t>(entries));
    for (int64_t i = 0; i < entries; ++i) {
        double level;
        // Both branches describe the same line; the deep one scales the 8-bit offset b - c to the
        // larger range. With 8 bits, brightness 50 and contrast 100, c is 96: level 96 maps to 0
        // and level 159 to 255 * 63 / 63 = 255.
        if (bits > 8)
            level = (double(i) + (b - c) * u / 255.0) / (1.0 - 2.0 * c / 255.0);
        else
            level = 255.0 * (double(i) + b - c) / (255.0 - 2.0 * c);
        // Clamping before the conversion keeps the index inside gammaTable, since the line runs
        // below 0 and above the maximum at strong settings.
        const auto t1 = size_t(std::trunc(std::clamp(level, 0.0, u)));
        table[size_t(i)] = gammaTable[t1];
    }
    return table;
}

bool AdjustImageLevels(const CompositeFormat& format, PackedDib* image, int32_t brightness,
                       int32_t contrast, int32_t gamma)
{
    if (!image)
        return false;
    const int bitCount = image->header.biBitCount;
    // The smaller of the format's and the image's size is used, so neither dimension runs past the
    // image. The height may be negative in the header, hence the absolute value.
    const int64_t width = std::min<int64_t>(format.width, image->header.biWidth);
    const int64_t height = std::min<int64_t>(format.height, std::abs(image->header.biHeight));
    if (format.storageBits == 48) {
        if (!IsDeepColorBitCount(bitCount))
            return false;
        const std::vector<uint16_t> t =
            BuildLevelTable(format.bitsPerChannel, brightness, contrast, gamma);
        // At 16 bits the table has 65536 entries, so the maximum of 65535 still fits the sample
        // type.
        const uint16_t maximum = uint16_t(t.size() - 1);
        for (int64_t r = 0; r < height; ++r) {
            auto* p = reinterpret_cast<uint16_t*>(DibStoredRow(image, r));
            for (int64_t k = 0; k < width * 3; ++k)
                p[k] = t[std::min(p[k], maximum)];
        }
        return true;
    }
    if (bitCount != 8 && bitCount != 24)
        return false;
    const std::vector<uint16_t> t = BuildLevelTable(8, brightness, contrast, gamma);
    // In an 8-bit image the stored palette indexes are changed and the palette stays as it is.
    const int64_t bytes = bitCount == 8 ? width : width * 3;
    for (int64_t r = 0; r < height; ++r) {
        uint8_t* p = DibStoredRow(image, r);
        for (int64_t k = 0; k < bytes; ++k)
            p[k] = uint8_t(t[p[k]]);
    }
    return true;
}

PackedDibPtr AllocateCompositeResult(const CompositeFormat& format)
{
    // A 12-bit format gives a 36-bit image; an ordinary one gives 24 bits even when its channels
    // are 8-bit.
    const int bitCount = format.storageBits == 48 ? format.bitsPerChannel * 3 : 24;
    return AllocateDib(format.width, format.height, bitCount);
}

// Returns false when there is nothing to draw or the source's depth does not suit the format. The
// result must be cleared before the first channel of a pass, since samples are added to what it
// already holds.
bool AddTintedChannel(CompositeModel& model, const CompositeChannel& channel, bool& liveFrameFree)
{
    PackedDib* dst = model.result.get();
    if (!dst)
        return false;
    const PackedDib* src = channel.image;
    if (!src) {
        // A pending live channel shows the newest camera frame, and only the first one does.
        if (!model.live || !liveFrameFree || !model.liveFrame)
            return false;
        src = model.liveFrame.get();
        liveFrameFree = false;
    }
    const CompositeFormat& f = model.format;
    const int srcBits = src->header.biBitCount;
    const bool deep = IsCompositeDeepBitCount(srcBits);
    // Deep and narrow sources cannot be mixed in one composite, because the result has a single
    // sample size.
    if (deep != (f.storageBits == 48) || (!deep && srcBits != 8 && srcBits != 24))
        return false;
    // While a best fit is pending the channel's levels are left out, just as Compose leaves out
    // the global ones. Neutral levels need no table.
    const bool adjust = !model.bestFitPending &&
                        !IsNeutralLevels(channel.brightness, channel.contrast, channel.gamma);
    std::vector<uint16_t> levels;
    if (adjust)
        levels = BuildLevelTable(deep ? f.bitsPerChannel : 8, channel.brightness, channel.contrast,
                                 channel.gamma);
    const std::vector<uint16_t>* lv = adjust ? &levels : nullptr;

    const int64_t width = std::min<int64_t>(f.width, dst->header.biWidth);
    const int64_t height = std::min<int64_t>(f.height, std::abs(dst->header.biHeight));
    const int64_t srcWidth = src->header.biWidth;
    const int64_t srcHeight = std::abs(src->header.biHeight);
    // The model's shift and the channel's shift add up. Destination column c reads source column c
    // - x, and rows work the same way with y.
    const int64_t x = int64_t(model.xOffset) + channel.xOffset;
    const int64_t y = int64_t(model.yOffset) + channel.yOffset;
    // Destination columns and rows that a source pixel lands on.
    const int64_t c0 = std::max<int64_t>({x, 0});
    // With both images 100 wide, x = 5 fills columns 5 to 99 from source column 0, and x = -5
    // fills columns 0 to 94 from source column 5.
    const int64_t c1 = std::min<int64_t>(width, srcWidth + x);
    const int64_t r0 = std::max<int64_t>({y, 0});
    const int64_t r1 = std::min<int64_t>(height, srcHeight + y);
    // A channel shifted wholly outside the result adds nothing, which counts as success.
    if (c1 <= c0 || r1 <= r0)
        return true;
    const int64_t count = c1 - c0;

    if (deep) {
        // A 36-bit source has 36 / 3 = 12 bits a component, so its sums stop at 4095.
        const uint32_t limit = (1u << (srcBits / 3)) - 1;
        const ChannelTables t = BuildDeepTables(lv, f.bitsPerChannel, channel.colour);
        for (int64_t r = r0; r < r1; ++r) {
            auto* d = reinterpret_cast<uint16_t*>(DibStoredRow(dst, r)) + c0 * 3;
            const auto* s =
                reinterpret_cast<const uint16_t*>(DibStoredRow(src, r - y)) + (c0 - x) * 3;
            for (int c = 0; c < 3; ++c)
                if (t.used[c])
                    AddRow(d + c, s + c, count, 3, t.add[c].data(), limit);
        }
        return true;
    }
    const ChannelTables t = BuildNarrowTables(src, lv, channel.colour);
    for (int64_t r = r0; r < r1; ++r) {
        uint8_t* d = DibStoredRow(dst, r) + c0 * 3;
        if (srcBits == 8) {
            const uint8_t* s = DibStoredRow(src, r - y) + (c0 - x);
            for (int c = 0; c < 3; ++c)
                if (t.used[c]) {
                    const uint16_t* table = t.add[c].data();
                    // AddRow moves source and destination by the same step, which does not suit
                    // one index byte feeding three components, so this case has its own loop.
                    for (int64_t k = 0; k < count; ++k) {
                        const uint32_t v = uint32_t(d[k * 3 + c]) + table[s[k]];
                        d[k * 3 + c] = uint8_t(v < 255 ? v : 255);
                    }
                }
        } else {
            const uint8_t* s = DibStoredRow(src, r - y) + (c0 - x) * 3;
            for (int c = 0; c < 3; ++c)
                if (t.used[c])
                    AddRow(d + c, s + c, count, 3, t.add[c].data(), 255);
        }
    }
    return true;
}

// Channels that fail to draw are passed over and the rest still appear. Without a listed and
// enabled channel the result stays black and resultPixelScale keeps its earlier value.
void Compose(CompositeModel& model)
{
    PackedDib* dst = model.result.get();
    if (!dst)
        return;
    // The whole pixel block is zeroed, row padding included, because the channels are added to it.
    std::memset(DibBits(dst), 0, size_t(DibStride(dst) * std::abs(dst->header.biHeight)));
    bool liveFrameFree = true;
    bool first = true;
    for (const CompositeChannel& channel : model.channels) {
        if (!channel.inList || !channel.enabled)
            continue;
        // The first listed and enabled channel sets the scale, even if it then turns out not to be
        // drawable.
        if (first)
            model.resultPixelScale = channel.pixelScale;
        first = false;
        AddTintedChannel(model, channel, liveFrameFree);
    }
    if (!model.bestFitPending && !IsNeutralLevels(model.brightness, model.contrast, model.gamma))
        AdjustImageLevels(model.format, dst, model.brightness, model.contrast, model.gamma);
}

// The counts are cleared first, so a failed call leaves them all zero. Palette pixels are weighed
// by their palette colour, not by their index.
bool LuminanceHistogram256(const PackedDib* image, std::array<uint32_t, 256>& counts)
{
    counts.fill(0);
    if (!image)
        return false;
    const int bits = image->header.biBitCount;
    const int64_t width = image->header.biWidth;
    const int64_t height = std::abs(image->header.biHeight);
    auto luminance = [](double r, double g, double b) { return 0.299 * r + 0.587 * g + 0.114 * b; };
    if (bits == 8 || bits == 24) {
        for (int64_t row = 0; row < height; ++row) {
            const uint8_t* p = DibStoredRow(image, row);
            for (int64_t k = 0; k < width; ++k) {
                double y;
                if (bits == 8) {
                    const RgbQuad q = PaletteEntry(image, p[k]);
                    y = luminance(q.rgbRed, q.rgbGreen, q.rgbBlue);
                } else {
                    y = luminance(p[k * 3 + 2], p[k * 3 + 1], p[k * 3]);
                }
                ++counts[size_t(std::trunc(std::clamp(y, 0.0, 255.0)))];
            }
        }
        return true;
    }
    if (!IsCompositeDeepBitCount(bits))
        return false;
    const int depth = bits / 3;
    const double maximum = double((1 << depth) - 1);
    for (int64_t row = 0; row < height; ++row) {
        const auto* p = reinterpret_cast<const uint16_t*>(DibStoredRow(image, row));
        for (int64_t k = 0; k < width; ++k) {
            // The clamp to the depth's maximum keeps the bin below 256 when a sample uses more
            // bits than the depth allows.
            const double y = std::clamp(std::trunc(luminance(p[k * 3 + 2], p[k * 3 + 1], p[k * 3])),
                                        0.0, maximum);
            // Dropping the low bits maps each depth onto 256 bins: at 12 bits, 4095 >> 4 = 255.
            ++counts[size_t(y) >> (depth - 8)];
        }
    }
    return true;
}

// Finds the levels that stretch the tones between the darkest and brightest one percent over the
// full range. A null or unsupported image yields neutral values.
BestFitValues ComputeBestFit(const PackedDib* image)
{
    std::array<uint32_t, 256> h{};
    LuminanceHistogram256(image, h);
    BestFitValues v;
    if (!image)
        return v;
    // One percent of the pixels: 100 for a 100 x 100 image. A bin becomes an end point once the
    // running count exceeds this, so a few stray pixels do not set the range.
    const double t =
        std::trunc(double(image->header.biWidth) * 0.01 * double(std::abs(image->header.biHeight)));
    int low = 256;
    double sum = 0;
    for (int k = 0; k < 256; ++k) {
        sum += h[size_t(k)];
        if (sum > t) {
            low = k;
            break;
        }
    }
    int high = -1;
    sum = 0;
    for (int k = 255; k >= 0; --k) {
        sum += h[size_t(k)];
        if (sum > t) {
            high = k;
            break;
        }
    }
    // A span under 10 is too narrow to stretch and becomes the full range. This also catches an
    // empty histogram, where low stays 256 and high stays -1.
    if (high - low < 10) {
        low = 0;
        high = 255;
    }
    // Solves BuildLevelTable's line for low mapping to 0 and high to 255. With low 20 and high
    // 120, q1 = 115 / 2 = 57 and q2 = 155 / 2 = 77, which become brightness 72 and contrast 90.
    const int q1 = (255 - low - high) / 2;
    const int q2 = (255 + low - high) / 2;
    v.brightness = std::clamp(int(std::trunc(q1 * 50.0 / 128.0 + 50.0)), 0, 100);
    v.contrast = std::clamp(int(std::trunc(q2 * 50.0 / 96.0 + 50.0)), 0, 100);
    v.gamma = 50;
    return v;
}

bool IsGreyOrRgbDib(const PackedDib* image)
{
    if (!image)
        return false;
    const int bits = image->header.biBitCount;
    if (bits == 24 || IsCompositeDeepBitCount(bits))
        return true;
    // Requiring 256 entries here also keeps the loop below inside the colour table.
    if (bits != 8 || DibColorTableEntries(image) < 256)
        return false;
    const RgbQuad* table = DibColorTable(image);
    for (int i = 0; i < 256; ++i)
        if (table[i].rgbBlue != i || table[i].rgbGreen != i || table[i].rgbRed != i)
            return false;
    return true;
}

void TintDibPixels(uint8_t* pixels, int32_t width, int32_t height, int32_t bitsPerChannel,
                   uint32_t colour, int64_t stride)
{
    // White would leave each 8-bit sample unchanged, so it returns early; the colour's top byte is
    // ignored.
    if (!pixels || width <= 0 || height <= 0 || (colour & 0xFFFFFF) == 0xFFFFFF)
        return;
    const uint32_t tint[3] = {Blue(colour), Green(colour), Red(colour)};
    if (bitsPerChannel <= 8) {
        // Rows are padded to whole 32-bit units: a width of 5 gives (120 + 31) / 32 = 4 units, or
        // 16 bytes.
        const int64_t s = stride > 0 ? stride : ((int64_t(width) * 24 + 31) / 32) * 4;
        for (int32_t r = 0; r < height; ++r) {
            uint8_t* p = pixels + r * s;
            for (int32_t k = 0; k < width * 3; ++k)
                p[k] = uint8_t(p[k] * tint[k % 3] / 255);
        }
        return;
    }
    const uint32_t maximum = (1u << std::min(bitsPerChannel, 16)) - 1;
    const int64_t s = stride > 0 ? stride : ((int64_t(width) * 48 + 31) / 32) * 4;
    for (int32_t r = 0; r < height; ++r) {
        auto* p = reinterpret_cast<uint16_t*>(pixels + r * s);
        // The remainder of k by 3 picks the blue, green or red factor. Tinted samples still above
        // the depth's maximum are cut to it.
        for (int32_t k = 0; k < width * 3; ++k)
            p[k] = uint16_t(std::min(maximum, p[k] * tint[k % 3] / 255));
    }
}
