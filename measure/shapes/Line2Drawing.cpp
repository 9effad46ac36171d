// Line2: the drawn segments (main, auxiliary and dimension lines) on both roads, hit tests and the
// extra labels of the two-line constructions.
#include "measure/shapes/Line2.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/D2DRenderTarget.h"
#include "measure/shapes/GdiDeviceContext.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/win/ScreenDpi.h"

#include <cmath>

namespace {

PointD DrawingPointD(POINT p)
{
    return PointD{double(p.x), double(p.y)};
}

PointD Mid(PointD a, PointD b)
{
    return PointD{(a.x + b.x) / 2, (a.y + b.y) / 2};
}

// F lies within A-B when F - A and B - F have the same sign along x (y for a vertical segment).
bool Within(PointD f, PointD a, PointD b)
{
    // The y test steps in when A and B share their x, because every x product would then be about
    // zero and tell nothing.
    if (std::abs(a.x - b.x) < kDoubleEpsilon)
        return (f.y - a.y) * (b.y - f.y) >= 0;
    // An end point counts as inside, since its product is 0. With A at 0 and B at 10, F at 5 gives
    // 5 * 5 = 25 and is inside; F at 12 gives 12 * -2 = -24 and is outside.
    return (f.x - a.x) * (b.x - f.x) >= 0;
}

// Picks the end of A-B from which an extension line to F has to start. On a tie A wins, because
// the comparison is strict.
PointD Nearer(PointD f, PointD a, PointD b)
{
    return std::hypot(f.x - a.x, f.y - a.y) > std::hypot(f.x - b.x, f.y - b.y) ? b : a;
}

} // namespace

// Finds the line along which the distance is shown: m lies on the first line (for Line2Parallel3
// it is the third point) and f is the foot of the perpendicular from m on the other line. Both are
// unrounded image coordinates. Drawing, label placement and label hit tests all call it, so they
// agree on the place. It returns false for the other kinds and while points are lacking.
bool Line2::DimensionSegment(PointD& m, PointD& f) const
{
    if (m_subtype == Line2Parallel3) {
        if (m_count != 3)
            return false;
        // Here the third point fixes the dimension line, so m_dimensionOffset plays no part.
        m = DrawingPointD(m_p[2]);
        f = PerpendicularFoot(DrawingPointD(m_p[0]), DrawingPointD(m_p[1]), m);
        return true;
    }
    double dist = 0;
    // GetDistance serves as a check: it fails on too few points and on lines whose two ends
    // coincide. The projections and divisions below therefore start from real directions. The
    // value itself is not used.
    if (!GetDistance(dist))
        return false;
    PointD r1a, r1b, r2a, r2b;
    if (m_subtype == Line2Parallel2 && m_count == 4) {
        r1a = DrawingPointD(m_p[0]), r1b = DrawingPointD(m_p[1]), r2a = DrawingPointD(m_p[2]),
        r2b = DrawingPointD(m_p[3]);
        m = Mid(r1a, r1b);
    } else if (m_subtype == Line2Parallel4 && m_count == 8) {
        CentreLine(0, r1a, r1b);
        CentreLine(1, r2a, r2b);
        // The mean of the four end points of the first two drawn lines, taken in double so that
        // halves and quarters of a pixel survive.
        m = PointD{(m_p[0].x + m_p[1].x + m_p[2].x + m_p[3].x) / 4.0,
                   (m_p[0].y + m_p[1].y + m_p[2].y + m_p[3].y) / 4.0};
    } else {
        return false;
    }
    // The dimension line slides along the reference line by the stored offset.
    const double dx = r1b.x - r1a.x, dy = r1b.y - r1a.y;
    // Only one component of the offset is used, chosen by the direction of the reference line; the
    // other coordinate is computed so that m stays on that line. For a line from (0,0) to (100,50)
    // with m at (50,25) and an offset x of 20, m.x becomes 70 and m.y becomes 70 * 50 / 100 = 35.
    const POINT o = m_dimensionOffset;
    // The two axis-parallel cases come first so that the divisions below never meet a zero. For
    // sloping lines the larger of dx and dy is the divisor, which keeps the computed coordinate
    // from jumping on steep or flat lines.
    if (std::abs(dx) < kLineEpsilon) {
        m.y += o.y;
    } else if (std::abs(dy) < kLineEpsilon) {
        m.x += o.x;
    } else if (std::abs(dx) > std::abs(dy)) {
        m.x += o.x;
        m.y = r1a.y + (m.x - r1a.x) * dy / dx;
    } else {
        m.y += o.y;
        m.x = r1a.x + (m.y - r1a.y) * dx / dy;
    }
    // The foot is taken on the endless line through r2a and r2b, so it may lie beyond both ends.
    // DrawnSegments adds an extension line in that case.
    f = PerpendicularFoot(r2a, r2b, m);
    return true;
}

// Builds the list of lines in unzoomed image coordinates. Both drawing roads scale it themselves,
// and HitTest walks the same list for the list kinds, Line2Parallel3 and Line2Parallel4, so a
// segment added here can also become clickable. Incomplete constructions give what their points
// allow, down to an empty list.
std::vector<Line2::Segment> Line2::DrawnSegments() const
{
    std::vector<Segment> s;
    auto add = [&s](PointD a, PointD b, Pen pen) { s.push_back(Segment{a, b, pen}); };
    const bool aux = m_blogpenx != 0;
    if (IsListKind()) {
        if (m_list.size() < 2)
            return s;
        // The first two list points are the base segment and m is its centre. Each further point
        // places either a copy of the base or a perpendicular to it.
        const PointD l0 = DrawingPointD(m_list[0]), l1 = DrawingPointD(m_list[1]), m = Mid(l0, l1);
        add(l0, l1, Pen::Main);
        for (size_t i = 2; i < m_list.size(); ++i) {
            const PointD li = DrawingPointD(m_list[i]);
            // The copy is the base shifted by li - m, so it keeps length and direction and has li
            // as its centre. Base (0,0)-(10,0) with li at (3,8) has m = (5,0) and gives
            // (-2,8)-(8,8).
            if (m_subtype == Line2ParallelAny)
                add(PointD{l0.x + li.x - m.x, l0.y + li.y - m.y},
                    PointD{l1.x + li.x - m.x, l1.y + li.y - m.y}, Pen::Main);
            else
                add(li, PerpendicularFoot(l0, l1, li), Pen::Main);
        }
        if (!aux)
            return s;
        // A second pass puts the auxiliary lines after all main lines in the list, and so draws
        // them later.
        for (size_t i = 2; i < m_list.size(); ++i) {
            const PointD li = DrawingPointD(m_list[i]);
            PointD ra = l0, rb = l1;
            // Without the cumulative option a spacing is measured from the copy at the previous
            // point. The first further point has no such copy and uses the base. GetSegmentLength
            // and SegmentLabels choose the reference the same way, so the three must change
            // together.
            if (m_subtype == Line2ParallelAny && i > 2 && !cumulative()) {
                const PointD c = DrawingPointD(m_list[i - 1]);
                ra = PointD{l0.x + c.x - m.x, l0.y + c.y - m.y};
                rb = PointD{l1.x + c.x - m.x, l1.y + c.y - m.y};
            }
            const PointD f = PerpendicularFoot(ra, rb, li);
            if (m_subtype == Line2ParallelAny)
                add(li, f, Pen::Auxiliary);
            // A foot beyond the ends of the reference would hang in the air, so the reference is
            // extended from its nearer end up to the foot.
            if (!Within(f, ra, rb))
                add(Nearer(f, ra, rb), f, Pen::Auxiliary);
        }
        return s;
    }
    if (m_count < 2)
        return s;
    // All four slots are read whatever the count; the branches below look at m_count before they
    // use p2 or p3.
    const PointD p0 = DrawingPointD(m_p[0]), p1 = DrawingPointD(m_p[1]), p2 = DrawingPointD(m_p[2]),
                 p3 = DrawingPointD(m_p[3]);
    switch (m_subtype) {
    case Line2Parallel3:
        add(p0, p1, Pen::Main);
        if (m_count == 3) {
            const PointD m = Mid(p0, p1);
            // The parallel through the third point is the base segment shifted so that its centre
            // falls on p2.
            add(PointD{p0.x + p2.x - m.x, p0.y + p2.y - m.y},
                PointD{p1.x + p2.x - m.x, p1.y + p2.y - m.y}, Pen::Main);
            // The dimension line and its dotted extension belong to the construction itself. This
            // case returns before the auxiliary block, so they do not depend on m_blogpenx.
            const PointD f = PerpendicularFoot(p0, p1, p2);
            add(p2, f, Pen::Main);
            if (!Within(f, p0, p1))
                add(Nearer(f, p0, p1), f, Pen::Dotted);
        }
        return s;
    case Line2Parallel4:
        // Points pair up as (0,1), (2,3) and so on, and a point without its partner draws nothing.
        // With five points, k runs over 0 and 1 and point 4 waits.
        for (int32_t k = 0; 2 * k + 1 < m_count; ++k)
            add(DrawingPointD(m_p[size_t(2 * k)]), DrawingPointD(m_p[size_t(2 * k + 1)]),
                Pen::Main);
        break;
    default:
        add(p0, p1, Pen::Main);
        if (m_count == 4 || (m_subtype == Line2Vertical3 && m_count == 3 && p2.x != p3.x))
            add(p2, p3, Pen::Main);
        break;
    }
    if (aux) {
        if (m_subtype == Line2Vertical4 && m_count == 4) {
            PointD f;
            GetFoot(f);
            // The foot is checked against both lines separately, since it can lie inside one and
            // outside the other; each line that misses it gets its own extension.
            if (!Within(f, p0, p1))
                add(f, Nearer(f, p0, p1), Pen::Auxiliary);
            if (!Within(f, p2, p3))
                add(f, Nearer(f, p2, p3), Pen::Auxiliary);
        } else if (m_subtype == Line2Vertical3 && m_count >= 3 && !(m_count == 3 && p3 == p2)) {
            if (!Within(p3, p0, p1))
                add(p3, Nearer(p3, p0, p1), Pen::Auxiliary);
            // Half the base vector, laid off from p2 to both sides, gives a line through p2 that
            // is parallel to the base and as long. With base (0,0)-(10,0) and p2 at (4,6), h is
            // (5,0) and the halves end at (9,6) and (-1,6).
            const PointD h{(p1.x - p0.x) / 2, (p1.y - p0.y) / 2};
            add(p2, PointD{p2.x + h.x, p2.y + h.y}, Pen::Auxiliary);
            add(p2, PointD{p2.x - h.x, p2.y - h.y}, Pen::Auxiliary);
        } else if (m_subtype == Line2Parallel4 && m_count >= 4) {
            // The first centre line needs the first two drawn lines, hence four points; the second
            // one waits for all eight.
            PointD a, b;
            CentreLine(0, a, b);
            add(a, b, Pen::Auxiliary);
            if (m_count == 8) {
                CentreLine(1, a, b);
                add(a, b, Pen::Auxiliary);
            }
        }
        PointD m, f;
        // DimensionSegment is called last in the condition, so m and f are set for the kinds that
        // have a dimension line and only read when it succeeds.
        if ((m_subtype == Line2Parallel2 || m_subtype == Line2Parallel4) &&
            DimensionSegment(m, f)) {
            add(m, f, Pen::Auxiliary);
            PointD r2a = p2, r2b = p3, r1a = p0, r1b = p1;
            // For Line2Parallel4 the distance runs between centre lines, so those replace the
            // clicked points when looking for missing extensions.
            if (m_subtype == Line2Parallel4) {
                CentreLine(0, r1a, r1b);
                CentreLine(1, r2a, r2b);
            }
            if (!Within(f, r2a, r2b))
                add(Nearer(f, r2a, r2b), f, Pen::Auxiliary);
            // For Line2Parallel2 an offset of zero leaves m in the middle of the first line, where
            // no extension can be needed; only a shifted m can pass the ends.
            if ((m_dimensionOffset.x != 0 || m_dimensionOffset.y != 0) && !Within(m, r1a, r1b))
                add(Nearer(m, r1a, r1b), m, Pen::Auxiliary);
        }
    }
    return s;
}

// Draws the segments scaled from image to view coordinates, then the shape's label, then the
// spacing labels. The last two must keep this order.
void Line2::DrawD2D(D2DRenderTarget& target, D2DSolidBrush& brush, bool intoImage)
{
    const double z = Zoom();
    const float mainWidth = GetZoomedPenWidth();
    // Auxiliary lines never get thinner than 1: a pen width of 2 at zoom 0.25 would be 0.5 and is
    // raised to 1.
    const float auxWidth =
        m_logpenx.lopnWidth.x < 1 ? 1.0f : std::max(1.0f, float(z * m_logpenx.lopnWidth.x));
    for (const Segment& seg : DrawnSegments()) {
        const QPointF a(seg.a.x * z, seg.a.y * z), b(seg.b.x * z, seg.b.y * z);
        if (seg.pen == Pen::Auxiliary) {
            brush.SetColor(m_logpenx.lopnColor);
            target.DrawLine(a, b, brush, auxWidth, &PenStyleStroke(m_logpenx.lopnStyle));
        } else {
            // Dotted segments share colour and width with the main pen and differ in the stroke
            // style alone.
            brush.SetColor(pen().lopnColor);
            target.DrawLine(a, b, brush, mainWidth,
                            &PenStyleStroke(seg.pen == Pen::Dotted ? PS_DOT : pen().lopnStyle));
        }
    }
    // The label first: the spacing labels make way for the rectangle it takes.
    DrawLabelD2D(target, brush, intoImage);
    DrawSegmentLabelsD2D(target, brush, intoImage);
}

// The GDI counterpart of DrawD2D: the same segments in the same order, scaled by the whole-number
// zoom fraction num / den instead of a double factor.
void Line2::DrawGdi(GdiDeviceContext& dc, bool intoImage)
{
    const int32_t num = ZoomNumerator(), den = ZoomDenominator();
    const GdiPen mainPen = CreateZoomedPen();
    const GdiPen auxPen = CreateZoomedPenFromLogPen(m_logpenx, num, den);
    const GdiPen dotted = CreateDottedZoomedPen(pen(), num, den);
    // The pen found in the context is kept so that it can be put back after the loop.
    const GdiPen old = dc.SelectPen(mainPen);
    // Half away from zero, so a shape left of or above the origin lands where its mirror image
    // to the right does.
    auto v = [&](double c) { return int32_t(std::lround(c * num / den)); };
    for (const Segment& seg : DrawnSegments()) {
        dc.SelectPen(seg.pen == Pen::Auxiliary ? auxPen
                     : seg.pen == Pen::Dotted  ? dotted
                                               : mainPen);
        // Both ends go through the same rounding, so segments that share a point still meet. At
        // zoom 1/2 the coordinate 5 becomes 2.5 and then 3, and -5 becomes -3.
        dc.MoveTo(v(seg.a.x), v(seg.a.y));
        dc.LineTo(v(seg.b.x), v(seg.b.y));
    }
    // The former pen returns before the label code uses the context and before the local pens go
    // out of scope.
    dc.SelectPen(old);
    DrawLabelGdi(dc, intoImage);
    DrawSegmentLabelsGdi(dc, intoImage);
}

// ----- hit tests

bool Line2::HitTest(POINT q) const
{
    // The kinds tested on their raw points cannot be hit before the third point. List kinds,
    // Line2Parallel3 and Line2Parallel4 pass on to DrawnSegments, which is empty below two points.
    if (!IsListKind() && m_subtype != Line2Parallel3 && m_subtype != Line2Parallel4 && m_count < 3)
        return false;
    const PointD qd = DrawingPointD(q);
    const double t = HitToleranceImage();
    const int32_t w = pen().lopnWidth.x;
    if (!IsListKind() && m_subtype != Line2Parallel3 && m_subtype != Line2Parallel4) {
        // The second line counts once it is placed; VERTICAL3's third click alone does not
        // make one, even though the unfinished construction draws it.
        return (m_count >= 4 && HitTestSegment(m_p[2], m_p[3], qd, t, w)) ||
               HitTestSegment(m_p[0], m_p[1], qd, t, w);
    }
    for (const Segment& s : DrawnSegments()) {
        // Only PARALLEL4's centre lines and PARALLEL3's dimension are hit among the extra lines.
        if (s.pen == Pen::Dotted)
            continue;
        if (s.pen == Pen::Auxiliary && m_subtype != Line2Parallel4)
            continue;
        // DrawnSegments yields doubles, so the comparison uses the variant of the segment test
        // that takes PointD.
        if (HitTestSegmentD(s.a, s.b, qd, t, w))
            return true;
    }
    return false;
}

// Tells which line lies under q: 0 to 3 for the drawn lines of Line2Parallel4, 10 and 11 for its
// centre lines, 0 or 1 for the two lines of the other fixed kinds, and -1 for none. List kinds
// have no numbered parts.
int32_t Line2::HitTestPart(POINT q) const
{
    if (IsListKind())
        return -1;
    const PointD qd = DrawingPointD(q);
    const double t = HitToleranceImage();
    const int32_t w = pen().lopnWidth.x;
    if (m_subtype == Line2Parallel4) {
        // The drawn lines are tried before the centre lines and win where both are within
        // tolerance.
        for (int32_t k = 0; 2 * k + 1 < m_count; ++k)
            if (HitTestSegment(m_p[size_t(2 * k)], m_p[size_t(2 * k + 1)], qd, t, w))
                return k;
        // Centre lines can be picked only while the auxiliary lines are switched on, and each one
        // only once the points it is built from exist.
        if (m_blogpenx) {
            PointD a, b;
            if (m_count >= 4) {
                CentreLine(0, a, b);
                if (HitTestSegmentD(a, b, qd, t, w))
                    return 10;
            }
            if (m_count == 8) {
                CentreLine(1, a, b);
                if (HitTestSegmentD(a, b, qd, t, w))
                    return 11;
            }
        }
        return -1;
    }
    if (m_count < 3)
        return -1;
    if (HitTestSegment(m_p[0], m_p[1], qd, t, w))
        return 0;
    // The perpendicular of Line2Vertical3 is excluded because it is computed from the other
    // points; it gives -1 here although HitTest accepts it.
    if (m_count == 4 && m_subtype != Line2Vertical3 && HitTestSegment(m_p[2], m_p[3], qd, t, w))
        return 1;
    return -1;
}

bool Line2::IsInsideRect(const RECT& r) const
{
    // The rectangle may come with its corners in any order; the comparisons below need left <=
    // right and top <= bottom.
    const RECT n = NormalizeRect(r);
    auto in = [&n](POINT p) {
        return p.x >= n.left && p.x <= n.right && p.y >= n.top && p.y <= n.bottom;
    };
    // An empty list counts as inside, because all_of is true when there is nothing to test.
    if (IsListKind())
        return std::all_of(m_list.begin(), m_list.end(), in);
    if (m_subtype == Line2Parallel4 || m_subtype == Line2Parallel3)
        return std::all_of(m_p.begin(), m_p.begin() + m_count, in);
    if (m_count > 4)
        return false;
    if (m_count >= 2 && (!in(m_p[0]) || !in(m_p[1])))
        return false;
    if (m_count == 4 && !in(m_p[2]))
        return false;
    return !(m_count == 4 && m_subtype == Line2Vertical4 && !in(m_p[3]));
}

bool Line2::HitTestLabel(POINT viewPoint, int32_t* part) const
{
    // Right and bottom edges are exclusive, and an empty rectangle, the state of a label that has
    // no box, is never hit.
    auto hit = [&](const RECT& r) {
        return !IsRectEmpty(r) && viewPoint.x >= r.left && viewPoint.x < r.right &&
               viewPoint.y >= r.top && viewPoint.y < r.bottom;
    };
    if ((m_subtype == Line2Parallel2 || m_subtype == Line2Parallel4) &&
        (labelFlags() & LabelBit(LabelDistance))) {
        PointD m, f;
        const double z = Zoom();
        // Label boxes are kept in view coordinates but the dimension line in image coordinates, so
        // the point is divided by the zoom before the line is tested.
        const PointD img{viewPoint.x / z, viewPoint.y / z};
        // The dimension line counts as label part 1, which lets MoveLabelBy slide it when it is
        // dragged.
        if (DimensionSegment(m, f) && HitTestSegmentD(m, f, img, HitToleranceImage(), 0)) {
            if (part)
                *part = 1;
            return true;
        }
    }
    if (hit(m_extraLabelRect)) {
        if (part)
            *part = 1;
        return true;
    }
    // The second label and the dimension line are asked first; what they do not claim is left to
    // the shape's main label.
    return Shape::HitTestLabel(viewPoint, part);
}

// Part 0 is the main label and moves in Shape. Other parts change m_dimensionOffset, which shifts
// the dimension line of the parallel kinds and the second length label of the others. The offset
// is in image pixels.
void Line2::MoveLabelBy(POINT offset, int32_t part)
{
    if (part == 0) {
        Shape::MoveLabelBy(offset, part);
        return;
    }
    if ((m_subtype == Line2Parallel2 || m_subtype == Line2Parallel4) &&
        (labelFlags() & LabelBit(LabelDistance))) {
        // Both components are added up, although DimensionSegment uses only the one that matches
        // the direction of the line.
        m_dimensionOffset.x += offset.x;
        m_dimensionOffset.y += offset.y;
        Invalidate();
    }
    if (!IsRectEmpty(m_extraLabelRect)) {
        const int32_t num = ZoomNumerator(), den = ZoomDenominator();
        // The stored box is in view pixels, while the offset and the image bounds are in image
        // pixels, so the box is divided by the zoom. At zoom 2/1 a left edge of 200 becomes 100.
        const RECT label{
            MulDiv(m_extraLabelRect.left, den, num), MulDiv(m_extraLabelRect.top, den, num),
            MulDiv(m_extraLabelRect.right, den, num), MulDiv(m_extraLabelRect.bottom, den, num)};
        POINT o = offset;
        if (ClampOffsetToRect(o, label, ImageRect())) {
            m_dimensionOffset.x += o.x;
            m_dimensionOffset.y += o.y;
            Invalidate();
        }
    }
}

// ----- extra labels

QString Line2::WithName(const QString& value) const
{
    QString name;
    const bool named = (labelFlags() & LabelBit(LabelName)) && GetName(name) && !name.isEmpty();
    if (!named)
        return value;
    // With the name L1 and the value 12.5 the text is "L1=12.5"; without a value the name stands
    // alone. If neither is wanted the result is empty, and callers drop the label.
    return value.isEmpty() ? name : name + QLatin1Char('=') + value;
}

// Collects text and view position of the labels without touching a device, so both drawing roads
// show the same ones. The parallel kinds get one label on the dimension line; the rest get one for
// the first length and one for the second.
std::vector<Line2::ExtraLabel> Line2::ExtraLabels() const
{
    std::vector<ExtraLabel> out;
    const uint64_t flags = labelFlags();
    const bool calibrated = IsShapeCalibrated();
    auto valueText = [&](double v) {
        QString t = FormatSingle(v);
        AppendLengthUnit(t, calibrated);
        return t;
    };
    const POINT lo = labelOffset();
    if (m_subtype == Line2Parallel2 || m_subtype == Line2Parallel4 || m_subtype == Line2Parallel3) {
        PointD m, f;
        if (!DimensionSegment(m, f))
            return out;
        double d = 0;
        // A distance that is switched off or cannot be computed gives an empty string, which still
        // leaves the name as a possible label.
        const QString text = WithName(
            (flags & LabelBit(LabelDistance)) && GetDistance(d) ? valueText(d) : QString());
        if (text.isEmpty())
            return out;
        const PointD c = Mid(m, f);
        // The label offset is added in image pixels before the conversion, so a moved label keeps
        // its place relative to the image at every zoom.
        out.push_back(ExtraLabel{text,
                                 ImageToViewPoint(POINT{int32_t(c.x) + lo.x, int32_t(c.y) + lo.y}),
                                 LabelAlignCentred, false});
        return out;
    }
    double len = 0;
    if (GetLength(len)) {
        const QString text = WithName((flags & LabelBit(LabelLength)) ? valueText(len) : QString());
        if (!text.isEmpty()) {
            if (m_subtype == Line2Vertical3) {
                // The length of Line2Vertical3 is that of the perpendicular, so its label sits
                // halfway between the point and the foot and not at the first point.
                const POINT c{(m_p[2].x + m_p[3].x) / 2 + lo.x, (m_p[2].y + m_p[3].y) / 2 + lo.y};
                out.push_back(ExtraLabel{text, ImageToViewPoint(c), LabelAlignCentred, false});
            } else {
                const POINT c{m_p[0].x + lo.x, m_p[0].y + lo.y};
                out.push_back(ExtraLabel{text, ImageToViewPoint(c), LabelAlignAbove, false});
            }
        }
    }
    double second = 0;
    if ((flags & LabelBit(LabelLength)) && GetSecondLength(second)) {
        // The second label follows m_dimensionOffset instead of the label offset, so the two can
        // be dragged apart. Its last field is true, which sends its box to m_extraLabelRect.
        const POINT c{m_p[2].x + m_dimensionOffset.x, m_p[2].y + m_dimensionOffset.y};
        out.push_back(ExtraLabel{valueText(second), ImageToViewPoint(c), LabelAlignAbove, true});
    }
    return out;
}

namespace {

RECT PlaceExtra(int32_t code, POINT a, QSize size)
{
    // The box starts at the anchor and is centred on it vertically. Adding the height to the top
    // keeps odd sizes whole: a height of 15 runs from y - 7 to y + 8.
    if (code == LabelAlignCentred)
        return RECT{a.x, a.y - size.height() / 2, a.x + size.width(),
                    a.y - size.height() / 2 + size.height()};
    // Otherwise the box stands on the anchor, with its lower left corner there.
    return RECT{a.x, a.y - size.height(), a.x + size.width(), a.y};
}

} // namespace

// Places the extra labels and, when both target and brush are given, draws them. With null
// pointers it only measures, so that the boxes for hit tests are up to date without painting.
void Line2::DrawExtraLabelsD2D(D2DRenderTarget* target, D2DSolidBrush* brush, bool)
{
    const MeasureController* c = Controller();
    // The controller's text format goes before the default one. If neither is set, no label is
    // measured or drawn.
    const std::optional<D2DTextFormat>& format =
        c && c->labelTextFormat() ? c->labelTextFormat() : MeasureDefaults.labelTextFormat;
    if (!format)
        return;
    // Without a target there is no device to ask, so text is measured at 96 dpi.
    const double dpi = target ? target->deviceDpiY() : 96;
    for (const ExtraLabel& l : ExtraLabels()) {
        const QSize size = MeasureDWriteText(l.text, *format, dpi);
        const RECT r = PlaceExtra(l.code, l.anchor, size);
        // Each box goes where HitTestLabel looks for it: the second label's into m_extraLabelRect,
        // the other's through LayoutLabelBox into the state of the main label.
        if (l.second)
            m_extraLabelRect = r;
        else
            LayoutLabelBox(l.text, size, l.code, l.anchor);
        if (target && brush) {
            brush->SetColor(MeasureDefaults.Label_Color);
            target->DrawText(l.text, QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)),
                             *format, *brush, ParagraphAlignment::Near);
        }
    }
}

// The GDI counterpart of DrawExtraLabelsD2D, using the font already selected in dc. With
// measureOnly it updates the boxes and draws nothing.
void Line2::DrawExtraLabelsGdi(GdiDeviceContext& dc, bool, bool measureOnly)
{
    for (const ExtraLabel& l : ExtraLabels()) {
        RECT calc{};
        // DT_CALCRECT only fills in the size. DT_NOPREFIX must match the drawing call, or a name
        // containing & would be measured differently from how it is drawn.
        dc.DrawText(l.text, calc, DT_CALCRECT | DT_NOPREFIX);
        const QSize size(calc.right - calc.left, calc.bottom - calc.top);
        RECT r = PlaceExtra(l.code, l.anchor, size);
        if (l.second)
            m_extraLabelRect = r;
        else
            LayoutLabelBox(l.text, size, l.code, l.anchor);
        if (!measureOnly)
            dc.DrawText(l.text, r, DT_LEFT | DT_NOPREFIX);
    }
}
