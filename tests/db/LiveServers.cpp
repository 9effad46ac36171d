// Reading the fixture's env file and making test databases on the live servers.
#include "LiveServers.h"

#include "db/DbColumn.h"
#include "db/DbSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace {

std::vector<LiveServer> Load()
{
    // The servers of this run: the fixture was started by the same ctest process as this test
    // (db-run.sh). ORB_DB_SERVERS_ENV names an env file directly (servers started by hand).
    QString path = qEnvironmentVariable("ORB_DB_SERVERS_ENV");
    // A runs folder wins over the directly named file. With runs "/tmp/r" and parent process 4120
    // the path is /tmp/r/run-4120/db-servers.env, so the test program must be a direct child of
    // the process that the folder was named after.
    if (const QString runs = qEnvironmentVariable("ORB_DB_SERVERS_RUNS"); !runs.isEmpty())
        path = QStringLiteral("%1/run-%2/db-servers.env").arg(runs).arg(::getppid());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        // This failure does not stop the caller; the empty list does, at the size check in
        // LiveDbTest::SetUp.
        ADD_FAILURE() << "The database servers are not running: no env file at '"
                      << path.toStdString() << "' (the db_servers fixture did not start them).";
        return {};
    }
    QMap<QString, QString> env;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // Splits at the first equals sign only, so "A=b=c" gives A the value "b=c". Blank lines
        // and lines without a name are skipped.
        if (eq > 0)
            env[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    // The fixture's own driver list: the tests need no system DSN or driver registration.
    setenv("ODBCSYSINI", env.value(QStringLiteral("ODBCSYSINI")).toUtf8().constData(), 1);
    setenv("ODBCINI", env.value(QStringLiteral("ODBCINI")).toUtf8().constData(), 1);
    std::vector<LiveServer> servers;
    // A key missing from the env file gives an empty string here, which the loop below reports for
    // driver and host. For SQLite the host field holds the folder of the database files.
    servers.push_back({"PostgreSQL", env.value(QStringLiteral("PG_DRIVER")),
                       env.value(QStringLiteral("PG_HOST")), env.value(QStringLiteral("PG_USER")),
                       DbmsKind::PostgreSql});
    servers.push_back({"MariaDB", env.value(QStringLiteral("MARIADB_DRIVER")),
                       env.value(QStringLiteral("MARIADB_HOST")),
                       env.value(QStringLiteral("MARIADB_USER")), DbmsKind::MySql});
    servers.push_back({"SQLite", env.value(QStringLiteral("SQLITE_DRIVER")),
                       env.value(QStringLiteral("SQLITE_DIR")), QString(), DbmsKind::Sqlite});
    for (const LiveServer& s : servers)
        if (s.driver.isEmpty() || s.host.isEmpty())
            ADD_FAILURE() << "The env file names no " << s.name << " server.";
    return servers;
}

} // namespace

const std::vector<LiveServer>& LiveServers()
{
    // The env file is read on the first call only, so its failures are reported in the test that
    // happens to ask first. The list then stays unchanged, which lets callers keep references and
    // pointers into it.
    static const std::vector<LiveServer> servers = Load();
    return servers;
}

const LiveServer& LiveServerNamed(const std::string& name)
{
    for (const LiveServer& s : LiveServers())
        if (s.name == name)
            return s;
    throw std::runtime_error("no live server named " + name);
}

DbConnectionValues LiveValues(const LiveServer& server, const QString& database)
{
    DbConnectionValues v;
    v.driver = server.driver;
    v.host = server.host;
    v.user = server.user;
    v.database = database;
    return v;
}

DbConnectionValues FreshDatabase(const LiveServer& server)
{
    static std::atomic<int> counter{0};
    // The process number separates test programs running at once and the counter separates calls
    // within one. Process 812, third call, random 4051 gives "orbt812x2x4051": only lower-case
    // letters and digits, so the name needs no quoting in CREATE DATABASE.
    const QString name =
        QStringLiteral("orbt%1x%2x%3").arg(getpid()).arg(counter++).arg(std::rand() % 100000);
    DbConnectionValues v = LiveValues(server, name);
    if (server.kind == DbmsKind::Sqlite) {
        // An empty file is an empty database; the connection opens only files that exist.
        v.database = QStringLiteral("%1/%2.db").arg(server.host, name);
        QFile file(v.database);
        // NewOnly makes the open fail if the file already exists, so a test cannot start on an
        // earlier database.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            ADD_FAILURE() << "cannot make " << v.database.toStdString();
        return v;
    }
    // Made by hand, so a fault in the code under test cannot hide behind it.
    DbConnectionValues admin = v;
    // The new database does not exist yet, so the CREATE statement has to be sent over a
    // connection to one that every such server normally has.
    admin.database =
        server.kind == DbmsKind::PostgreSql ? QStringLiteral("postgres") : QStringLiteral("mysql");
    RawSql(admin, {QStringLiteral("CREATE DATABASE %1").arg(name)});
    return v;
}

// Runs the statements in order on one connection and returns the first column of the last
// statement's rows. A failing statement is reported as a test failure and the following ones still
// run.
QStringList RawSql(const DbConnectionValues& values, const QStringList& statements)
{
    // Plain ODBC calls, not the wrapper under test.
    QStringList out;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    // ODBC requires the version to be set before a connection handle can be allocated from the
    // environment.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    // The host is split at the colon: "dbhost:5433" becomes SERVER=dbhost and PORT=5433. SQLite
    // takes the file path as its database, and NoCreat keeps the driver from making a missing
    // file.
    const QString cs =
        values.driver.startsWith(QLatin1String("SQLite"))
            ? QStringLiteral("DRIVER={%1};DATABASE=%2;NoCreat=1")
                  .arg(values.driver, values.database)
            : QStringLiteral("DRIVER={%1};SERVER=%2;PORT=%3;UID=%4;DATABASE=%5")
                  .arg(values.driver, values.host.section(QLatin1Char(':'), 0, 0),
                       values.host.section(QLatin1Char(':'), 1, 1), values.user, values.database);
    // The pointer refers to the string's own zero-terminated buffer, so the string must outlive
    // the ODBC call. The const_cast is there because the ODBC functions take non-const text even
    // for input.
    const auto wide = [](const QString& s) {
        return const_cast<SQLWCHAR*>(reinterpret_cast<const SQLWCHAR*>(s.utf16()));
    };
    const SQLRETURN connected = SQLDriverConnectW(dbc, nullptr, wide(cs), SQL_NTS, nullptr, 0,
                                                  nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(connected)) {
        ADD_FAILURE() << "raw connection failed: " << cs.toStdString();
    } else {
        for (const QString& s : statements) {
            // Drops the rows of the statement before, so only the last one's result is returned.
            out.clear();
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            const SQLRETURN ret = SQLExecDirectW(stmt, wide(s), SQL_NTS);
            // An UPDATE or DELETE that touches no rows may return SQL_NO_DATA, which is not an
            // error.
            if (!SQL_SUCCEEDED(ret) && ret != SQL_NO_DATA) {
                SQLWCHAR state[6] = {}, text[512] = {};
                SQLINTEGER native = 0;
                SQLSMALLINT length = 0;
                SQLGetDiagRecW(SQL_HANDLE_STMT, stmt, 1, state, &native, text, 512, &length);
                ADD_FAILURE()
                    << "raw SQL failed: " << s.toStdString() << ": "
                    << QString::fromUtf16(reinterpret_cast<const char16_t*>(text)).toStdString();
            } else {
                SQLSMALLINT columns = 0;
                SQLNumResultCols(stmt, &columns);
                // Statements without a result set have zero columns, and fetching from them would
                // be an error.
                while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
                    // Holds up to 1023 UTF-16 units and the terminator; zeroed for each row so no
                    // text carries over from the last one.
                    SQLWCHAR buffer[1024] = {};
                    SQLLEN ind = 0;
                    SQLGetData(stmt, 1, SQL_C_WCHAR, buffer, sizeof buffer, &ind);
                    out << (ind == SQL_NULL_DATA
                                ? QStringLiteral("<null>")
                                : QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer)));
                }
            }
            // Also closes the statement's cursor before the next statement runs on this
            // connection.
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        }
        SQLDisconnect(dbc);
    }
    // Handles are released in reverse order of allocation: the connection must be disconnected and
    // freed before its environment.
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return out;
}

std::vector<DbColumn> StandardColumns()
{
    std::vector<DbColumn> columns;
    // The fixed columns come first, so the user columns' positions depend on how many there are.
    // Tests get a position from StandardColumn instead of counting.
    AddFixedDbColumns(columns);
    const struct {
        const char* name;
        DbValueKind kind;
        int32_t scale;
        bool indexed;
    } user[] = {
        {"Name", DbValueKind::Text, 0, true},       {"SampleCount", DbValueKind::Int, 0, true},
        {"Small", DbValueKind::SmallInt, 0, false}, {"Big", DbValueKind::BigInt, 0, false},
        {"Ratio", DbValueKind::Double, 0, false},   {"Weight", DbValueKind::Decimal, 2, false},
        {"Photo", DbValueKind::Image, 0, true}, // image columns never get an index
        {"Shot", DbValueKind::Timestamp, 0, false}, {"Taken", DbValueKind::Date, 0, false},
        {"Ok", DbValueKind::Bit, 0, false},
    };
    for (const auto& u : user) {
        DbColumn c;
        c.name = QString::fromLatin1(u.name);
        c.displayName = QStringLiteral("Display %1").arg(c.name);
        c.kind = u.kind;
        c.scale = u.scale;
        c.indexed = u.indexed;
        c.visible = true;
        c.defaultValue = DbLastInputDefault;
        columns.push_back(c);
    }
    return columns;
}

size_t StandardColumn(const char* name)
{
    const std::vector<DbColumn> columns = StandardColumns();
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == QLatin1String(name))
            return i;
    throw std::runtime_error(std::string("no standard column ") + name);
}

std::string LiveServerName(const ::testing::TestParamInfo<std::string>& info)
{
    // The test framework makes this part of the test's name, which allows only letters, digits and
    // underscores; the three server names fit.
    return info.param;
}

void LiveDbTest::SetUp()
{
    // The capture comes first so that messages from connecting and creating the schema are
    // recorded and can be printed by the checks below.
    ui = std::make_unique<CapturedDbUi>();
    ASSERT_EQ(LiveServers().size(), 3u);
    server = &LiveServerNamed(GetParam());
    values = FreshDatabase(*server);
    // Kept local until the schema is loaded: a failed check returns early and leaves db as it was,
    // and the test body is then skipped.
    auto fresh = std::make_unique<CDb>();
    ASSERT_TRUE(ConnectDb(*fresh, values, true))
        << ui->messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(CreateDbSchema(*fresh, StandardColumns()))
        << ui->messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(fresh->LoadSchema()) << ui->messages.join(QLatin1Char('\n')).toStdString();
    db = std::move(fresh);
    ASSERT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
}

void LiveDbTest::TearDown()
{
    // The connection goes first, while the capturing hooks are still installed.
    db.reset();
    ui.reset();
}

std::unique_ptr<CDb> LiveDbTest::Connect()
{
    auto again = std::make_unique<CDb>();
    // A second connection to the database that SetUp made. The checks are EXPECT because ASSERT
    // cannot be used in a function that returns a value, so the object is returned even after a
    // failure.
    EXPECT_TRUE(ConnectDb(*again, values, true));
    EXPECT_TRUE(again->LoadSchema());
    return again;
}
