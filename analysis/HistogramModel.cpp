// Histogram graph rules and drawing.
#include "analysis/HistogramModel.h"

#include "platform/win/ScreenDpi.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <limits>

// Maps histogram levels to pixels and back, and paints curves, axis and level markers into an
// image. DrawHistogram takes its input from one HistogramPaint, scales each curve by the maximum
// that TransformHistogram returns, and places markers with LowMarkerX and HighMarkerX. For the
// mouse, HistogramHitTestMarker finds the marker under x and DropMarker turns x back into a level;
// both need the left, w and maxLevel used in drawing. No state is kept between calls.
std::array<int, 4> HistogramTicks(int bitDepth)
{
    switch (bitDepth) {
    case 10:
        return {200, 400, 600, 800};
    case 12:
        return {800, 1600, 2400, 3200};
    case 14:
        return {3000, 6000, 9000, 12000};
    case 16:
        return {12000, 24000, 36000, 48000};
    default:
        return {50, 100, 150, 200};
    }
}

float TransformHistogram(const float* values, int bins, bool linear, std::vector<float>& out)
{
    out.assign(size_t(std::max(bins, 0)), 0.0f);
    float largest = 0;
    if (linear) {
        for (int j = 0; j < bins; ++j) {
            out[size_t(j)] = values[j];
            largest = std::max(largest, values[j]);
        }
        return largest;
    }
    // When no value is positive, m keeps this maximum, the output is all zeros and 0 is returned,
    // which DrawHistogram takes as no curve.
    float m = std::numeric_limits<float>::max();
    for (int j = 0; j < bins; ++j) {
        if (values[j] > 0)
            m = std::min(m, values[j]);
    }
    for (int j = 0; j < bins; ++j) {
        const float v = values[j];
        // The smallest positive value itself maps to 0: 2, 20 and 200 become 0, 1 and 2. Zero and
        // negative values never reach the logarithm.
        out[size_t(j)] = v > m ? std::log10(v / m) : 0.0f;
        largest = std::max(largest, out[size_t(j)]);
    }
    return largest;
}

bool CanDragMarkers(bool mono, int32_t channel)
{
    return mono ? channel == HC_GREY : channel != HC_GREY;
}

void NormalizeMarkerLevels(int& low, int& high, int maxLevel)
{
    if (high < low)
        std::swap(low, high);
    // At the ends only one side can move: 0 and 0 become 0 and 1, while 255 and 255 at maxLevel
    // 255 become 254 and 255.
    if (low == high) {
        low = low < 2 ? 0 : low - 1;
        high = std::min(high + 1, maxLevel);
    }
}

int LowMarkerX(int level, int left, int w, int maxLevel)
{
    // The product is taken in 64 bits because a 16-bit level times a wide graph can exceed int.
    // Width 512, level 128 and maxLevel 255 give offset 257.
    const int offset = maxLevel > 0 ? int(int64_t(w) * level / maxLevel) : 0;
    // DrawHistogram paints the frame after the markers, so a line at left would be covered.
    return offset == 0 ? left + 1 : left + offset;
}

int HighMarkerX(int level, int left, int right, int w, int maxLevel)
{
    const int x = left + (maxLevel > 0 ? int(int64_t(w) * level / maxLevel) : 0);
    // The top level maps to right, just outside the area, and the frame takes column right - 1;
    // right - 2 is the last column where the line stays visible.
    return x >= right - 1 ? right - 2 : x;
}

int HistogramHitTestMarker(bool editable, int clientWidth, int32_t channel,
                           const HistogramRanges& r, int left, int w, int maxLevel, int x,
                           int tolerance)
{
    if (!editable || clientWidth <= 15 || maxLevel <= 0)
        return 0;
    int lowX = 0, highX = 0;
    if (channel == HC_ALL) {
        // Only the outermost pair can be grabbed here: lows 10, 20, 30 and highs 200, 220, 240
        // give 10 and 240.
        const int low = std::min({r.low[0], r.low[1], r.low[2]});
        const int high = std::max({r.high[0], r.high[1], r.high[2]});
        lowX = int(int64_t(w) * low / maxLevel);
        highX = int(int64_t(w) * high / maxLevel);
    } else if (channel >= 0 && channel < 4) {
        lowX = int(int64_t(w) * r.low[size_t(channel)] / maxLevel);
        highX = int(int64_t(w) * r.high[size_t(channel)] / maxLevel);
    } else {
        return 0;
    }
    // These positions lack the shifts of LowMarkerX and HighMarkerX. A high marker at maxLevel is
    // tested around right but drawn at right - 2, so a tolerance below 2 would miss its line.
    if (std::abs(x - (left + lowX)) <= tolerance)
        return 1;
    if (std::abs(x - (left + highX)) <= tolerance)
        return 2;
    return 0;
}

HistogramRanges DropMarker(const HistogramRanges& ranges, int32_t channel, bool lowMarker, int x,
                           int left, int w, int maxLevel)
{
    HistogramRanges r = ranges;
    // Inverse of the marker position, rounded toward zero: offset 256 of width 512 at maxLevel 255
    // gives level 127.
    int v = w > 0 ? int(int64_t(maxLevel) * (x - left) / w) : 0;
    // A drag can end outside the graph, which gives a negative level or one above maxLevel.
    v = std::clamp(v, 0, maxLevel);
    if (channel == HC_ALL) {
        for (size_t c = 0; c < 3; ++c)
            (lowMarker ? r.low : r.high)[c] = uint16_t(v);
        return r;
    }
    if (channel < 0 || channel > 3)
        return r;
    const auto c = size_t(channel);
    // Dropping one marker beyond the other exchanges their roles: with 50 and 100, a low marker
    // dropped at 150 leaves 100 and 150.
    int low = lowMarker ? v : r.low[c];
    int high = lowMarker ? r.high[c] : v;
    NormalizeMarkerLevels(low, high, maxLevel);
    r.low[c] = uint16_t(low);
    r.high[c] = uint16_t(high);
    return r;
}

QRect HistogramGraphArea(const QSize& client, int rowHeight)
{
    return QRect(0, 0, client.width(), std::max(0, client.height() - rowHeight));
}

void DrawHistogram(QImage& image, const HistogramPaint& s)
{
    QPainter p(&image);
    const QColor text = ToQColor(s.text);
    p.fillRect(image.rect(), ToQColor(s.background));
    const QRect area = HistogramGraphArea(image.size(), s.rowHeight);
    // QRect::right() is left + width - 1, so the exclusive right and bottom edges are computed
    // here.
    const int left = area.left(), right = area.left() + area.width();
    const int w = area.width(), h = area.height(), bottom = area.top() + area.height();
    // The clamp keeps the shift valid and maxLevel at least 1, so it can serve as a divisor.
    const int maxLevel = (1 << std::clamp(s.bitDepth, 1, 16)) - 1;
    p.setFont(s.font);
    if (w > ScaleDpiX(100)) {
        p.setPen(text);
        const int labelTop = bottom + ScaleDpiY(4);
        const int labelHeight = std::max(0, bottom + s.rowHeight - labelTop);
        for (int tick : HistogramTicks(s.bitDepth)) {
            const int x = left + int(int64_t(w) * tick / maxLevel);
            p.drawLine(x, bottom, x, bottom + ScaleDpiY(4));
            p.drawText(QRect(x - 100, labelTop, 200, labelHeight), Qt::AlignHCenter | Qt::AlignTop,
                       QString::number(tick));
        }
        p.drawText(QRect(left + 2, labelTop, w, labelHeight), Qt::AlignLeft | Qt::AlignTop,
                   QStringLiteral("0"));
        p.drawText(QRect(left, labelTop, w - 2, labelHeight), Qt::AlignRight | Qt::AlignTop,
                   QString::number(maxLevel));
    }
    const bool single = !s.showAll && s.channel >= 0 && s.channel <= 3;
    // Arrays in the values block: grey, red, green, blue; channels: 0 blue, 1 green, 2 red, 3 grey.
    const auto arrayOf = [](int channel) { return channel == HC_GREY ? 0 : 3 - channel; };
    const auto penOf = [&text](int channel) {
        switch (channel) {
        case HC_BLUE:
            return QColor(0, 0, 255);
        case HC_GREEN:
            return QColor(0, 255, 0);
        case HC_RED:
            return QColor(255, 0, 0);
        default:
            return text;
        }
    };
    const int bins = maxLevel + 1;
    bool curveDrawn = false;
    std::array<bool, 3> channelHasValue{};
    // In a narrower graph curveDrawn and channelHasValue stay false, which suppresses the markers
    // too.
    if (s.hasData && s.values && w >= ScaleDpiX(16)) {
        std::vector<float> t;
        QPolygon line(bins);
        const auto drawChannel = [&](int channel) {
            const std::vector<float>& values = (*s.values)[size_t(arrayOf(channel))];
            // A channel with too few values is skipped rather than read past its end.
            if (int(values.size()) < bins)
                return false;
            const float largest = TransformHistogram(values.data(), bins, s.linear, t);
            if (!(largest > 0))
                return false;
            const float step = float(w) / float(maxLevel);
            // Each channel is scaled to its own largest value, so heights do not compare between
            // channels. With h and bottom both 100, a zero lands at y 99 and half the largest at y
            // 49.
            for (int j = 0; j < bins; ++j)
                line[j] = QPoint(left + int(step * float(j)),
                                 bottom - int(t[size_t(j)] / largest * float(h)) - 1);
            p.setPen(QPen(penOf(channel), 1));
            p.drawPolyline(line);
            return true;
        };
        if (single) {
            curveDrawn = drawChannel(s.channel);
        } else {
            for (int channel : {HC_BLUE, HC_GREEN, HC_RED}) {
                drawChannel(channel);
                const std::vector<float>& values = (*s.values)[size_t(arrayOf(channel))];
                // Taken from the raw values, not from drawChannel's result: equal positive values
                // give an all-zero logarithmic curve that is not drawn, yet the markers still
                // appear.
                channelHasValue[size_t(channel)] =
                    std::any_of(values.begin(), values.end(), [](float v) { return v > 0; });
            }
        }
    }
    // Level markers.
    const QPen magenta(QColor(255, 0, 255), 1);
    if (single && curveDrawn) {
        int low = s.ranges.low[size_t(s.channel)], high = s.ranges.high[size_t(s.channel)];
        NormalizeMarkerLevels(low, high, maxLevel);
        const int lowX = s.draggingLow ? s.dragX : LowMarkerX(low, left, w, maxLevel);
        const int highX = s.draggingHigh ? s.dragX : HighMarkerX(high, left, right, w, maxLevel);
        p.setPen(magenta);
        p.drawLine(lowX, bottom, lowX, area.top());
        p.drawLine(highX, bottom, highX, area.top());
    } else if (!single && s.hasData) {
        // The lines combine with the pixels beneath: white turns magenta, black turns green.
        p.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
        p.setPen(magenta);
        for (int channel : {HC_BLUE, HC_GREEN, HC_RED}) {
            // With showAll set and one colour channel selected, all three curves are drawn but
            // only that channel's markers.
            if (!(s.channel == HC_ALL || s.channel == channel) || !channelHasValue[size_t(channel)])
                continue;
            const int lowX = s.draggingLow
                                 ? s.dragX
                                 : LowMarkerX(s.ranges.low[size_t(channel)], left, w, maxLevel);
            const int highX = s.draggingHigh ? s.dragX
                                             : HighMarkerX(s.ranges.high[size_t(channel)], left,
                                                           right, w, maxLevel);
            p.drawLine(lowX, bottom, lowX, area.top());
            p.drawLine(highX, bottom, highX, area.top());
        }
        // Without this reset the frame would be combined with the pixels beneath it as well.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    p.setPen(text);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one column and row more than its rectangle, hence the -1.
    p.drawRect(area.adjusted(0, 0, -1, -1));
}
