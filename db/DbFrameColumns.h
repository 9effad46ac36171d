// How the browser's list columns map to the column model: header positions, the order of the
// visible columns, the find columns, and the find history.
#pragma once

#include "db/DbColumn.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The index of the visible column whose order equals the header position; -1 for none.
int32_t HeaderToColumnIndex(const std::vector<DbColumn>& columns, int32_t position);

// Renumbers the visible columns 0, 1, 2 … by their order (ties keep list order) and returns
// their indices in header order. Hidden columns keep their stored order.
std::vector<size_t> RenumberVisibleDbColumns(std::vector<DbColumn>& columns);

// The indices of the columns the find-column list offers: visible, not CIMAGE, of a kind the
// find grammar knows.
std::vector<size_t> DbFindColumnIndices(const std::vector<DbColumn>& columns);

// Moves the visible column shown at header position from to position to and renumbers.
void MoveDbColumn(std::vector<DbColumn>& columns, int32_t from, int32_t to);

// Width in millionths of the usable list width, and back.
int32_t DbColumnPixelWidth(int32_t share, int32_t usableWidth);
int32_t DbColumnShare(int32_t pixels, int32_t usableWidth);

// The find history: newest first, at most ten; a text already present keeps its place.
inline constexpr int DbFindHistorySize = 10;
void AddDbFindHistory(QStringList& history, const QString& text);
