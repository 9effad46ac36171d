// Scale bar, tick spacing, live ruler ticks and live grid lines.
#include "video/LiveScale.h"

#include "image/RulerScale.h"

#include <cmath>
#include <cstdio>

namespace {

// The reference pair of the preview: the SDK's resolution ratio when set, else full and video
// size of the axis.
void PreviewPair(const LiveVideoGeometry& g, bool vertical, int64_t& a, int64_t& b)
{
    // An SDK ratio serves both axes alike, so vertical matters only without one. b / a is the
    // share of a full-size length left in the preview: 4000 shown as 2000 gives 0.5.
    if (g.ratioNum != 0 && g.ratioDen != 0) {
        a = g.ratioNum;
        b = g.ratioDen;
    } else {
        a = vertical ? g.fullHeight : g.fullWidth;
        b = vertical ? g.videoHeight : g.videoWidth;
    }
}

// An exponent of zero or less gives 1, and the loop stops at 18 because 10^19 does not fit an
// int64_t.
int64_t Pow10(int32_t e)
{
    int64_t v = 1;
    for (int32_t i = 0; i < e && i < 18; ++i)
        v *= 10;
    return v;
}

double Bin(const LiveVideoGeometry& g)
{
    return g.bin > 0 ? double(g.bin) : 1.0;
}

// Folds the zoom displayNum / displayDen into the preview pair, so the step is chosen for view
// pixels and not for video pixels.
int32_t LiveScaleStep(const LiveScaleInput& in, bool vertical, int32_t& exponent)
{
    int64_t a = 0, b = 0;
    PreviewPair(in.g, vertical, a, b);
    // 180 screen pixels cover fewer units the larger the zoom and the finer the preview.
    return ChooseRulerStep(exponent, in.unitRatio, in.g.scale / Bin(in.g),
                           double(b) * in.g.displayNum, double(a) * in.g.displayDen, 1, in.dpiY);
}

// Turns units into metres (unitRatio), metres into full-size pixels (scale), then into binned
// video pixels and at last view pixels. With 1,000,000 for both scale and unitRatio, bin 1, a pair
// of 4000 and 2000 and a zoom of 1/2, 100 units give 100, 50 and then 25 pixels, less offset.
double ScaleToLiveView(const LiveScaleInput& in, bool vertical, double value, int32_t offset)
{
    int64_t a = 0, b = 0;
    PreviewPair(in.g, vertical, a, b);
    // A zero here would end up as a divisor; the length then counts as 0 and only the offset is
    // left.
    if (a == 0 || in.unitRatio <= 0 || in.g.displayDen == 0)
        return -offset;
    const double d = in.g.scale * value / Bin(in.g);
    return in.g.displayNum * (d * double(b) / (double(a) * in.unitRatio)) / in.g.displayDen -
           offset;
}

int64_t MulDivTruncated(int64_t v, int64_t num, int64_t den)
{
    return den == 0 ? 0 : v * num / den;
}

} // namespace

bool IsLiveCalibrated(const LiveScaleInput& in)
{
    const LiveVideoGeometry& g = in.g;
    return in.microscope && in.unitIndex != 0 && in.unitRatio > 0 && g.fullWidth != 0 &&
           g.fullHeight != 0 && g.videoWidth != 0 && g.videoHeight != 0 && g.scale > 0;
}

QString FormatScaleBarText(int64_t step, int32_t exponent, const QString& abbreviation, bool space)
{
    // 20 with exponent -1 becomes 2 with exponent 0, so the text shows 2 and not 20/10; digits
    // after the first are dropped.
    while (step > 9) {
        step /= 10;
        ++exponent;
    }
    // Step 5 with exponent -2 reads 5/100(unit); the space option has no effect on this form.
    if (exponent < 0)
        return QStringLiteral("%1/%2(%3)").arg(step).arg(Pow10(-exponent)).arg(abbreviation);
    return QStringLiteral("%1%2%3")
        .arg(step * Pow10(exponent))
        .arg(space ? QStringLiteral(" ") : QString())
        .arg(abbreviation);
}

ScaleBarTexts ComputeScaleBarTexts(const LiveScaleInput& in)
{
    ScaleBarTexts out;
    if (!IsLiveCalibrated(in))
        return out;
    const LiveVideoGeometry& g = in.g;
    int64_t a = 0, b = 0;
    PreviewPair(g, false, a, b);
    // The factor grows with videos taller than 768 rows, 1536 rows giving 2, and never falls below
    // 1.
    const double factor = std::max(1.0, g.videoHeight / 768.0);
    int32_t e = 0;
    const int32_t s =
        ChooseRulerStep(e, in.unitRatio, g.scale / Bin(g), double(b), double(a), factor, in.dpiY);
    out.barLength =
        g.scale / Bin(g) * (std::pow(10.0, e) * s * double(b) / (double(a) * in.unitRatio));
    out.text = FormatScaleBarText(s, e, in.unitAbbreviation, in.drawSizeSpace);

    // Without a known still size the still fields stay zero and empty while the preview bar
    // stands. The bin does not enter the still's lengths.
    if (g.stillWidth != 0 && g.stillHeight != 0 && g.stillMaxWidth != 0 && g.stillMaxHeight != 0) {
        const bool ratio = g.stillRatioNum != 0 && g.stillRatioDen != 0;
        const double sa = ratio ? g.stillRatioNum : g.stillMaxWidth;
        const double sb = ratio ? g.stillRatioDen : g.stillWidth;
        int32_t se = 0;
        const int32_t ss = ChooseRulerStep(se, in.unitRatio, g.scale, sb, sa, 1, in.dpiY);
        out.stillBarLength =
            int32_t(std::pow(10.0, se) * ss * sb / (sa * in.unitRatio) * g.scale + 0.5);
        out.stillText = FormatScaleBarText(ss, se, in.unitAbbreviation, in.drawSizeSpace);
    }
    return out;
}

double ComputeLiveTickSpacing(const LiveScaleInput& in)
{
    const LiveVideoGeometry& g = in.g;
    if (IsLiveCalibrated(in)) {
        int32_t e = 0;
        const int32_t s = LiveScaleStep(in, false, e);
        // A tick is a tenth of the step: step 2 with exponent 1 is 20 units, so ticks lie 2 units
        // apart.
        return ScaleToLiveViewX(in, s / 10.0 * std::pow(10.0, e), 0);
    }
    if (g.displayDen == 0)
        return 0;
    return double(ChooseTickSpacing(g.displayNum, g.displayDen, in.dpiY)) * g.displayNum /
           g.displayDen;
}

double ScaleToLiveViewX(const LiveScaleInput& in, double value, int32_t offset)
{
    return ScaleToLiveView(in, false, value, offset);
}

double ScaleToLiveViewY(const LiveScaleInput& in, double value, int32_t offset)
{
    return ScaleToLiveView(in, true, value, offset);
}

int32_t GetLiveScaleX(const LiveScaleInput& in, int32_t& exponent)
{
    return LiveScaleStep(in, false, exponent);
}

int32_t GetLiveScaleY(const LiveScaleInput& in, int32_t& exponent)
{
    return LiveScaleStep(in, true, exponent);
}

std::vector<LiveRulerTick> LiveRulerTicks(const LiveScaleInput& in, bool vertical, int origin,
                                          int length)
{
    std::vector<LiveRulerTick> ticks;
    const LiveVideoGeometry& g = in.g;
    if (g.videoWidth < 1 || g.videoHeight < 1 || g.displayNum <= 0 || g.displayDen <= 0)
        return ticks;
    if (!IsLiveCalibrated(in)) {
        const int64_t step = ChooseTickSpacing(g.displayNum, g.displayDen, in.dpiY);
        for (int64_t n = 0, k = 0;; n += step, ++k) {
            const int64_t at = MulDivTruncated(n, g.displayNum, g.displayDen) + origin;
            if (at > length)
                break;
            // A negative origin puts ticks ahead of the ruler; they are skipped but still counted
            // in k, so the long ones stay on multiples of ten.
            if (at >= 0)
                ticks.push_back(LiveRulerTick{int(at), n, k % 10 == 0, 0});
        }
        return ticks;
    }
    int32_t m = 0;
    const int32_t l = vertical ? GetLiveScaleY(in, m) : GetLiveScaleX(in, m);
    // A step below a pixel would never reach the end: nothing is drawn then.
    if (ScaleToLiveView(in, vertical, l / 10.0 * std::pow(10.0, m), 0) < 0.5)
        return ticks;
    for (int64_t v = 0;; ++v) {
        // Worked out afresh from v instead of adding up a rounded spacing, so rounding errors do
        // not pile up along the ruler.
        const double length10 = double(v) * l / 10.0 * std::pow(10.0, m);
        const int64_t at = int64_t(ScaleToLiveView(in, vertical, length10, 0) + 0.5) + origin;
        if (at > length)
            break;
        // The label leaves out the power of ten: with l 2 and m 1, tick 10 has label 2 and stands
        // for 20 units. Between long ticks the division truncates, so tick 3 gets 0.
        if (at >= 0)
            ticks.push_back(LiveRulerTick{int(at), (v * l) / 10, v % 10 == 0, m});
    }
    return ticks;
}

LiveGridLines ComputeLiveGrid(const LiveScaleInput& in, int left, int top, int right, int bottom)
{
    LiveGridLines out;
    const LiveVideoGeometry& g = in.g;
    if (g.videoWidth < 1 || g.videoHeight < 1 || g.displayNum <= 0 || g.displayDen <= 0)
        return out;
    auto axis = [&](bool vertical, int start, int end, std::vector<int>& lines) {
        if (IsLiveCalibrated(in)) {
            int32_t m = 0;
            const int32_t l = vertical ? GetLiveScaleY(in, m) : GetLiveScaleX(in, m);
            if (ScaleToLiveView(in, vertical, 10 * l / 10.0 * std::pow(10.0, m), 0) < 1)
                return;
            // Counts in tenths of the step like v in LiveRulerTicks and rounds the same way, so
            // lines meet the long ticks when start equals the ruler's origin. Beginning at 10
            // leaves the picture's edge without a line.
            for (int64_t gIndex = 10;; gIndex += 10) {
                const double units = double(gIndex) * l / 10.0 * std::pow(10.0, m);
                const int64_t at = int64_t(ScaleToLiveView(in, vertical, units, 0) + 0.5) + start;
                if (at >= end)
                    break;
                if (at >= start)
                    lines.push_back(int(at));
            }
            return;
        }
        const int64_t spacing =
            int64_t(ChooseTickSpacing(g.displayNum, g.displayDen, in.dpiY)) * 10;
        for (int64_t n = spacing;; n += spacing) {
            const int64_t at = MulDivTruncated(n, g.displayNum, g.displayDen) + start;
            if (at >= end)
                break;
            // n and the zoom are positive, so at cannot lie before start and needs no lower check.
            lines.push_back(int(at));
        }
    };
    axis(false, left, right, out.xs);
    axis(true, top, bottom, out.ys);
    return out;
}
