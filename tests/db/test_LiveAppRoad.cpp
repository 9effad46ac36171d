// The application's road to the database: the start-up message connects to the saved
// database, and the Database menu disconnects and drops, against the live servers.
#include "app/DatabaseWindows.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "db/DbSession.h"
#include "db/OdbcSourceImpl.h"
#include "db/wnd/DbFrame.h"
#include "db/wnd/DbRecordModel.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "platform/win/WindowMessages.h"

#include "LiveServers.h"
#include "tests/view/wnd/WidgetApp.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>

namespace {

// Registered while statics are initialised, so its set-up runs before the first test. GoogleTest
// owns the object and deletes it.
const auto* const kLiveAppRoadApp = ::testing::AddGlobalTestEnvironment(new WidgetApp("orbelund"));

// Every test starts with a connection saved in a profile of its own and a main window, but not yet
// connected. The connection is made by posting the start-up message, as the application does, and
// Drain lets the queued message run.
class LiveAppRoadTest : public LiveDbTest {
protected:
    void SetUp() override
    {
        LiveDbTest::SetUp();
        // A failed ASSERT in the base class leaves only the base SetUp, so this one has to stop by
        // itself before it uses the connection values.
        if (HasFatalFailure())
            return;
        COdbcSourceImpl saved;
        saved.drivers = {values.driver};
        saved.selected = 0;
        saved.host = values.host;
        saved.user = values.user;
        saved.database = values.database;
        // No password store is passed here; the restart test saves again with one.
        saved.SaveToProfile(profile, nullptr);
        // The session gets the address of the profile member, so TearDown has to take it away
        // again before the member is destroyed.
        SetDbSession(&profile, nullptr);
        MainFrameConfig config;
        config.watchDevices = false;
        // Collects the texts, since a real message box would wait for a user.
        config.messages = [this](MessageIcon, const QString& text) { shown << text; };
        frame = std::make_unique<CMainFrame>(std::move(config));
    }
    // GoogleTest calls this even when SetUp failed, so the frame may be null here and there may be
    // no connection. The connection is closed first, while the window and the profile still exist,
    // and the base class comes last.
    void TearDown() override
    {
        OnDbDisconnect();
        frame.reset();
        SetDbSession(nullptr, nullptr);
        LiveDbTest::TearDown();
    }
    // The application's own frame hooks, over the main window of the moment, and the window
    // shown.
    void ShowWindows()
    {
        // Starts from a copy of the hooks in force, so those that the installation does not
        // replace stay as they were.
        DbUiHooks hooks = DbUi();
        DatabaseWindowsContext context;
        // Reads the member at each call instead of keeping a pointer. The restart test replaces
        // the frame after the hooks are installed, and a kept pointer would then lead to the
        // destroyed window.
        context.mainFrame = [this] { return frame.get(); };
        context.profile = &profile;
        context.tempFolder = dir.filePath(QStringLiteral("tmp"));
        InstallDatabaseWindowHooks(hooks, context);
        SetDbUiHooks(hooks);
        frame->resize(1400, 900);
        frame->show();
    }
    // The saved connection made at start-up, and Connect... opening the browser on it.
    void OpenBrowser()
    {
        ASSERT_TRUE(PostMessage(frame->handle(), Msg::DatabaseAutoConnect, 0, 0));
        Drain();
        // The source passed is a default one that names no server: the browser is to open on the
        // connection the message has already made.
        ASSERT_TRUE(OnDbConnect(COdbcSourceImpl{}));
        Drain();
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // profile goes before the store it refers to, and the store before the folder that holds it.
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
    // The start-up message only connects; it opens no browser window.
    EXPECT_EQ(ui->framesOpened, 0);

    disconnect->trigger();
    EXPECT_EQ(CurrentDb(), nullptr);

    // Connecting a second time shows that disconnecting left the saved values in the profile.
    // Dropping also needs an open connection.
    ASSERT_TRUE(PostMessage(frame->handle(), Msg::DatabaseAutoConnect, 0, 0));
    Drain();
    ASSERT_NE(CurrentDb(), nullptr);
    // Dropping asks first, and this answers the question with yes; exactly one question is
    // expected.
    ui->answerYes = true;
    drop->trigger();
    EXPECT_EQ(CurrentDb(), nullptr);
    EXPECT_EQ(ui->questions, QStringList{Text("ids_dbdrop")});
    // Asks the server itself for the number of tables, so 0 means that the tables are gone and not
    // merely emptied. Each kind of server keeps its list elsewhere: PostgreSQL under the schema
    // public, SQLite in sqlite_master next to its own tables, and the remaining kind under the
    // database's name.
    EXPECT_EQ(RawSql(values, {server->kind == DbmsKind::PostgreSql
                                  ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                                   "WHERE table_schema = 'public'")
                              : server->kind == DbmsKind::Sqlite
                                  ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type "
                                                   "= 'table' AND name NOT LIKE 'sqlite%'")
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
    // The menu is found by its shown text, taken from the same Text lookup, so no wording is fixed
    // here.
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
    // Separators are entered as "-", so the comparison checks their places as well as the order of
    // the commands.
    for (QAction* a : database->actions())
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(entries, (QStringList{Text("ids_menu_setup"), QStringLiteral("-"),
                                    Text("ids_menu_dbconnect"), Text("ids_menu_dbdisconnect"),
                                    QStringLiteral("-"), Text("ids_menu_dbinsert"),
                                    QStringLiteral("-"), Text("ids_menu_dboptions")}));
}

TEST_P(LiveAppRoadTest, RefreshOnTheViewMenuReadsTheRecordsAgain)
{
    ShowWindows();
    OpenBrowser();
    CDbFrame* browser = CurrentDbFrame();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->model()->rowCount(), 0);

    QMenu* view = nullptr;
    for (QAction* a : frame->menuBar()->actions())
        if (a->text() == Text("ids_menu_view"))
            view = a->menu();
    ASSERT_NE(view, nullptr);
    QAction* refresh = nullptr;
    // Looks for the number in the action's data and not for its text, so that the text can be
    // checked on its own below. Separators are passed over.
    for (QAction* a : view->actions())
        if (!a->isSeparator() && a->data().toUInt() == 31257)
            refresh = a;
    ASSERT_NE(refresh, nullptr) << "Refresh is not on the View menu";
    EXPECT_EQ(refresh->text(), Text("ids_menu_refresh"));

    // A record stored by another program shows after Refresh.
    RawSql(values, {server->kind == DbmsKind::PostgreSql
                        ? QStringLiteral("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE) VALUES "
                                         "(NEXTVAL('SMAINXL'), NOW(), '')")
                    : server->kind == DbmsKind::Sqlite
                        ? QStringLiteral("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE) VALUES "
                                         "(NULL, datetime('now', 'localtime'), '')")
                        : QStringLiteral("INSERT INTO TBMAINZY (CID, CTIME, CIMAGE) VALUES "
                                         "(NULL, NOW(), '')")});
    // The new row must not be there yet, or the count after Refresh would prove nothing.
    EXPECT_EQ(browser->model()->rowCount(), 0);
    // No menu is really opened in the test, so the signal is sent by hand; without it the enabled
    // state could be out of date.
    emit view->aboutToShow(); // the menu's enabled states, as when it opens
    ASSERT_TRUE(refresh->isEnabled());
    refresh->trigger();
    Drain();
    EXPECT_EQ(browser->model()->rowCount(), 1);
}

TEST_P(LiveAppRoadTest, DisconnectLeavesTheOtherWindowsAsTheyWere)
{
    ShowWindows();
    // Another document window, then the browser in front of it.
    QMdiSubWindow* other = frame->OpenChildFrame(new QWidget, 0, true);
    ASSERT_NE(other, nullptr);
    Drain();
    // Without this starting state, the check at the end of the test would say nothing about what
    // disconnecting does.
    ASSERT_TRUE(other->isMaximized());
    OpenBrowser();
    ASSERT_NE(CurrentDbFrame(), nullptr);

    frame->command(Cmd::DbDisconnect)->trigger();
    Drain();
    EXPECT_EQ(CurrentDbFrame(), nullptr);
    // The window left fills the document area again, as after closing any window.
    EXPECT_TRUE(other->isVisible());
    EXPECT_TRUE(other->isMaximized());
}

// The section of a column in the open browser frame, or -1.
int FrameSection(const char* column)
{
    // With no browser open the loop below does not run at all, and the result is -1.
    const CDbFrame* f = CurrentDbFrame();
    // A hidden column has no section, so a section number is no index into the columns; columnAt
    // translates it. The result is the header's logical index, which stays the same when the user
    // drags the section elsewhere.
    for (int s = 0; f && s < f->model()->columnCount(); ++s)
        if (CurrentDb()->columns[size_t(f->model()->columnAt(s))].name == QLatin1String(column))
            return s;
    return -1;
}

// Everything the program wrote below a folder, as one text.
QByteArray FilesBelow(const QString& folder)
{
    QByteArray all;
    // Hidden files and subfolders are included, since the caller wants to show that a text was
    // written nowhere.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

TEST_P(LiveAppRoadTest, RestartFindsColumnsAndConnectionAsLeft)
{
    // A connection with a password, saved as the Connect dialog saves it; the password may only
    // go to the secret store.
    const QString password = QStringLiteral("Rs7!pw;x");
    DbConnectionValues withPassword = values;
    // Only here is an account with a password created on the server. The other kinds keep their
    // user, and the password is still saved and looked for.
    if (server->kind == DbmsKind::MySql) {
        withPassword.user = values.database + QStringLiteral("u");
        RawSql(values, {QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'")
                            .arg(withPassword.user, password),
                        QStringLiteral("GRANT ALL ON %1.* TO '%2'@'127.0.0.1'")
                            .arg(values.database, withPassword.user)});
    }
    MemoryPasswordStore secrets(true);
    COdbcSourceImpl saved;
    saved.drivers = {values.driver};
    saved.selected = 0;
    saved.host = values.host;
    saved.user = withPassword.user;
    saved.password = password;
    saved.database = values.database;
    // Replaces what SetUp saved, this time with a store that can take the password.
    saved.SaveToProfile(profile, &secrets);
    SetDbSession(&profile, &secrets);

    ShowWindows();

    // Used before and after the restart; it captures by reference, so the second call posts to the
    // new window. An ASSERT in a lambda leaves only the lambda, which is why each call is followed
    // by a check for fatal failures.
    const auto start = [&] {
        ASSERT_TRUE(PostMessage(frame->handle(), Msg::DatabaseAutoConnect, 0, 0));
        Drain();
        ASSERT_NE(CurrentDb(), nullptr) << ui->messages.join(QLatin1Char('\n')).toStdString();
        COdbcSourceImpl dialog;
        dialog.LoadFromProfile(profile, &secrets, {values.driver});
        ASSERT_TRUE(OnDbConnect(dialog));
        Drain();
        ASSERT_NE(CurrentDbFrame(), nullptr);
    };
    start();
    if (HasFatalFailure())
        return;
    QHeaderView* header = CurrentDbFrame()->list()->horizontalHeader();
    const int name = FrameSection("Name");
    ASSERT_GE(name, 0);
    header->resizeSection(name, 90);
    // Taken from the column after the resize, to be compared exactly with what the second start
    // loads.
    const int32_t nameWidth = CurrentDb()->columns[StandardColumn("Name")].width;
    CurrentDbFrame()->hideColumn(FrameSection("Small"));
    header = CurrentDbFrame()->list()->horizontalHeader();
    // The sections are looked up again because hiding a column can shift those behind it.
    // moveSection wants visual positions, hence the translation through visualIndex.
    header->moveSection(header->visualIndex(FrameSection("Ratio")), 0);
    Drain();

    // The program ends: the frame, the connection and the main window go.
    OnDbDisconnect();
    EXPECT_EQ(CurrentDbFrame(), nullptr);
    frame.reset();
    // Read only after the window and the connection are gone, so anything written while closing is
    // included.
    const QByteArray written = FilesBelow(dir.path());
    EXPECT_FALSE(written.contains(password.toUtf8()));
    // The same search for the text as UTF-16, the form QString holds in memory: two bytes per
    // unit, so 8 characters make 16 bytes.
    EXPECT_FALSE(written.contains(
        QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)));

    // And starts again on the same profile.
    MainFrameConfig config;
    config.watchDevices = false;
    config.messages = [this](MessageIcon, const QString& text) { shown << text; };
    // The hooks need no second installation, since they ask the fixture for its current frame.
    frame = std::make_unique<CMainFrame>(std::move(config));
    frame->resize(1400, 900);
    frame->show();
    start();
    if (HasFatalFailure())
        return;
    EXPECT_EQ(CurrentDb()->databaseName, values.database);
    EXPECT_EQ(CurrentDb()->columns[StandardColumn("Name")].width, nameWidth);
    EXPECT_FALSE(CurrentDb()->columns[StandardColumn("Small")].visible);
    // The hidden column is still in the list of columns, marked as not visible, but the browser
    // gives it no section.
    EXPECT_EQ(FrameSection("Small"), -1);
    header = CurrentDbFrame()->list()->horizontalHeader();
    EXPECT_EQ(header->logicalIndex(0), FrameSection("Ratio"));
    // The width on screen may differ by two pixels, while the stored width above must match
    // exactly.
    EXPECT_NEAR(header->sectionSize(FrameSection("Name")), 90, 2);
    const std::optional<DbConnectionValues> read = ReadDbProfileValues(profile, &secrets);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->password, password);
    EXPECT_EQ(read->database, values.database);
    OnDbDisconnect();
    // The account belongs to the server and not to the test's database, so it has to be removed
    // separately, after the connection that used it is closed.
    if (server->kind == DbmsKind::MySql)
        RawSql(values, {QStringLiteral("DROP USER '%1'@'127.0.0.1'").arg(withPassword.user)});
}

} // namespace
