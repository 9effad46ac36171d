// The server families the front-end knows, recognised from the ODBC driver's name.
#pragma once

#include <QString>

#include <cstdint>

enum class DbmsKind : int32_t {
    Unknown = 0,
    SqlServer = 1,
    MySql = 2, // the MySQL family: MySQL, MariaDB, Aurora, PolarDB
    PostgreSql = 3,
    Oracle = 4,
    Db2 = 5,
    Sqlite = 6, // one file on the user's own disk, no server
};

// The first name of the family table that occurs anywhere in the driver's name, ignoring case.
DbmsKind GetDbmsKind(const QString& driverName);

// The user a connection takes when none is given; empty for an unknown driver.
QString DefaultDbUser(DbmsKind kind);

// True when the text names one of the families (the driver list shows only those).
bool NamesKnownDbms(const QString& text);
