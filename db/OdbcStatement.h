// One ODBC statement: bound parameters, direct execution, scrollable cursors and typed reads.
#pragma once

#include "db/OdbcHandle.h"
#include "db/SqlStatement.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class OdbcConnection;

enum class DbCursor {
    ForwardOnly, // read once, front to back
    Static,      // scrollable snapshot
    Keyset,      // scrollable; the driver may give a static cursor instead
    Dynamic,     // scrollable; the driver may give a static cursor instead
};

// A date and time as ODBC delivers it.
struct DbTimestamp {
    int16_t year = 0;
    uint16_t month = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
};

// Bytes of a binary value, in one buffer.
struct DbBytes {
    std::unique_ptr<uint8_t[]> data;
    uint64_t size = 0;
};

// The largest binary value the program takes from a server (the largest any of the servers
// stores), checked before the buffer is made.
inline constexpr uint64_t MaxDbBinaryBytes = uint64_t(4) << 30;

struct DbResultColumn {
    QString name;
    int16_t sqlType = 0;
    uint64_t size = 0;
    int16_t scale = 0;
};

class OdbcStatement {
public:
    // Allocates the statement on an open connection. Throws DbException.
    explicit OdbcStatement(const OdbcConnection& connection);

    // Before execute: the cursor kind (read-only in every case).
    void setCursor(DbCursor cursor);
    // Binds the parameters, runs the text and sends binary parameters in chunks. Throws.
    void execute(const SqlStatement& statement);
    // Closes the result so the statement can run again.
    void closeCursor();

    // Moves to the next row; false after the last.
    bool fetch();
    // Scrollable cursors: the first row, or row n counted from 1; false when there is none.
    bool fetchFirst();
    bool fetchAbsolute(int64_t row);

    int16_t columnCount();
    DbResultColumn column(int field);

    // Typed reads of a field of the current row, fields counted from 0 and read in increasing
    // order. Empty for NULL. Each throws DbException when the driver cannot convert.
    std::optional<QString> getText(int field);
    std::optional<int64_t> getInt64(int field);
    std::optional<double> getDouble(int field);
    std::optional<DbTimestamp> getTimestamp(int field);
    // A binary field, read in chunks straight into one buffer of the length the driver
    // announces (grown step by step only for a driver that does not tell it). Empty for NULL.
    std::optional<DbBytes> getBinary(int field);

    SQLHSTMT handle() const { return m_stmt.get(); }

    // Bytes sent per SQLPutData call and read per SQLGetData call for binary values.
    static constexpr size_t ChunkSize = size_t(4) << 20;

private:
    template <typename T> std::optional<T> getFixed(int field, SQLSMALLINT cType);
    void bind(const SqlStatement& statement);
    void sendData(const SqlStatement& statement);
    void describe();

    OdbcHandle m_stmt;
    std::vector<SQLLEN> m_indicators;
    std::vector<unsigned char> m_bits;
    std::vector<DbResultColumn> m_columns;
    bool m_described = false;
};
