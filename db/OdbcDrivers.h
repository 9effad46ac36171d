// The installed ODBC drivers the connection dialogs offer.
#pragma once

#include <QString>

#include <vector>

// Descriptions of the drivers of known server families, in the driver manager's order. When the
// first enumeration call fails its diagnostic records are shown; the list is then empty.
std::vector<QString> EnumOdbcDrivers();

// A description is offered when it names a known family, is not the legacy "SQL Server"
// driver and is not an ANSI variant.
bool IsListedOdbcDriver(const QString& description);
