// The checks of the column dialog's OK and of the value-list entry dialog, as free functions the
// dialogs call with their controls' texts.
#pragma once

#include "db/DbColumn.h"

#include <QString>

#include <cstdint>
#include <vector>

// Which field a refused input sends the focus to.
enum class DbColumnField { None, Id, DisplayName, Scale, Default };

struct DbColumnInput {
    QString id;
    QString displayName;
    DbValueKind kind = DbValueKind::Text;
    QString scaleText;
    bool lastInputDefault = false; // item 0 of the default combo chosen
    QString defaultText;
    bool indexed = false;
};

struct DbColumnEditResult {
    bool accepted = false;
    DbColumnField focus = DbColumnField::None;
    QString message; // empty with accepted false: nothing happens (an empty id)
};

// Applies the input to column (the caller's copy) after checking it against the other columns
// (every index but editedIndex; -1 for a new column).
DbColumnEditResult ApplyDbColumnInput(const std::vector<DbColumn>& columns, int32_t editedIndex,
                                      const DbColumnInput& input, DbColumn& column);

// A value typed for a column's value list: trimmed and cut to 259 characters; empty message
// when accepted (value holds it). sameName: an equal value is listed already (an information
// box rather than an exclamation).
struct DbListValueResult {
    QString value;
    QString message;
    bool sameName = false;
};
DbListValueResult CheckDbListValue(DbValueKind kind, const QString& typed,
                                   const QStringList& existing);
