// Against the live servers, through a relay that can take the server away and bring it back:
// a lost connection is made again and the change runs again whole, or the user is told.
#include "db/DbReconnect.h"
#include "db/DbRecordQuery.h"
#include "db/DbRecords.h"

#include "LiveServers.h"
#include "TcpRelay.h"

namespace {

class LiveReconnectTest : public LiveDbTest {
protected:
    void SetUp() override
    {
        LiveDbTest::SetUp();
        if (HasFatalFailure())
            return;
        if (server->kind == DbmsKind::Sqlite)
            GTEST_SKIP() << "a database file has no connection to lose";
        relay = std::make_unique<TcpRelay>(uint16_t(values.host.section(u':', 1).toUInt()));
        viaRelay = values;
        viaRelay.host = QStringLiteral("127.0.0.1:%1").arg(relay->port());
    }
    void TearDown() override
    {
        relay.reset();
        LiveDbTest::TearDown();
    }

    // A record with a name and one image, the other fields empty.
    bool Insert(CDb& on, const QString& name)
    {
        std::vector<DbFieldValue> v(on.columns.size() - DbFirstUserColumn);
        for (size_t k = 0; k < v.size(); ++k) {
            const DbValueKind kind = on.columns[k + DbFirstUserColumn].kind;
            v[k].value = kind == DbValueKind::Timestamp ? QVariant(QDateTime::currentDateTime())
                         : kind == DbValueKind::Date    ? QVariant(QDate::currentDate())
                         : kind == DbValueKind::Bit     ? QVariant(false)
                                                        : QVariant(QString());
        }
        v[StandardColumn("Name") - DbFirstUserColumn].value = name;
        std::vector<DbImageBlob> images(1);
        const QByteArray bytes = ("image of " + name).toUtf8();
        images[0].data = std::make_unique<uint8_t[]>(size_t(bytes.size()));
        std::memcpy(images[0].data.get(), bytes.constData(), size_t(bytes.size()));
        images[0].size = uint64_t(bytes.size());
        images[0].fileName = name + QStringLiteral(".png");
        return InsertDbRecordValues(on, v, images);
    }

    QString NameColumn() const
    {
        return server->kind == DbmsKind::PostgreSql ? QStringLiteral("\"Name\"")
                                                    : QStringLiteral("Name");
    }

    std::unique_ptr<TcpRelay> relay;
    DbConnectionValues viaRelay;
};
LIVE_SERVER_TESTS(LiveReconnectTest);

TEST_P(LiveReconnectTest, AServerThatGoesAndComesBackIsConnectedAgain)
{
    CDb remote;
    ASSERT_TRUE(ConnectDb(remote, viaRelay, true));
    ASSERT_TRUE(remote.LoadSchema());
    ASSERT_TRUE(Insert(remote, QStringLiteral("first")));
    const QString names = QStringLiteral("SELECT %1 FROM TBMAINZY ORDER BY CID").arg(NameColumn());
    const int32_t first = RawSql(values, {QStringLiteral("SELECT CID FROM TBMAINZY")})[0].toInt();
    DbRecordQuery browser(remote);
    browser.timeFrom = QDateTime::currentDateTime().addDays(-1);
    browser.timeTo = QDateTime::currentDateTime().addDays(1);
    DbPage page;
    ASSERT_EQ(browser.Requery(false, 10, page), DbRecordQuery::Outcome::Filled);
    ASSERT_EQ(page.rows.size(), 1u);

    // The server is away: an edit is refused, says why, and keeps the stored value.
    relay->stop();
    ui->messages.clear();
    const size_t name = StandardColumn("Name");
    EXPECT_EQ(UpdateDbCell(remote, name, first, QStringLiteral("changed")).result,
              DbCellResult::Failed);
    ASSERT_EQ(ui->messages.size(), 1);
    EXPECT_TRUE(ui->messages[0].startsWith(Text("ids_dberrupdate") + QStringLiteral("\n\n") +
                                           Text("ids_dblost")))
        << ui->messages[0].toStdString();
    EXPECT_EQ(RawSql(values, {names}), QStringList{QStringLiteral("first")});

    // Back again: the next change connects again and is stored whole, image included.
    relay->start();
    ui->messages.clear();
    ASSERT_TRUE(Insert(remote, QStringLiteral("second")))
        << ui->messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui->messages.isEmpty());
    EXPECT_EQ(RawSql(values, {names}),
              (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(RawSql(values, {QStringLiteral("SELECT COUNT(*) FROM TBIMGTX")}),
              QStringList{QStringLiteral("2")});

    // A restart between two changes, with nothing run meanwhile, is not seen by the user.
    relay->stop();
    relay->start();
    EXPECT_EQ(UpdateDbCell(remote, name, first, QStringLiteral("changed")).result,
              DbCellResult::Written);
    EXPECT_EQ(RawSql(values, {names}),
              (QStringList{QStringLiteral("changed"), QStringLiteral("second")}));
    // The browser's record set of the old connection reads on the new one.
    EXPECT_TRUE(browser.GoToPage(0, 10, page));
    EXPECT_TRUE(page.errorText.isEmpty()) << page.errorText.toStdString();
    ASSERT_FALSE(page.rows.empty());
    EXPECT_EQ(page.rows[0].recordId, first);
    EXPECT_TRUE(ui->messages.isEmpty()) << ui->messages.join(QLatin1Char('\n')).toStdString();
}

TEST_P(LiveReconnectTest, WhatRunsAgainAfterALostConnection)
{
    const struct {
        const char* what;
        const char* state;
        bool atCommit;
        int runs; // of the operation
        bool connectedAgain;
        const char* said; // the text of what is thrown: the key, or the operation's own
    } cases[] = {
        {"refused by the server", "23505", false, 1, false, "own"},
        {"lost while working", "08S01", false, 2, true, nullptr},
        {"lost while committing", "08S01", true, 1, true, "ids_dblostcommit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDb remote;
        ASSERT_TRUE(ConnectDb(remote, viaRelay, true));
        const uint32_t before = remote.generation();
        int runs = 0;
        QString said;
        try {
            RunDbOperation(remote, [&] {
                if (++runs > 1)
                    return;
                DbException e = DbException::Message(QStringLiteral("own"));
                e.states = {QString::fromLatin1(c.state)};
                e.atCommit = c.atCommit;
                throw e;
            });
        } catch (const DbException& e) {
            said = e.error;
        }
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(remote.generation() != before, c.connectedAgain);
        if (!c.said)
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
        else if (std::string(c.said) == "own")
            EXPECT_EQ(said, QStringLiteral("own"));
        else
            EXPECT_EQ(said, Text(c.said));
        // The connection in use works.
        EXPECT_EQ(QueryDbInt(remote, SqlStatement(QStringLiteral("SELECT COUNT(*) FROM TBCFGPZ"))),
                  int32_t(StandardColumns().size() + 1));
    }
}

} // namespace
