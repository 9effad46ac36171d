// Against the live servers: creating a database and its schema, loading the column model,
// the version check, connecting as the current database, passwords, dropping.
#include "db/DbSession.h"
#include "db/DbSqlText.h"

#include "LiveServers.h"

#include "db/OdbcSourceImpl.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class LiveSchemaTest : public LiveDbTest {
protected:
    // A user of the test database who logs in with a password (on PostgreSQL a role, on
    // MariaDB a user on loopback); the connection values to log in as that user.
    DbConnectionValues PasswordUser(const QString& user, const QString& password)
    {
        const QString quoted = QStringLiteral("'%1'").arg(QString(password).replace(u'\'', "''"));
        if (server->kind == DbmsKind::PostgreSql)
            RawSql(values,
                   {QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(user, quoted),
                    QStringLiteral("GRANT ALL ON DATABASE %1 TO %2").arg(values.database, user),
                    QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA public TO %1").arg(user)});
        else
            RawSql(values, {QStringLiteral("CREATE USER IF NOT EXISTS '%1'@'127.0.0.1' IDENTIFIED BY %2")
                                .arg(user, quoted),
                            QStringLiteral("GRANT ALL ON %1.* TO '%2'@'127.0.0.1'")
                                .arg(values.database, user)});
        DbConnectionValues v = values;
        v.user = user;
        v.password = password;
        return v;
    }
    // A role is the server's, not the database's: it goes with the test that made it.
    void DropPasswordUser(const QString& user)
    {
        if (server->kind == DbmsKind::PostgreSql)
            RawSql(values, {QStringLiteral("DROP OWNED BY %1").arg(user),
                            QStringLiteral("DROP ROLE %1").arg(user)});
    }
};
LIVE_SERVER_TESTS(LiveSchemaTest);

QString Lower(const DbConnectionValues& v, const QString& name)
{
    return GetDbmsKind(v.driver) == DbmsKind::PostgreSql ? name.toLower() : name;
}

TEST_P(LiveSchemaTest, ColumnModelOfEveryKind)
{
    const std::vector<DbColumn> expected = StandardColumns();
    ASSERT_EQ(db->columns.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DbColumn& c = db->columns[i];
        EXPECT_EQ(c.kind, expected[i].kind) << c.name.toStdString();
        EXPECT_EQ(c.displayName, expected[i].displayName) << c.name.toStdString();
        EXPECT_EQ(c.width, 1000000 / int32_t(expected.size()));
        EXPECT_EQ(c.order, int32_t(i));
        EXPECT_TRUE(c.visible);
        if (i >= size_t(DbFirstUserColumn)) {
            // The server's own name: the mixed case survives on every server.
            EXPECT_EQ(c.name, expected[i].name);
            EXPECT_EQ(c.indexed, expected[i].indexed && c.kind != DbValueKind::Image)
                << c.name.toStdString();
            EXPECT_EQ(c.defaultValue, DbLastInputDefault);
        }
    }
    EXPECT_EQ(db->columns[StandardColumn("Weight")].scale, 2);
    EXPECT_LT(db->versionOrder, 0);

    // The configuration rows as the server keeps them.
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT CNAME FROM TBCFGPZ WHERE CID = '%1'")
                                  .arg(Lower(values, QStringLiteral("SampleCount")))}),
              QStringList{QStringLiteral("Display SampleCount")});
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBCFGPZ")}),
              QStringList{QString::number(expected.size() + 1)});
}

TEST_P(LiveSchemaTest, ExistingDatabaseAndSecondSchemaRun)
{
    // The database exists: creating it again counts as done.
    EXPECT_TRUE(CreateDbDatabase(values));
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
    // A second schema run fails, says so once, and leaves the first schema as it was.
    EXPECT_FALSE(CreateDbSchema(*db, StandardColumns()));
    EXPECT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBCFGPZ")}),
              QStringList{QString::number(StandardColumns().size() + 1)});
}

TEST_P(LiveSchemaTest, NewDatabaseThroughTheWizardValues)
{
    if (server->kind == DbmsKind::Sqlite) {
        // A new file: the wizard makes it, with the schema, and the browser opens on it.
        COdbcSourceImpl wizard;
        wizard.drivers = {values.driver};
        wizard.selected = 0;
        wizard.database = values.database + QStringLiteral("-new.db");
        ASSERT_FALSE(QFileInfo::exists(wizard.database));
        ASSERT_TRUE(OnDbNewFinish(wizard, StandardColumns()))
            << ui->messages.join(QLatin1Char('\n')).toStdString();
        ASSERT_NE(CurrentDb(), nullptr);
        EXPECT_EQ(CurrentDb()->columns.size(), StandardColumns().size());
        EXPECT_EQ(ui->framesOpened, 1);
        OnDbDisconnect();
        DbConnectionValues created = values;
        created.database = wizard.database;
        EXPECT_EQ(RawSql(created, {QStringLiteral("SELECT COUNT(*) FROM TBCFGPZ")}),
                  QStringList{QString::number(StandardColumns().size() + 1)});
        // A path the driver cannot be handed whole is refused before anything is opened.
        wizard.database = values.database + QStringLiteral(";LoadExt=x.db");
        ui->messages.clear();
        EXPECT_FALSE(OnDbNewFinish(wizard, StandardColumns()));
        EXPECT_EQ(ui->messages, QStringList{Text("ids_dbfilepath")});
        EXPECT_FALSE(QFileInfo::exists(values.database + QStringLiteral(";LoadExt=x.db")));
        return;
    }
    // A user allowed to create databases, with no database named after them.
    const QString maker = values.database + QStringLiteral("mk");
    const bool postgres = server->kind == DbmsKind::PostgreSql;
    if (postgres)
        RawSql(values, {QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB").arg(maker)});
    else
        RawSql(values, {QStringLiteral("CREATE USER '%1'@'127.0.0.1'").arg(maker),
                        QStringLiteral("GRANT ALL ON *.* TO '%1'@'127.0.0.1'").arg(maker)});
    DbConnectionValues created = values;
    created.database = values.database + QStringLiteral("w");
    created.user = maker;
    COdbcSourceImpl wizard;
    wizard.drivers = {created.driver};
    wizard.selected = 0;
    wizard.host = created.host;
    wizard.user = created.user;
    wizard.database = created.database;
    ASSERT_TRUE(OnDbNewFinish(wizard, StandardColumns()))
        << ui->messages.join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(CurrentDb(), nullptr);
    EXPECT_EQ(CurrentDb()->databaseName, created.database);
    EXPECT_EQ(CurrentDb()->columns.size(), StandardColumns().size());
    EXPECT_EQ(ui->framesOpened, 1);
    OnDbDisconnect();
    EXPECT_EQ(CurrentDb(), nullptr);
    EXPECT_EQ(ui->framesClosed, 2);

    // Text columns take any character, four-byte ones too.
    if (!postgres) {
        EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT DEFAULT_CHARACTER_SET_NAME FROM "
                                                 "information_schema.SCHEMATA WHERE "
                                                 "SCHEMA_NAME = '%1'")
                                      .arg(created.database)}),
                  QStringList{QStringLiteral("utf8mb4")});
    }
    RawSql(values, {QStringLiteral("DROP DATABASE %1").arg(created.database),
                    postgres ? QStringLiteral("DROP ROLE %1").arg(maker)
                             : QStringLiteral("DROP USER '%1'@'127.0.0.1'").arg(maker)});
}

TEST_P(LiveSchemaTest, OnlyOurDatabasesBecomeCurrent)
{
    ASSERT_TRUE(ConnectCurrentDb(values));
    CDb* first = CurrentDb();
    ASSERT_NE(first, nullptr);

    // A database without the schema: refused, and the current one stays.
    const DbConnectionValues bare = FreshDatabase(*server);
    ui->messages.clear();
    EXPECT_FALSE(ConnectCurrentDb(bare));
    EXPECT_EQ(CurrentDb(), first);
    EXPECT_TRUE(ui->messages.contains(Text("ids_dbver")));

    // A version row with CORD 0, or another signature: refused the same way.
    RawSql(values, {QStringLiteral("UPDATE TBCFGPZ SET CORD = 0 WHERE CID = '@VER'")});
    ui->messages.clear();
    EXPECT_FALSE(ConnectCurrentDb(values));
    EXPECT_EQ(ui->messages, QStringList{Text("ids_dbver")});
    RawSql(values,
           {QStringLiteral("UPDATE TBCFGPZ SET CORD = -1, CVLIST = '{x}' WHERE CID = '@VER'")});
    EXPECT_FALSE(ConnectCurrentDb(values));
    EXPECT_EQ(CurrentDb(), first);

    // A server that does not answer (a database file that is not there): the error is shown,
    // nothing changes, and no file is made in passing.
    DbConnectionValues nowhere = values;
    nowhere.host = QStringLiteral("127.0.0.1:1");
    if (server->kind == DbmsKind::Sqlite)
        nowhere.database = values.database + QStringLiteral(".missing");
    ui->messages.clear();
    EXPECT_FALSE(ConnectCurrentDb(nowhere));
    EXPECT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(CurrentDb(), first);
    if (server->kind == DbmsKind::Sqlite) {
        EXPECT_FALSE(QFileInfo::exists(nowhere.database));
    }
    OnDbDisconnect();
}

TEST_P(LiveSchemaTest, PasswordsWithSeparatorsAndBraces)
{
    if (server->kind == DbmsKind::Sqlite)
        GTEST_SKIP() << "a database file has no users or passwords";
    const QString password = QStringLiteral("p;w}d={x ;DATABASE=nothing");
    DbConnectionValues v = PasswordUser(QStringLiteral("orbpw"), password);
    CDb withPassword;
    EXPECT_TRUE(ConnectDb(withPassword, v, true))
        << ui->messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(withPassword.databaseName, values.database);

    v.password = password + QStringLiteral("!");
    CDb wrong;
    ui->messages.clear();
    EXPECT_FALSE(ConnectDb(wrong, v, true));
    EXPECT_EQ(ui->messages.size(), 1);
    DropPasswordUser(QStringLiteral("orbpw"));
}

TEST_P(LiveSchemaTest, DropRemovesTablesAndKeepsTheDatabase)
{
    ASSERT_TRUE(ConnectCurrentDb(values));
    ui->answerYes = false;
    EXPECT_FALSE(OnDbDrop());
    EXPECT_NE(CurrentDb(), nullptr);
    EXPECT_EQ(ui->questions, QStringList{Text("ids_dbdrop")});

    ui->answerYes = true;
    EXPECT_TRUE(OnDbDrop());
    EXPECT_EQ(CurrentDb(), nullptr);
    EXPECT_EQ(ui->framesClosed, 1);
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
    const QString tables = server->kind == DbmsKind::PostgreSql
                               ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                "WHERE table_schema = 'public'")
                           : server->kind == DbmsKind::Sqlite
                               ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = "
                                                "'table' AND name NOT LIKE 'sqlite%'")
                               : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                "WHERE table_schema = '%1'")
                                     .arg(values.database);
    EXPECT_EQ(RawSql(values, {tables}), QStringList{QStringLiteral("0")});

    // Without TBIMGTX: one error, the other tables still go.
    CDb again;
    ASSERT_TRUE(ConnectDb(again, values, true));
    ASSERT_TRUE(CreateDbSchema(again, StandardColumns()));
    RawSql(values, {QStringLiteral("DROP TABLE TBIMGTX")});
    ui->messages.clear();
    DropDbSchema(again);
    EXPECT_EQ(ui->messages.size(), 1);
    EXPECT_EQ(RawSql(values, {tables}), QStringList{QStringLiteral("0")});
}

// A profile of its own with a saved connection, written as the Connect dialog writes it on a
// desktop without a secret store, and made the session's for the object's life.
struct SavedSession {
    explicit SavedSession(const DbConnectionValues& v)
    {
        saved.drivers = {v.driver};
        saved.selected = 0;
        saved.host = v.host;
        saved.user = v.user;
        saved.password = v.password;
        saved.database = v.database;
        saved.SaveToProfile(profile, nullptr);
        SetDbSession(&profile, nullptr);
    }
    ~SavedSession() { SetDbSession(nullptr, nullptr); }

    QTemporaryDir dir;
    RegistryStore store{dir.filePath(QStringLiteral("profile"))};
    RegistryProfile profile{store, RegistryProfile::profileKeyPath(QStringLiteral("Corvane"),
                                                                   QStringLiteral("Orbelund"))};
    COdbcSourceImpl saved;
};

TEST_P(LiveSchemaTest, AutoConnectFromTheProfile)
{
    const SavedSession session(values);
    EXPECT_TRUE(OnAutoConnectDb());
    ASSERT_NE(CurrentDb(), nullptr);
    EXPECT_EQ(ui->framesOpened, 0); // the start-up connection opens no frame
    ReconnectDb();
    EXPECT_NE(CurrentDb(), nullptr);
    EXPECT_EQ(ui->framesOpened, 1);
    OnDbDisconnect();
}

TEST_P(LiveSchemaTest, AReconnectKeepsThePasswordOfTheSession)
{
    if (server->kind == DbmsKind::Sqlite)
        GTEST_SKIP() << "a database file has no users or passwords";
    const QString password = QStringLiteral("s3ssion only");
    // The saved connection of a desktop without a secret store: its password is asked for.
    const DbConnectionValues v = PasswordUser(QStringLiteral("orbsession"), password);
    const SavedSession session(v);
    ASSERT_TRUE(ConnectCurrentDb(v)) << ui->messages.join(QLatin1Char('\n')).toStdString();
    // After a column change (or a new date layout) the same connection is made again.
    ReconnectDb();
    EXPECT_EQ(ui->passwordQuestions, 0);
    EXPECT_NE(CurrentDb(), nullptr);
    EXPECT_EQ(ui->framesOpened, 1);
    OnDbDisconnect();
    // The profile never holds the password, in any form.
    QFile file(session.store.filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_FALSE(written.contains("s3ssion"));
    EXPECT_FALSE(written.contains(password.toUtf8().toHex()));
    DropPasswordUser(QStringLiteral("orbsession"));
}

} // namespace
