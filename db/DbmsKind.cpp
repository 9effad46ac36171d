// Server family of a driver name, and its default user.
#include "db/DbmsKind.h"

#include <array>
#include <utility>

namespace {

// Searched in this order: the first match wins.
constexpr std::array<std::pair<const char*, DbmsKind>, 10> FamilyNames = {{
    {"Sql Server", DbmsKind::SqlServer},
    {"Azure Cosmos", DbmsKind::SqlServer},
    {"MySql", DbmsKind::MySql},
    {"MariaDB", DbmsKind::MySql},
    {"Aurora", DbmsKind::MySql},
    {"PolarDB", DbmsKind::MySql},
    {"Postgre", DbmsKind::PostgreSql},
    {"Oracle", DbmsKind::Oracle},
    {"DB2", DbmsKind::Db2},
    // Only the driver of version 3 files: the older "SQLite" driver reads another format.
    {"SQLite3", DbmsKind::Sqlite},
}};

} // namespace

DbmsKind GetDbmsKind(const QString& driverName)
{
    for (const auto& [name, kind] : FamilyNames)
        if (driverName.contains(QLatin1String(name), Qt::CaseInsensitive))
            return kind;
    return DbmsKind::Unknown;
}

QString DefaultDbUser(DbmsKind kind)
{
    switch (kind) {
    case DbmsKind::SqlServer:
        return QStringLiteral("sa");
    case DbmsKind::MySql:
        return QStringLiteral("root");
    case DbmsKind::PostgreSql:
        return QStringLiteral("postgres");
    case DbmsKind::Oracle:
        return QStringLiteral("system");
    case DbmsKind::Db2:
        return QStringLiteral("db2admin");
    case DbmsKind::Sqlite: // a file has no users
    case DbmsKind::Unknown:
        break;
    }
    return {};
}

bool NamesKnownDbms(const QString& text)
{
    return GetDbmsKind(text) != DbmsKind::Unknown;
}
