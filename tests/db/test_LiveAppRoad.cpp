// The application's road to the database: the start-up message connects to the saved
// database, and the Database menu disconnects and drops, against the live servers.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "db/DbSession.h"
#include "db/OdbcSourceImpl.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"

#include "LiveServers.h"
#include "tests/view/wnd/WidgetApp.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>

namespace {

const auto* const App = ::testing::AddGlobalTestEnvironment(new WidgetApp("orbelund"));

class LiveAppRoadTest : public LiveDbTest {
protected:
    void SetUp() override
    {
        LiveDbTest::SetUp();
        if (HasFatalFailure())
            return;
        COdbcSourceImpl saved;
        saved.drivers = {values.driver};
        saved.selected = 0;
        saved.host = values.host;
        saved.user = values.user;
        saved.database = values.database;
        saved.SaveToProfile(profile, nullptr);
        SetDbSession(&profile, nullptr);
        MainFrameConfig config;
        config.watchDevices = false;
        config.messages = [this](MessageIcon, const QString& text) { shown << text; };
        frame = std::make_unique<CMainFrame>(std::move(config));
    }
    void TearDown() override
    {
        OnDbDisconnect();
        frame.reset();
        SetDbSession(nullptr, nullptr);
        LiveDbTest::TearDown();
    }
    QTemporaryDir dir;
    RegistryStore store{dir.filePath(QStringLiteral("profile"))};
    RegistryProfile profile{store, RegistryProfile::profileKeyPath(QStringLiteral("Corvane"),
                                                                   QStringLiteral("Orbelund"))};
    std::unique_ptr<CMainFrame> frame;
    QStringList shown;
};
LIVE_SERVER_TESTS(LiveAppRoadTest);

TEST_P(LiveAppRoadTest, StartupMessageConnectsAndTheMenuDisconnectsAndDrops)
{
    QAction* drop = frame->command(Cmd::DbDrop);
    QAction* disconnect = frame->command(Cmd::DbDisconnect);
    ASSERT_TRUE(drop && disconnect);
    EXPECT_FALSE(drop->isEnabled());
    EXPECT_FALSE(disconnect->isEnabled());

    ASSERT_TRUE(PostMessage(frame->handle(), Msg::DatabaseAutoConnect, 0, 0));
    Drain();
    ASSERT_NE(CurrentDb(), nullptr) << ui->messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(CurrentDb()->databaseName, values.database);
    EXPECT_TRUE(drop->isEnabled());
    EXPECT_TRUE(disconnect->isEnabled());
    EXPECT_EQ(ui->framesOpened, 0);

    disconnect->trigger();
    EXPECT_EQ(CurrentDb(), nullptr);

    ASSERT_TRUE(PostMessage(frame->handle(), Msg::DatabaseAutoConnect, 0, 0));
    Drain();
    ASSERT_NE(CurrentDb(), nullptr);
    ui->answerYes = true;
    drop->trigger();
    EXPECT_EQ(CurrentDb(), nullptr);
    EXPECT_EQ(ui->questions, QStringList{Text("ids_dbdrop")});
    EXPECT_EQ(RawSql(values, {server->kind == DbmsKind::PostgreSql
                                  ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                   "WHERE table_schema = 'public'")
                                  : QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                   "WHERE table_schema = '%1'")
                                        .arg(values.database)}),
              QStringList{QStringLiteral("0")});

    // Without a schema the start-up connection is refused with the version message.
    ui->messages.clear();
    ASSERT_TRUE(PostMessage(frame->handle(), Msg::DatabaseAutoConnect, 0, 0));
    Drain();
    EXPECT_EQ(CurrentDb(), nullptr);
    EXPECT_TRUE(ui->messages.contains(Text("ids_dbver")));
}

TEST_P(LiveAppRoadTest, DatabaseMenuUnderView)
{
    QMenu* view = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == Text("ids_menu_view"))
            view = a->menu();
    ASSERT_NE(view, nullptr);
    QMenu* database = nullptr;
    for (QAction* a : view->actions())
        if (a->text() == Text("ids_menu_database"))
            database = a->menu();
    ASSERT_NE(database, nullptr);
    QStringList entries;
    for (QAction* a : database->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{Text("ids_menu_setup"), QStringLiteral("-"),
                                    Text("ids_menu_dbconnect"), Text("ids_menu_dbdisconnect"),
                                    QStringLiteral("-"), Text("ids_menu_dbinsert"),
                                    QStringLiteral("-"), Text("ids_menu_dboptions")}));
}

} // namespace
