// Editing a copy of the length-unit table: checking, adding and deleting user units, and
// putting an edited copy into effect.
#pragma once

#include "measure/layers/LengthUnit.h"

#include <QString>

#include <optional>

using LengthUnitTable = std::array<LengthUnit, kLengthUnitSlots>;

// The control a refusal points at: 1039 name, 1050 symbol, 1041 ratio.
struct UnitRefusal {
    QString key;
    int control = 0;
};

// The first rule a new unit breaks (name and symbol are trimmed first); the uniqueness checks
// against the units in use only when checkUnique is set. Nothing when the unit is fine.
std::optional<UnitRefusal> CheckNewUnit(const QString& name, const QString& symbol,
                                        const QString& ratioText, const LengthUnitTable& table,
                                        bool checkUnique);

// Puts a user unit into the first free slot; false when all slots are in use.
bool AddUserUnit(LengthUnitTable& table, const QString& name, const QString& symbol, double ratio);

// Removes the user unit at row: later entries move down, the current index follows (the
// removed current unit gives the pixel unit). False for predefined or unused rows.
bool DeleteUserUnit(LengthUnitTable& table, int32_t& current, int32_t row);

// Makes the copy and current index the program's; refreshes the panes and announces
// UnitsChanged when anything differs. False when nothing changed.
bool ApplyUnitTable(const LengthUnitTable& table, int32_t current);
