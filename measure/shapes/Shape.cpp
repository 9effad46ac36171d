// The common behaviour of every shape: fields, owner and view, naming, change handling, handles,
// moves.
#include "measure/shapes/Shape.h"

#include "measure/layers/Layer.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/NamePrefixes.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/ShapeGeometry.h"
#include "measure/shapes/ShapeHooks.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>
#include <array>
#include <cmath>

Shape::Shape(int32_t storedGeometryType) : m_storedType(storedGeometryType) {}

// Only the bounds, the stored type and the values given here differ from the member defaults;
// layer, caches and name start empty, so the shape has no owner until SetLayer is called.
Shape::Shape(int32_t storedGeometryType, const RECT& bounds)
    : m_bounds(bounds), m_storedType(storedGeometryType)
{
}

// Lets the tools drop their pointer to this shape before its memory goes. The derived part is
// already destroyed here, so the hook may compare the address or read base fields but must not
// call GetKind or another pure virtual operation.
Shape::~Shape()
{
    if (const auto& forget = ShapeHooks().forgetShapeInTools)
        forget(*this);
}

ShapeGeometryType Shape::GetGeometryType() const
{
    return ShapeGeometryType(m_storedType);
}

void Shape::ClearData() {}

// Goes through GetName, so an automatic name is exported as well as a stored one. At most 63 units
// are copied into the zero-filled array; a name that GetName can't supply leaves it all zeros.
void Shape::GetGeometry(ShapeGeometry& g) const
{
    QString name;
    GetName(name);
    g.name.fill(0);
    for (qsizetype i = 0; i < name.size() && i < 63; ++i)
        g.name[size_t(i)] = name.at(i).unicode();
}

// ----- fields, owner and view

QString Shape::storedName() const
{
    size_t n = 0;
    while (n < m_name.size() && m_name[n])
        ++n;
    return QString::fromUtf16(m_name.data(), qsizetype(n));
}

void Shape::SetStoredName(const QString& name)
{
    // Clearing first does two jobs: it removes the tail of a longer old name, and it leaves slot
    // 63 as the terminator, since the loop writes slots 0 to 62 at the most.
    m_name.fill(0);
    for (qsizetype i = 0; i < name.size() && i < 63; ++i)
        m_name[size_t(i)] = name.at(i).unicode();
}

// A non-null result proves that m_layer is non-null too. NotifyPanes and OnChanged rely on this
// when they use m_layer after testing only the controller.
MeasureController* Shape::Controller() const
{
    return m_layer ? m_layer->owner() : nullptr;
}

const MeasureViewState* Shape::ViewState() const
{
    const MeasureController* c = Controller();
    return c ? &c->viewState() : nullptr;
}

// Falls back to 1 without a view or for a value that isn't positive, as the denominator does.
// Zoom() is therefore above zero and can be divided by, and MulDiv gets no zero divisor.
int32_t Shape::ZoomNumerator() const
{
    const MeasureViewState* v = ViewState();
    return v && v->zoomNumerator > 0 ? v->zoomNumerator : 1;
}

int32_t Shape::ZoomDenominator() const
{
    const MeasureViewState* v = ViewState();
    return v && v->zoomDenominator > 0 ? v->zoomDenominator : 1;
}

double Shape::Zoom() const
{
    return double(ZoomNumerator()) / double(ZoomDenominator());
}

// Dividing by the zoom keeps the tolerance constant on screen: a setting of 6 is 3 image pixels at
// zoom 2/1 and 12 at 1/2.
double Shape::HitToleranceImage() const
{
    return MeasureDefaults.hitTolerance / Zoom();
}

double Shape::HandleHalfSizeImage() const
{
    return double(MeasureDefaults.handleHalfSize) / Zoom();
}

// MulDiv multiplies in 64 bits before it divides and rounds to nearest, so x = 5 at zoom 1/2
// becomes 3, not 2.
POINT Shape::ImageToViewPoint(POINT image) const
{
    return POINT{MulDiv(image.x, ZoomNumerator(), ZoomDenominator()),
                 MulDiv(image.y, ZoomNumerator(), ZoomDenominator())};
}

const PackedDib* Shape::StatsSource() const
{
    const MeasureController* c = Controller();
    return c && isFinished() ? c->pixelSource() : nullptr;
}

RECT Shape::ImageRect() const
{
    const MeasureController* c = Controller();
    return c ? c->imageBounds() : RECT{};
}

// ----- naming

bool Shape::GetName(QString& out) const
{
    out = storedName();
    if (!out.isEmpty())
        return true;
    if (!MeasureDefaults.Auto_Name || !m_layer)
        return false;
    const QString prefix = GetNamePrefix(KindNamePrefixIndex(GetKind()));
    if (prefix.isEmpty())
        return false;
    // Kinds with equal prefix texts share one sequence; named shapes count too. The prefixes are
    // compared once per prefix index, not once per shape: the list asks every row's name.
    std::array<bool, kNamePrefixCount + 1> shared{};
    for (int32_t i = 1; i <= kNamePrefixCount; ++i)
        shared[size_t(i)] = GetNamePrefix(i) == prefix;
    // Counts the earlier shapes whose kind has the same prefix text. If two of the shapes before
    // this one share the prefix "L", the counter goes from 1 to 3 and the name is "L3".
    int counter = 1;
    for (const auto& s : m_layer->shapes()) {
        if (s.get() == this) {
            out = prefix + QString::number(counter);
            return true;
        }
        const int32_t index = KindNamePrefixIndex(s->GetKind());
        if (index >= 1 && index <= kNamePrefixCount && shared[size_t(index)])
            ++counter;
    }
    // Reached when the layer's list doesn't hold this shape, as with a fresh clone whose layer
    // pointer is still the source's.
    return false;
}

bool Shape::GetKindName(QString& out) const
{
    out = GetKindDisplayName(GetKind());
    return !out.isEmpty();
}

// ----- change handling

int Shape::Invalidate()
{
    if (!m_layer)
        return 0;
    MeasureController* c = Controller();
    if (!c)
        return 0;
    c->MarkGeometryChanged();
    if (m_layer->IsVisible())
        c->InvalidateView();
    c->NotifyModified();
    return 1;
}

void Shape::InvalidateView()
{
    if (MeasureController* c = Controller())
        c->InvalidateView();
}

void Shape::DropCaches()
{
    // A count of -1 means not computed, which differs from a computed result of no pixels.
    m_stats.count = -1;
    DropLuaValues();
}

void Shape::DropLuaValues()
{
    m_luaCache.clear();
    // A group's values are built from its members, so one changed member makes the values of the
    // groups that contain it stale as well.
    if (m_layer)
        for (ShapeGroup& g : m_layer->groups())
            if (g.Contains(this)) {
                g.cachedValues.clear();
                g.cachedNumbers.clear();
            }
}

// Caches are dropped and the geometry is marked before the early returns, so a silent change or a
// controller that can't announce still leaves no stale values. Repainting isn't done here; callers
// pair this with Invalidate.
void Shape::OnChanged(bool keepCaches, bool notify)
{
    if (!keepCaches)
        DropCaches();
    MeasureController* c = Controller();
    if (c)
        c->MarkGeometryChanged();
    if (!notify)
        return;
    if (!c || !c->CanAnnounce())
        return;
    // The change record points at this local variable, so a receiver must read the position during
    // the call and not keep the pointer.
    const int32_t position = m_layer->IndexOf(this);
    const ShapeChange change{keepCaches ? 1 : 0, 1, c->IndexOfLayer(m_layer), 0, &position};
    const MeasureHostState& host = MeasureHost();
    if (host.panes.shapeChanged)
        host.panes.shapeChanged(*c, change, keepCaches);
    if (host.hostCallback)
        host.hostCallback(MeasureEvent::ShapesEdited, c->viewWindow(), &change);
}

void Shape::ChangedAtOnce()
{
    Invalidate();
    OnChanged(false, true);
}

void Shape::NotifyPanes(MeasureEvent event)
{
    MeasureController* c = Controller();
    if (!c)
        return;
    const int32_t position = m_layer->IndexOf(this);
    const ShapeChange change{0, 1, c->IndexOfLayer(m_layer), 0, &position};
    c->Announce(event, &change);
}

bool Shape::IsSelected() const
{
    const MeasureViewState* v = ViewState();
    return v && v->IsSelected(this);
}

bool Shape::IsBeingEdited() const
{
    const auto& hook = ShapeHooks().isBeingEdited;
    return hook && hook(*this);
}

// ClearData runs first so that the target's own kind data is released before the base fields are
// replaced. Fields of a derived class aren't copied here; its Clone has to add them.
void Shape::CopyFrom(const Shape& source)
{
    ClearData();
    m_bounds = source.m_bounds;
    m_layer = source.m_layer;
    m_storedType = source.m_storedType;
    m_border = source.m_border;
    m_pen = source.m_pen;
    m_fill = source.m_fill;
    m_brush = source.m_brush;
    m_labelOffset = source.m_labelOffset;
    m_labelFlags = source.m_labelFlags;
    m_labelPos = source.m_labelPos;
    m_name = source.m_name;
    // The label rectangle belongs to a layout of the source, so it starts empty; HitTestLabel and
    // MoveLabelBy ignore the label until it is laid out again. The pixel statistics are kept, as
    // the geometry is the same.
    m_labelRect = RECT{};
    m_finished = source.m_finished;
    m_stats = source.m_stats;
}

Shape* CloneIntoLayer(const Shape& shape, CLayer& layer)
{
    return layer.AddShape(shape.Clone());
}

// The factor turns a pixel length into the current unit: resolution 2e-6 with ratio 1e-6 gives 2
// per pixel. IsShapeCalibrated must come first, as it guarantees the controller, a valid unit
// index and a ratio above zero. Uncalibrated shapes use 1.0, so their lengths stay in pixels.
double Shape::GetQuantityFactor() const
{
    return IsShapeCalibrated()
               ? Controller()->resolution() / LengthUnits[size_t(CurrentLengthUnit)].ratio
               : 1.0;
}

bool Shape::IsShapeCalibrated() const
{
    const MeasureController* c = Controller();
    if (!c || c->resolution() <= kDoubleEpsilon)
        return false;
    // The range test must precede the table access below, because the current unit serves directly
    // as an index.
    if (CurrentLengthUnit < 0 || CurrentLengthUnit >= kLengthUnitSlots)
        return false;
    return LengthUnits[size_t(CurrentLengthUnit)].ratio > 0;
}

// ----- handles

int32_t Shape::GetHandleCount() const
{
    return 8;
}

// Handles run clockwise from 1 at the top left, odd numbers on corners and even ones on side
// midpoints; other numbers also give the top left. The midpoints are doubles, so sides 10 and 15
// give 12.5.
PointD Shape::GetHandlePoint(int32_t handle) const
{
    const double l = m_bounds.left, t = m_bounds.top, r = m_bounds.right, b = m_bounds.bottom;
    const double mx = l + (r - l) / 2, my = t + (b - t) / 2;
    switch (handle) {
    case 2:
        return {mx, t};
    case 3:
        return {r, t};
    case 4:
        return {r, my};
    case 5:
        return {r, b};
    case 6:
        return {mx, b};
    case 7:
        return {l, b};
    case 8:
        return {l, my};
    default:
        return {l, t};
    }
}

QRectF Shape::GetHandleRect(int32_t handle) const
{
    const PointD p = GetHandlePoint(handle);
    const double h = HandleHalfSizeImage();
    return QRectF(QPointF(p.x - h, p.y - h), QPointF(p.x + h, p.y + h));
}

bool Shape::HitTest(POINT q) const
{
    return HitTestBounds(m_bounds, PointD{double(q.x), double(q.y)}, HitToleranceImage(),
                         m_pen.lopnWidth.x);
}

bool Shape::IsInsideRect(const RECT& r) const
{
    // Both rectangles are normalised because a drag can leave left above right. Touching edges
    // count as inside.
    const RECT b = NormalizeRect(m_bounds), n = NormalizeRect(r);
    return b.left >= n.left && b.right <= n.right && b.top >= n.top && b.bottom <= n.bottom;
}

// Works in view pixels, unlike HitTest. The right and bottom edges are excluded, and part is
// written only on a hit.
bool Shape::HitTestLabel(POINT viewPoint, int32_t* part) const
{
    if (IsRectEmpty(m_labelRect))
        return false;
    const bool hit = viewPoint.x >= m_labelRect.left && viewPoint.x < m_labelRect.right &&
                     viewPoint.y >= m_labelRect.top && viewPoint.y < m_labelRect.bottom;
    if (hit && part)
        *part = 0;
    return hit;
}

int32_t Shape::HitTestPart(POINT) const
{
    return -1;
}

bool Shape::ClampOffset(POINT& offset) const
{
    return ClampOffsetToRect(offset, m_bounds, ImageRect());
}

int32_t Shape::HitTestHandle(POINT q, int32_t mode) const
{
    // Mode 0 asks only whether q lies in the box, and its 1 means yes rather than handle 1. Other
    // modes return a handle number, the lowest one where handle squares overlap.
    if (mode == 0) {
        const RECT b = NormalizeRect(m_bounds);
        return q.x >= b.left && q.x <= b.right && q.y >= b.top && q.y <= b.bottom ? 1 : 0;
    }
    const int32_t n = GetHandleCount();
    for (int32_t i = 1; i <= n; ++i) {
        const QRectF r = GetHandleRect(i);
        if (q.x >= r.left() && q.x <= r.right() && q.y >= r.top() && q.y <= r.bottom())
            return i;
    }
    return 0;
}

void Shape::DrawHandlesD2D(D2DRenderTarget& target, D2DSolidBrush& brush)
{
    const int32_t n = GetHandleCount();
    const double zoom = Zoom();
    const double h = MeasureDefaults.handleHalfSize;
    brush.SetColor(m_pen.lopnColor);
    std::vector<QPointF> drawn;
    for (int32_t i = 1; i <= n; ++i) {
        const PointD p = GetHandlePoint(i);
        const QPointF v(p.x * zoom, p.y * zoom);
        // Handles coincide when the box has no width or height; each spot is drawn once.
        if (std::find(drawn.begin(), drawn.end(), v) != drawn.end())
            continue;
        drawn.push_back(v);
        target.DrawRectangle(
            QRectF(QPointF(v.x() - h, v.y() - h), QPointF(v.x() + h + 1, v.y() + h + 1)), brush,
            1.0f);
    }
}

void Shape::DrawHandlesGdi(GdiDeviceContext& dc)
{
    const int32_t n = GetHandleCount();
    const double zoom = Zoom();
    const int32_t h = MeasureDefaults.handleHalfSize;
    const GdiBrush oldBrush = dc.SelectBrush(NullBrush());
    const int32_t oldRop = dc.SetROP2(R2_NOT);
    GdiPen pen;
    pen.color = m_pen.lopnColor;
    const GdiPen oldPen = dc.SelectPen(pen);
    std::vector<POINT> drawn;
    for (int32_t i = 1; i <= n; ++i) {
        const PointD p = GetHandlePoint(i);
        const POINT v{int32_t(std::lround(p.x * zoom)), int32_t(std::lround(p.y * zoom))};
        // With R2_NOT a second rectangle at the same spot would invert the pixels back and make
        // the handle vanish, so duplicates must be skipped.
        if (std::find(drawn.begin(), drawn.end(), v) != drawn.end())
            continue;
        drawn.push_back(v);
        // GDI leaves out the right and bottom edge, so the extra 1 centres the square: a half size
        // of 3 covers v - 3 to v + 3, 7 pixels.
        dc.Rectangle(v.x - h, v.y - h, v.x + h + 1, v.y + h + 1);
    }
    dc.SelectPen(oldPen);
    dc.SetROP2(oldRop);
    dc.SelectBrush(oldBrush);
}

// ----- editing

void Shape::BeginHandleDrag(int32_t, uint32_t) {}

void Shape::MoveBoundsHandle(int32_t handle, POINT q, uint32_t flags)
{
    const RECT img = ImageRect();
    // std::clamp needs its low bound not above the high one, hence the min and max of the image
    // sides.
    q.x = std::clamp(q.x, std::min(img.left, img.right), std::max(img.left, img.right));
    q.y = std::clamp(q.y, std::min(img.top, img.bottom), std::max(img.top, img.bottom));
    // The box isn't normalised, so the dragged handle keeps its number when it crosses the
    // opposite side: handle 4 of a box from 10 to 50 taken to x = 5 leaves left 10 and right 5.
    RECT b = m_bounds;
    switch (handle) {
    case 2:
        b.top = q.y;
        break;
    case 3:
        b.right = q.x, b.top = q.y;
        break;
    case 4:
        b.right = q.x;
        break;
    case 5:
        b.right = q.x, b.bottom = q.y;
        break;
    case 6:
        b.bottom = q.y;
        break;
    case 7:
        b.left = q.x, b.bottom = q.y;
        break;
    case 8:
        b.left = q.x;
        break;
    default:
        b.left = q.x, b.top = q.y;
        break;
    }
    if (!(b == m_bounds)) {
        m_bounds = b;
        Invalidate();
    }
    // Called even when the box didn't move, since the last step of a drag can repeat the previous
    // point yet carry EditEndDrag, which is what drops the caches.
    OnChanged(!EditDropsCaches(flags), true);
}

void Shape::MoveHandle(int32_t handle, POINT q, uint32_t flags)
{
    MoveBoundsHandle(handle, q, flags);
}

void Shape::TrackCreationPoint(POINT, uint32_t) {}

bool Shape::AddCreationPoint(POINT, uint32_t)
{
    return false;
}

void Shape::MoveBy(POINT offset, uint32_t flags)
{
    if (offset.x == 0 && offset.y == 0)
        return;
    // ClampOffset may shorten the offset in place, so the same corrected value must be added to
    // all four sides to keep the size.
    if (!ClampOffset(offset))
        return;
    m_bounds.left += offset.x;
    m_bounds.right += offset.x;
    m_bounds.top += offset.y;
    m_bounds.bottom += offset.y;
    Invalidate();
    OnChanged(!EditDropsCaches(flags), true);
}

void Shape::MovePart(int32_t, POINT, uint32_t) {}

void Shape::MoveLabelBy(POINT offset, int32_t flag)
{
    if (flag != 0 || IsRectEmpty(m_labelRect))
        return;
    // The label rectangle is in view pixels and the offset in image pixels: clamp in image
    // pixels, with the label rectangle taken back through the zoom.
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    // Numerator and denominator are swapped to undo the zoom: at 2/1 a view x of 200 becomes 100.
    const RECT label{MulDiv(m_labelRect.left, den, num), MulDiv(m_labelRect.top, den, num),
                     MulDiv(m_labelRect.right, den, num), MulDiv(m_labelRect.bottom, den, num)};
    if (!ClampOffsetToRect(offset, label, ImageRect()))
        return;
    m_labelOffset.x += offset.x;
    m_labelOffset.y += offset.y;
    // Only a repaint is requested: moving the label changes no measured value, so the caches stay
    // valid.
    Invalidate();
}

Qt::CursorShape Shape::GetHandleCursor(int32_t handle) const
{
    static constexpr Qt::CursorShape table[4] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    if (handle < 1 || handle > 8)
        return Qt::ArrowCursor;
    // Opposite handles resize along the same line and share a cursor: 3 and 7 both give index 2.
    return table[(handle - 1) % 4];
}

// After a crop at (100, 50) a left side of 120 becomes 20. Nothing is repainted or announced here,
// and a shape that keeps further coordinates has to shift those itself.
void Shape::ShiftOrigin(int32_t dx, int32_t dy)
{
    m_bounds.left -= dx;
    m_bounds.right -= dx;
    m_bounds.top -= dy;
    m_bounds.bottom -= dy;
}

bool Shape::EditDialog()
{
    return false;
}

// ----- pens

float Shape::GetZoomedPenWidth() const
{
    if (m_pen.lopnWidth.x <= 0)
        return 1.0f;
    return std::max(1.0f,
                    float(ZoomNumerator()) * float(m_pen.lopnWidth.x) / float(ZoomDenominator()));
}

GdiPen Shape::CreateZoomedPen() const
{
    return CreateZoomedPenFromLogPen(m_pen, ZoomNumerator(), ZoomDenominator());
}
