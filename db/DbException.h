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

// The driver's side of a database error: its messages, then the state line of each diagnostic
// record.
QString FormatDbError(const DbException& e);

// What the program was doing when a database error came; the user reads it first, in words,
// before the driver's text.
enum class DbAction {
    Connect,
    CreateDatabase,
    CreateTables,
    DropTables,
    ReadTables,
    FindRecords,
    ReadRecords,
    InsertRecord,
    UpdateValue,
    DeleteRecords,
    SaveColumnSettings,
    AddColumn,
    DeleteColumn,
    ChangeColumn,
    StoreImage,
    ReadImage,
    DeleteImage,
};

// The localised sentence that says which action failed ("The new record could not be stored.").
QString DbActionText(DbAction action);
// The whole message of a failed action: the action in words, a blank line, the driver's text.
QString DbErrorMessage(DbAction action, const DbException& e);
