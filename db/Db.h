// The database connection CDb: server family, schema check, column model; connecting.
#pragma once

#include "db/DbColumn.h"
#include "db/DbConnectionString.h"
#include "db/DbException.h"
#include "db/DbmsKind.h"
#include "db/OdbcConnection.h"
#include "db/SqlStatement.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// Seconds a connection attempt may take before it is given up.
inline constexpr uint32_t DbLoginTimeoutSeconds = 15;

class CDb {
public:
    CDb() = default;
    CDb(const CDb&) = delete;
    CDb& operator=(const CDb&) = delete;

    // The connection handle is open.
    bool IsOpen() const { return m_connection->isOpen(); }
    OdbcConnection& connection() { return *m_connection; }
    const OdbcConnection& connection() const { return *m_connection; }

    // Opens the connection (withDatabase: to that database) and keeps the values, password
    // included, in memory for Reopen. Throws DbException; an empty string (a refused file path)
    // opens nothing.
    void Open(const DbConnectionValues& values, bool withDatabase);
    // The values the connection was opened with.
    const DbConnectionValues& connectionValues() const { return m_values; }
    // A connection lost under the program is made again with the values it was made with; the
    // old one is kept (dead) until this object goes, since statements made on it may still be
    // held. Throws DbException when the server cannot be reached.
    void Reopen();
    // Counts the connections made: statements made on an earlier one are dead.
    uint32_t generation() const { return m_generation; }
    // Before a change: when ending the last transaction failed, the connection's state is made
    // what the server says it is, so the change runs in a transaction of its own and its
    // outcome is told truly. A SQLite file's connection is settled in place (another
    // connection to the file could hold it locked); any other is made afresh. Throws
    // DbException when that cannot be done.
    void SettleTransactionState();

    // Accepts the database when its version row is ours, then loads the column model.
    bool LoadSchema();
    // The version row: CORD below 0 and the signature in CVLIST; otherwise "ids_dbver".
    bool CheckVersion();
    // Rebuilds the column list from TBMAINZY's result columns and the TBCFGPZ rows.
    bool LoadColumns();

    // Runs one statement. Throws DbException.
    void ExecuteSQL(const SqlStatement& statement) const { m_connection->execute(statement); }

    QString databaseName;
    DbmsKind kind = DbmsKind::Unknown;
    int32_t versionOrder = 0;
    std::vector<DbColumn> columns;

private:
    std::vector<std::unique_ptr<OdbcConnection>> m_lost;
    std::unique_ptr<OdbcConnection> m_connection = std::make_unique<OdbcConnection>();
    DbConnectionValues m_values;
    bool m_withDatabase = true;
    uint32_t m_generation = 0;
};

// Shows a database error (exclamation message box): what failed, in words, then the driver's
// text.
void ReportDbError(DbAction action, const DbException& e);

// Sets the object's kind and database name and opens the connection (withDatabase: to that
// database). Errors are reported; the result is whether the connection is open.
bool ConnectDb(CDb& db, const DbConnectionValues& values, bool withDatabase);
// Connects only when driver, host and database name are all given; otherwise nothing happens
// and nothing is shown.
bool OpenDbFromSource(CDb& db, const DbConnectionValues& values, bool withDatabase);

// The first column of the first row as an integer; 0 when there is none or the statement fails
// (the failure is not shown).
int32_t QueryDbInt(const CDb& db, const SqlStatement& select);

// The value kind of an ODBC SQL type reported for a record-table column (0: from CTYPE).
DbValueKind DbValueKindFromSqlType(int16_t sqlType);
