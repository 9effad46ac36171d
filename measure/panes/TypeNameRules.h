// The name rules of the user column and row dialogs.
#pragma once

#include <QString>
#include <QStringList>

// The translated captions of the 26 built-in list columns, which no user column or row may take.
QStringList ReservedColumnNames();
// Trims, cuts to maxLength - 1 characters and checks: empty result, or one equal (case
// sensitive) to a name in existing or a reserved name, gives the error key ("ids_errnullname",
// "ids_errsamename"); name holds the cleaned text.
QString CheckNewTypeName(const QString& text, const QStringList& existing, int maxLength,
                         QString& name);
