// ODBC connection strings of each server family.
#include "db/DbConnectionString.h"

#include <QDir>
#include <QStringList>

namespace {

// Turns a set of connection values into the attribute text an ODBC driver manager takes, once the
// driver name has settled the server family. SQLite has a short path of its own, which checks the
// file path first and can give an empty text. The server families share the other path and differ
// in how host, port and database are written. Server values go through the quoting here, while the
// SQLite path goes in raw and so depends on that check.
QString Braced(const QString& value)
{
    QString v = value;
    return QLatin1Char('{') + v.replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
}

} // namespace

QString QuoteOdbcAttribute(const QString& value)
{
    // A plain value stays as it is; "a;b" becomes "{a;b}" and "a}b" becomes "{a}}b}". The isEmpty
    // test comes first because front() and back() need at least one character.
    const bool needs = value.contains(QLatin1Char(';')) || value.contains(QLatin1Char('{')) ||
                       value.contains(QLatin1Char('}')) ||
                       (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    return needs ? Braced(value) : value;
}

bool IsUsableDbFilePath(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QLatin1Char(';')))
        return false;
    for (const QChar c : path)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString BuildDbConnectionString(const DbConnectionValues& values, bool withDatabase)
{
    const DbmsKind kind = GetDbmsKind(values.driver);
    if (kind == DbmsKind::Sqlite) {
        if (!IsUsableDbFilePath(values.database))
            return {};
        QString text = QStringLiteral("DRIVER=") + Braced(values.driver) +
                       QStringLiteral(";DATABASE=") + values.database;
        // A wait for another program's write lock instead of failing at once.
        text += QStringLiteral(";Timeout=5000");
        if (withDatabase)
            text += QStringLiteral(";NoCreat=1");
        return text;
    }
    const QString user = values.user.isEmpty() ? DefaultDbUser(kind) : values.user;

    QString text = QStringLiteral("DRIVER=") + Braced(values.driver);
    if (kind == DbmsKind::Oracle) {
        text += QStringLiteral(";Dbq=") +
                QuoteOdbcAttribute(values.host + QLatin1Char('/') + values.database);
    } else {
        // A host is split when it has exactly one colon with text on both sides: "db1:5433" gives
        // SERVER=db1;PORT=5433. "db1:" or a name with several colons goes whole into SERVER.
        const QStringList parts = values.host.split(QLatin1Char(':'));
        if (parts.size() == 2 && !parts[0].isEmpty() && !parts[1].isEmpty())
            text += QStringLiteral(";SERVER=%1;PORT=%2")
                        .arg(QuoteOdbcAttribute(parts[0]), QuoteOdbcAttribute(parts[1]));
        else
            text += QStringLiteral(";SERVER=") + QuoteOdbcAttribute(values.host);
    }
    if (!user.isEmpty())
        text += QStringLiteral(";UID=") + QuoteOdbcAttribute(user);
    if (!values.password.isEmpty())
        text += QStringLiteral(";PWD=") + QuoteOdbcAttribute(values.password);
    if (kind == DbmsKind::Oracle)
        text += QStringLiteral(";FWC=T");
    if (kind == DbmsKind::MySql)
        text += QStringLiteral(";DYNAMIC_CURSOR=1");
    if (withDatabase && kind != DbmsKind::Oracle)
        text += QStringLiteral(";DATABASE=") + QuoteOdbcAttribute(values.database);
    else if (kind == DbmsKind::PostgreSql)
        // Without a database the server picks one named like the user, which few users have;
        // every cluster has its maintenance database.
        text += QStringLiteral(";DATABASE=postgres");
    return text;
}
