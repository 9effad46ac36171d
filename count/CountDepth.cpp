// Channel depth rules and the records handed to the segmentation.
#include "count/CountDepth.h"

#include "image/ImageServices.h"

#include <algorithm>
#include <cmath>

// Every other depth helper here builds on this result. It is never below 8, which keeps the shift
// in GetChannelScale from going negative; bit counts such as 8, 24 or 32 take the default.
int CountChannelDepth(int bitCount)
{
    switch (bitCount) {
    case 30:
        return 10;
    case 36:
        return 12;
    case 42:
        return 14;
    case 48:
        return 16;
    default:
        return 8;
    }
}

int32_t CountChannelMax(int bitCount)
{
    // At most 1 << 16 is formed, so int32_t is wide enough: 36 bits give 4096 - 1 = 4095.
    return (int32_t(1) << CountChannelDepth(bitCount)) - 1;
}

int32_t CountDefaultTolerance(int bitCount)
{
    // The tolerance is 10 steps of an 8-bit channel, so 36 bits give 10 * 16 = 160.
    return 10 * GetChannelScale(bitCount);
}

int32_t GetChannelScale(int bitCount)
{
    return int32_t(1) << (CountChannelDepth(bitCount) - 8);
}

int CountLevelDigits(int bitCount)
{
    return int(QString::number(CountChannelMax(bitCount)).size());
}

SegmParams BuildSegmParams(uint32_t color, const CountOptions& options, int32_t scale)
{
    SegmParams p;
    // Red sits in the low byte, as in a COLORREF. The factor stretches 8-bit steps, so 255 at 36
    // bits becomes 255 * 16 = 4080, a little under the channel maximum of 4095.
    p.red = int32_t(color & 0xFF) * scale;
    p.green = int32_t((color >> 8) & 0xFF) * scale;
    p.blue = int32_t((color >> 16) & 0xFF) * scale;
    if (options.bEnableArea) {
        // Bounds entered the wrong way round still give a usable filter: 50 and 10 become 10 ..
        // 50.
        p.areaMin = std::min(options.areaMin, options.areaMax);
        p.areaMax = std::max(options.areaMin, options.areaMax);
    } else {
        p.areaMin = 0;
        p.areaMax = CountFilterOpenMax;
    }
    if (options.bEnablePerimeter) {
        p.perimeterMin = std::min(options.perimeterMin, options.perimeterMax);
        p.perimeterMax = std::max(options.perimeterMin, options.perimeterMax);
    } else {
        p.perimeterMin = 0;
        p.perimeterMax = CountFilterOpenMax;
    }
    p.labelColor = options.labelcolor;
    return p;
}

SegmRequest BuildSegmRequest(const CountAutoParam& param)
{
    SegmRequest q;
    q.enable = param.enable;
    q.method = param.method;
    q.rmin = param.r.rmin;
    q.rmax = param.r.rmax;
    q.gmin = param.r.gmin;
    q.gmax = param.r.gmax;
    q.bmin = param.r.bmin;
    q.bmax = param.r.bmax;
    q.sampleCount = int32_t(param.v.size());
    // The pointer is borrowed from param.v, so param must outlive the request and its vector must
    // not be resized while the request is in use.
    q.samples = param.v.empty() ? nullptr : param.v.data();
    return q;
}

ColorCubeSample MakeColorCubeSample(const int32_t reading[3], const int32_t tolerance[3],
                                    int32_t maximum, bool exclude)
{
    auto lo = [&](int c) {
        // The sum is formed in 64 bits so that a large tolerance cannot overflow before the clamp.
        // A reading of 250 with tolerance 10 and maximum 255 gives 240 .. 255.
        return int32_t(std::clamp<int64_t>(int64_t(reading[c]) - tolerance[c], 0, maximum));
    };
    auto hi = [&](int c) {
        return int32_t(std::clamp<int64_t>(int64_t(reading[c]) + tolerance[c], 0, maximum));
    };
    ColorCubeSample s;
    s.r = ColorRange{lo(0), hi(0), lo(1), hi(1), lo(2), hi(2)};
    s.invert = exclude ? 1 : 0;
    return s;
}

ColorRange RangeFromLevels(const uint16_t low[3], const uint16_t high[3])
{
    auto mn = [&](int c) { return int32_t(std::min(low[c], high[c])); };
    auto mx = [&](int c) { return int32_t(std::max(low[c], high[c])); };
    // ColorRange is filled red, green, blue, while the graph channels count from blue, hence the
    // order 2, 1, 0.
    return ColorRange{mn(2), mx(2), mn(1), mx(1), mn(0), mx(0)};
}

bool ApplyLevelEdit(uint16_t low[3], uint16_t high[3], int c, bool isLow, int64_t v,
                    int32_t maximum)
{
    if (c < 0 || c > 2)
        return false;
    // Clamping comes before the narrowing, otherwise a typed 65536 would wrap to 0.
    const uint16_t value = uint16_t(std::clamp<int64_t>(v, 0, maximum));
    const uint16_t oldLow = low[c], oldHigh = high[c];
    if (isLow) {
        low[c] = value;
        // The pair is swapped instead of the entry being refused: with 10 .. 50, a low of 80 gives
        // 50 .. 80.
        if (value > oldHigh) {
            low[c] = oldHigh;
            high[c] = value;
        }
    } else {
        high[c] = value;
        if (value < oldLow) {
            high[c] = oldLow;
            low[c] = value;
        }
    }
    return low[c] != oldLow || high[c] != oldHigh;
}

CountNewClassDefaults ReadCountNewClassDefaults()
{
    const QString section = QStringLiteral("CountOption");
    CountNewClassDefaults d;
    d.objectColor = uint32_t(ImageProfileInt(section, QStringLiteral("ocolor"), 255));
    d.options.labelcolor = uint32_t(ImageProfileInt(section, QStringLiteral("color"), 65280));
    d.options.bEnableArea = ImageProfileInt(section, QStringLiteral("area"), 1) ? 1 : 0;
    d.options.bEnablePerimeter = ImageProfileInt(section, QStringLiteral("perimeter"), 0) ? 1 : 0;
    // The text and the number are set together because the presets store the text and the filter
    // uses the number.
    if (d.options.bEnableArea) {
        d.options.strminArea = QStringLiteral("10");
        d.options.areaMin = 10;
    }
    return d;
}

CountRoiCorners ComputeCountRoi(bool enabled, bool hasSelection, const QRectF& selection,
                                int32_t width, int32_t height)
{
    CountRoiCorners out;
    if (!enabled)
        return out;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (hasSelection) {
        // Floor of v + 0.5 also rounds negative halves upwards: 2.5 gives 3 and -2.5 gives -2.
        const auto round = [](double v) { return int32_t(std::floor(v + 0.5)); };
        left = round(selection.left());
        top = round(selection.top());
        // The far edge is rounded as a position, not as a rounded width added to left, so two
        // selections that meet at an edge round to the same column.
        right = round(selection.left() + selection.width());
        bottom = round(selection.top() + selection.height());
    }
    // With no selection the corners are still zero, so that case ends here as well.
    if (right - left <= 0 || bottom - top <= 0) {
        out.missing = true;
        return out;
    }
    if (right - left >= width && bottom - top >= height)
        return out;
    out.x0 = left;
    // Flipping swaps the roles of top and bottom: for height 100, rows 10 .. 30 become 70 .. 90,
    // and y0 stays below y1.
    out.y0 = height - bottom;
    out.x1 = right;
    out.y1 = height - top;
    return out;
}
