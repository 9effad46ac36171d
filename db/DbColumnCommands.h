// Changes to the column model that the browser's header commands make: widths, visibility and
// order in TBCFGPZ, a column's settings, its scale and index, adding and deleting columns.
#pragma once

#include "db/DbColumn.h"

#include <cstdint>

class CDb;

// Each stores the model's value of column index in TBCFGPZ; errors are shown (false).
bool SaveColumnVisible(CDb& db, size_t index);
bool SaveColumnWidth(CDb& db, size_t index);
// Every column's order; stops at the first failure without a message.
bool SaveColumnOrders(CDb& db);

// New display name, default, value list and enumerated flag of a column (only the display name
// for the fixed columns), stored and, on success, taken into the model.
bool UpdateDbColumnSettings(CDb& db, size_t index, const DbColumn& edited);
// A decimal column's scale, in the form the server accepts; true when altered (the caller then
// reconnects).
bool AlterDbColumnScale(CDb& db, size_t index, int32_t scale);
// Creates or drops a user column's index.
bool SetDbColumnIndexed(CDb& db, size_t index, bool indexed);

// Adds a user column (its TBCFGPZ row, the table column, its index) in one transaction; the
// caller then reconnects. A name that breaks the identifier rule or repeats another column's
// (ignoring case) is refused with a message.
bool AddDbColumn(CDb& db, const DbColumn& column);
// Deletes a user column (its index, its TBCFGPZ row, the table column) in one transaction.
bool DeleteDbColumn(CDb& db, size_t index);
