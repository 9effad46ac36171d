// A failed ODBC call: the driver's messages and states, as every database operation reports them.
#pragma once

#include <QString>
#include <QStringList>

#include <sql.h>

#include <cstdint>
#include <exception>
#include <string>

// Thrown by the ODBC wrapper on the UI thread and caught by the operation that started the work;
// it never leaves the thread it was thrown on.
class DbException : public std::exception {
public:
    // The diagnostic records of the handle after a call returned ret.
    static DbException FromHandle(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN ret);
    // An error of our own (a refused value, a statement that cannot be built).
    static DbException Message(const QString& text);

    const char* what() const noexcept override { return m_what.c_str(); }

    // True when one of the records has this SQLSTATE ("42P04").
    bool hasState(const QString& state) const { return states.contains(state); }

    int16_t retCode = SQL_ERROR;
    QString error;             // the messages without their origin, one per line
    QString stateNativeOrigin; // "State:%s,Native:%d,Origin:%s" per record, one per line
    QStringList states;
    // Raised by the commit of a transaction (the server may have kept the change).
    bool atCommit = false;

private:
    void finish();
    std::string m_what;
};

// The text of a database error as the user sees it.
QString FormatDbError(const DbException& e);
