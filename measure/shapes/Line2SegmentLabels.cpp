// Line2: the spacing labels of the list kinds, at each further point, on both drawing roads.
#include "measure/shapes/Line2.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/win/ScreenDpi.h"

#include <cmath>

namespace {

PointD SegmentPointD(POINT p)
{
    return PointD{double(p.x), double(p.y)};
}

const std::optional<D2DTextFormat>& SegmentTextFormatOf(const MeasureController* c)
{
    if (c && c->labelTextFormat())
        return c->labelTextFormat();
    return MeasureDefaults.labelTextFormat;
}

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

} // namespace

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
        if (!GetSegmentLength(int32_t(i - 2), v))
            continue;
        QString text = FormatSingle(v);
        AppendLengthUnit(text, calibrated);
        POINT at = m_list[i];
        if (m_subtype == Line2ParallelAny) {
            // The spacing runs to the base line, or to the copy at the previous point.
            PointD ra = l0, rb = l1;
            if (i > 2 && !cumulative()) {
                const PointD c = SegmentPointD(m_list[i - 1]);
                ra = PointD{l0.x + c.x - m.x, l0.y + c.y - m.y};
                rb = PointD{l1.x + c.x - m.x, l1.y + c.y - m.y};
            }
            const PointD li = SegmentPointD(m_list[i]), f = PerpendicularFoot(ra, rb, li);
            at = POINT{int32_t(std::floor((li.x + f.x) / 2 + 0.5)),
                       int32_t(std::floor((li.y + f.y) / 2 + 0.5))};
        }
        out.push_back(SegmentLabel{text, ImageToViewPoint(POINT{at.x + lo.x, at.y + lo.y})});
    }
    return out;
}

void Line2::DrawSegmentLabelsD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    const std::optional<D2DTextFormat>& format = SegmentTextFormatOf(Controller());
    if (!format)
        return;
    for (const SegmentLabel& l : SegmentLabels()) {
        const QSize size = MeasureDWriteText(l.text, *format, target.deviceDpiY());
        const QRectF box(l.anchor.x, l.anchor.y - size.height() / 2.0, size.width(), size.height());
        brush.SetColor(MeasureDefaults.Label_Color);
        target.DrawText(l.text, box, *format, brush, ParagraphAlignment::Centre);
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
    const std::vector<SegmentLabel> labels = SegmentLabels();
    if (labels.empty())
        return;
    const GdiFont oldFont = dc.SelectFont(SegmentGdiFontOf(Controller(), intoImage));
    const COLORREF oldColor = dc.SetTextColor(MeasureDefaults.Label_Color);
    for (const SegmentLabel& l : labels) {
        RECT size{0, 0, 0, 0};
        dc.DrawText(l.text, size, DT_CALCRECT | DT_NOPREFIX);
        const int32_t w = size.right - size.left, h = size.bottom - size.top;
        RECT box{l.anchor.x, l.anchor.y - h / 2, l.anchor.x + w, l.anchor.y - h / 2 + h};
        dc.DrawText(l.text, box, DT_VCENTER | DT_NOPREFIX);
    }
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}
