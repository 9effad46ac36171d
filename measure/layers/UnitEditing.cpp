// Editing a copy of the length-unit table.
#include "measure/layers/UnitEditing.h"

#include "measure/layers/CalibrationMath.h"
#include "measure/layers/MeasureEvent.h"
#include "measure/layers/MeasureHost.h"

#include <cstring>

// Checks, adds and deletes user units in a caller's copy of the unit table, then puts the copy
// into effect. The units in use are expected to sit together at the front: the uniqueness check
// stops at the first free slot, adding fills that slot, and deleting closes the gap. Among these
// functions only ApplyUnitTable writes the program's own table.
std::optional<UnitRefusal> CheckNewUnit(const QString& rawName, const QString& rawSymbol,
                                        const QString& ratioText, const LengthUnitTable& table,
                                        bool checkUnique)
{
    const QString name = rawName.trimmed();
    const QString symbol = rawSymbol.trimmed();
    if (name.isEmpty())
        return UnitRefusal{QStringLiteral("ids_errnullname"), 1039};
    // 63 characters is the longest name, which leaves room for the terminating zero in 64.
    if (name.size() >= 64)
        return UnitRefusal{QStringLiteral("ids_nametolong"), 1039};
    if (symbol.isEmpty())
        return UnitRefusal{QStringLiteral("ids_unitsymbol"), 1050};
    if (symbol.size() >= 16)
        return UnitRefusal{QStringLiteral("ids_symboltolong"), 1050};
    const std::optional<double> ratio = ReadDecimal(ratioText.trimmed());
    // Written as negated comparisons so that a NaN is refused as well; both limits themselves are
    // refused.
    if (!ratio || !(*ratio > 1e-36) || !(*ratio < 1e36))
        return UnitRefusal{QStringLiteral("ids_invalidratio"), 1041};
    if (!checkUnique)
        return std::nullopt;
    for (const LengthUnit& u : table) {
        if (u.inUse == 0)
            break;
        if (name.compare(UnitText(u.name, 64), Qt::CaseInsensitive) == 0)
            return UnitRefusal{QStringLiteral("ids_sameunit"), 1039};
        if (symbol.compare(UnitText(u.displayAbbreviation, 16), Qt::CaseInsensitive) == 0)
            return UnitRefusal{QStringLiteral("ids_samesymbol"), 1050};
    }
    return std::nullopt;
}

bool AddUserUnit(LengthUnitTable& table, const QString& name, const QString& symbol, double ratio)
{
    for (LengthUnit& u : table)
        if (u.inUse == 0) {
            u = LengthUnit{};
            u.inUse = 1;
            u.ratio = ratio;
            SetUnitText(u.name, 64, name);
            SetUnitText(u.displayAbbreviation, 16, symbol);
            // The symbol doubles as the key because the unit file stores only the key and loading
            // restores the abbreviation from it.
            SetUnitText(u.key, 16, symbol);
            return true;
        }
    return false;
}

bool DeleteUserUnit(LengthUnitTable& table, int32_t& current, int32_t row)
{
    if (row < 0 || row >= kLengthUnitSlots)
        return false;
    const LengthUnit& u = table[size_t(row)];
    if (u.inUse == 0 || u.builtIn != 0)
        return false;
    // Deleting row 5 turns a current index of 7 into 6, leaves 3 alone and turns 5 into 0.
    if (current == row)
        current = 0;
    else if (current > row)
        --current;
    // From here on u refers to the entry that moved into the row, so the checks on it have to come
    // first.
    for (size_t i = size_t(row); i + 1 < table.size(); ++i)
        table[i] = table[i + 1];
    table.back() = LengthUnit{};
    return true;
}

bool ApplyUnitTable(const LengthUnitTable& table, int32_t current)
{
    // The comparison is bytewise, so even differing bytes behind a text's terminator count as a
    // change.
    if (current == CurrentLengthUnit &&
        std::memcmp(table.data(), LengthUnits.data(), sizeof(LengthUnitTable)) == 0)
        return false;
    LengthUnits = table;
    CurrentLengthUnit = current;
    // The new table must be in place first, so that values recomputed during the repaint use the
    // new units.
    DropLuaValuesOfAllControllers();
    InvalidateAllMeasureViews();
    if (!MeasureAnnouncingAllowed())
        return true;
    const MeasureHostState& host = MeasureHost();
    if (host.panes.unitChanged)
        host.panes.unitChanged();
    CallMeasureHost(MeasureEvent::UnitsChanged, WindowHandle{}, nullptr);
    return true;
}
