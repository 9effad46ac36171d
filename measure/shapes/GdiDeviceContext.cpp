// The device road over QPainter: aliased integer drawing with device-context rules.
#include "measure/shapes/GdiDeviceContext.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPolygonF>

#include <algorithm>
#include <cstdlib>
#include <numeric>

// Imitates device-context drawing on a QPainter: pen, brush, font and raster operation are
// selected first and then govern the figures drawn. Lines, rectangles and polygons with a cosmetic
// pen are stepped pixel by pixel in CosmeticLine, gathered in m_points and painted by FlushPoints;
// geometric pens and ellipse outlines are stroked by Qt through pixel centres. The dash position
// m_patternStep outlives a single line, so patterns run on across joined segments until a pen is
// selected or a rectangle or polygon outline starts.
std::vector<int32_t> CosmeticPenPattern(uint32_t style)
{
    switch (style) {
    case PS_DASH:
        // Runs alternate on and off, starting with on: here 18 pixels set, 6 skipped, repeating
        // every 24.
        return {18, 6};
    case PS_DOT:
        return {3, 3};
    case PS_DASHDOT:
        return {9, 6, 3, 6};
    case PS_DASHDOTDOT:
        return {9, 3, 3, 3, 3, 3};
    default:
        return {};
    }
}

GdiDeviceContext::GdiDeviceContext(QPainter& painter) : m_painter(painter)
{
    // Pairs with the restore in the destructor. A save made through painter() meanwhile must be
    // restored before the context ends, or the destructor pops the wrong state.
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_pen.color = 0;
}

GdiDeviceContext::~GdiDeviceContext()
{
    m_painter.restore();
}

GdiPen GdiDeviceContext::SelectPen(const GdiPen& pen)
{
    GdiPen old = m_pen;
    m_pen = pen;
    // A newly selected pen starts at its first dash; selecting the old pen back restarts the
    // pattern too.
    m_patternStep = 0;
    return old;
}

GdiBrush GdiDeviceContext::SelectBrush(const GdiBrush& brush)
{
    GdiBrush old = m_brush;
    m_brush = brush;
    return old;
}

GdiFont GdiDeviceContext::SelectFont(const GdiFont& font)
{
    GdiFont old = m_font;
    m_font = font;
    return old;
}

int32_t GdiDeviceContext::SetROP2(int32_t rop)
{
    const int32_t old = m_rop;
    m_rop = rop;
    return old;
}

COLORREF GdiDeviceContext::SetTextColor(COLORREF c)
{
    const COLORREF old = m_textColor;
    m_textColor = c;
    return old;
}

bool GdiDeviceContext::SetBkTransparent(bool transparent)
{
    const bool old = m_bkTransparent;
    m_bkTransparent = transparent;
    return old;
}

void GdiDeviceContext::ApplyRop()
{
    // R2_NOT inverts what is already there and ignores the pen colour, so drawing the same figure
    // twice restores the picture. Every other operation paints normally.
    m_painter.setCompositionMode(m_rop == R2_NOT ? QPainter::RasterOp_NotDestination
                                                 : QPainter::CompositionMode_SourceOver);
}

void GdiDeviceContext::FlushPoints()
{
    if (m_points.isEmpty())
        return;
    ApplyRop();
    QPen pen(ColorFromRef(m_pen.color), 1);
    // Cosmetic keeps the points one device pixel wide whatever the transform's scale.
    pen.setCosmetic(true);
    m_painter.setPen(pen);
    m_painter.drawPoints(m_points.constData(), int(m_points.size()));
    // Without this the next flush would paint these pixels again, and under R2_NOT invert them
    // back.
    m_points.clear();
}

// Bresenham's line with the pen's on/off pattern, one pixel per step.
void GdiDeviceContext::CosmeticLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool includeEnd)
{
    const std::vector<int32_t> pattern = CosmeticPenPattern(m_pen.style);
    const int32_t period = std::accumulate(pattern.begin(), pattern.end(), 0);
    // Walks the runs until the step falls into one; even indices are the set runs. For PS_DASHDOT
    // {9, 6, 3, 6}, step 40 becomes 16, passes 9 and 6 with 1 left, and lands in the third run,
    // which is on.
    auto on = [&](int32_t step) {
        // An empty pattern means a solid line; the test also keeps the modulo below from dividing
        // by zero.
        if (period == 0)
            return true;
        int32_t pos = step % period;
        for (size_t i = 0; i < pattern.size(); ++i) {
            if (pos < pattern[i])
                return i % 2 == 0;
            pos -= pattern[i];
        }
        return true;
    };
    // 64 bits hold the difference of any two 32-bit coordinates. dy is kept negative so that one
    // error term serves both axes: (0,0) to (4,2) sets (0,0), (1,1), (2,1), (3,2), and (4,2) just
    // when includeEnd is true.
    const int64_t dx = std::abs(int64_t(x1) - x0), dy = -std::abs(int64_t(y1) - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int64_t err = dx + dy;
    int32_t x = x0, y = y0;
    while (true) {
        const bool atEnd = x == x1 && y == y1;
        // Leaving before the counter moves means a zero-length line without its end sets nothing
        // and uses up no dash step.
        if (atEnd && !includeEnd)
            break;
        if (on(m_patternStep))
            m_points.append(QPoint(x, y));
        // Counts skipped pixels as well, otherwise an off run would never end.
        ++m_patternStep;
        if (atEnd)
            break;
        // Taken once before both tests, so x and y can both advance in the same step and make a
        // diagonal move.
        const int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void GdiDeviceContext::MoveTo(int32_t x, int32_t y)
{
    m_position = POINT{x, y};
}

void GdiDeviceContext::LineTo(int32_t x, int32_t y)
{
    const POINT from = m_position;
    // The position moves even when a null pen draws nothing, so the next line still starts at the
    // right place.
    m_position = POINT{x, y};
    if (m_pen.null)
        return;
    if (!m_pen.geometric) {
        // The end pixel is left to the following LineTo, which begins there; setting it twice
        // would cancel it under R2_NOT.
        CosmeticLine(from.x, from.y, x, y, false);
        FlushPoints();
        return;
    }
    ApplyRop();
    QPen pen(ColorFromRef(m_pen.color), m_pen.width, PenStyleStroke(m_pen.style).style, Qt::FlatCap,
             Qt::MiterJoin);
    m_painter.setPen(pen);
    // Pixel (3,4) has its centre at (3.5, 4.5); the half-pixel shift runs the stroke through the
    // centres.
    m_painter.drawLine(QPointF(from.x + 0.5, from.y + 0.5), QPointF(x + 0.5, y + 0.5));
}

void GdiDeviceContext::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const RECT r = NormalizeRect(RECT{left, top, right, bottom});
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return;
    // The fill comes before the frame, so the pen ends up on top. Rectangle(10, 10, 20, 15) fills
    // 10 by 5 pixels with a pen and 9 by 4 without, and its frame corners are (10,10) and (19,14).
    ApplyRop();
    if (!m_brush.null) {
        // Without a pen the fill stops one pixel short on the right and bottom.
        const int shrink = m_pen.null ? 1 : 0;
        m_painter.fillRect(
            QRect(r.left, r.top, r.right - r.left - shrink, r.bottom - r.top - shrink),
            ColorFromRef(m_brush.color));
    }
    if (m_pen.null)
        return;
    const int32_t l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
    if (!m_pen.geometric) {
        m_patternStep = 0;
        // A box one pixel wide or high is drawn as one line with its end. Four sides would run
        // back over the same pixels, and for a single pixel would set nothing.
        if (l == rr || t == b) {
            CosmeticLine(l, t, rr, b, true);
        } else {
            // Each side omits its last corner, which the next side sets, so every corner is
            // visited once.
            CosmeticLine(l, t, rr, t, false);
            CosmeticLine(rr, t, rr, b, false);
            CosmeticLine(rr, b, l, b, false);
            CosmeticLine(l, b, l, t, false);
        }
        FlushPoints();
        return;
    }
    QPen pen(ColorFromRef(m_pen.color), m_pen.width, PenStyleStroke(m_pen.style).style, Qt::FlatCap,
             Qt::MiterJoin);
    m_painter.setPen(pen);
    // drawRect also fills with the painter's brush, which an earlier figure may have left set.
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRect(QRectF(l + 0.5, t + 0.5, rr - l, b - t));
}

void GdiDeviceContext::Ellipse(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const RECT r = NormalizeRect(RECT{left, top, right, bottom});
    if (r.right - r.left < 1 || r.bottom - r.top < 1)
        return;
    ApplyRop();
    // The box runs through the centres of the edge pixels: Ellipse(0, 0, 11, 7) gives a 10 by 6
    // box centred on (5.5, 3.5).
    const QRectF box(r.left + 0.5, r.top + 0.5, r.right - r.left - 1, r.bottom - r.top - 1);
    if (!m_brush.null) {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(ColorFromRef(m_brush.color));
        m_painter.drawEllipse(box);
    }
    if (m_pen.null)
        return;
    // Unlike lines and rectangles, a cosmetic outline here takes its dashes from the Qt pen style
    // and not from CosmeticPenPattern.
    QPen pen(ColorFromRef(m_pen.color), m_pen.geometric ? m_pen.width : 1,
             PenStyleStroke(m_pen.style).style, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(!m_pen.geometric);
    m_painter.setPen(pen);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawEllipse(box);
}

void GdiDeviceContext::Polygon(const POINT* points, int32_t count)
{
    if (!points || count < 2)
        return;
    ApplyRop();
    // Two points enclose no area, so they get an outline but no fill.
    if (!m_brush.null && count >= 3) {
        QPolygonF poly;
        poly.reserve(count);
        for (int32_t i = 0; i < count; ++i)
            poly << QPointF(points[i].x + 0.5, points[i].y + 0.5);
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(ColorFromRef(m_brush.color));
        m_painter.drawPolygon(poly, Qt::OddEvenFill);
    }
    if (m_pen.null)
        return;
    if (!m_pen.geometric) {
        // Reset once per figure, so the dashes run on around the corners.
        m_patternStep = 0;
        for (int32_t i = 0; i < count; ++i) {
            const POINT& a = points[i];
            // The modulo joins the last point back to the first and closes the outline.
            const POINT& b = points[(i + 1) % count];
            CosmeticLine(a.x, a.y, b.x, b.y, false);
        }
        FlushPoints();
        return;
    }
    QPolygonF poly;
    for (int32_t i = 0; i < count; ++i)
        poly << QPointF(points[i].x + 0.5, points[i].y + 0.5);
    m_painter.setPen(QPen(ColorFromRef(m_pen.color), m_pen.width, PenStyleStroke(m_pen.style).style,
                          Qt::FlatCap, Qt::MiterJoin));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawPolygon(poly);
}

void GdiDeviceContext::Polyline(const POINT* points, int32_t count)
{
    if (!points || count < 2)
        return;
    // Leaves the current position on the last point. With a cosmetic pen that last pixel stays
    // unset, and the dashes continue from wherever the previous line stopped.
    MoveTo(points[0].x, points[0].y);
    for (int32_t i = 1; i < count; ++i)
        LineTo(points[i].x, points[i].y);
}

void GdiDeviceContext::FillSolidRect(const RECT& r, COLORREF c)
{
    // Bypasses the selected raster operation, so the colour is painted even under R2_NOT; the pen
    // and brush figures set their own mode again through ApplyRop.
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const RECT n = NormalizeRect(r);
    m_painter.fillRect(QRect(n.left, n.top, n.right - n.left, n.bottom - n.top), ColorFromRef(c));
}

int32_t GdiDeviceContext::DrawText(const QString& text, RECT& r, uint32_t format)
{
    if (text.isEmpty())
        return 0;
    const QFont font = QFontFromLogFont(m_font.logfont);
    const QFontMetrics metrics(font);
    // The huge box keeps the measurement independent of the caller's rectangle.
    const QRect measured =
        metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text);
    if (format & DT_CALCRECT) {
        r.right = r.left + measured.width();
        r.bottom = r.top + measured.height();
        return measured.height();
    }
    // Text larger than the box runs past its edges and is not cut off. Right wins over centre and
    // bottom over vertical centre when both flags are set.
    int flags = Qt::TextDontClip;
    flags |= (format & DT_RIGHT)    ? Qt::AlignRight
             : (format & DT_CENTER) ? Qt::AlignHCenter
                                    : Qt::AlignLeft;
    flags |= (format & DT_BOTTOM)    ? Qt::AlignBottom
             : (format & DT_VCENTER) ? Qt::AlignVCenter
                                     : Qt::AlignTop;
    const QRect box(r.left, r.top, r.right - r.left, r.bottom - r.top);
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setFont(font);
    // Opaque mode whitens the whole box, not just the area behind the letters.
    if (!m_bkTransparent)
        m_painter.fillRect(box, Qt::white);
    m_painter.setPen(ColorFromRef(m_textColor));
    m_painter.drawText(box, flags, text);
    return measured.height();
}

bool GdiDeviceContext::GetClipBox(RECT& r) const
{
    const QPaintDevice* device = m_painter.device();
    if (!device)
        return false;
    // The clip rectangle is already logical; the device rectangle is mapped back to it.
    const QRect box = m_painter.hasClipping() ? m_painter.clipBoundingRect().toAlignedRect()
                                              : m_painter.transform().inverted().mapRect(
                                                    QRect(0, 0, device->width(), device->height()));
    // QRect's right() is left + width - 1, while a RECT's right is exclusive: a device 800 pixels
    // wide without a transform gives right = 800.
    r = RECT{box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    return true;
}

void GdiDeviceContext::SetWorldTransform(const QTransform& t)
{
    // Replaces the painter's transform and does not combine with it; the one from before the
    // context returns with the destructor's restore.
    m_painter.setTransform(t);
}

QTransform GdiDeviceContext::GetWorldTransform() const
{
    return m_painter.transform();
}
