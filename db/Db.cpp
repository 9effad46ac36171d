// Connecting, the version check and single-value queries.
#include "db/Db.h"

#include "db/DbFieldFormat.h"
#include "db/DbLog.h"
#include "db/DbSqlText.h"
#include "db/DbUi.h"
#include "db/OdbcStatement.h"
#include "platform/i18n/I18n.h"

#include <sqlext.h>

#include <utility>

void ReportDbError(DbAction action, const DbException& e)
{
    ShowDbMessage(DbErrorMessage(action, e));
}

// An empty connection string returns without connecting or changing anything. The values are
// stored only after open succeeds, so Reopen repeats the last connection that worked.
void CDb::Open(const DbConnectionValues& values, bool withDatabase)
{
    const QString text = BuildDbConnectionString(values, withDatabase);
    if (text.isEmpty())
        return;
    m_connection->open(text, DbLoginTimeoutSeconds);
    m_values = values;
    m_withDatabase = withDatabase;
    ++m_generation;
}

// The new connection is opened before the old one is replaced, so if open throws, the current
// connection stays in place. The old one is moved to m_lost, not destroyed here, and the
// generation number shows that the connection changed.
void CDb::Reopen()
{
    auto fresh = std::make_unique<OdbcConnection>();
    fresh->open(BuildDbConnectionString(m_values, m_withDatabase), DbLoginTimeoutSeconds);
    m_lost.push_back(std::exchange(m_connection, std::move(fresh)));
    ++m_generation;
    qCInfo(lcDb) << "connected again to" << m_values.database << "on" << m_values.host;
}

// Does nothing unless the connection is unsure of its transaction state. SQLite first tries a
// begin and rollback on the same connection; if that fails, and for every other system, the
// connection is replaced. An exception from Reopen passes to the caller.
void CDb::SettleTransactionState()
{
    if (!m_connection->transactionStateUnsure())
        return;
    qCInfo(lcDb) << "settling the connection's transaction state after a failed end";
    if (kind == DbmsKind::Sqlite && m_connection->settleByBeginAndRollback())
        return;
    Reopen();
}

bool ConnectDb(CDb& db, const DbConnectionValues& values, bool withDatabase)
{
    // The kind and name are set before the attempt and stay set if it fails.
    db.kind = GetDbmsKind(values.driver);
    db.databaseName = values.database;
    // Checked here because Open returns silently on an empty string, which would look like success
    // below.
    if (BuildDbConnectionString(values, withDatabase).isEmpty()) {
        ShowDbMessage(i18n_string(QStringLiteral("ids_dbfilepath")));
        return false;
    }
    DbWaitCursor wait;
    try {
        db.Open(values, withDatabase);
    } catch (const DbException& e) {
        ReportDbError(DbAction::Connect, e);
        return false;
    }
    qCDebug(lcDb) << "connected to" << values.database << "on" << values.host;
    return true;
}

bool OpenDbFromSource(CDb& db, const DbConnectionValues& values, bool withDatabase)
{
    // A database file has no server.
    const bool needsHost = GetDbmsKind(values.driver) != DbmsKind::Sqlite;
    // Incomplete values return false without a message, unlike a failed connection.
    if (values.driver.isEmpty() || (needsHost && values.host.isEmpty()) ||
        values.database.isEmpty())
        return false;
    return ConnectDb(db, values, withDatabase);
}

// The columns are loaded only if the version check passed.
bool CDb::LoadSchema()
{
    // The server's settings are the administrator's: nothing server-wide is changed here (a
    // MySQL-family server needs a max_allowed_packet above the largest image it is to keep).
    return CheckVersion() && LoadColumns();
}

bool CDb::CheckVersion()
{
    // Starting from 0 makes a missing row or a failed query fail the check below, which needs a
    // negative order and the matching signature. An order of -3 can pass; 0 cannot.
    versionOrder = 0;
    QString signature;
    try {
        OdbcStatement stmt(connection());
        stmt.execute(
            SqlStatement(QStringLiteral("SELECT CORD, CVLIST FROM TBCFGPZ WHERE CID = '@VER'")));
        if (stmt.fetch()) {
            versionOrder = GetDbFieldInt(stmt, 0);
            signature = stmt.getText(1).value_or(QString());
        }
    } catch (const DbException& e) {
        ReportDbError(DbAction::ReadTables, e);
    }
    if (versionOrder < 0 && signature == DbVersionSignature)
        return true;
    ShowDbMessage(i18n_string(QStringLiteral("ids_dbver")));
    return false;
}

// Returns 0 for a missing row and for a failed query as well, so callers cannot tell these from a
// stored 0. Failures go only to the debug log.
int32_t QueryDbInt(const CDb& db, const SqlStatement& select)
{
    try {
        OdbcStatement stmt(db.connection());
        stmt.execute(select);
        if (!stmt.fetch())
            return 0;
        return GetDbFieldInt(stmt, 0);
    } catch (const DbException& e) {
        qCDebug(lcDb) << "query failed:" << e.what();
        return 0;
    }
}

// Several ODBC codes share one kind, such as the three date-time codes. A type not listed, such as
// SQL_CHAR, gives NotSet.
DbValueKind DbValueKindFromSqlType(int16_t sqlType)
{
    switch (sqlType) {
    case SQL_NUMERIC:
    case SQL_DECIMAL:
        return DbValueKind::Decimal;
    case SQL_INTEGER:
        return DbValueKind::Int;
    case SQL_SMALLINT:
        return DbValueKind::SmallInt;
    case SQL_FLOAT:
    case SQL_REAL:
        return DbValueKind::Double;
    case SQL_DATETIME:
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP:
        return DbValueKind::Timestamp;
    case SQL_VARCHAR:
        return DbValueKind::Text;
    case SQL_TYPE_DATE:
        return DbValueKind::Date;
    case SQL_BIT:
        return DbValueKind::Bit;
    case SQL_BIGINT:
        return DbValueKind::BigInt;
    default:
        return DbValueKind::NotSet;
    }
}
