// The length units, the current length and angle units, and the unit symbols appended to value
// texts.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

struct LengthUnit {
    int32_t builtIn = 0; // the ten predefined units
    int32_t inUse = 0;
    double ratio = -1.0; // units per metre; -1 for the pixel unit and emptied user slots
    char16_t name[64] = {};
    char16_t displayAbbreviation[16] = {};
    char16_t key[16] = {};
};

inline constexpr int32_t kLengthUnitSlots = 24;
inline constexpr int32_t kPredefinedUnits = 10;

// The table of the process: units in use always form a prefix (indexes 0..n-1, 10 <= n <= 24).
extern std::array<LengthUnit, kLengthUnitSlots> LengthUnits;
// Index into LengthUnits; 0 (pixel unit) initially.
extern int32_t CurrentLengthUnit;
// 0 radians, 1 degrees (initially), 2 multiples of pi.
extern int32_t CurrentAngleUnit;

enum AngleUnit : int32_t {
    AngleRadians = 0,
    AngleDegrees = 1,
    AnglePi = 2,
};

// The leading entries in use, stopping at the first that is not (at most 24).
int32_t CountUnitsInUse();

// The factor from radians to the current angle unit (any other value: 1).
double AngleUnitFactor(int32_t unit = CurrentAngleUnit);

// Wide-text helpers of the table's fixed fields.
QString UnitText(const char16_t* field, size_t capacity);
void SetUnitText(char16_t* field, size_t capacity, const QString& text);

// The symbol of an entry: its display abbreviation, else its key, else its name.
QString UnitSymbol(const LengthUnit& unit);

// Append the symbols to a value text when "DrawSize_Unit" is on; "DrawSize_Space" puts a space
// before a length or area symbol. Calibrated false uses the pixel unit.
void AppendLengthUnit(QString& text, bool calibrated);
void AppendAreaUnit(QString& text, bool calibrated);
void AppendAngleSymbol(QString& text);

// Switches the current unit; an index outside the units in use or equal to the current one
// changes nothing. Refreshes the panes and announces CurrentUnitChanged unless a blob is being
// read or the astronomy edition runs.
void SetCurrentUnit(int32_t index);

// The predefined texts (names and symbols in the current language) and emptied user slots.
void FillPredefinedUnitTexts();
