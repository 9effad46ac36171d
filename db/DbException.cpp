// Diagnostic records of a failed ODBC call and their text.
#include "db/DbException.h"

#include "platform/i18n/I18n.h"

#include <sqlext.h>

#include <algorithm>
#include <vector>

namespace {

// Gathers the diagnostic records of a failed ODBC call into one exception and makes the text the
// user reads from it. FromHandle walks the records in order, cuts the bracketed origin off each
// message, skips repeats and appends what is left to the fields; Message starts from a ready text
// instead. Both end in finish, which fixes the text that what() returns. DbErrorMessage puts the
// localised sentence of the action before the driver's part.
QString FromSqlW(const SQLWCHAR* text, qsizetype length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// Driver messages start with the components that passed them on, "[unixODBC][Driver]…"; those
// prefixes are the record's origin, the rest is the message.
void SplitOrigin(const QString& message, QString& origin, QString& text)
{
    // Takes leading bracketed groups while one directly follows another: "[A][B] no table" gives
    // the origin "[A][B]" and the text "no table". A bracket that never closes ends the loop and
    // stays in the text.
    qsizetype pos = 0;
    while (pos < message.size() && message[pos] == QLatin1Char('[')) {
        const qsizetype close = message.indexOf(QLatin1Char(']'), pos);
        if (close < 0)
            break;
        pos = close + 1;
    }
    origin = message.left(pos);
    text = message.mid(pos).trimmed();
}

} // namespace

DbException DbException::FromHandle(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN ret)
{
    DbException e;
    e.retCode = int16_t(ret);
    // Some drivers hand one diagnostic twice: the same record again, or a record of the same
    // state and code without a text (PostgreSQL's, after its message was read whole). The user
    // reads each once.
    struct Seen {
        QString state;
        SQLINTEGER native;
        QString text;
    };
    std::vector<Seen> seen;
    if (handle != SQL_NULL_HANDLE) {
        // ODBC counts diagnostic records from 1 and reports no data past the last, which ends the
        // loop; the upper bound stops it for a driver that never does.
        for (SQLSMALLINT record = 1; record < 64; ++record) {
            SQLWCHAR state[6] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            // The first call has no buffer and asks for the length alone, so the second can read a
            // long message whole. The length leaves out the terminator, hence the one unit more in
            // the buffer.
            if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &native, nullptr,
                                              0, &length)))
                break;
            std::vector<SQLWCHAR> message(size_t(length) + 1);
            SQLSMALLINT got = 0;
            if (!SQL_SUCCEEDED(SQLGetDiagRecW(handleType, handle, record, state, &native,
                                              message.data(), SQLSMALLINT(message.size()), &got)))
                break;
            const QString stateText = FromSqlW(state, 5);
            QString origin, text;
            SplitOrigin(FromSqlW(message.data(), std::min<qsizetype>(got, length)), origin, text);
            // A record without text repeats an earlier one of the same state and code; a record
            // with text must match the text too. A full record that follows an empty one of the
            // same state is therefore kept.
            const bool repeated = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
                return s.state == stateText && s.native == native &&
                       (text.isEmpty() || s.text == text);
            });
            if (repeated)
                continue;
            seen.push_back({stateText, native, text});
            e.states << stateText;
            if (!text.isEmpty()) {
                if (!e.error.isEmpty())
                    e.error += QLatin1Char('\n');
                e.error += text;
            }
            if (!e.stateNativeOrigin.isEmpty())
                e.stateNativeOrigin += QLatin1Char('\n');
            e.stateNativeOrigin += QStringLiteral("State:%1,Native:%2,Origin:%3")
                                       .arg(stateText)
                                       .arg(native)
                                       .arg(origin);
        }
    }
    e.finish();
    return e;
}

DbException DbException::Message(const QString& text)
{
    DbException e;
    e.error = text;
    e.finish();
    return e;
}

void DbException::finish()
{
    // what() hands out a pointer into m_what, so the text is stored here once the fields are
    // filled. A field changed afterwards does not alter it.
    m_what = FormatDbError(*this).toStdString();
}

QString FormatDbError(const DbException& e)
{
    if (!e.error.isEmpty()) {
        if (e.stateNativeOrigin.isEmpty())
            return e.error;
        // "no table" gets a full stop before the state lines; a message that ends in one, or in a
        // line break, gets none.
        const bool ends = e.error.endsWith(QLatin1Char('\n')) || e.error.endsWith(QLatin1Char('.'));
        return ends ? QStringLiteral("%1\r\n%2").arg(e.error, e.stateNativeOrigin)
                    : QStringLiteral("%1.\r\n%2").arg(e.error, e.stateNativeOrigin);
    }
    if (!e.stateNativeOrigin.isEmpty())
        return e.stateNativeOrigin;
    // With no record read, as for a null handle, the return code is all there is to show: -1 gives
    // "ODBC: -1".
    return QStringLiteral("ODBC: %1").arg(e.retCode);
}

QString DbActionText(DbAction action)
{
    const char* key = "ids_dberrconnect";
    switch (action) {
    case DbAction::Connect:
        key = "ids_dberrconnect";
        break;
    case DbAction::CreateDatabase:
        key = "ids_dberrcreatedb";
        break;
    case DbAction::CreateTables:
        key = "ids_dberrcreatetables";
        break;
    case DbAction::DropTables:
        key = "ids_dberrdroptables";
        break;
    case DbAction::ReadTables:
        key = "ids_dberrreadtables";
        break;
    case DbAction::FindRecords:
        key = "ids_dberrfind";
        break;
    case DbAction::ReadRecords:
        key = "ids_dberrread";
        break;
    case DbAction::InsertRecord:
        key = "ids_dberrinsert";
        break;
    case DbAction::UpdateValue:
        key = "ids_dberrupdate";
        break;
    case DbAction::DeleteRecords:
        key = "ids_dberrdelete";
        break;
    case DbAction::SaveColumnSettings:
        key = "ids_dberrcolumnsettings";
        break;
    case DbAction::AddColumn:
        key = "ids_dberraddcolumn";
        break;
    case DbAction::DeleteColumn:
        key = "ids_dberrdeletecolumn";
        break;
    case DbAction::ChangeColumn:
        key = "ids_dberrchangecolumn";
        break;
    case DbAction::StoreImage:
        key = "ids_dberrstoreimage";
        break;
    case DbAction::ReadImage:
        key = "ids_dberrreadimage";
        break;
    case DbAction::DeleteImage:
        key = "ids_dberrdeleteimage";
        break;
    }
    return i18n_string(QString::fromLatin1(key));
}

QString DbErrorMessage(DbAction action, const DbException& e)
{
    return DbActionText(action) + QStringLiteral("\n\n") + FormatDbError(e);
}
