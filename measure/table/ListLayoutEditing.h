// The edits of the measurement-sheet page on its working copy of the list layout.
#pragma once

#include "measure/table/MeasureListLayout.h"

// The number of used slots: slot 0, then up to the first empty slot.
int32_t UsedListSlots(const MeasureListLayout& layout);
// Swaps slots a-1 and a (a >= 3, so the index and name columns never move). False when refused.
bool MoveListSlotUp(MeasureListLayout& layout, int32_t a);
// Swaps slots a and a+1 (a >= 2, a+1 used). False when refused.
bool MoveListSlotDown(MeasureListLayout& layout, int32_t a);
// Default: built-in columns 0..25 in order (0..12 visible, captions from the texts), then every
// column type visible in catalogue order, the rest emptied; widths stay as they were. Marks the
// placed column types shown.
void ResetListLayout(MeasureListLayout& layout);
// Re-points the user slots of a layout after the column types changed: a slot whose type is
// gone is removed; each column type without a slot is put in the first empty slot (visible, 96
// pixels at 96 dpi); captions follow the names.
void SyncUserColumnSlots(MeasureListLayout& layout);
// True when two layouts differ in any slot.
bool ListLayoutsDiffer(const MeasureListLayout& a, const MeasureListLayout& b);
