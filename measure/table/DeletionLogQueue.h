// Rows of deleted shapes on their way to the deletion log. Their Lua values are taken as the
// list keeps them; a value still being computed is waited for in the background, so deleting
// never runs a script on the user-interface thread. Rows reach each file in the order the
// shapes were deleted.
#pragma once

#include "measure/table/MeasureListLayout.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <span>

class Shape;

// Told on the user-interface thread when rows could not be written: the file and why.
using DeletionLogError = std::function<void(const QString& path, const QString& error)>;

// Builds the rows of the shapes now (they are about to go) and appends them to the log file
// at once, or once their missing Lua values have arrived. False, with the reason in error, when
// the rows could not be written now, or, for rows that wait, when the file cannot take them now
// (it does not open for writing, or its disk has not the room): nothing is written or kept
// waiting then, and the caller decides whether the shapes go. onError tells of a later failure.
bool LogDeletedShapes(const QString& path, std::span<Shape* const> shapes,
                      const MeasureListLayout& layout, bool utf8, DeletionLogError onError,
                      QString* error = nullptr);

// Deletions whose rows still wait for values.
size_t WaitingDeletionLogEntries();

// Writes every waiting row, computing the values still missing at once (the program's exit,
// before the background evaluation stops).
void FlushDeletionLog();
