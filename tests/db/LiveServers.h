// The private servers the db_servers fixture started: their connection values, a fresh
// database per test, and plain statements run beside the code under test.
#pragma once

#include "db/Db.h"
#include "db/DbConnectionString.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

struct LiveServer {
    std::string name; // "PostgreSQL", "MariaDB", "SQLite": the test parameter's name
    QString driver;
    QString host; // SQLite: the folder of the database files
    QString user;
    DbmsKind kind = DbmsKind::Unknown;
};

// The servers (and the SQLite file folder), read from the env file of this run's fixture (under
// ORB_DB_SERVERS_RUNS, or the file ORB_DB_SERVERS_ENV names). The driver list of the fixture is put
// in place (ODBCSYSINI). A missing file fails the calling test.
const std::vector<LiveServer>& LiveServers();
const LiveServer& LiveServerNamed(const std::string& name);

// The connection values of a database name on a server.
DbConnectionValues LiveValues(const LiveServer& server, const QString& database);
// A database of its own for one test: a new name, created empty on the server.
DbConnectionValues FreshDatabase(const LiveServer& server);

// Runs statements on a connection of their own (the peer of the code under test); fails the
// test on error. Returns the first column of each row of the last statement as text.
QStringList RawSql(const DbConnectionValues& values, const QStringList& statements);

#include "DbTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

// The user columns most tests work with: one of every kind, two indexed, one with a mixed-case
// name (so PostgreSQL's quoting is exercised everywhere).
std::vector<DbColumn> StandardColumns();
// Position of a standard column by name.
size_t StandardColumn(const char* name);

// A fresh database on the server of the test parameter, with the standard schema made by the
// code under test, connected and loaded.
class LiveDbTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new connection to the test database with its schema loaded.
    std::unique_ptr<CDb> Connect();

    const LiveServer* server = nullptr;
    DbConnectionValues values;
    std::unique_ptr<CapturedDbUi> ui;
    std::unique_ptr<CDb> db;
};

// Test names of the parameter.
std::string LiveServerName(const ::testing::TestParamInfo<std::string>& info);

#define LIVE_SERVER_TESTS(Fixture)                                                                 \
    INSTANTIATE_TEST_SUITE_P(Live, Fixture, ::testing::Values("PostgreSQL", "MariaDB", "SQLite"),  \
                             LiveServerName)
