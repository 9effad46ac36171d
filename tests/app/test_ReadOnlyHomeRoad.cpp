// A read-only home (also a full disk): the run goes on with what the user chose in Preferences,
// and folders the user did not touch do not hold Preferences up.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/QuickSavePages.h"
#include "app/ScopeApp.h"
#include "image/PackedDib.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/MiscPage.h"
#include "ui/widgets/TreeOptionsCtrl.h"
#include "ui/widgets/PreferencesSheet.h"
#include "view/ViewCommands.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "ProgramInstallation.h"
#include "QtAppEnvironment.h"
#include "tests/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTimer>

#include <functional>

namespace {

const auto* const kReadOnlyHomeApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class ReadOnlyHomeRoad : public ::testing::Test {
protected:
    void TearDown() override { Drain(); }
};

// Runs Preferences; inspect gets the sheet inside its modal loop.
void RunPreferences(CMainFrame* frame, const std::function<void(CPreferencesSheet*)>& inspect)
{
    bool reached = false;
    QTimer::singleShot(0, [&] {
        auto* sheet = dynamic_cast<CPreferencesSheet*>(QApplication::activeModalWidget());
        if (!sheet)
            return;
        reached = true;
        inspect(sheet);
        if (sheet->isVisible())
            sheet->reject();
    });
    frame->command(PrefCmd::Preferences)->trigger();
    EXPECT_TRUE(reached) << "no preferences sheet";
}

int PageIndex(const CPreferencesSheet* sheet, const char* pageClass)
{
    for (int i = 0; i < sheet->pageCount(); ++i)
        if (std::string(sheet->pageSlots()[size_t(i)].pageClass) == pageClass)
            return i;
    return -1;
}

CQuickSavePage* QuickSavePage(CPreferencesSheet* sheet)
{
    return dynamic_cast<CQuickSavePage*>(sheet->page(PageIndex(sheet, "CQuickSavePage")));
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

// Preferences ▸ Quick Save ▸ another folder ▸ OK while the settings file cannot be written: the
// next quick save goes to that folder and Preferences shows it; only the file keeps the old one.
TEST_F(ReadOnlyHomeRoad, AQuickSaveFolderChosenInPreferencesHoldsForTheRun)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem({},
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString old = install.root.path() + QStringLiteral("/old");
    const QString chosen = install.root.path() + QStringLiteral("/chosen");
    {
        Profile before(QString::fromLatin1(product));
        before.profile.writeString("QuickSave", "Path", old);
    }
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    Drain();
    // From here on no write of the settings file gets through.
    const QString settings =
        RegistryStore::productFolder(QStringLiteral("Corvane"), QString::fromLatin1(product));
    ASSERT_TRUE(QDir(settings).mkdir(QStringLiteral("registry.txt.tmp")));

    RunPreferences(frame, [&](CPreferencesSheet* sheet) {
        CQuickSavePage* page = QuickSavePage(sheet);
        ASSERT_NE(page, nullptr);
        page->folderEdit()->setText(chosen);
        emit page->folderEdit()->textEdited(chosen);
        sheet->accept();
        EXPECT_FALSE(sheet->isVisible());
    });
    Drain();

    // A capture not saved yet, quick-saved.
    CScopeFrame* capture = frame->OpenImageFrame(ViewStill, true);
    ShowImageInView(capture->view(), AllocateDib(40, 30, 24), {}, 1, 1, QString(), nullptr, true,
                    0);
    capture->view()->OnCommand(ViewCmd::QuickSave);
    Drain();
    EXPECT_EQ(FilesBelow(chosen).size(), 1) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(FilesBelow(old).isEmpty());

    RunPreferences(frame, [&](CPreferencesSheet* sheet) {
        CQuickSavePage* page = QuickSavePage(sheet);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->folderEdit()->text().toStdString(), chosen.toStdString());
    });
    // The user was told once that the settings are not kept.
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("The settings could not be saved to")))
        << shown.front().toStdString();
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
    Profile after(QString::fromLatin1(product));
    EXPECT_EQ(after.profile.getString("QuickSave", "Path", QString()).toStdString(), old.toStdString());
}

// The quick-save folder lies in a read-only home. Preferences opens at the Quick Save page; the
// user changes only the Misc page: OK takes that change without a word about the folder the user
// never touched.
TEST_F(ReadOnlyHomeRoad, AnUntouchedQuickSavePageDoesNotHoldUpOk)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem({},
                     "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString home = install.root.path() + QStringLiteral("/home");
    const QString pictures = home + QStringLiteral("/Pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    {
        Profile before(QString::fromLatin1(product));
        before.profile.writeString("QuickSave", "Path", pictures);
    }
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    Drain();
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    shown.clear();

    RunPreferences(frame, [&](CPreferencesSheet* sheet) {
        ASSERT_EQ(sheet->currentPage(), PageIndex(sheet, "CQuickSavePage"));
        ASSERT_EQ(QuickSavePage(sheet)->folderEdit()->text().toStdString(),
                  pictures.toStdString());
        sheet->setCurrentPage(PageIndex(sheet, "CMiscPage"));
        auto* misc = dynamic_cast<CMiscPage*>(sheet->page(PageIndex(sheet, "CMiscPage")));
        ASSERT_NE(misc, nullptr);
        misc->tree()->SetRadioIndex(misc->item("ids_miscuistyle"), 2);
        sheet->accept();
        EXPECT_FALSE(sheet->isVisible()) << "OK took the change";
    });
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(app.settings().uiStyle, 2);
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}
