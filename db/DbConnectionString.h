// The values that name a database connection, and the ODBC connection string made of them.
#pragma once

#include "db/DbmsKind.h"

#include <QString>

struct DbConnectionValues {
    QString driver;   // ODBC driver name, which also tells the server family
    QString host;     // server, optionally ":port"
    QString user;     // empty: the family's default user
    QString password; // plain text; lives only as long as the values
    QString database;

    bool operator==(const DbConnectionValues&) const = default;
};

// The connection string; withDatabase adds the DATABASE part (all but creating a database).
// A database file (SQLite) is named in both; withDatabase then only opens a file that exists,
// without it the file is made when missing. Empty for a file path IsUsableDbFilePath refuses.
// A value holding ';', '{' or '}' (or blanks at its ends) is put in braces with '}' doubled, so
// no value can add attributes of its own.
QString BuildDbConnectionString(const DbConnectionValues& values, bool withDatabase);

// A database file path the SQLite driver can be handed: absolute, with no ';' (its connection
// strings know no quoting, so the rest would become attributes of their own) and no control
// characters.
bool IsUsableDbFilePath(const QString& path);

// value as it goes into a connection string attribute.
QString QuoteOdbcAttribute(const QString& value);
