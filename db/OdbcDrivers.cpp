// Driver enumeration through the driver manager.
#include "db/OdbcDrivers.h"

#include "db/DbException.h"
#include "db/DbUi.h"
#include "db/DbmsKind.h"
#include "db/OdbcHandle.h"
#include "platform/i18n/I18n.h"

#include <sqlext.h>

namespace {

// Lists the installed ODBC drivers that a connection can use, taken from the driver manager's own
// enumeration. EnumOdbcDrivers walks that list on the shared environment handle and keeps the
// descriptions that IsListedOdbcDriver accepts. If the very first call fails, the diagnostic
// records of the environment are shown one by one. No exception for a missing environment leaves
// here: the caller then gets an empty list.
void ShowOdbcEnvDiagnostics(SQLHENV env, SQLRETURN ret)
{
    if (ret == SQL_INVALID_HANDLE) {
        ShowDbMessage(i18n_string(QStringLiteral("ids_odbchandle")));
        return;
    }
    // Diagnostic records count from 1, and the first read that is not a plain success ends the
    // loop.
    for (SQLSMALLINT record = 1; record < 64; ++record) {
        SQLWCHAR state[6] = {};
        SQLWCHAR message[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        if (SQLGetDiagRecW(SQL_HANDLE_ENV, env, record, state, &native, message,
                           SQLSMALLINT(std::size(message)), &length) != SQL_SUCCESS)
            break;
        const QString st = QString::fromUtf16(reinterpret_cast<const char16_t*>(state), 5);
        // 01004 only reports that a text was cut to fit its buffer, so it is not shown.
        if (st == QLatin1String("01004"))
            continue;
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(message),
                                                std::clamp<qsizetype>(length, 0, 1023));
        ShowDbMessage(QStringLiteral("odbc: [%1] %2 (%3)").arg(st, text).arg(native));
    }
}

} // namespace

bool IsListedOdbcDriver(const QString& description)
{
    // The legacy name is compared whole and with case: "SQL Server" is dropped, while "ODBC Driver
    // 17 for SQL Server" stays.
    return !description.isEmpty() && NamesKnownDbms(description) &&
           description != QLatin1String("SQL Server") &&
           !description.contains(QLatin1String(" ANSI"), Qt::CaseInsensitive);
}

std::vector<QString> EnumOdbcDrivers()
{
    std::vector<QString> drivers;
    SQLHENV env = SQL_NULL_HANDLE;
    try {
        env = OdbcEnvironment();
    } catch (const DbException&) {
        return drivers;
    }
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (bool first = true;; first = false) {
        SQLWCHAR description[260] = {};
        SQLSMALLINT length = 0, attrLength = 0;
        const SQLRETURN ret =
            SQLDriversW(env, direction, description, SQLSMALLINT(std::size(description)), &length,
                        nullptr, 0, &attrLength);
        if (ret != SQL_SUCCESS) {
            // The end of the list, or a description too long for the buffer, ends the list.
            if (first && ret != SQL_NO_DATA)
                ShowOdbcEnvDiagnostics(env, ret);
            break;
        }
        const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(description),
                                                std::clamp<qsizetype>(length, 0, 259));
        if (IsListedOdbcDriver(text))
            drivers.push_back(text);
        // The first call rewinds the list; asking for SQL_FETCH_FIRST again would return the same
        // driver forever.
        direction = SQL_FETCH_NEXT;
    }
    return drivers;
}
