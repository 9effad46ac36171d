// Property rows of the base shape, its apply functions and the common Lua fields.
#include "measure/shapes/ShapeRows.h"

#include "measure/layers/Layer.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeHooks.h"
#include "platform/i18n/NumberText.h"
#include "measure/shapes/ValueFormat.h"
#include "platform/i18n/I18n.h"

#include <cmath>

namespace {

// Turns a shape's fields and measured values into property rows, and puts edited rows back into
// the fields. The row helpers look up a caption, format the value in calibrated units or pixels
// and show a "not available" text when a formatter answers false. The apply functions go the other
// way: they compare, store, and then redraw and notify if something changed. Kinds such as Text
// pick the helpers they need in their own FillPropertyRows and ApplyProperty. The last functions
// give Lua scripts the fields common to shapes.
QString ShapeRowText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

QString Indexed(const char* key, const char* second)
{
    return QStringLiteral("%1 (%2)").arg(ShapeRowText(key), ShapeRowText(second));
}

} // namespace

QString NotAvailableText()
{
    return ShapeRowText("ids_na");
}

// Without trim, white space counts as text: three blanks come back as three blanks, with trim they
// become "...". "Area" stays whole, "Width" becomes "W...".
QString AbbreviateText(const QString& text, bool trim)
{
    QString t = text;
    if (trim) {
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1).isSpace())
            --n;
        t.truncate(n);
    }
    if (t.isEmpty())
        return QStringLiteral("...");
    if (t.size() <= 4)
        return t;
    return t.left(1) + QStringLiteral("...");
}

void AddSlopeRow(PropertyRowList& rows, double dx, double dy)
{
    QString value;
    // dy is tested first, so two equal points give 0 and not the "not available" text; it also
    // keeps a negative zero out of the row. The minus sign is there because y grows downwards on
    // screen: dx 10 and dy -5 give 0.5.
    if (dy == 0)
        value = FormatSingle(0);
    else if (dx == 0)
        value = NotAvailableText();
    else
        value = FormatSingle(-dy / dx);
    rows.AddResultRow(ShapeRowText("ids_slope"), value, ResultSlope);
}

void Shape::AddNameRow(PropertyRowList& rows) const
{
    QString name;
    GetName(name);
    rows.AddTextRow(PropName, AbbreviateText(name));
}

void Shape::AddLabelFlagsRow(PropertyRowList& rows) const
{
    rows.AddLabelItemsRow(GetGeometryType(), m_labelFlags);
}

// The caller supplies the default colour that goes into the row beside the current one; Text
// passes the pen colour of its TEXT style group.
void Shape::AddPenRows(PropertyRowList& rows, COLORREF defaultColor) const
{
    rows.AddTripleRow(PropPenWidth, m_pen.lopnWidth.x, 0, 8);
    rows.AddPairRow(PropPenColor, int32_t(m_pen.lopnColor), int32_t(defaultColor));
    rows.AddTripleRow(PropPenStyle, int32_t(m_pen.lopnStyle), 0, 4);
}

void Shape::AddFillRows(PropertyRowList& rows, COLORREF defaultColor) const
{
    rows.AddValueRow(PropFill, m_fill);
    rows.AddPairRow(PropFillColor, int32_t(m_brush.lbColor), int32_t(defaultColor));
}

void Shape::AddWidthRow(PropertyRowList& rows) const
{
    // The bounds are not normalised, since a box may be dragged to the left, hence the absolute
    // value. With left 300 and right 100 the row shows 200 when uncalibrated, and 10 with a
    // quantity factor of 20.
    const int32_t w = std::abs(m_bounds.right - m_bounds.left);
    rows.AddResultRow(ShapeRowText("ids_width"),
                      IsShapeCalibrated() ? FormatSingle(w / GetQuantityFactor())
                                          : QString::asprintf("%d", w),
                      ResultWidth);
}

void Shape::AddHeightRow(PropertyRowList& rows) const
{
    const int32_t h = std::abs(m_bounds.bottom - m_bounds.top);
    rows.AddResultRow(ShapeRowText("ids_height"),
                      IsShapeCalibrated() ? FormatSingle(h / GetQuantityFactor())
                                          : QString::asprintf("%d", h),
                      ResultHeight);
}

void Shape::AddPointRow(PropertyRowList& rows, const QString& caption, POINT p) const
{
    if (!IsShapeCalibrated()) {
        // Whole numbers too are parted as pairs are, so "(101; 52)" cannot read as 101,52.
        rows.AddResultRow(caption,
                          QLatin1Char('(') + QString::number(p.x) + WrittenListSeparator() +
                              QString::number(p.y) + QLatin1Char(')'),
                          ResultPoint);
        return;
    }
    // The factor is pixels per unit, so pixel coordinates are divided by it: x 150 with a factor
    // of 20 reads 7.5.
    const double f = GetQuantityFactor();
    rows.AddResultRow(caption, FormatPointForm(p.x / f, p.y / f), ResultPoint);
}

void Shape::AddPointRowD(PropertyRowList& rows, const QString& caption, PointD p) const
{
    // A factor of 1 leaves uncalibrated points in pixels but keeps their fractions, unlike
    // AddPointRow, which writes whole numbers there.
    const double f = IsShapeCalibrated() ? GetQuantityFactor() : 1.0;
    rows.AddResultRow(caption, FormatPointForm(p.x / f, p.y / f), ResultPointD);
}

namespace {

QString OrNa(bool ok, const QString& text)
{
    return ok ? text : NotAvailableText();
}

// One result row from one of the shape's formatters; "n/a" when the value is not available.
void AddFormattedRow(const Shape& shape, PropertyRowList& rows, const QString& caption,
                     bool (Shape::*format)(QString&) const, int32_t resultId)
{
    QString v;
    // The formatter is passed as a member pointer, so the row functions below differ merely in
    // caption, formatter and result id. Whatever text it left behind is dropped when it answers
    // false.
    const bool ok = (shape.*format)(v);
    rows.AddResultRow(caption, OrNa(ok, v), resultId);
}

} // namespace

void Shape::AddAreaRow(PropertyRowList& rows) const
{
    AddFormattedRow(*this, rows, ShapeRowText("ids_sheet4"), &Shape::FormatArea, ResultArea);
}

void Shape::AddLengthRow(PropertyRowList& rows, const QString& caption) const
{
    AddFormattedRow(*this, rows, caption, &Shape::FormatLength, ResultLength);
}

void Shape::AddCenterRow(PropertyRowList& rows, const QString& caption) const
{
    AddFormattedRow(*this, rows, caption, &Shape::FormatCenter, ResultCentre);
}

void Shape::AddRadiusRow(PropertyRowList& rows) const
{
    AddFormattedRow(*this, rows, ShapeRowText("ids_radius"), &Shape::FormatRadius, ResultRadius);
}

void Shape::AddDiameterRow(PropertyRowList& rows) const
{
    AddFormattedRow(*this, rows, ShapeRowText("ids_sheet3"), &Shape::FormatDiameter,
                    ResultDiameter);
}

void Shape::AddDistanceRow(PropertyRowList& rows, const QString& caption) const
{
    AddFormattedRow(*this, rows, caption, &Shape::FormatDistance, ResultDistance);
}

void Shape::AddEccentricityRow(PropertyRowList& rows) const
{
    AddFormattedRow(*this, rows, ShapeRowText("ids_ecce"), &Shape::FormatEccentricity,
                    ResultEccentricity);
}

void Shape::AddHollownessRow(PropertyRowList& rows) const
{
    AddFormattedRow(*this, rows, ShapeRowText("ids_hollowness"), &Shape::FormatHollowness,
                    ResultHollowness);
}

void Shape::AddAngleRowsOfShape(PropertyRowList& rows) const
{
    // One row in the current unit comes from FormatAngle; with ShowAllAngle the angles are fetched
    // once as numbers and scaled for each of the three units.
    if (!MeasureDefaults.ShowAllAngle) {
        QString v;
        const bool ok = FormatAngle(v);
        rows.AddResultRow(ShapeRowText("ids_angle"), OrNa(ok, v), ResultAngle);
        return;
    }
    double a = 0, b = 0;
    const bool ok = GetAngle(a);
    // The second angle is asked for only when the first exists. Having both switches the rows to
    // the pair form; a missing first angle still gives three rows, with the "not available" text.
    const bool two = ok && GetSecondAngle(b);
    static const char* const units[3] = {"ids_angle0", "ids_angle1", "ids_angle2"};
    for (int u = 0; u < 3; ++u) {
        const double f = AngleUnitFactor(u);
        const QString v = !ok   ? NotAvailableText()
                          : two ? FormatPairForm(a * f, b * f)
                                : FormatSingle(a * f);
        rows.AddResultRow(Indexed("ids_angle", units[u]), v, ResultAngle);
    }
}

void Shape::AddMeanSegmentLengthRow(PropertyRowList& rows, const QString& caption) const
{
    AddFormattedRow(*this, rows, caption, &Shape::FormatMeanSegmentLength, ResultMeanLength);
}

void Shape::AddLengthDeviationRow(PropertyRowList& rows) const
{
    AddFormattedRow(*this, rows, ShapeRowText("ids_starddev"), &Shape::FormatSegmentLengthDeviation,
                    ResultDeviation);
}

// Fills the list's statistic cells instead of adding rows. Without a controller, a pixel source or
// a result the cells stay as they were.
void Shape::AddPixelStatRows(PropertyRowList& rows, bool useCache)
{
    const MeasureController* c = Controller();
    if (!c || !c->pixelSource())
        return;
    PixelStats st;
    if (GetPixelStats(st, useCache))
        FormatPixelStatCells(rows.statCells(), st);
}

void Shape::AddAngleLinkRow(PropertyRowList& rows)
{
    rows.AddSegmentRow(this, ShapeRowText("ids_angle"), ResultSegmentAngles);
}

// Adds a row for each column the hook lists, even when there is no value, so the set of rows does
// not depend on the shape's state. A cell is computed only for a finished shape; an empty answer
// shows as "not available".
void Shape::AddLuaRows(PropertyRowList& rows, bool useCache)
{
    const ShapeHookTable& hooks = ShapeHooks();
    if (!rows.Wants(RequestResults) || !hooks.luaColumns)
        return;
    for (const ShapeLuaColumn& col : hooks.luaColumns(*this)) {
        QString text;
        if (isFinished() && hooks.luaCellText)
            text = hooks.luaCellText(*this, col.columnKey, useCache);
        rows.AddResultRow(col.caption, text.isEmpty() ? NotAvailableText() : text, ResultLua);
    }
}

// The base contributes just the Lua rows. An override that does not call this or AddLuaRows, as in
// Text, shows none of them.
void Shape::FillPropertyRows(PropertyRowList& rows, bool useCache)
{
    AddLuaRows(rows, useCache);
}

// Point 0 is left/top and point 1 is right/bottom, taken as given: the corners may cross and are
// not sorted, so a point keeps its index after the edit. The answer is false for another index and
// also when nothing changed, which differs from the style functions below.
bool Shape::ApplyPointProperty(int32_t index, const PointRow& row)
{
    RECT b = m_bounds;
    if (index == 0) {
        b.left = row.x;
        b.top = row.y;
    } else if (index == 1) {
        b.right = row.x;
        b.bottom = row.y;
    } else {
        return false;
    }
    if (b == m_bounds)
        return false;
    m_bounds = b;
    Invalidate();
    OnChanged(false, true);
    return true;
}

bool Shape::ApplyProperty(const StyleRow&)
{
    return false;
}

namespace {

// Tells whether the value was new, so that callers can skip the redraw and the notice for an edit
// that changes nothing. T is deduced from both arguments, so their types must agree; that is why
// callers cast row.value.
template <class T> bool Store(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// True means that the property id belongs to the pen, not that a value changed.
// Text::ApplyProperty relies on this to stop at the first function that knows the id, so returning
// changed here would send an unchanged pen row on to the other handlers.
bool Shape::ApplyPenProperty(const StyleRow& row)
{
    bool changed;
    switch (row.propertyId) {
    case PropPenWidth:
        changed = Store(m_pen.lopnWidth.x, row.value);
        break;
    case PropPenColor:
        changed = Store(m_pen.lopnColor, COLORREF(row.value));
        break;
    case PropPenStyle:
        changed = Store(m_pen.lopnStyle, uint32_t(row.value));
        break;
    default:
        return false;
    }
    if (changed) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}

bool Shape::ApplyFillProperty(const StyleRow& row)
{
    bool changed;
    switch (row.propertyId) {
    case PropFill:
        // Any non-zero value is stored as 1, so a row value of 5 on a filled shape counts as no
        // change.
        changed = Store(m_fill, row.value != 0 ? 1 : 0);
        break;
    case PropFillColor:
        changed = Store(m_brush.lbColor, COLORREF(row.value));
        break;
    default:
        return false;
    }
    if (changed) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}

bool Shape::ApplyLabelPositionProperty(const StyleRow& row)
{
    if (row.propertyId != PropLabelPosition)
        return false;
    if (Store(m_labelPos, row.labelPos)) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}

bool Shape::ApplyLabelFlagsProperty(const StyleRow& row)
{
    if (row.propertyId != PropLabelItems)
        return false;
    // The mask replaces the whole flag word, so a row must carry the items that stay on as well as
    // the one just switched.
    if (Store(m_labelFlags, row.labelMask)) {
        Invalidate();
        NotifyPanes(MeasureEvent::ShapeStyleEdited);
    }
    return true;
}

// The table must exist before the common fields are set, because they are written into it.
bool Shape::PushLuaTable(lua_State* L) const
{
    LuaNewTable(L);
    PushCommonLuaFields(L);
    return true;
}

void Shape::PushCommonLuaFields(lua_State* L) const
{
    QString name;
    GetName(name);
    LuaSetString(L, "name", name);
    if (m_layer) {
        // "group" is set when the layer lists the shape, index 0 included. Otherwise the field is
        // left out, and a script reads nil.
        const int32_t row = m_layer->GetListedShapeIndex(m_layer->IndexOf(this));
        if (row >= 0)
            LuaSetInteger(L, "group", row);
    }
}
