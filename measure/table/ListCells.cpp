// Cell texts and statistics of the measurement list.
#include "measure/table/ListCells.h"

#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/NamePrefixes.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ValueFormat.h"
#include "measure/table/LuaColumns.h"

#include <cmath>
#include <map>

namespace {

using G = ShapeGeometryType;

// Turns the entries of a layer into cell texts, and into numbers for the statistic rows. A cell
// request is sorted by row: a data row goes to its shape or measurement object, a later row to a
// built-in statistic or a row script. Shapes try their built-in value first and a Lua value
// second; objects have a name and otherwise Lua values. Text and number take separate switches
// over the same column keys, so a change to one column usually concerns both. The useCache flag is
// handed down to the pixel and Lua values.
bool HasPixelSource(const Shape& s)
{
    const MeasureController* c = s.Controller();
    return c && c->pixelSource();
}

bool IsOneOf(G t, std::initializer_list<G> list)
{
    for (G g : list)
        if (g == t)
            return true;
    return false;
}

// The built-in text of a shape cell; false when the column gives nothing for this shape.
bool BuiltinShapeText(Shape& s, int32_t key, bool useCache, QString& out)
{
    const G t = s.GetGeometryType();
    // False sends ShapeCellText on to the Lua value of the same column, so a script can fill a
    // built-in column for shapes that have no value of their own there.
    switch (key) {
    case 1:
        return s.GetName(out);
    case 2:
        return s.FormatCenter(out);
    case 3:
        return s.FormatDiameter(out);
    case 4:
        return s.FormatArea(out);
    case 5:
        return s.FormatLength(out);
    case 6:
        return s.FormatAngle(out);
    case 7:
        return s.FormatEndPoint(out);
    case 8:
        return s.FormatStartPoint(out);
    case 9:
        return s.FormatDistance(out);
    case 10:
        return s.FormatWidth(out);
    case 11:
        return s.FormatHeight(out);
    case 12:
        return s.FormatEccentricity(out);
    case 13:
        return s.FormatMeanSegmentAngle(out);
    case 14:
        return s.FormatMeanSegmentLength(out);
    case 15:
        // The angle deviation is tried only when the shape gives no length deviation, so the
        // column shows one of the two.
        return s.FormatSegmentLengthDeviation(out) || s.FormatSegmentAngleDeviation(out);
    case 16:
        return s.FormatRadius(out);
    case 17:
        return IsOneOf(t, {G::CircleHollowness, G::PolyHollowness}) && s.FormatHollowness(out);
    case 18:
        return t == G::ProfileDegree && s.FormatProfileDegree(out);
    case 19:
        return t == G::FlatnessRatio && s.FormatFlatnessRatio(out);
    case 20:
        return s.FormatPerimeter(out);
    case 21:
        return s.FormatPolylineLength(out);
    case 22:
        return s.FormatSegmentCount(out);
    case 23:
        return s.FormatEdgeCount(out);
    case 24:
        return HasPixelSource(s) && s.FormatMeanIntensity(out, useCache);
    case 25:
        return s.GetKindName(out);
    default:
        return false;
    }
}

// The number behind a shape's cell, as the statistics use it. Leaving the switch by break tries
// the column's Lua number next; returning false inside it ends the search, so a script cannot
// supply a number there.
bool ShapeColumnValue(Shape& s, int32_t key, bool useCache, double& v)
{
    const G t = s.GetGeometryType();
    double a = 0, b = 0;
    switch (key) {
    case 3:
    case 16:
        // Shapes with two circles have no single radius to report, so they go on to the Lua
        // number, as does a shape without a radius.
        if (t == G::Annulus || t == G::TwoCircles || !s.GetRadius(v))
            break;
        // Both columns read the radius; the diameter column doubles it, so a radius of 2.5 counts
        // as 5.
        if (key == 3)
            v *= 2;
        return true;
    case 4:
        if (s.GetArea(v))
            return true;
        break;
    case 5:
        // These kinds give no number to the length column, not even from a script.
        if (IsOneOf(t, {G::Parallel, G::Perpendicular, G::Parallel4}))
            return false;
        if (s.GetLength(v))
            return true;
        break;
    case 6:
        if (s.GetAngle(v)) {
            // Converted to the angle unit in use, so that statistics agree with the unit of the
            // cells.
            v *= CurrentAngleFactor();
            return true;
        }
        break;
    case 9:
        if (s.GetDistance(v))
            return true;
        break;
    case 10:
        if (s.GetWidth(v))
            return true;
        break;
    case 11:
        if (s.GetHeight(v))
            return true;
        break;
    case 12:
        if (s.GetEccentricity(v))
            return true;
        break;
    case 17:
        if (s.GetAreas(a, b)) {
            // The smaller area as a percentage of the larger, whichever comes first: 30 and 120
            // give 25. Two zero areas give NaN, which the finite test turns away before it can
            // spoil a mean.
            v = 100 * std::min(a, b) / std::max(a, b);
            if (std::isfinite(v))
                return true;
        }
        break;
    case 18:
        if (s.GetSecondLength(a) && s.GetLength(b)) {
            // The difference of the two lengths as a percentage of the longer: 10 and 8 give 20.
            v = 100 * (std::max(a, b) - std::min(a, b)) / std::max(a, b);
            if (std::isfinite(v))
                return true;
        }
        break;
    case 19:
        if (s.GetLength(a) && s.GetSecondLength(b)) {
            // Order matters here, unlike in the two cases above: first length 3 and second length
            // 2 give 1.5. A second length of zero gives no finite number and leads on to the Lua
            // value.
            v = a / b;
            if (std::isfinite(v))
                return true;
        }
        break;
    case 20:
        // Perimeter and polyline length both read GetLength, so the kind decides which of the
        // columns may count it; other kinds add nothing to the statistics.
        if (!IsOneOf(t, {G::Rectangle, G::Ellipse, G::Polygon, G::Circle, G::Annulus, G::TwoCircles,
                         G::CircleHollowness, G::PolyHollowness, G::RandomPolygon}))
            return false;
        if (s.GetLength(v))
            return true;
        break;
    case 21:
        if (!IsOneOf(t, {G::Curve, G::CurveThroughPoints, G::MultiLine}))
            return false;
        if (s.GetLength(v))
            return true;
        break;
    case 24:
        if (!HasPixelSource(s))
            return false;
        if (s.GetMeanIntensity(v, useCache))
            return true;
        break;
    // Columns without a case, such as the segment count or the centre, have a text but no built-in
    // number; only a script can give them a statistic.
    default:
        break;
    }
    if (GetShapeLuaNumber(s, key, v, useCache)) {
        // The Lua number comes without unit conversion, so the angle column applies the same
        // factor as the built-in angle above.
        if (key == 6)
            v *= CurrentAngleFactor();
        return true;
    }
    return false;
}

} // namespace

LayerRows::LayerRows(const CLayer* l) : layer(l)
{
    if (layer)
        layer->CollectListedEntries(entries);
}

int32_t LayerRows::totalRows() const
{
    // Row types appear only beneath data: 3 data rows and 2 row types make 5 rows, while an empty
    // layer has none.
    return entries.empty() ? 0 : dataRows() + int32_t(RowTypeList().size());
}

const RowType* LayerRows::rowTypeAt(int32_t row) const
{
    // Row types are numbered from the end of the data rows: with 3 data rows, row 3 is row type 0.
    // Data rows give a negative index and so null.
    const int32_t i = row - dataRows();
    if (entries.empty() || i < 0 || i >= int32_t(RowTypeList().size()))
        return nullptr;
    return RowTypeList()[size_t(i)].get();
}

QString ShapeCellText(Shape& shape, int32_t key, bool useCache)
{
    QString out;
    if (key > 0 && key < kBuiltinColumnCount && BuiltinShapeText(shape, key, useCache, out))
        return out;
    // A formatter that returned false may have written to the text already; it is cleared so that
    // nothing of it reaches the cell.
    out.clear();
    // The name column is left out, so a shape without a name shows an empty cell rather than a
    // script's value.
    if (key > 1)
        GetShapeLuaText(shape, key, out, useCache);
    return out;
}

QString ObjectCellText(const CLayer& layer, const ShapeGroup& object, int32_t key, bool useCache)
{
    QString out;
    if (key == 1) {
        if (!object.name.isEmpty())
            return object.name;
        // An object without its own name is called after its type, followed by its ordinal in the
        // layer; if the type is not found, the cell stays empty.
        if (const MeasurementType* t =
                object.catalogueKey ? FindMeasurementType(*object.catalogueKey) : nullptr)
            return t->name + QString::number(layer.MeasureObjectOrdinal(object));
        return out;
    }
    if (key > 1)
        GetObjectLuaText(object, key, out, useCache);
    return out;
}

QString ListCellText(const LayerRows& rows, int32_t row, int32_t key, bool useCache)
{
    if (!rows.layer || row < 0)
        return {};
    // Row numbers start at 1 and run on through the row types.
    if (key == 0)
        return QString::number(row + 1);
    if (row < rows.dataRows()) {
        const ListedEntry& e = rows.entries[size_t(row)];
        if (e.shape)
            return ShapeCellText(*e.shape, key, useCache);
        return e.group ? ObjectCellText(*rows.layer, *e.group, key, useCache) : QString();
    }
    const RowType* type = rows.rowTypeAt(row);
    if (!type)
        return {};
    if (key == 1)
        return type->name;
    // Set by the call below whenever it returns true, and read only then.
    StatisticKind kind;
    if (IsBuiltinStatRowGuid(type->guid, &kind))
        return StatisticCellText(kind, rows.entries, key, useCache);
    // The first script that belongs to this row type and column fills the cell. The row type is
    // compared by address, so the script must point at the very object in the list.
    for (const auto& o : LuaObjectList())
        if (o->draw == kLuaDrawRowType && o->rowType == type && o->Matches(key)) {
            QString out;
            ComputeRowLuaCell(*rows.layer, *o, out);
            return out;
        }
    return {};
}

bool EntryColumnValue(const ListedEntry& entry, int32_t key, bool useCache, double& out)
{
    if (entry.shape)
        return ShapeColumnValue(*entry.shape, key, useCache, out);
    // An object without members gives no value, even if one is still kept in its cache.
    if (!entry.group || entry.group->members.empty() ||
        !GetObjectLuaNumber(*entry.group, key, out, useCache))
        return false;
    if (key == 6)
        out *= CurrentAngleFactor();
    return true;
}

QString StatisticCellText(StatisticKind kind, const std::vector<ListedEntry>& entries, int32_t key,
                          bool useCache)
{
    std::vector<double> values;
    values.reserve(entries.size());
    // Entries without a number are left out rather than counted as zero, so n is the number of
    // values and can be less than the number of rows.
    for (const ListedEntry& e : entries) {
        double v = 0;
        if (EntryColumnValue(e, key, useCache, v))
            values.push_back(v);
    }
    const size_t n = values.size();
    if (n == 0)
        return {};
    double sum = 0;
    for (double v : values)
        sum += v;
    const double mean = sum / double(n);
    switch (kind) {
    case StatisticKind::Count:
        return QString::number(n);
    case StatisticKind::Mean:
        return FormatSingle(mean);
    case StatisticKind::Max: {
        // Starting from the first value rather than zero keeps the result right when all values
        // are negative.
        double m = values[0];
        for (double v : values)
            if (v > m)
                m = v;
        return FormatSingle(m);
    }
    case StatisticKind::Min: {
        double m = values[0];
        for (double v : values)
            if (v < m)
                m = v;
        return FormatSingle(m);
    }
    case StatisticKind::Deviation:
    case StatisticKind::SampleDeviation: {
        const bool sample = kind == StatisticKind::SampleDeviation;
        // The sample form divides by n - 1, which would be zero for a single value.
        if (sample && n < 2)
            return {};
        double sq = 0;
        for (double v : values)
            sq += (v - mean) * (v - mean);
        // For 2, 4 and 6 the mean is 4 and the squares add up to 8: the population form gives the
        // root of 8/3, about 1.63, and the sample form the root of 8/2, which is 2.
        return FormatSingle(std::sqrt(sq / double(sample ? n - 1 : n)));
    }
    }
    return {};
}

std::vector<QString> ListedNames(const LayerRows& rows)
{
    std::vector<QString> names(rows.entries.size());
    if (!rows.layer)
        return names;
    std::map<const Shape*, QString> automatic;
    if (MeasureDefaults.Auto_Name) {
        // Kinds with equal prefix texts share one sequence; named shapes count too.
        std::map<int32_t, QString> prefixes;
        // Keyed by the prefix text, not the kind, which is what lets kinds with equal prefixes
        // share a count.
        std::map<QString, int> counters;
        // Runs over all shapes of the layer, not just the listed entries. With prefix L and the
        // second of three shapes named by hand, the automatic names are L1 and L3.
        for (const auto& s : rows.layer->shapes()) {
            const int32_t index = KindNamePrefixIndex(s->GetKind());
            auto it = prefixes.find(index);
            if (it == prefixes.end())
                it = prefixes.emplace(index, GetNamePrefix(index)).first;
            if (it->second.isEmpty())
                continue;
            const int n = ++counters[it->second];
            automatic[s.get()] = it->second + QString::number(n);
        }
    }
    for (size_t i = 0; i < rows.entries.size(); ++i) {
        const ListedEntry& e = rows.entries[i];
        if (!e.shape) {
            // Measurement objects take their name by the same road as the list cell.
            names[i] = ListCellText(rows, int32_t(i), 1, true);
            continue;
        }
        // A stored name wins; with automatic naming off or an empty prefix, an unnamed shape keeps
        // an empty name.
        names[i] = e.shape->storedName();
        if (names[i].isEmpty())
            if (auto it = automatic.find(e.shape); it != automatic.end())
                names[i] = it->second;
    }
    return names;
}

QString SegmentLengthsText(const Shape& shape)
{
    const G t = shape.GetGeometryType();
    if (!IsOneOf(t, {G::MultiLine, G::CurveThroughPoints, G::Polygon}))
        return {};
    QString out;
    const uint32_t n = shape.GetSegmentCount();
    for (uint32_t i = 0; i < n; ++i) {
        double v = 0;
        if (!shape.GetSegmentLength(int32_t(i), v))
            break;
        const QString part = (out.isEmpty() ? QString() : QStringLiteral(";")) + FormatSingle(v);
        // A length goes in whole with its separator or not at all, so no number is cut: with 1020
        // characters present, a part of 5 is left out.
        if (out.size() + part.size() <= 1023)
            out += part;
    }
    return out;
}
