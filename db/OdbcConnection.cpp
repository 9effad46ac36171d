// ODBC connection, statement execution and transactions.
#include "db/OdbcConnection.h"

#include "db/DbException.h"
#include "db/DbLog.h"
#include "db/OdbcStatement.h"

#include <sqlext.h>

#include <optional>

OdbcConnection::~OdbcConnection()
{
    close();
}

void OdbcConnection::open(const QString& connectionString, uint32_t loginTimeoutSeconds)
{
    close();
    OdbcHandle dbc(SQL_HANDLE_DBC, OdbcEnvironment());
    dbc.check(SQLSetConnectAttrW(dbc.get(), SQL_ATTR_LOGIN_TIMEOUT,
                                 reinterpret_cast<SQLPOINTER>(uintptr_t(loginTimeoutSeconds)),
                                 SQL_IS_UINTEGER));
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN ret = SQLDriverConnectW(
        dbc.get(), nullptr,
        const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(connectionString.utf16())), SQL_NTS,
        out, SQLSMALLINT(std::size(out)), &outLength, SQL_DRIVER_NOPROMPT);
    dbc.check(ret);
    m_dbc = std::move(dbc);
    m_open = true;
}

void OdbcConnection::close()
{
    if (m_open) {
        if (m_inTransaction) {
            SQLEndTran(SQL_HANDLE_DBC, m_dbc.get(), SQL_ROLLBACK);
            m_inTransaction = false;
        }
        SQLRETURN ret = SQLDisconnect(m_dbc.get());
        if (!SQL_SUCCEEDED(ret)) {
            // A driver that still believes in a transaction the server ended by itself (a
            // SQLite file on a full disk) refuses to disconnect ("incomplete transaction"), and
            // the handle could not be freed either: the file or socket would stay open until
            // the program ends. Settled, it lets go.
            qCInfo(lcDb) << "disconnect refused:"
                         << DbException::FromHandle(SQL_HANDLE_DBC, m_dbc.get(), ret).what();
            try {
                settleByBeginAndRollback();
            } catch (const DbException& e) {
                qCWarning(lcDb) << "settling before the disconnect failed:" << e.what();
            }
            ret = SQLDisconnect(m_dbc.get());
            if (!SQL_SUCCEEDED(ret))
                qCWarning(lcDb)
                    << "disconnect refused again:"
                    << DbException::FromHandle(SQL_HANDLE_DBC, m_dbc.get(), ret).what();
        }
        m_open = false;
    }
    m_dbc.reset();
}

bool OdbcConnection::isDead() const
{
    if (!m_open)
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(SQLGetConnectAttrW(m_dbc.get(), SQL_ATTR_CONNECTION_DEAD, &dead,
                                           SQL_IS_UINTEGER, nullptr)) &&
           dead == SQL_CD_TRUE;
}

void OdbcConnection::execute(const SqlStatement& statement) const
{
    OdbcStatement stmt(*this);
    stmt.execute(statement);
}

bool OdbcConnection::beginTrans()
{
    if (!m_open || m_inTransaction)
        return false;
    SQLUSMALLINT capable = SQL_TC_NONE;
    if (!SQL_SUCCEEDED(
            SQLGetInfoW(m_dbc.get(), SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr)) ||
        capable == SQL_TC_NONE)
        return false;
    m_dbc.check(SQLSetConnectAttrW(m_dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                   SQL_IS_UINTEGER));
    m_inTransaction = true;
    return true;
}

void OdbcConnection::commitTrans()
{
    endTrans(SQL_COMMIT);
}

void OdbcConnection::rollback()
{
    endTrans(SQL_ROLLBACK);
}

void OdbcConnection::endTrans(SQLSMALLINT completion)
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    const SQLRETURN ret = SQLEndTran(SQL_HANDLE_DBC, m_dbc.get(), completion);
    // The end's own diagnostics are read now: the next call on the handle replaces them, and
    // after a failed end it fails too (a SQLite file on a full disk has ended the transaction
    // by itself, so turning auto-commit on reports "no transaction is active"), which would
    // tell the user of the follow-on error instead of the cause.
    std::optional<DbException> failure;
    if (!SQL_SUCCEEDED(ret)) {
        m_stateUnsure = true;
        failure = DbException::FromHandle(SQL_HANDLE_DBC, m_dbc.get(), ret);
    }
    // Auto-commit comes back whatever the end gave, so later statements are not left inside a
    // transaction nobody will end.
    SQLSetConnectAttrW(m_dbc.get(), SQL_ATTR_AUTOCOMMIT,
                       reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER);
    if (failure)
        throw *failure;
}

bool OdbcConnection::settleByBeginAndRollback()
{
    if (!m_open)
        return false;
    bool begun = true;
    try {
        execute(SqlStatement(QStringLiteral("BEGIN")));
    } catch (const DbException&) {
        begun = false; // the server still holds a transaction: it is ended below
    }
    m_dbc.check(SQLSetConnectAttrW(m_dbc.get(), SQL_ATTR_AUTOCOMMIT,
                                   reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                   SQL_IS_UINTEGER));
    const bool ended = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc.get(), SQL_ROLLBACK));
    const bool automatic = SQL_SUCCEEDED(
        SQLSetConnectAttrW(m_dbc.get(), SQL_ATTR_AUTOCOMMIT,
                           reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), SQL_IS_UINTEGER));
    if (!begun) {
        try {
            execute(SqlStatement(QStringLiteral("ROLLBACK")));
        } catch (const DbException&) {
            // Nothing was left open.
        }
    }
    m_stateUnsure = !(ended && automatic);
    return !m_stateUnsure;
}

DbTransaction::DbTransaction(OdbcConnection& connection) : m_connection(connection)
{
    m_started = m_connection.beginTrans();
}

DbTransaction::~DbTransaction()
{
    if (m_started && !m_done) {
        try {
            m_connection.rollback();
        } catch (const DbException& e) {
            qCWarning(lcDb) << "rollback failed:" << e.what();
        }
    }
}

void DbTransaction::commit()
{
    if (m_started && !m_done) {
        m_done = true;
        try {
            m_connection.commitTrans();
        } catch (DbException& e) {
            // Whether the server kept the change is not known when this fails.
            e.atCommit = true;
            throw;
        }
    }
}
