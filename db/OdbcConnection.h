// One ODBC connection: open from a connection string, run statements, transactions.
#pragma once

#include "db/OdbcHandle.h"
#include "db/SqlStatement.h"

#include <QString>

#include <cstdint>

class OdbcConnection {
public:
    OdbcConnection() = default;
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Connects; the driver never prompts. Throws DbException and stays closed on failure.
    void open(const QString& connectionString, uint32_t loginTimeoutSeconds);
    // Disconnects (statements on the connection must be gone by now).
    void close();
    bool isOpen() const { return m_open; }
    // The driver knows the server can no longer be reached on this connection (some drivers
    // learn it only from a statement that failed; some ask the server).
    bool isDead() const;
    SQLHDBC handle() const { return m_dbc.get(); }
    const OdbcHandle& dbc() const { return m_dbc; }

    // Runs one statement that returns no rows. Throws DbException.
    void execute(const SqlStatement& statement) const;

    // Turns auto-commit off; false when the driver keeps no transactions (then nothing is
    // rolled back later either).
    bool beginTrans();
    void commitTrans();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }

    // Ending a transaction failed: the driver may believe in a transaction the server has
    // already ended by itself (a SQLite file rolls back on a full disk), and would then run the
    // next change outside any transaction and report its commit as failed. Set until settled.
    bool transactionStateUnsure() const { return m_stateUnsure; }
    // Settles it on this connection: a transaction is opened on the server ("BEGIN") so that
    // the driver's belief comes true, then ended through the driver, and one the server still
    // held is rolled back. False when the driver still reports an error (the caller then
    // connects afresh).
    bool settleByBeginAndRollback();

private:
    void endTrans(SQLSMALLINT completion);

    OdbcHandle m_dbc;
    bool m_open = false;
    bool m_inTransaction = false;
    bool m_stateUnsure = false;
};

// A transaction that is rolled back unless committed, so every road out of a failed change
// leaves the database as it was.
class DbTransaction {
public:
    explicit DbTransaction(OdbcConnection& connection);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    void commit();
    bool started() const { return m_started; }

private:
    OdbcConnection& m_connection;
    bool m_started = false;
    bool m_done = false;
};
