// Poly drawing on both roads: outlines, fills, marker crosses, the fitted ellipse under a rotation,
// and the per-segment length labels of clicked curves and multi-segment lines.
#include "measure/shapes/Poly.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/ArrowDrawing.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/win/ScreenDpi.h"

#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// The controller's own text format wins when it has one. Otherwise the default is returned, which
// may itself be empty, so callers must test the result before using it.
const std::optional<D2DTextFormat>& PolyTextFormatOf(const MeasureController* c)
{
    if (c && c->labelTextFormat())
        return c->labelTextFormat();
    return MeasureDefaults.labelTextFormat;
}

// Picks the first font available in a fixed order: the controller's image font (only when drawing
// into an image), its label font, the default label font, and finally one built from the menu
// font. Unlike the text format lookup, this one ends in a created font, so the caller tests
// nothing.
GdiFont PolyGdiFontOf(const MeasureController* c, bool intoImage)
{
    if (c && intoImage && c->imageFont())
        return *c->imageFont();
    if (c && c->labelFont())
        return *c->labelFont();
    if (MeasureDefaults.labelFont)
        return *MeasureDefaults.labelFont;
    return CreateFontIndirect(MenuFontLogFont());
}

// An empty list gives an empty path, because the first point is read without a further check.
// Closing adds the edge from the last point back to the first.
QPainterPath PathOf(const std::vector<QPointF>& pts, bool closed)
{
    QPainterPath path;
    if (pts.empty())
        return path;
    path.moveTo(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        path.lineTo(pts[i]);
    if (closed)
        path.closeSubpath();
    return path;
}

} // namespace

// ----- screen road

void Poly::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    // The cases below may assume at least one point. With none, the label is skipped too.
    if (m_points.empty())
        return;
    const double z = Zoom();
    const D2DStrokeStyle* st = &PenStyleStroke(pen().lopnStyle);
    const float width = GetZoomedPenWidth();
    const COLORREF colour = pen().lopnColor;
    // The parameter named brush hides the inherited method, hence the qualified call.
    const COLORREF fillColour = Shape::brush().lbColor;
    // Scales in floating point, so fractions survive: x = 5 at zoom 1.5 becomes 7.5. The device
    // road rounds the same point to whole pixels.
    auto zoomed = [z](std::span<const POINT> list) {
        std::vector<QPointF> out;
        out.reserve(list.size());
        for (POINT p : list)
            out.emplace_back(p.x * z, p.y * z);
        return out;
    };
    const std::vector<QPointF> pts = zoomed(m_points);
    const int32_t n = int32_t(pts.size());
    brush.SetColor(colour);
    switch (type()) {
    case PolyRect3:
        // Only three corners are stored; the fourth is computed in image coordinates and must be
        // zoomed separately. With two points the first side is drawn as a line, with one point
        // nothing.
        if (n >= 3) {
            const POINT c = FourthCorner();
            const QPointF quad[4] = {pts[0], pts[1], pts[2], QPointF(c.x * z, c.y * z)};
            DrawPolygonD2D(target, st, width, brush, quad, 4, fillFlag() != 0, fillColour);
        } else if (n == 2) {
            target.DrawLine(pts[0], pts[1], brush, width, st);
        }
        break;
    case PolyEllipse:
        // The crosses mark the points themselves, so they appear even while no valid fit exists.
        DrawMarkerCrossesD2D(target, brush, pts.data(), n);
        if (m_fitValid) {
            const QPointF c(m_fit.centre.x * z, m_fit.centre.y * z);
            const QTransform old = target.GetTransform();
            QTransform rotation;
            // Qt applies the last added step first: the centre moves to the origin, the turn
            // happens there, then the centre moves back. With centre (100, 50) and a quarter turn,
            // (110, 50) becomes (10, 0), then (0, 10), then (100, 60).
            rotation.translate(c.x(), c.y());
            rotation.rotate(m_fit.angle * 180 / std::numbers::pi);
            rotation.translate(-c.x(), -c.y());
            // The rotation comes first in the product, so it acts in the target's existing
            // coordinates and the earlier transform still applies after it.
            target.SetTransform(rotation * old);
            const float a = float(m_fit.semiMajor * z), b = float(m_fit.semiMinor * z);
            // The fill goes down before the outline so that it cannot cover it. One brush serves
            // both, so the pen colour has to be put back in between.
            if (fillFlag()) {
                brush.SetColor(fillColour);
                target.FillEllipse(c, a, b, brush);
                brush.SetColor(colour);
            }
            target.DrawEllipse(c, a, b, brush, width, st);
            // Must be restored before the label is drawn at the end, or the text would be turned
            // with the ellipse.
            target.SetTransform(old);
        }
        break;
    case PolyHollow:
        target.DrawGeometry(PathOf(pts, true), brush, width, st);
        if (!m_inner.empty())
            target.DrawGeometry(PathOf(zoomed(m_inner), true), brush, width, st);
        break;
    case PolyTracedCurve:
    case PolyClickedCurve:
    case PolyMultiLine:
        target.DrawGeometry(PathOf(pts, false), brush, width, st);
        // The multi-segment line carries crosses regardless of the flag; the two curves need it
        // set.
        if (type() == PolyMultiLine || (m_flags & PolyConnectionPoints))
            DrawMarkerCrossesD2D(target, brush, pts.data(), n);
        break;
    default: // polygons, clicked and traced
        DrawPolygonD2D(target, st, width, brush, pts.data(), n, fillFlag() != 0, fillColour);
        if (type() == PolyPolygon && (m_flags & PolyConnectionPoints)) {
            // The same brush was passed to the polygon call along with the fill colour, so the pen
            // colour is set again for the crosses.
            brush.SetColor(colour);
            DrawMarkerCrossesD2D(target, brush, pts.data(), n);
        }
        break;
    }
    DrawLabelD2D(target, brush, intoImage);
}

// ----- device road

void Poly::DrawGdi(GdiDeviceContext& dc, bool intoImage)
{
    if (m_points.empty())
        return;
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    // MulDiv rounds to the nearest integer through a 64-bit product: 5 at 3/2 gives 8, where plain
    // integer division would give 7.
    auto zoomed = [num, den](std::span<const POINT> list) {
        std::vector<POINT> out;
        out.reserve(list.size());
        for (POINT p : list)
            out.push_back(POINT{MulDiv(p.x, num, den), MulDiv(p.y, num, den)});
        return out;
    };
    const std::vector<POINT> pts = zoomed(m_points);
    const int32_t n = int32_t(pts.size());
    const GdiBrush fill = fillFlag() ? SolidBrush(Shape::brush().lbColor) : NullBrush();
    // The previous pen and brush are kept and selected back after the switch. Each case must
    // therefore leave by break; a return inside would skip the restore.
    const GdiPen oldPen = dc.SelectPen(CreateZoomedPen());
    const GdiBrush oldBrush = dc.SelectBrush(fill);
    switch (type()) {
    case PolyRect3:
        if (n >= 3) {
            const POINT c = FourthCorner();
            const POINT quad[4] = {pts[0], pts[1], pts[2],
                                   POINT{MulDiv(c.x, num, den), MulDiv(c.y, num, den)}};
            dc.Polygon(quad, 4);
        } else if (n == 2) {
            dc.MoveTo(pts[0].x, pts[0].y);
            dc.LineTo(pts[1].x, pts[1].y);
        }
        break;
    case PolyEllipse:
        DrawMarkerCrossesGdi(dc, pts.data(), n, pen());
        if (m_fitValid) {
            const double z = Zoom();
            QTransform world;
            // Here the origin itself is moved to the ellipse centre, so the ellipse is drawn
            // around (0, 0) and no step back is needed.
            world.translate(m_fit.centre.x * z, m_fit.centre.y * z);
            world.rotate(m_fit.angle * 180 / std::numbers::pi);
            const QTransform old = dc.GetWorldTransform();
            dc.SetWorldTransform(world);
            // The half axes are truncated: 10.6 at zoom 1.5 is 15.9 and becomes 15, giving a box
            // from -15 to 15.
            const int32_t a = int32_t(m_fit.semiMajor * z), b = int32_t(m_fit.semiMinor * z);
            dc.Ellipse(-a, -b, a, b);
            dc.SetWorldTransform(old);
        }
        break;
    case PolyHollow: {
        dc.Polygon(pts.data(), n);
        const std::vector<POINT> inner = zoomed(m_inner);
        if (!inner.empty())
            dc.Polygon(inner.data(), int32_t(inner.size()));
        break;
    }
    case PolyTracedCurve:
    case PolyClickedCurve:
    case PolyMultiLine:
        dc.Polyline(pts.data(), n);
        if (type() == PolyMultiLine || (m_flags & PolyConnectionPoints))
            DrawMarkerCrossesGdi(dc, pts.data(), n, pen());
        break;
    default:
        dc.Polygon(pts.data(), n);
        if (type() == PolyPolygon && (m_flags & PolyConnectionPoints))
            DrawMarkerCrossesGdi(dc, pts.data(), n, pen());
        break;
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    DrawLabelGdi(dc, intoImage);
}

// ----- segment labels

bool Poly::SegmentLabelsShown() const
{
    // Needs an open figure of a labelled type with at least one segment, a measurement, the
    // segment length bit and a visible label. Both roads ask here, so their conditions stay alike.
    return (type() == PolyClickedCurve || type() == PolyMultiLine) && m_points.size() >= 2 &&
           HasMeasurement() && (labelFlags() & LabelBit(LabelSegmentLength)) && IsLabelVisible();
}

namespace {

// Divides the pixel length by the quantity factor: 250 pixels at a factor of 2.5 read as 100,
// followed by the unit.
QString SegmentText(double pixels, double f, bool calibrated)
{
    QString text = FormatSingle(pixels / f);
    AppendLengthUnit(text, calibrated);
    return text;
}

} // namespace

void Poly::DrawSegmentLabelsD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    const std::optional<D2DTextFormat>& format = PolyTextFormatOf(Controller());
    if (!format || !SegmentLabelsShown())
        return;
    const double f = GetQuantityFactor();
    const bool calibrated = IsShapeCalibrated();
    const int32_t d = ScaleDpiX(4);
    // Starts at the second point, so four points give three labels and no closing segment is
    // labelled.
    for (size_t j = 1; j < m_points.size(); ++j) {
        const POINT a = m_points[j - 1], b = m_points[j];
        // Position 1 puts the label at the segment's start point; every other value uses the
        // midpoint in whole image pixels, so 3 and 8 give 5.
        const POINT at = labelPosition() == 1 ? a : POINT{(a.x + b.x) / 2, (a.y + b.y) / 2};
        POINT anchor = ImageToViewPoint(at);
        // The gap is added after the conversion to view coordinates, so it follows the screen DPI
        // and not the zoom.
        if (labelPosition() != 1)
            anchor.x += d;
        const QString text =
            SegmentText(SegmentLengthPixels(int32_t(j - 1), int32_t(j)), f, calibrated);
        const QSize size = MeasureDWriteText(text, *format, target.deviceDpiY());
        const QRectF box(anchor.x, anchor.y - size.height() / 2.0, size.width(), size.height());
        // Set on every pass, because the selection frame below leaves the brush blue.
        brush.SetColor(MeasureDefaults.Label_Color);
        target.DrawText(text, box, *format, brush, ParagraphAlignment::Centre);
        // The dashed frame is a screen aid for the selected shape and is kept out of images.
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

void Poly::DrawSegmentLabelsGdi(GdiDeviceContext& dc, bool intoImage)
{
    if (!SegmentLabelsShown())
        return;
    const double f = GetQuantityFactor();
    const bool calibrated = IsShapeCalibrated();
    const int32_t d = ScaleDpiX(4);
    const POINT off = labelOffset();
    const GdiFont oldFont = dc.SelectFont(PolyGdiFontOf(Controller(), intoImage));
    const COLORREF oldColor = dc.SetTextColor(MeasureDefaults.Label_Color);
    for (size_t j = 1; j < m_points.size(); ++j) {
        const POINT a = m_points[j - 1], b = m_points[j];
        const POINT at = labelPosition() == 1 ? a : POINT{(a.x + b.x) / 2, (a.y + b.y) / 2};
        POINT anchor = ImageToViewPoint(POINT{at.x + off.x, at.y + off.y});
        if (labelPosition() != 1)
            anchor.x += d;
        const QString text =
            SegmentText(SegmentLengthPixels(int32_t(j - 1), int32_t(j)), f, calibrated);
        RECT size{0, 0, 0, 0};
        // DT_CALCRECT only measures: it fills the rectangle and draws nothing. DT_NOPREFIX keeps
        // an ampersand as a plain character, and both calls need it for the sizes to agree.
        dc.DrawText(text, size, DT_CALCRECT | DT_NOPREFIX);
        const int32_t w = size.right - size.left, h = size.bottom - size.top;
        RECT box{anchor.x, anchor.y - h / 2, anchor.x + w, anchor.y + h / 2};
        dc.DrawText(text, box, DT_VCENTER | DT_NOPREFIX);
    }
    dc.SetTextColor(oldColor);
    dc.SelectFont(oldFont);
}

// Segment labels go first, so the shape's general label lies on top where they overlap. DrawD2D
// ends with this call.
void Poly::DrawLabelD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    DrawSegmentLabelsD2D(target, brush, intoImage);
    Shape::DrawLabelD2D(target, brush, intoImage);
}

void Poly::DrawLabelGdi(GdiDeviceContext& dc, bool intoImage)
{
    DrawSegmentLabelsGdi(dc, intoImage);
    Shape::DrawLabelGdi(dc, intoImage);
}
