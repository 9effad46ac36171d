// Saved column layouts of the measurement list: made from the live layout, checked against the
// user columns that exist now, and put back in place of the layout.
#pragma once

#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"

#include <QString>

#include <vector>

// The menu holds the first twenty presets as commands.
inline constexpr int32_t kAppliedPresetLimit = 20;

// One entry a slot of the layout, in slot order: the index column as id 0, a built-in column as
// its key, a user column as 128 with its column type's guid. Empty slots and user columns whose
// type is gone are left out. Widths are kept within 16..maxWidth.
ColumnPreset MakeColumnPreset(const MeasureListLayout& layout, const QString& name,
                              int32_t maxWidth);

// Drops entries of columns that do not exist (ids 26..127, unknown guids).
void RemoveUnknownPresetColumns(ColumnPreset& preset);
// Appends every user column the preset does not name, hidden, defaultWidth wide.
void AppendMissingPresetColumns(ColumnPreset& preset, int32_t defaultWidth);
// Makes a stored preset fit the columns of today; false when it cannot be a layout (a column
// twice, fewer than two entries, or not starting with the index and name columns).
bool PrepareColumnPreset(ColumnPreset& preset, int32_t defaultWidth);

// Replaces the layout with the prepared preset: slot j from entry j, captions from the texts and
// the column types' names; the column types' shown flags follow.
void ApplyColumnPresetToLayout(const ColumnPreset& preset, MeasureListLayout& layout);

// The name check of the preset name dialogs: text trimmed and cut to maxLength - 1 characters
// into name. Empty, or equal (case sensitive) to another preset's name, gives the error key
// ("ids_errnullname", "ids_errsamename"); keeping the preset's own name (renaming, original
// not empty) is accepted.
QString CheckPresetName(const QString& text, const std::vector<ColumnPreset>& presets,
                        const QString& original, int maxLength, QString& name);
