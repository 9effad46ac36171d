// The record-entry dialog's logic: the value each user column opens with, the check of a typed
// value, and the values remembered for columns whose default is the last input.
#pragma once

#include "db/DbColumn.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

class RegistryProfile;

// The value a user column opens with: a QDateTime for dates and timestamps (now, to the
// second), a bool for bits, a QString otherwise (image columns: empty).
QVariant InitialDbFieldValue(const DbColumn& column, const RegistryProfile* profile,
                             const QDateTime& now);

// Checks a typed value of a number column and gives the text to store ("0" / "0.0" for an
// empty one). No value: the text was refused and message holds why.
struct DbFieldCheck {
    std::optional<QString> text;
    QString message;
};
DbFieldCheck CheckDbFieldText(DbValueKind kind, const QString& typed);

// Writes the values of the columns whose default is "~" to the profile section "DbDef": texts
// as they are (a file path too), bits as "1" / "0"; dates and an empty image value are not
// written. values[k] belongs to columns[k + 3].
void RememberDbFieldValues(const std::vector<DbColumn>& columns,
                           const std::vector<QVariant>& values, RegistryProfile& profile);
