// The program's current database connection and the Database commands' work on it.
#pragma once

#include "db/Db.h"
#include "db/DbColumn.h"
#include "db/DbConnectionString.h"

#include <optional>
#include <vector>

class DbPasswordStore;
class RegistryProfile;
class COdbcSourceImpl;

// The current connection; null when not connected.
CDb* CurrentDb();

// The profile and the password store the commands read the saved connection from; set once by
// the application (null: nothing saved can be read).
void SetDbSession(RegistryProfile* profile, DbPasswordStore* passwords);
RegistryProfile* DbSessionProfile();
DbPasswordStore* DbSessionPasswords();

// Connects to the values' database and checks its schema; only then does the new connection
// replace the current one. Without values: the saved connection of the profile. True when a
// new connection became current.
bool ConnectCurrentDb(const std::optional<DbConnectionValues>& values);

// Connect...: with a connection, opens the frame; otherwise connects with the dialog's values
// and opens the frame when that worked. The dialog is the caller's.
bool OnDbConnect(const COdbcSourceImpl& dialogValues);
// The start-up connection (message 1170): the saved connection, no frame.
bool OnAutoConnectDb();
// Disconnect: closes the frame and drops the connection.
void OnDbDisconnect();
// After a schema change: disconnect, connect again to the same database with the values it
// was connected with (from the profile when there was no connection), open the frame.
void ReconnectDb();
// Drop: asks "ids_dbdrop"; on Yes closes the frame and drops the three tables (and the
// sequence) of the current database, each on its own. The database itself stays.
bool OnDbDrop();
// Finish of the new-database wizard: saves the values, creates the database, the schema for the
// columns, connects and opens the frame. True when the new database became current.
bool OnDbNewFinish(const COdbcSourceImpl& wizardValues, const std::vector<DbColumn>& columns);

// Creates the database on the server (an existing one counts as created). Errors are shown.
bool CreateDbDatabase(const DbConnectionValues& values);
// Creates the schema in one transaction; rolled back and shown on error.
bool CreateDbSchema(CDb& db, const std::vector<DbColumn>& columns);
// Drops TBIMGTX, TBMAINZY, TBCFGPZ and the sequence, each on its own; errors are shown and the
// next statement still runs.
void DropDbSchema(CDb& db);
