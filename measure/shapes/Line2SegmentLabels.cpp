// Line2: the spacing labels of the list kinds, at each further point, on both drawing roads,
// kept clear of the shape's own label and of each other.
#include "measure/shapes/Line2.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

PointD SegmentPointD(POINT p)
{
    return PointD{double(p.x), double(p.y)};
}

// Returns a reference to either the controller's format or the default. The optional may be empty,
// so callers have to test it.
const std::optional<D2DTextFormat>& SegmentTextFormatOf(const MeasureController* c)
{
    if (c && c->labelTextFormat())
        return c->labelTextFormat();
    return MeasureDefaults.labelTextFormat;
}

// The first font that exists wins: the controller's image font, asked only when drawing into an
// image, then its label font, then the default, and last the system menu font, so there is always
// one to select.
GdiFont SegmentGdiFontOf(const MeasureController* c, bool intoImage)
{
    if (c && intoImage && c->imageFont())
        return *c->imageFont();
    if (c && c->labelFont())
        return *c->labelFont();
    if (MeasureDefaults.labelFont)
        return *MeasureDefaults.labelFont;
    return CreateFontIndirect(MenuFontLogFont());
}

// The strict comparisons let boxes touch without counting as overlapping: one ending at x = 10 and
// one starting at x = 10 are both fine.
bool Overlaps(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A w x h box for a label anchored at a: its own place (starting at the anchor, centred on it
// vertically) unless that covers a taken box; then the other side of the anchor; then, nearest
// first, just below or above a taken box, on either side. With no free place it keeps its own.
RECT PlaceClear(POINT a, int32_t w, int32_t h, const std::vector<RECT>& taken)
{
    constexpr int32_t gap = 2;
    const int32_t own = a.y - h / 2;
    // The second position ends two pixels left of the anchor, so the box lies wholly on the other
    // side of it.
    const int32_t lefts[2] = {a.x, a.x - gap - w};
    std::vector<int32_t> tops{own};
    for (const RECT& t : taken) {
        // Each taken box offers one place just below and one just above. With h = 20 and a box
        // from 95 to 115 these are 117 and 73; for an own top of 100 they are 17 and 27 away, so
        // 117 is tried first.
        tops.push_back(t.bottom + gap);
        tops.push_back(t.top - gap - h);
    }
    // Sorting starts after the first entry to keep the label's own height in front. A stable sort
    // leaves equally distant places in the order they were added, so the layout does not flicker
    // between redraws.
    std::stable_sort(tops.begin() + 1, tops.end(), [own](int32_t x, int32_t y) {
        return std::abs(x - own) < std::abs(y - own);
    });
    // Both sides are tried at one height before the next height, so a label changes sides sooner
    // than it moves up or down.
    for (int32_t top : tops)
        for (int32_t left : lefts) {
            const RECT r{left, top, left + w, top + h};
            if (std::none_of(taken.begin(), taken.end(),
                             [&r](const RECT& t) { return Overlaps(r, t); }))
                return r;
        }
    return RECT{a.x, own, a.x + w, own + h};
}

} // namespace

// Fills m_segmentLabelRects with one box per label, in the same order, which lets the drawing code
// use one index for both. Labels are placed one after another, and earlier ones are not moved for
// later ones.
void Line2::PlaceSegmentLabels(const std::vector<SegmentLabel>& labels,
                               const std::vector<QSize>& sizes)
{
    m_segmentLabelRects.clear();
    std::vector<RECT> taken;
    // The shape's own label is the first obstacle, so its box must be laid out before this call.
    // An empty box blocks nothing.
    if (!IsRectEmpty(labelRect()))
        taken.push_back(labelRect());
    for (size_t i = 0; i < labels.size() && i < sizes.size(); ++i) {
        const RECT r = PlaceClear(labels[i].anchor, sizes[i].width(), sizes[i].height(), taken);
        taken.push_back(r);
        m_segmentLabelRects.push_back(r);
    }
}

// Collects text and view position of one label for each further point. Both drawing roads use it,
// and they measure the text themselves, since sizes depend on the device.
std::vector<Line2::SegmentLabel> Line2::SegmentLabels() const
{
    std::vector<SegmentLabel> out;
    // They come and go with the shape's own label (hidden while it is drawn or moved).
    if (!IsListKind() || m_list.size() < 3 || !(labelFlags() & LabelBit(LabelSegmentDistance)) ||
        !IsLabelVisible())
        return out;
    const bool calibrated = IsShapeCalibrated();
    const POINT lo = labelOffset();
    const PointD l0 = SegmentPointD(m_list[0]), l1 = SegmentPointD(m_list[1]);
    const PointD m{(l0.x + l1.x) / 2, (l0.y + l1.y) / 2};
    for (size_t i = 2; i < m_list.size(); ++i) {
        double v = 0;
        // Index 0 is the first point after the base segment, hence i - 2.
        if (!GetSegmentLength(int32_t(i - 2), v))
            continue;
        QString text = FormatSingle(v);
        AppendLengthUnit(text, calibrated);
        // For Line2VerticalAny the label stays at the point itself; Line2ParallelAny moves it to
        // the middle of the spacing below.
        POINT at = m_list[i];
        if (m_subtype == Line2ParallelAny) {
            // The spacing runs to the base line, or to the copy at the previous point.
            PointD ra = l0, rb = l1;
            // The reference must be the one GetSegmentLength measures from, or the label would
            // stand beside a different gap from the one whose number it shows.
            if (i > 2 && !cumulative()) {
                const PointD c = SegmentPointD(m_list[i - 1]);
                ra = PointD{l0.x + c.x - m.x, l0.y + c.y - m.y};
                rb = PointD{l1.x + c.x - m.x, l1.y + c.y - m.y};
            }
            const PointD li = SegmentPointD(m_list[i]), f = PerpendicularFoot(ra, rb, li);
            // Rounded to the nearest pixel, with halves going up: 2.5 becomes 3 and -2.5 becomes
            // -2.
            at = POINT{int32_t(std::floor((li.x + f.x) / 2 + 0.5)),
                       int32_t(std::floor((li.y + f.y) / 2 + 0.5))};
        }
        out.push_back(SegmentLabel{text, ImageToViewPoint(POINT{at.x + lo.x, at.y + lo.y})});
    }
    return out;
}

void Line2::DrawSegmentLabelsD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    // Cleared before the early return, so that boxes from an earlier drawing do not outlive their
    // labels.
    m_segmentLabelRects.clear();
    const std::optional<D2DTextFormat>& format = SegmentTextFormatOf(Controller());
    if (!format)
        return;
    const std::vector<SegmentLabel> labels = SegmentLabels();
    std::vector<QSize> sizes;
    // Measured at the target's own dpi, so the boxes fit the text as it will be drawn there.
    for (const SegmentLabel& l : labels)
        sizes.push_back(MeasureDWriteText(l.text, *format, target.deviceDpiY()));
    // Sizes and labels have equal length here, so the loop below finds a box for every index.
    PlaceSegmentLabels(labels, sizes);
    for (size_t i = 0; i < labels.size(); ++i) {
        const SegmentLabel& l = labels[i];
        const RECT& r = m_segmentLabelRects[i];
        const QRectF box(r.left, r.top, r.right - r.left, r.bottom - r.top);
        brush.SetColor(MeasureDefaults.Label_Color);
        target.DrawText(l.text, box, *format, brush, ParagraphAlignment::Centre);
        // The dashed blue frame marks a selected shape on screen and is left out when drawing into
        // an image.
        if (IsSelected() && !intoImage) {
            brush.SetColor(QColor(0, 0, 255));
            const D2DStrokeStyle* dashed = &PenStyleStroke(PS_DASH);
            const QPointF tl = box.topLeft(), tr = box.topRight(), br = box.bottomRight(),
                          bl = box.bottomLeft();
            target.DrawLine(tl, tr, brush, 1.0f, dashed);
            target.DrawLine(tr, br, brush, 1.0f, dashed);
            target.DrawLine(br, bl, brush, 1.0f, dashed);
            target.DrawLine(bl, tl, brush, 1.0f, dashed);
        }
    }
}

void Line2::DrawSegmentLabelsGdi(GdiDeviceContext& dc, bool intoImage)
{
    m_segmentLabelRects.clear();
    const std::vector<SegmentLabel> labels = SegmentLabels();
    if (labels.empty())
        return;
    // The font goes in before measuring, because DT_CALCRECT uses the selected font and the boxes
    // must fit the text drawn later.
    const GdiFont oldFont = dc.SelectFont(SegmentGdiFontOf(Controller(), intoImage));
    const COLORREF oldColor = dc.SetTextColor(MeasureDefaults.Label_Color);
    std::vector<QSize> sizes;
    for (const SegmentLabel& l : labels) {
        RECT size{0, 0, 0, 0};
        dc.DrawText(l.text, size, DT_CALCRECT | DT_NOPREFIX);
        sizes.emplace_back(size.right - size.left, size.bottom - size.top);
    }
    PlaceSegmentLabels(labels, sizes);
    for (size_t i = 0; i < labels.size(); ++i) {
        RECT box = m_segmentLabelRects[i];
        dc.DrawText(labels[i].text, box, DT_VCENTER | DT_NOPREFIX);
    }
    // Colour and font are put back so that later drawing with the same context is not affected.
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}
