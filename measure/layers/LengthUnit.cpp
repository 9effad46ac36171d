// The length-unit table, the current units and the symbol appenders.
#include "measure/layers/LengthUnit.h"

#include "measure/layers/MeasureHost.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "platform/i18n/I18n.h"

#include <algorithm>
#include <optional>

namespace {

// Holds the length units as a fixed table of slots shared by the whole program, together with the
// current length and angle unit. The table starts with the built-in ratios and keys alone;
// FillPredefinedUnitTexts adds translated names and abbreviations later, and until then UnitSymbol
// falls back on the key. The append functions read this state to put symbols after values.
// SetCurrentUnit changes the length unit and makes views and listeners follow.
struct PredefinedUnit {
    const char16_t* key;
    // Units per metre, such as 100 for cm; the pixel has no such ratio and carries -1.
    double ratio;
    const char* nameKey;
};

constexpr PredefinedUnit kPredefined[kPredefinedUnits] = {
    {u"px", -1.0, "ids_pixel"},
    {u"m", 1, "ids_m"},
    {u"cm", 100, "ids_cm"},
    {u"mm", 1000, "ids_mm"},
    {u"um", 1e6, "ids_um"},
    {u"nm", 1e9, "ids_nm"},
    {u"pm", 1e12, "ids_pm"},
    {u"in", 39.37007874015748, "ids_in"},
    {u"mil", 39370.07874015748, "ids_mil"},
    {u"ang", 1e10, "ids_ang"},
};

std::array<LengthUnit, kLengthUnitSlots> InitialTable()
{
    std::array<LengthUnit, kLengthUnitSlots> table{};
    for (int i = 0; i < kPredefinedUnits; ++i) {
        LengthUnit& u = table[size_t(i)];
        u.builtIn = 1;
        u.inUse = 1;
        u.ratio = kPredefined[i].ratio;
        // At most 15 characters go in, so the sixteenth stays zero and ends the text.
        for (size_t k = 0; kPredefined[i].key[k] && k < 15; ++k)
            u.key[k] = kPredefined[i].key[k];
    }
    for (int i = kPredefinedUnits; i < kLengthUnitSlots; ++i)
        table[size_t(i)].ratio = 0; // slots 10..23 start all zero
    return table;
}

} // namespace

std::array<LengthUnit, kLengthUnitSlots> LengthUnits = InitialTable();
int32_t CurrentLengthUnit = 0;
int32_t CurrentAngleUnit = AngleDegrees;

// Stops at the first free slot, so units have to fill the table from the front without gaps; one
// behind a gap is not counted, and SetCurrentUnit refuses it.
int32_t CountUnitsInUse()
{
    int32_t n = 0;
    while (n < kLengthUnitSlots && LengthUnits[size_t(n)].inUse != 0)
        ++n;
    return n;
}

// Factors from radians: 180/pi for degrees and 1/pi for multiples of pi, so a right angle of
// 1.5708 becomes 90 or 0.5.
double AngleUnitFactor(int32_t unit)
{
    switch (unit) {
    case AngleDegrees:
        return 57.29577951308232;
    case AnglePi:
        return 0.3183098861837907;
    default:
        return 1.0;
    }
}

QString UnitText(const char16_t* field, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && field[n])
        ++n;
    return QString::fromUtf16(field, qsizetype(n));
}

void SetUnitText(char16_t* field, size_t capacity, const QString& text)
{
    // Clearing the whole field ends the new text and wipes a longer old one: without it "mm" over
    // "inch" would read "mmch". The capacity must be at least 1, or capacity - 1 wraps around.
    std::fill(field, field + capacity, u'\0');
    const size_t n = std::min(size_t(text.size()), capacity - 1);
    for (size_t i = 0; i < n; ++i)
        field[i] = text.at(qsizetype(i)).unicode();
}

QString UnitSymbol(const LengthUnit& unit)
{
    QString s = UnitText(unit.displayAbbreviation, 16);
    if (s.isEmpty())
        s = UnitText(unit.key, 16);
    if (s.isEmpty())
        s = UnitText(unit.name, 64);
    return s;
}

void AppendLengthUnit(QString& text, bool calibrated)
{
    if (!MeasureDefaults.DrawSize_Unit)
        return;
    if (MeasureDefaults.DrawSize_Space)
        text += QLatin1Char(' ');
    int32_t index = calibrated ? CurrentLengthUnit : 0;
    if (index < 0 || index >= kLengthUnitSlots)
        index = 0;
    text += UnitSymbol(LengthUnits[size_t(index)]);
}

void AppendAreaUnit(QString& text, bool calibrated)
{
    // Tested here as well, since AppendLengthUnit would return without a unit and leave the square
    // sign standing alone.
    if (!MeasureDefaults.DrawSize_Unit)
        return;
    AppendLengthUnit(text, calibrated);
    static const QString square = i18n_string(QStringLiteral("ids_square"));
    text += square;
}

void AppendAngleSymbol(QString& text)
{
    if (!MeasureDefaults.DrawSize_Unit)
        return;
    static const std::array<QString, 3> symbols = {i18n_string(QStringLiteral("ids_anglesym0")),
                                                   i18n_string(QStringLiteral("ids_anglesym1")),
                                                   i18n_string(QStringLiteral("ids_anglesym2"))};
    if (CurrentAngleUnit >= 0 && CurrentAngleUnit <= 2)
        text += symbols[size_t(CurrentAngleUnit)];
}

void SetCurrentUnit(int32_t index)
{
    const int32_t n = CountUnitsInUse();
    if (index < 0 || index >= n || index == CurrentLengthUnit)
        return;
    // Set before the values are dropped and the views invalidated, so that whatever is worked out
    // again uses the new unit. Both steps run even when announcing is not allowed.
    CurrentLengthUnit = index;
    DropLuaValuesOfAllControllers();
    // The labels show values in the current unit.
    InvalidateAllMeasureViews();
    if (!MeasureAnnouncingAllowed())
        return;
    const MeasureHostState& host = MeasureHost();
    if (host.panes.unitChanged)
        host.panes.unitChanged();
    CallMeasureHost(MeasureEvent::CurrentUnitChanged, WindowHandle{}, nullptr);
}

void FillPredefinedUnitTexts()
{
    for (int i = 0; i < kLengthUnitSlots; ++i) {
        LengthUnit& u = LengthUnits[size_t(i)];
        if (u.builtIn != 0 && i < kPredefinedUnits) {
            SetUnitText(u.name, 64, i18n_string(QString::fromLatin1(kPredefined[i].nameKey)));
            const QString key = QString::fromUtf16(kPredefined[i].key);
            SetUnitText(u.key, 16, key);
            const std::optional<QString> abbr = i18n_find(QStringLiteral("ids_abbr") + key);
            SetUnitText(u.displayAbbreviation, 16, abbr && !abbr->isEmpty() ? *abbr : key);
        } else if (u.builtIn == 0) {
            // Clears any unit placed in a slot that is not built in, so this has to run before
            // such units are filled in.
            u = LengthUnit{};
            u.ratio = -1.0;
        }
    }
}
