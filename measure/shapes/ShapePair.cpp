// The pair table of two-shape measurements and its row functions.
#include "measure/shapes/ShapePair.h"

#include "measure/layers/LengthUnit.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/GeometryMath.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeRows.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"

#include <array>
#include <cmath>
#include <vector>

namespace {

QString ShapePairText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// Numbers a caption when a result has several rows of one kind: base "Area" and index 2 give
// "Area.2".
QString IndexedCaption(const QString& base, int index)
{
    return QStringLiteral("%1.%2").arg(base).arg(index);
}

double Distance(PointD a, PointD b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Index 0 stands for a lone distance and leaves the caption unnumbered; numbered rows start at 1.
void DistanceRow(PropertyRowList& rows, double d, int index = 0)
{
    const QString base = ShapePairText("ids_sheet9");
    rows.AddResultRow(index ? IndexedCaption(base, index) : base, FormatSingle(d), ResultDistance);
}

// Adds one row in the current angle unit, or three rows with the unit in brackets when
// ShowAllAngle is set. The angle must arrive in radians, since the factor is applied here.
void AngleRowsWithBase(PropertyRowList& rows, const QString& base, double radians)
{
    if (!MeasureDefaults.ShowAllAngle) {
        rows.AddResultRow(base, FormatSingle(radians * CurrentAngleFactor()), ResultAngle);
        return;
    }
    // The position in this array is also the index given to AngleUnitFactor, so the captions must
    // stay in the order of those factors.
    static const char* const units[3] = {"ids_angle0", "ids_angle1", "ids_angle2"};
    for (int u = 0; u < 3; ++u)
        rows.AddResultRow(QStringLiteral("%1 (%2)").arg(base, ShapePairText(units[u])),
                          FormatSingle(radians * AngleUnitFactor(u)), ResultAngle);
}

// The two lines of a shape's points: a line gives one, the constructions two.
struct Lines {
    // Points lie flat, two to a line: p[0] and p[1] are the first line, p[2] and p[3] the second.
    std::vector<PointD> p;
    // Integer division drops an unpaired last point, so five points count as two lines.
    int count() const { return int(p.size() / 2); }
};

// The check on needed is what allows callers to index p directly: needed 1 covers p[0] and p[1],
// needed 2 goes up to p[3].
bool LinesOf(const Shape& s, Lines& out, int needed)
{
    s.GetPoints(out.p);
    return out.count() >= needed;
}

using PairFn = bool (*)(PropertyRowList&, const Shape&, const Shape&);

// Both centres are fetched before a row is added, so a failure here leaves the list unchanged. The
// other distance functions follow the same order.
bool PairCentreDistance(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    PointD ca, cb;
    if (!a.GetCenter(ca) || !b.GetCenter(cb))
        return false;
    DistanceRow(rows, Distance(ca, cb));
    return true;
}

bool PairCentreAndAreas(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    // The && fixes the order of the rows: distance first, then the areas.
    return PairCentreDistance(rows, a, b) && AddAreaRows(rows, a, b);
}

bool PairCentreToCentres(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    PointD ca, c1, c2;
    if (!a.GetCenter(ca) || !b.GetCenters(c1, c2))
        return false;
    DistanceRow(rows, Distance(ca, c1), 1);
    DistanceRow(rows, Distance(ca, c2), 2);
    return true;
}

// Expects the shape with the centre first and the one with the line second; PairLineToCentre swaps
// its arguments to meet this.
bool PairPointToLine(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    PointD ca;
    Lines lb;
    if (!a.GetCenter(ca) || !LinesOf(b, lb, 1))
        return false;
    DistanceRow(rows, PointLineDistance(ca, lb.p[0], lb.p[1]));
    return true;
}

// The row number names the line: 1 is the distance to the first line, 2 to the second.
bool PairCentreToTwoLines(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    PointD ca;
    Lines lb;
    if (!a.GetCenter(ca) || !LinesOf(b, lb, 2))
        return false;
    DistanceRow(rows, PointLineDistance(ca, lb.p[0], lb.p[1]), 1);
    DistanceRow(rows, PointLineDistance(ca, lb.p[2], lb.p[3]), 2);
    return true;
}

bool PairLineToCentre(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    // The table lists the line's type first here, while the shared function wants the centre
    // first.
    return PairPointToLine(rows, b, a);
}

bool PairLineToCentres(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    Lines la;
    PointD c1, c2;
    if (!LinesOf(a, la, 1) || !b.GetCenters(c1, c2))
        return false;
    // Here the numbers follow the centres, since there is a single line to measure against.
    DistanceRow(rows, PointLineDistance(c1, la.p[0], la.p[1]), 1);
    DistanceRow(rows, PointLineDistance(c2, la.p[0], la.p[1]), 2);
    return true;
}

bool PairTwoLinesToCentre(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    return PairCentreToTwoLines(rows, b, a);
}

// Centres c1, c2 of one shape against the first two lines of the other.
bool CentresToTwoLines(PropertyRowList& rows, const Shape& centres, const Shape& lines)
{
    PointD c1, c2;
    Lines l;
    if (!centres.GetCenters(c1, c2) || !LinesOf(lines, l, 2))
        return false;
    // Four rows, with the lines running fastest: 1 and 2 belong to the first centre, 3 and 4 to
    // the second. Both table orders end here, so the numbering is the same for them.
    DistanceRow(rows, PointLineDistance(c1, l.p[0], l.p[1]), 1);
    DistanceRow(rows, PointLineDistance(c1, l.p[2], l.p[3]), 2);
    DistanceRow(rows, PointLineDistance(c2, l.p[0], l.p[1]), 3);
    DistanceRow(rows, PointLineDistance(c2, l.p[2], l.p[3]), 4);
    return true;
}

bool PairTwoLinesToCentres(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    return CentresToTwoLines(rows, b, a);
}

bool PairCentresToTwoLines(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    return CentresToTwoLines(rows, a, b);
}

bool PairCentresPairwise(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    PointD a1, a2, b1, b2;
    if (!a.GetCenters(a1, a2) || !b.GetCenters(b1, b2))
        return false;
    // Centres are matched by position, first with first and second with second; the crosswise
    // distances are not reported.
    DistanceRow(rows, Distance(a1, b1), 1);
    DistanceRow(rows, Distance(a2, b2), 2);
    return true;
}

// Lists both angles, their mean and the ratio of first to second: 30 and 60 degrees give 45 and
// 0.5. The ratio uses the raw values, because a common unit factor would cancel out.
bool PairAngles(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    double x = 0, y = 0;
    if (!a.GetAngle(x) || !b.GetAngle(y))
        return false;
    AddIndexedAngleRows(rows, x, 1);
    AddIndexedAngleRows(rows, y, 2);
    AngleRowsWithBase(rows, ShapePairText("ids_avg"), (x + y) / 2);
    rows.AddResultRow(ShapePairText("ids_ratio"), FormatSingle(x / y), ResultRatio);
    return true;
}

bool PairLines(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    Lines la, lb;
    if (!LinesOf(a, la, 1) || !LinesOf(b, lb, 1))
        return false;
    AddAngleRows(rows, LineAngle(la.p[0], la.p[1], lb.p[0], lb.p[1]));
    double x = 0, y = 0;
    // Lengths are optional: if either shape has none, these four rows are left out and the angle
    // and intersection rows still appear.
    if (a.GetLength(x) && b.GetLength(y)) {
        const QString len = ShapePairText("ids_sheet5");
        rows.AddResultRow(IndexedCaption(len, 1), FormatSingle(x), ResultLength);
        rows.AddResultRow(IndexedCaption(len, 2), FormatSingle(y), ResultLength);
        rows.AddResultRow(ShapePairText("ids_avg"), FormatSingle((x + y) / 2), ResultMeanLength);
        rows.AddResultRow(ShapePairText("ids_ratio"), FormatSingle(x / y), ResultRatio);
    }
    PointD cross;
    // The crossing must lie on both segments, not just on their extensions. The order of the tests
    // matters, as cross is read only after LineIntersection has reported success; in the other
    // cases the row shows the not-available text.
    const bool onBoth = LineIntersection(la.p[0], la.p[1], lb.p[0], lb.p[1], cross) &&
                        IsBetween(cross, la.p[0], la.p[1]) && IsBetween(cross, lb.p[0], lb.p[1]);
    rows.AddResultRow(ShapePairText("ids_intersection"),
                      onBoth ? FormatPointForm(cross.x, cross.y) : NotAvailableText(),
                      ResultPointD);
    return true;
}

// Compares the first line of each shape; further lines of a construction are ignored.
bool PairLineAngle(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    Lines la, lb;
    if (!LinesOf(a, la, 1) || !LinesOf(b, lb, 1))
        return false;
    AddAngleRows(rows, LineAngle(la.p[0], la.p[1], lb.p[0], lb.p[1]));
    return true;
}

// Compares the first line of a with both lines of b, so b needs four points while a needs two.
bool PairLineAngles(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    Lines la, lb;
    if (!LinesOf(a, la, 1) || !LinesOf(b, lb, 2))
        return false;
    AddIndexedAngleRows(rows, LineAngle(la.p[0], la.p[1], lb.p[0], lb.p[1]), 1);
    AddIndexedAngleRows(rows, LineAngle(la.p[0], la.p[1], lb.p[2], lb.p[3]), 2);
    return true;
}

// For two constructions, forwards to the single-line version, so the first line of each stands for
// the whole shape.
bool PairFirstLinesAngle(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    return PairLineAngle(rows, a, b);
}

bool PairFirstLineAngles(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    return PairLineAngles(rows, a, b);
}

// One row of the table: a and b are geometry types as integers, and fn receives the shape of type
// a first.
struct PairEntry {
    int32_t a;
    int32_t b;
    PairFn fn;
};

// Each unordered pair of types appears once, with a never greater than b, and the lookup tries
// both orders. The array size must match the number of rows: a larger size would leave trailing
// entries with types 0 and 0 and a null function, and a smaller one does not compile.
constexpr std::array<PairEntry, 79> kPairs = {{
    {0, 0, PairCentreDistance},
    {0, 3, PairCentreDistance},
    {0, 5, PairCentreDistance},
    {0, 6, PairCentreDistance},
    {0, 10, PairCentreDistance},
    {0, 11, PairCentreDistance},
    {0, 12, PairCentreDistance},
    {3, 11, PairCentreDistance},
    {3, 12, PairCentreDistance},
    {5, 11, PairCentreDistance},
    {5, 12, PairCentreDistance},
    {6, 11, PairCentreDistance},
    {6, 12, PairCentreDistance},
    {10, 11, PairCentreDistance},
    {10, 12, PairCentreDistance},
    {12, 12, PairCentreDistance},
    {3, 3, PairCentreAndAreas},
    {3, 5, PairCentreAndAreas},
    {3, 6, PairCentreAndAreas},
    {3, 10, PairCentreAndAreas},
    {5, 5, PairCentreAndAreas},
    {5, 6, PairCentreAndAreas},
    {5, 10, PairCentreAndAreas},
    {6, 6, PairCentreAndAreas},
    {6, 10, PairCentreAndAreas},
    {10, 10, PairCentreAndAreas},
    {0, 13, PairCentreToCentres},
    {3, 13, PairCentreToCentres},
    {5, 13, PairCentreToCentres},
    {6, 13, PairCentreToCentres},
    {10, 13, PairCentreToCentres},
    {11, 13, PairCentreToCentres},
    {12, 13, PairCentreToCentres},
    {0, 2, PairPointToLine},
    {0, 8, PairCentreToTwoLines},
    {0, 9, PairCentreToTwoLines},
    {0, 14, PairCentreToTwoLines},
    {3, 8, PairCentreToTwoLines},
    {3, 9, PairCentreToTwoLines},
    {3, 14, PairCentreToTwoLines},
    {5, 8, PairCentreToTwoLines},
    {5, 9, PairCentreToTwoLines},
    {5, 14, PairCentreToTwoLines},
    {6, 8, PairCentreToTwoLines},
    {6, 9, PairCentreToTwoLines},
    {6, 14, PairCentreToTwoLines},
    {10, 14, PairCentreToTwoLines},
    {11, 14, PairCentreToTwoLines},
    {12, 14, PairCentreToTwoLines},
    {2, 3, PairLineToCentre},
    {2, 5, PairLineToCentre},
    {2, 6, PairLineToCentre},
    {2, 10, PairLineToCentre},
    {2, 11, PairLineToCentre},
    {2, 12, PairLineToCentre},
    {2, 13, PairLineToCentres},
    {8, 10, PairTwoLinesToCentre},
    {8, 11, PairTwoLinesToCentre},
    {8, 12, PairTwoLinesToCentre},
    {9, 10, PairTwoLinesToCentre},
    {9, 11, PairTwoLinesToCentre},
    {9, 12, PairTwoLinesToCentre},
    {8, 13, PairTwoLinesToCentres},
    {9, 13, PairTwoLinesToCentres},
    {13, 14, PairCentresToTwoLines},
    {13, 13, PairCentresPairwise},
    {1, 1, PairAngles},
    {1, 11, PairAngles},
    {11, 11, PairAngles},
    {11, 12, PairAngles},
    {2, 2, PairLines},
    {2, 8, PairLineAngle},
    {2, 14, PairLineAngle},
    {2, 9, PairLineAngles},
    {8, 8, PairFirstLinesAngle},
    {8, 14, PairFirstLinesAngle},
    {14, 14, PairFirstLinesAngle},
    {8, 9, PairFirstLineAngles},
    {9, 14, PairFirstLineAngles},
}};

} // namespace

void AddAngleRows(PropertyRowList& rows, double radians)
{
    AngleRowsWithBase(rows, ShapePairText("ids_angle"), radians);
}

void AddIndexedAngleRows(PropertyRowList& rows, double radians, int index)
{
    AngleRowsWithBase(rows, IndexedCaption(ShapePairText("ids_angle"), index), radians);
}

// Both areas are needed before a row is added, so a false result leaves the list as it was. Areas
// 20 and 5 give the rows 20, 5, mean 12.5 and ratio 4.
bool AddAreaRows(PropertyRowList& rows, const Shape& a, const Shape& b)
{
    double x = 0, y = 0;
    if (!a.GetArea(x) || !b.GetArea(y))
        return false;
    const QString area = ShapePairText("ids_sheet4");
    rows.AddResultRow(IndexedCaption(area, 1), FormatSingle(x), ResultArea);
    rows.AddResultRow(IndexedCaption(area, 2), FormatSingle(y), ResultArea);
    rows.AddResultRow(ShapePairText("ids_avg"), FormatSingle((x + y) / 2), ResultAverageArea);
    rows.AddResultRow(ShapePairText("ids_ratio"), FormatSingle(x / y), ResultRatio);
    return true;
}

// Finds the row for the two geometry types and runs its function. False means that the table has
// no such pair or that the function could not get a quantity it needs.
bool MeasureShapePair(PropertyRowList& rows, const Shape& first, const Shape& second)
{
    const int32_t g1 = ToInt(first.GetGeometryType()), g2 = ToInt(second.GetGeometryType());
    for (const PairEntry& e : kPairs) {
        if (g1 == e.a && g2 == e.b)
            return e.fn(rows, first, second);
        // The shapes are swapped to fit the table, so row numbers and ratios follow the table's
        // order, not the caller's: types 5 and 3 match the row {3, 5}, and area 1 is then that of
        // the second shape. For two shapes of the same type the test above matches first and keeps
        // the caller's order.
        if (g2 == e.a && g1 == e.b)
            return e.fn(rows, second, first);
    }
    return false;
}

int ShapePairTableSize()
{
    return int(kPairs.size());
}
