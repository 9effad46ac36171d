// ODBC statements: parameter binding, data at execution, cursors and typed reads.
#include "db/OdbcStatement.h"

#include "db/DbException.h"
#include "db/OdbcConnection.h"
#include "platform/i18n/I18n.h"

#include <sqlext.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Runs SQL statements over one ODBC statement handle and reads their results as typed values.
// execute binds the parameters and sends the text; large binary values follow in chunks through
// sendData when the driver asks for them. After that the fetch methods move to a row and the
// getters read its columns, where an empty optional means NULL. A cursor type has to be chosen
// before execute. Fields count from 0 here and from 1 in ODBC, so each getter adds one. Failures
// are thrown as DbException.
const SQLWCHAR* Wide(const QString& text)
{
    return reinterpret_cast<const SQLWCHAR*>(text.utf16());
}

// Digits after the decimal point of a number's text, for the parameter's declared scale.
SQLSMALLINT DecimalDigits(const QString& text)
{
    // "12.345" gives 3, "-7" gives 0 and "1.5e3" gives 1, since counting stops at the first
    // character that is not a digit. The limit of 38 matches the precision the parameter is bound
    // with.
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    qsizetype n = 0;
    for (qsizetype i = point + 1; i < text.size() && text[i].isDigit(); ++i)
        ++n;
    return SQLSMALLINT(std::min<qsizetype>(n, 38));
}

// Allocates a buffer for a binary value and reports both an excessive size and a lack of memory as
// DbException, so callers handle one kind of error. The bytes are not initialised: only the part
// that was filled may be counted in the value's size.
std::unique_ptr<uint8_t[]> AllocateBytes(uint64_t size)
{
    if (size > MaxDbBinaryBytes)
        throw DbException::Message(
            QStringLiteral("A binary value of %1 bytes is too large.").arg(size));
    try {
        // At least one byte is allocated, so the pointer can be written through even for size 0.
        return std::make_unique_for_overwrite<uint8_t[]>(size_t(std::max<uint64_t>(size, 1)));
    } catch (const std::bad_alloc&) {
        throw DbException::Message(
            QStringLiteral("Not enough memory for a binary value of %1 bytes.").arg(size));
    }
}

} // namespace

// The handle belongs to the connection, which must be open now and must stay open until this
// object is gone.
OdbcStatement::OdbcStatement(const OdbcConnection& connection)
    : m_stmt(SQL_HANDLE_STMT, connection.handle())
{
}

// Chooses how the rows can be walked; call it before execute, since the type cannot change under
// an open cursor. fetchFirst and fetchAbsolute need a type that scrolls, because forward-only
// supports just fetch.
void OdbcStatement::setCursor(DbCursor cursor)
{
    SQLULEN type = SQL_CURSOR_FORWARD_ONLY;
    switch (cursor) {
    case DbCursor::ForwardOnly:
        type = SQL_CURSOR_FORWARD_ONLY;
        break;
    case DbCursor::Static:
        type = SQL_CURSOR_STATIC;
        break;
    case DbCursor::Keyset:
        type = SQL_CURSOR_KEYSET_DRIVEN;
        break;
    case DbCursor::Dynamic:
        type = SQL_CURSOR_DYNAMIC;
        break;
    }
    // A driver that offers another kind says so with a warning and uses the nearest one.
    m_stmt.check(SQLSetStmtAttrW(m_stmt.get(), SQL_ATTR_CURSOR_TYPE,
                                 reinterpret_cast<SQLPOINTER>(type), SQL_IS_UINTEGER));
    // Rows are only read through these cursors, so the driver need not hold locks or versions for
    // updates.
    m_stmt.check(SQLSetStmtAttrW(m_stmt.get(), SQL_ATTR_CONCURRENCY,
                                 reinterpret_cast<SQLPOINTER>(SQL_CONCUR_READ_ONLY),
                                 SQL_IS_UINTEGER));
}

// Binds each parameter by address, without copying texts or numbers. The statement passed in must
// therefore stay alive and unchanged until execution has finished, including any data sent
// afterwards.
void OdbcStatement::bind(const SqlStatement& statement)
{
    // The old bindings point into the two arrays below and into the previous statement's values,
    // so they are dropped before those arrays are refilled.
    m_stmt.check(SQLFreeStmt(m_stmt.get(), SQL_RESET_PARAMS));
    const size_t n = statement.params.size();
    // Sized once before the loop: the driver keeps the addresses of single elements, and growing
    // the array later would move them.
    m_indicators.assign(n, 0);
    m_bits.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const DbParam& p = statement.params[i];
        const SQLUSMALLINT number = SQLUSMALLINT(i + 1);
        SQLLEN& ind = m_indicators[i];
        SQLRETURN ret = SQL_SUCCESS;
        switch (p.type) {
        case DbParam::Type::Null:
            // The indicator alone makes the value NULL; the null buffer is never read.
            ind = SQL_NULL_DATA;
            ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                   1, 0, nullptr, 0, &ind);
            break;
        case DbParam::Type::Int64:
            ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT,
                                   0, 0, const_cast<int64_t*>(&p.integer), 0, nullptr);
            break;
        case DbParam::Type::Double:
            ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE,
                                   0, 0, const_cast<double*>(&p.real), 0, nullptr);
            break;
        case DbParam::Type::Bit:
            // The driver reads a single byte for SQL_C_BIT, so the 64-bit integer is reduced to 0
            // or 1 in an array that outlives this call.
            m_bits[i] = p.integer != 0 ? 1 : 0;
            ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 1, 0,
                                   &m_bits[i], 0, nullptr);
            break;
        case DbParam::Type::Text: {
            // The drivers end a text at its first NUL and still report success: such a value
            // would be stored cut short without anyone knowing.
            if (p.text.contains(QChar(u'\0')))
                throw DbException::Message(i18n_string(QStringLiteral("ids_dbnulchar")));
            ind = SQLLEN(p.text.size()) * SQLLEN(sizeof(SQLWCHAR));
            // The declared length must be at least 1, so an empty text is declared as one
            // character while its indicator says 0 bytes; it arrives as an empty text, not as
            // NULL. A text of 4000 characters still goes as SQL_WVARCHAR, one of 4001 as
            // SQL_WLONGVARCHAR.
            const SQLULEN chars = SQLULEN(std::max<qsizetype>(p.text.size(), 1));
            const SQLSMALLINT sqlType = chars > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_WCHAR, sqlType,
                                   chars, 0, const_cast<SQLWCHAR*>(Wide(p.text)), ind, &ind);
            break;
        }
        case DbParam::Type::Decimal:
            // The number travels as text, so no digit is lost in a conversion to double. The
            // indicator counts bytes, not characters: "12.5" gives 8.
            ind = SQLLEN(p.text.size()) * SQLLEN(sizeof(SQLWCHAR));
            ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_DECIMAL,
                                   38, DecimalDigits(p.text), const_cast<SQLWCHAR*>(Wide(p.text)),
                                   ind, &ind);
            break;
        case DbParam::Type::Binary:
            if (p.size == 0) {
                // An empty value is bound directly with length 0. The dummy byte is static because
                // the driver keeps its address after this function returns.
                ind = 0;
                static unsigned char none = 0;
                ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_BINARY,
                                       SQL_LONGVARBINARY, 1, 0, &none, 0, &ind);
            } else {
                // The token names the parameter when the driver asks for its data.
                ind = SQL_LEN_DATA_AT_EXEC(SQLLEN(p.size));
                // The pointer is never followed; it only carries the number i + 1. The third
                // parameter has i = 2 and token 3, which sendData turns back into index 2.
                ret = SQLBindParameter(m_stmt.get(), number, SQL_PARAM_INPUT, SQL_C_BINARY,
                                       SQL_LONGVARBINARY, SQLULEN(p.size), 0,
                                       reinterpret_cast<SQLPOINTER>(uintptr_t(i + 1)), 0, &ind);
            }
            break;
        }
        m_stmt.check(ret);
    }
}

void OdbcStatement::execute(const SqlStatement& statement)
{
    // The column descriptions belong to the previous result and must be read again for the new
    // one.
    m_described = false;
    m_columns.clear();
    bind(statement);
    const SQLRETURN ret = SQLExecDirectW(m_stmt.get(), const_cast<SQLWCHAR*>(Wide(statement.text)),
                                         SQLINTEGER(statement.text.size()));
    // Not an error: the driver has found parameters bound for data at execution and waits for
    // them. The statement has not run until sendData has finished.
    if (ret == SQL_NEED_DATA) {
        sendData(statement);
        return;
    }
    // SQL_NO_DATA passes this check as well, so an update or delete that touches no row does not
    // throw.
    m_stmt.check(ret);
}

// Answers the driver's requests until it has every value. Each SQLParamData call closes the
// previous value and names the next one; the last call runs the statement, and its result is the
// one checked.
void OdbcStatement::sendData(const SqlStatement& statement)
{
    try {
        for (;;) {
            SQLPOINTER token = nullptr;
            const SQLRETURN ret = SQLParamData(m_stmt.get(), &token);
            if (ret != SQL_NEED_DATA) {
                m_stmt.check(ret);
                return;
            }
            // A null token wraps around to the largest size_t, so the range check below rejects it
            // too.
            const size_t index = size_t(reinterpret_cast<uintptr_t>(token)) - 1;
            if (index >= statement.params.size())
                throw DbException::Message(
                    QStringLiteral("The driver asked for an unknown value."));
            const DbParam& p = statement.params[index];
            // The value goes in chunks from the caller's buffer: no copy of it is made here.
            for (uint64_t offset = 0; offset < p.size;) {
                // The last chunk takes what is left: a value two and a half chunks long goes in
                // three calls.
                const size_t n = size_t(std::min<uint64_t>(ChunkSize, p.size - offset));
                m_stmt.check(
                    SQLPutData(m_stmt.get(), const_cast<uint8_t*>(p.bytes + offset), SQLLEN(n)));
                offset += n;
            }
        }
    } catch (...) {
        // Until it is cancelled, the handle keeps waiting for data and refuses other calls. The
        // exception already exists by now, so the cancel does not change what it reports.
        SQLCancel(m_stmt.get());
        throw;
    }
}

void OdbcStatement::closeCursor()
{
    // Unlike SQLCloseCursor, this form reports no error when no cursor is open, so it can be
    // called at any time.
    SQLFreeStmt(m_stmt.get(), SQL_CLOSE);
}

bool OdbcStatement::fetch()
{
    const SQLRETURN ret = SQLFetch(m_stmt.get());
    // Tested before the check, which lets SQL_NO_DATA pass; otherwise the end of the rows would
    // look like one more row.
    if (ret == SQL_NO_DATA)
        return false;
    m_stmt.check(ret);
    return true;
}

bool OdbcStatement::fetchFirst()
{
    const SQLRETURN ret = SQLFetchScroll(m_stmt.get(), SQL_FETCH_FIRST, 0);
    if (ret == SQL_NO_DATA)
        return false;
    m_stmt.check(ret);
    return true;
}

// Row 1 is the first row; ODBC counts a negative number back from the end. False means that the
// position lies outside the result.
bool OdbcStatement::fetchAbsolute(int64_t row)
{
    const SQLRETURN ret = SQLFetchScroll(m_stmt.get(), SQL_FETCH_ABSOLUTE, SQLLEN(row));
    if (ret == SQL_NO_DATA)
        return false;
    m_stmt.check(ret);
    return true;
}

// Reads the column descriptions once per execution, on first use, and keeps them for columnCount
// and column. The flag is set only at the end, so a call that failed halfway starts afresh next
// time.
void OdbcStatement::describe()
{
    if (m_described)
        return;
    SQLSMALLINT count = 0;
    m_stmt.check(SQLNumResultCols(m_stmt.get(), &count));
    m_columns.clear();
    for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(std::max<SQLSMALLINT>(count, 0)); ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        m_stmt.check(SQLDescribeColW(m_stmt.get(), c, name, SQLSMALLINT(std::size(name)),
                                     &nameLength, &type, &size, &digits, &nullable));
        DbResultColumn col;
        // The reported length is that of the full name, even when the name was cut to the 255
        // characters that fit, so it is limited to the buffer.
        col.name = QString::fromUtf16(reinterpret_cast<const char16_t*>(name),
                                      std::clamp<qsizetype>(nameLength, 0, 255));
        col.sqlType = type;
        col.size = size;
        col.scale = digits;
        m_columns.push_back(col);
    }
    m_described = true;
}

int16_t OdbcStatement::columnCount()
{
    describe();
    return int16_t(m_columns.size());
}

DbResultColumn OdbcStatement::column(int field)
{
    describe();
    // A field outside the result gives an empty description instead of an error.
    if (field < 0 || size_t(field) >= m_columns.size())
        return {};
    return m_columns[size_t(field)];
}

// Reads a text of any length; NULL gives an empty optional. A column that has already been read to
// its end gives an empty text, because the driver hands out each part of a value only once.
std::optional<QString> OdbcStatement::getText(int field)
{
    const SQLUSMALLINT column = SQLUSMALLINT(field + 1);
    // Most values fit a small buffer; a longer one is read to its end in one more call when
    // the driver tells its length, else in pieces.
    SQLWCHAR first[256];
    // One place goes to the terminating NUL that the driver writes, which leaves 255 characters.
    constexpr qsizetype FirstChars = qsizetype(std::size(first)) - 1;
    SQLLEN ind = 0;
    SQLRETURN ret = SQLGetData(m_stmt.get(), column, SQL_C_WCHAR, first, sizeof first, &ind);
    if (ret == SQL_NO_DATA)
        return QString();
    m_stmt.check(ret);
    if (ind == SQL_NULL_DATA)
        return std::nullopt;
    const auto charsOf = [](SQLLEN length) { return qsizetype(length / SQLLEN(sizeof(SQLWCHAR))); };
    if (ret == SQL_SUCCESS)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(first),
                                  std::clamp<qsizetype>(charsOf(ind), 0, FirstChars));
    QString out = QString::fromUtf16(reinterpret_cast<const char16_t*>(first), FirstChars);
    // The first indicator is the whole length in bytes. For 1000 characters it is 2000, so 1000 -
    // 255 = 745 remain and the loop normally runs once.
    qsizetype remaining = ind == SQL_NO_TOTAL ? -1 : charsOf(ind) - FirstChars;
    while (ret == SQL_SUCCESS_WITH_INFO) {
        // One read asks for at most 2^26 characters, or for 4096 when the length is unknown.
        const qsizetype want =
            remaining > 0 ? std::min<qsizetype>(remaining, qsizetype(1) << 26) : 4096;
        const qsizetype at = out.size();
        // The extra character makes room for the NUL of this piece; the resize at the end of the
        // loop removes it again, so the next piece joins on directly.
        out.resize(at + want + 1);
        ind = 0;
        ret = SQLGetData(m_stmt.get(), column, SQL_C_WCHAR, out.data() + at,
                         SQLLEN(want + 1) * SQLLEN(sizeof(SQLWCHAR)), &ind);
        if (ret == SQL_NO_DATA) {
            out.resize(at);
            break;
        }
        m_stmt.check(ret);
        qsizetype piece = want;
        if (ind != SQL_NO_TOTAL) {
            // Each call reports the length left before that call, not the number of characters it
            // delivered, so the piece is the smaller of this and the space offered.
            const qsizetype before = std::max<qsizetype>(charsOf(ind), 0);
            piece = std::min(want, before);
            remaining = before - piece;
        } else {
            remaining = -1;
        }
        out.resize(at + piece);
    }
    return out;
}

// A fixed-size column value; empty for NULL.
template <typename T> std::optional<T> OdbcStatement::getFixed(int field, SQLSMALLINT cType)
{
    T value{};
    SQLLEN ind = 0;
    m_stmt.check(
        SQLGetData(m_stmt.get(), SQLUSMALLINT(field + 1), cType, &value, sizeof value, &ind));
    if (ind == SQL_NULL_DATA)
        return std::nullopt;
    return value;
}

std::optional<int64_t> OdbcStatement::getInt64(int field)
{
    return getFixed<int64_t>(field, SQL_C_SBIGINT);
}

std::optional<double> OdbcStatement::getDouble(int field)
{
    return getFixed<double>(field, SQL_C_DOUBLE);
}

std::optional<DbTimestamp> OdbcStatement::getTimestamp(int field)
{
    // Fractions of a second are not carried over.
    const auto ts = getFixed<SQL_TIMESTAMP_STRUCT>(field, SQL_C_TYPE_TIMESTAMP);
    if (!ts)
        return std::nullopt;
    return DbTimestamp{int16_t(ts->year), ts->month, ts->day, ts->hour, ts->minute, ts->second};
}

// Reads a binary value into one buffer. NULL gives an empty optional, while a value of length 0
// gives an empty DbBytes.
std::optional<DbBytes> OdbcStatement::getBinary(int field)
{
    const SQLUSMALLINT column = SQLUSMALLINT(field + 1);
    // A one-byte read tells the whole length before anything is allocated.
    uint8_t first = 0;
    SQLLEN ind = 0;
    SQLRETURN ret = SQLGetData(m_stmt.get(), column, SQL_C_BINARY, &first, 1, &ind);
    DbBytes bytes;
    if (ret == SQL_NO_DATA)
        return bytes;
    m_stmt.check(ret);
    if (ind == SQL_NULL_DATA)
        return std::nullopt;
    if (ind == 0)
        return bytes;

    if (ind != SQL_NO_TOTAL) {
        if (ind < 0)
            throw DbException::Message(QStringLiteral("The driver gave a wrong length."));
        const uint64_t total = uint64_t(ind);
        bytes.data = AllocateBytes(total);
        // The driver does not return the probed byte again, so it is put in place here and reading
        // goes on from offset 1. For a value of 10 bytes the next call asks for the remaining 9.
        bytes.data[0] = first;
        uint64_t got = 1;
        while (ret == SQL_SUCCESS_WITH_INFO && got < total) {
            const size_t want = size_t(std::min<uint64_t>(ChunkSize, total - got));
            ret = SQLGetData(m_stmt.get(), column, SQL_C_BINARY, bytes.data.get() + got,
                             SQLLEN(want), &ind);
            if (ret == SQL_NO_DATA)
                break;
            m_stmt.check(ret);
            // The indicator is the length left before the call. If it is larger than the space
            // offered, or unknown, the space was filled completely and counts as want bytes.
            got += (ind == SQL_NO_TOTAL || uint64_t(ind) > want) ? want : uint64_t(ind);
        }
        // The size is what really arrived, which is less than announced if the driver ended early.
        bytes.size = got;
        return bytes;
    }

    // The driver does not tell the length: the buffer grows as the chunks come.
    uint64_t capacity = ChunkSize;
    bytes.data = AllocateBytes(capacity);
    bytes.data[0] = first;
    uint64_t got = 1;
    while (ret == SQL_SUCCESS_WITH_INFO) {
        // Growing before the read keeps want above 0. Doubling keeps the copying low for long
        // values, and AllocateBytes ends the growth by throwing once the size limit is passed.
        if (got == capacity) {
            auto bigger = AllocateBytes(capacity * 2);
            std::memcpy(bigger.get(), bytes.data.get(), size_t(got));
            bytes.data = std::move(bigger);
            capacity *= 2;
        }
        const size_t want = size_t(std::min<uint64_t>(ChunkSize, capacity - got));
        ret = SQLGetData(m_stmt.get(), column, SQL_C_BINARY, bytes.data.get() + got, SQLLEN(want),
                         &ind);
        if (ret == SQL_NO_DATA)
            break;
        m_stmt.check(ret);
        got += (ind == SQL_NO_TOTAL || uint64_t(ind) > want) ? want : uint64_t(ind);
    }
    bytes.size = got;
    return bytes;
}
