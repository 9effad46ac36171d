// Replacing a whole catalogue (after an editing dialog or a bundle import) without leaving a
// reference to a destroyed record behind.
#pragma once

#include "measure/layers/MeasurementTypes.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"

#include <memory>
#include <vector>

// Each replacement keeps the record of a guid that stays (updated in place, same address, same
// column key), adds the new ones and destroys the rest only after every reference to them is
// gone: Lua objects of a removed type are deleted, list slots of a removed column are removed
// from the live layout (later slots move up), measurement-object groups of a removed type are
// dissolved. The caller saves the files.
void ReplaceMeasurementTypes(std::vector<std::unique_ptr<MeasurementType>> list);
void ReplaceColumnTypes(std::vector<std::unique_ptr<ColumnType>> list);
// The list as given (statistic rows included when it holds them).
void ReplaceRowTypes(std::vector<std::unique_ptr<RowType>> list);
void ReplaceLuaObjects(std::vector<std::unique_ptr<LuaObject>> list);

// Deep copies for the editing dialogs; a copied Lua object keeps pointing at the program's
// records.
std::vector<std::unique_ptr<MeasurementType>> CopyMeasurementTypes();
std::vector<std::unique_ptr<ColumnType>> CopyColumnTypes();
std::vector<std::unique_ptr<RowType>> CopyRowTypes();
std::vector<std::unique_ptr<LuaObject>> CopyLuaObjects();

// Removes the slot from the layout: later slots move up one place, the last is emptied.
void RemoveLayoutSlot(MeasureListLayout& layout, int32_t slot);
// A new UUID text (lower case, no braces).
std::string NewGuidText();

// Forgets every Lua value cached in the shapes and measurement objects of every open controller
// (the scripts or their columns changed).
void DropAllLuaCaches();
