// Shared by the database benchmarks.
#include "BenchDbSupport.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"

#include <QFile>
#include <QMap>

#include <cstdio>
#include <cstdlib>
#include <tuple>

// Adapts Qt strings and result codes to ODBC, and turns the run's env file into the list of
// servers, pointing the ODBC driver manager at its ini files on the way.
SQLWCHAR* W(const QString& s)
{
    // The pointer leads into the string's own buffer, so it holds only while that string lives
    // unchanged; a temporary lasts just to the end of the call it is passed to.
    return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(s.utf16()));
}

bool Ok(SQLRETURN r)
{
    // SQL_NO_DATA passes too, since ODBC 3 returns it for a DELETE that matches no row.
    return SQL_SUCCEEDED(r) || r == SQL_NO_DATA;
}

std::vector<Server> ReadServers()
{
    QFile file;
    if (!OpenFileByName(file, DecodeFileNameQt(qgetenv("ORB_DB_SERVERS_ENV")),
                        QIODevice::ReadOnly)) {
        std::fprintf(stderr, "ORB_DB_SERVERS_ENV names no env file: start the servers with "
                             "bench/db/run-db-bench.sh\n");
        std::exit(1);
    }
    QMap<QString, QString> env;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Splitting at the first equals sign gives A=b=c the key A and the value b=c; a line
        // without one, or with nothing before it, is dropped.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            env[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    // The driver manager finds its ini files through these two variables, so they must be set
    // before the first connection.
    setenv("ODBCSYSINI", env.value(QStringLiteral("ODBCSYSINI")).toUtf8().constData(), 1);
    setenv("ODBCINI", env.value(QStringLiteral("ODBCINI")).toUtf8().constData(), 1);
    std::vector<Server> servers;
    for (const auto& [name, prefix, kind] : {std::tuple{"PostgreSQL", "PG", DbmsKind::PostgreSql},
                                             std::tuple{"MariaDB", "MARIADB", DbmsKind::MySql}}) {
        Server s;
        s.name = name;
        s.kind = kind;
        // With the prefix PG this looks up PG_DRIVER; an absent key leaves the value empty.
        s.values.driver = env.value(QStringLiteral("%1_DRIVER").arg(QLatin1String(prefix)));
        s.values.host = env.value(QStringLiteral("%1_HOST").arg(QLatin1String(prefix)));
        s.values.user = env.value(QStringLiteral("%1_USER").arg(QLatin1String(prefix)));
        servers.push_back(s);
    }
    return servers;
}
