// The point shape: a cross of half length L at one image position.
#include "measure/shapes/Point.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeRecordIo.h"
#include "measure/shapes/ShapeRows.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>

// Keeps one marked image position as a rectangle with no extent, all four edges on the position,
// and adds a half length that turns it into a cross. Drawing, hit testing and the selection test
// widen that rectangle by the half length when they run, so the stored bounds never include the
// arms. Dragging and typed coordinates both pass through SetPosition, and its result decides
// whether a redraw and a change notice follow. Style edits take a separate path that tells the
// panes instead. In the record the half length follows the base fields.
Point::Point() : Shape(ToInt(ShapeGeometryType::Point))
{
    SetLabelFlagsField(MeasureDefaults.group(StyleGroupId::POINT).labelMix);
}

Point::Point(POINT p) : Shape(ToInt(ShapeGeometryType::Point), RECT{p.x, p.y, p.x, p.y})
{
    const StyleGroup& g = MeasureDefaults.group(StyleGroupId::POINT);
    SetPen(LOGPEN{0, {0, 0}, g.logpen.lopnColor}); // only the colour is settable
    SetLabelFlagsField(g.labelMix);
    m_len = int32_t(MeasureDefaults.pointLen);
}

void Point::GetGeometry(ShapeGeometry& g) const
{
    Shape::GetGeometry(g);
    g.type = ShapeGeometryType::Point;
    g.points[0] = position();
}

void Point::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    const double z = Zoom();
    const RECT& b = bounds();
    // The arms are lengthened in image pixels before the zoom is applied, so the cross grows with
    // the image. At x = 100 with half length 8 and zoom 2 it runs from 184 to 216, centred on 200.
    const double left = (b.left - m_len) * z, right = (b.right + m_len) * z;
    const double top = (b.top - m_len) * z, bottom = (b.bottom + m_len) * z;
    const double cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
    brush.SetColor(pen().lopnColor);
    const float width = GetZoomedPenWidth();
    const D2DStrokeStyle* style = &PenStyleStroke(pen().lopnStyle);
    target.DrawLine(QPointF(cx, top), QPointF(cx, bottom), brush, width, style);
    target.DrawLine(QPointF(left, cy), QPointF(right, cy), brush, width, style);
    DrawLabelD2D(target, brush, intoImage);
}

void Point::DrawGdi(GdiDeviceContext& dc, bool intoImage)
{
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    const RECT& b = bounds();
    const int32_t left = MulDiv(b.left - m_len, num, den),
                  right = MulDiv(b.right + m_len, num, den);
    const int32_t top = MulDiv(b.top - m_len, num, den),
                  bottom = MulDiv(b.bottom + m_len, num, den);
    // The centre comes from the scaled ends, which were rounded separately, so the two arms cross
    // inside the drawn extent. For position 10, half length 8 and zoom 1/3 the ends are 1 and 6,
    // and the centre is 3.
    const int32_t cx = left + (right - left) / 2, cy = top + (bottom - top) / 2;
    const GdiPen old = dc.SelectPen(CreateZoomedPenFromLogPen(pen(), num, den));
    dc.MoveTo(cx, top);
    dc.LineTo(cx, bottom);
    dc.MoveTo(left, cy);
    dc.LineTo(right, cy);
    dc.SelectPen(old);
    DrawLabelGdi(dc, intoImage);
}

QRectF Point::GetHandleRect(int32_t) const
{
    const POINT p = position();
    return QRectF(QPointF(p.x - m_len, p.y - m_len), QPointF(p.x + m_len, p.y + m_len));
}

// Accepts the whole square around the cross, edges included, not just the arms: at (100, 100) with
// half length 8, (93, 107) is a hit.
bool Point::HitTest(POINT q) const
{
    const RECT& b = bounds();
    return b.left - m_len <= q.x && q.x <= b.right + m_len && b.top - m_len <= q.y &&
           q.y <= b.bottom + m_len;
}

bool Point::IsInsideRect(const RECT& r) const
{
    // Normalising first lets the selection rectangle be dragged in any direction; the arms must
    // fit in it too.
    const RECT n = NormalizeRect(r);
    const RECT& b = bounds();
    return b.left - m_len >= n.left && b.right + m_len <= n.right && b.top - m_len >= n.top &&
           b.bottom + m_len <= n.bottom;
}

bool Point::SetPosition(POINT p)
{
    // The right and bottom edges are compared as well, so a rectangle that has some extent is
    // collapsed even if its top left corner already matches.
    if (position() == p && bounds().right == p.x && bounds().bottom == p.y)
        return false;
    SetBounds(RECT{p.x, p.y, p.x, p.y});
    return true;
}

void Point::MoveHandle(int32_t, POINT q, uint32_t flags)
{
    // std::clamp needs its lower limit not to exceed the upper one, which the normalised rectangle
    // ensures.
    const RECT img = NormalizeRect(ImageRect());
    q.x = std::clamp(q.x, img.left, img.right);
    q.y = std::clamp(q.y, img.top, img.bottom);
    if (!SetPosition(q))
        return;
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

std::unique_ptr<Shape> Point::Clone() const
{
    auto copy = std::make_unique<Point>();
    copy->CopyFrom(*this);
    // The half length belongs to this class, so it is copied here after the base part.
    copy->m_len = m_len;
    return copy;
}

bool Point::Serialize(RecordWriter& w, int32_t dx, int32_t dy) const
{
    // Deserialize reads in this same order. GetSerializedSize returns a fixed 210, so a field
    // added here must be added there and in the reader too.
    return Shape::Serialize(w, dx, dy) && w.PutI32(m_len);
}

bool Point::Deserialize(RecordReader& r, uint32_t recordSize, int32_t version)
{
    return Shape::Deserialize(r, recordSize, version) && r.GetI32(m_len);
}

int32_t Point::GetPoints(std::vector<PointD>& out) const
{
    PointD c;
    GetCenter(c);
    out.assign(1, c);
    return 1;
}

bool Point::GetCenter(PointD& p) const
{
    // Dividing by the quantity factor turns pixels into the reported unit; GetPoints takes its
    // value from here.
    const double f = GetQuantityFactor();
    p = PointD{bounds().left / f, bounds().top / f};
    return true;
}

void Point::FillPropertyRows(PropertyRowList& rows, bool useCache)
{
    if (rows.Wants(RequestStyle)) {
        AddNameRow(rows);
        AddLabelFlagsRow(rows);
        rows.AddTripleRow(PropSize, m_len, 2, 16);
        rows.AddPairRow(PropPenColor, int32_t(pen().lopnColor),
                        int32_t(MeasureDefaults.group(StyleGroupId::POINT).logpen.lopnColor));
    }
    if (rows.Wants(RequestResults)) {
        AddPointRow(rows, i18n_string(QStringLiteral("ids_position")), position());
        Shape::FillPropertyRows(rows, useCache);
    }
    if (rows.Wants(RequestPoints))
        rows.AddPointRow(QString(), position());
}

bool Point::ApplyPointProperty(int32_t, const PointRow& row)
{
    if (!SetPosition(POINT{row.x, row.y}))
        return false;
    Invalidate();
    OnChanged(false, true);
    return true;
}

// The result tells whether the property was handled, not whether it changed: setting the present
// value returns true without a redraw or a notice.
bool Point::ApplyProperty(const StyleRow& row)
{
    bool changed = false;
    switch (row.propertyId) {
    case PropLabelItems:
        return ApplyLabelFlagsProperty(row);
    case PropSize:
        // The comparison must come before the assignment, or no change would be noticed.
        changed = m_len != row.value;
        m_len = row.value;
        break;
    case PropPenColor: {
        LOGPEN p = pen();
        changed = p.lopnColor != COLORREF(row.value);
        p.lopnColor = COLORREF(row.value);
        SetPen(p);
        break;
    }
    default:
        return false;
    }
    if (changed) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}

bool Point::PushLuaTable(lua_State* L) const
{
    LuaNewTable(L);
    PushCommonLuaFields(L);
    LuaSetString(L, "type", QStringLiteral("point"));
    const POINT p = position();
    LuaSetPoints(L, "pt", std::span<const POINT>(&p, 1));
    return true;
}

int32_t Point::GetLabelAnchor(POINT& anchor) const
{
    const POINT off = labelOffset();
    // The anchor starts at the top of the vertical arm and takes the label offset in image pixels,
    // before the conversion to view coordinates.
    anchor = ImageToViewPoint(POINT{bounds().left + off.x, bounds().top - m_len + off.y});
    return LabelAlignAbove;
}

bool Point::GetValueText(QString& out) const
{
    out.clear();
    // Bit 1 of the label flags switches the position text on; without it the text stays empty.
    if (!(labelFlags() & (uint64_t(1) << 1)))
        return false;
    if (!FormatCenter(out))
        return false;
    AppendLengthUnit(out, IsShapeCalibrated());
    return !out.isEmpty();
}
