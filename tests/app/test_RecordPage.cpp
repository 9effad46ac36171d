// The record page: its example is the name the next recording really gets, the MP4 options,
// the limits' checks and what Apply writes.
#include "app/RecordFileName.h"
#include "app/RecordNameOptionsDlg.h"
#include "app/RecordPage.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "tests/ReadOnlyFolder.h"
#include "ui/widgets/EditControls.h"
#include "ui/widgets/ModalChoosers.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The initializer registers the environment before main runs, in time for the first test.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* const kRecordPageApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// GoogleTest makes a new fixture object for each test, so the registry, the counter and the list
// of refusals start empty every time.
struct RecordPageTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        // Runs once for the suite. The tests compare messages with the English texts, which are
        // read from the source tree that ORB_SOURCE_DIR names.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        // The profile is built on the store, so the store has to be made first.
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        context.profile = profile.get();
        // Only the path is set here; a test that needs the folder on disk makes it itself.
        folder = dir.filePath(QStringLiteral("rec"));
    }
    // The hooks capture the fixture and read folder and counter when they are called, so a test
    // can set either before it makes its page. With counter 0 the next number is 1, shown as 0001.
    RecordPageHooks Hooks()
    {
        RecordPageHooks h;
        h.refuse = [this](const QString& t) { refused << t; };
        h.folder = [this] { return folder; };
        // The base folder comes back unchanged, so expected paths have no level between folder and
        // file name.
        h.subfolder = [](const QString& base, int) { return base; };
        h.nextNumber = [this] { return counter + 1; };
        return h;
    }
    // -99 comes back for an entry that is not there, which tells "not written" from a stored 0.
    int Int(const char* entry) const
    {
        return profile->getInt(QStringLiteral("Record"), QString::fromLatin1(entry), -99);
    }

    // Declared first and so destroyed last: the folder goes only after the profile and the store
    // that use it.
    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    PreferencesContext context;
    QString folder;
    uint32_t counter = 0;
    QStringList refused;
};

TEST_F(RecordPageTest, ExampleIsTheRecordingsOwnName)
{
    CRecordPage page(context, Hooks());
    page.prefixEdit()->setText(QStringLiteral("Moon"));
    page.nameFormatList()->setCurrentIndex(6);
    page.containerList()->setCurrentIndex(0);
    RecordNaming naming;
    naming.folder = folder;
    naming.title = QStringLiteral("Moon");
    naming.format = 6;
    naming.container = 0;
    // A copy, because MakeRecordFileName raises the counter it is given, while the page's hook
    // goes on reading the fixture's own.
    uint32_t c = counter;
    // The page's own time is used, not a second reading of the clock, so that the time-stamp names
    // compared below cannot fall into different seconds.
    const auto choice = MakeRecordFileName(naming, c, page.now, false, {});
    ASSERT_TRUE(choice);
    // The page shows the path with the platform's separators, so the choice's path is converted
    // before the two are compared.
    EXPECT_EQ(page.ExamplePath(false), QDir::toNativeSeparators(choice->path));
    EXPECT_TRUE(page.ExamplePath(false).endsWith(QStringLiteral("Moon-0001.ser")));
    // A time-stamp name too.
    page.nameFormatList()->setCurrentIndex(1);
    naming.format = 1;
    const auto stamped = MakeRecordFileName(naming, c, page.now, false, {});
    ASSERT_TRUE(stamped);
    EXPECT_EQ(page.ExamplePath(false), QDir::toNativeSeparators(stamped->path));
}

TEST_F(RecordPageTest, OptionOnlyForMp4AndItOpensTheEncoderOptions)
{
    // The hook is added before the page is made, because the hooks are moved into it.
    RecordPageHooks hooks = Hooks();
    std::vector<QWidget*> opened;
    hooks.recordOptions = [&](QWidget* owner) { opened.push_back(owner); };
    CRecordPage page(context, std::move(hooks));
    // Index 2 is MP4, 1 is AVI and 0 is SER. Starting with MP4 shows that the button is also
    // switched off again, not merely off from the start.
    page.containerList()->setCurrentIndex(2);
    EXPECT_TRUE(page.optionButton()->isEnabled());
    page.optionButton()->click();
    // Comparing the whole list checks two things: one click makes one call, and the owner handed
    // over is the page.
    EXPECT_EQ(opened, std::vector<QWidget*>{&page}) << "the dialog over the page";
    page.containerList()->setCurrentIndex(1);
    EXPECT_FALSE(page.optionButton()->isEnabled());
    page.containerList()->setCurrentIndex(0);
    EXPECT_FALSE(page.optionButton()->isEnabled());
}

TEST_F(RecordPageTest, LimitsAreCheckedAndClearedLimitsKeepTheirValues)
{
    // Written before the page is made, so that there is a stored value which a cleared limit could
    // overwrite.
    profile->writeInt(QStringLiteral("Record"), QStringLiteral("LimitTime"), 120);
    CRecordPage page(context, Hooks());
    page.timeLimitCheck()->setChecked(true);
    // One second more than ten hours (36000).
    page.timeLimitEdit()->setText(QStringLiteral("36001"));
    EXPECT_FALSE(page.OnApply());
    // value(0) gives an empty string when nothing was refused, so a missing message fails the
    // comparison instead of reading past the list.
    EXPECT_EQ(refused.value(0), i18n_string(QStringLiteral("ids_outofrange")));
    // Still the default for a missing entry: the refused Apply has not written the switch.
    EXPECT_EQ(Int("bLimitTime"), -99);
    // The field still holds 36001. With its check box cleared that text no longer matters, so the
    // next refusal is about the prefix and the last Apply goes through.
    page.timeLimitCheck()->setChecked(false);
    page.frameLimitCheck()->setChecked(false);
    page.prefixEdit()->setText(QStringLiteral("a*"));
    // Without this the range message would still be the first entry and hide the one for the
    // prefix.
    refused.clear();
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(refused.value(0), i18n_string(QStringLiteral("ids_filenr")));
    page.prefixEdit()->setText(QStringLiteral("Moon"));
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(Int("bLimitTime"), 0);
    EXPECT_EQ(Int("bLimitFrame"), 0);
    EXPECT_EQ(Int("LimitTime"), 120); // kept
    // The frame limit had no stored value, and applying it switched off does not add one.
    EXPECT_EQ(Int("LimitFrame"), -99);
    EXPECT_EQ(profile->getString(QStringLiteral("Record"), QStringLiteral("Title"), QString()),
              QStringLiteral("Moon"));
}

// The folder field's browse button: the chooser starts at the recordings' folder, the folder
// chosen shows in the field and the example at once, and OK stores it as Record\Path.
TEST_F(RecordPageTest, FolderFieldBrowsesForTheFolderThatOkStores)
{
    const QString chosen = dir.filePath(QStringLiteral("night 1"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    std::vector<ChooserRequest> asked;
    // The hook answers in place of the chooser and notes each request. It has to stay in scope
    // until the browse action has been triggered.
    const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
        asked.push_back(r);
        return ChooserAnswer{chosen, 0, {}};
    });
    ASSERT_TRUE(QDir().mkpath(folder));
    CRecordPage page(context, Hooks());
    page.prefixEdit()->setText(QStringLiteral("Moon"));
    // An ASSERT, since the next line dereferences the action.
    ASSERT_NE(page.folderEdit()->browseAction(), nullptr);
    page.folderEdit()->browseAction()->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].kind, ChooserKind::Folder);
    EXPECT_EQ(asked[0].initial, folder);
    // These three checks stand before OnApply because the field, the modified mark and the example
    // have to follow the choice at once.
    EXPECT_EQ(page.folderEdit()->text(), chosen);
    EXPECT_TRUE(page.IsModified());
    EXPECT_TRUE(page.ExamplePath(false).startsWith(QDir::toNativeSeparators(chosen)));
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(profile->getString(QStringLiteral("Record"), QStringLiteral("Path"), QString()), chosen);
}

// A folder typed longer than the page keeps: refused with the browse button's message, the field
// keeps what was typed, and the cut folder is neither stored nor made.
TEST_F(RecordPageTest, ALongTypedFolderIsRefusedNotCut)
{
    CRecordPage page(context, Hooks());
    // The 300 letters alone are more than the 260 characters the page keeps, however short the
    // temporary folder's path is.
    const QString typed = dir.filePath(QStringLiteral("long/") + QString(300, u'r'));
    page.folderEdit()->clear();
    // Typed key by key, as QLineEdit reports textEdited for typing but not for setText, and as a
    // length limit on the field would cut typed text.
    QTest::keyClicks(page.folderEdit(), typed);
    EXPECT_EQ(page.folderEdit()->text(), typed);
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(refused, QStringList{i18n_string(QStringLiteral("ids_pathtoolong")).arg(260)});
    // "long" is the parent that would have to be made first, so its absence shows that no part of
    // the path was made.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("long"))));
    EXPECT_EQ(profile->getString(QStringLiteral("Record"), QStringLiteral("Path"), QString()),
              QString());
}

} // namespace

namespace {

// The quick record page opens the file-name options of quick recordings and says what quick
// recording does.
TEST_F(RecordPageTest, QuickRecordPageOpensTheNameOptions)
{
    QStringList opened;
    RecordPageHooks hooks = Hooks();
    // A missing owner gets a text of its own, so the comparison below also fails when the dialog
    // would open without a parent window.
    hooks.fileNameOptions = [&](QWidget* owner) { opened << (owner ? "names" : "names, no owner"); };
    CQuickRecordPage page(context, hooks);
    ASSERT_NE(page.fileNameOptionsButton(), nullptr);
    ASSERT_NE(page.directoryOptionsButton(), nullptr);
    page.fileNameOptionsButton()->click();
    EXPECT_EQ(opened, QStringList{"names"});
    ASSERT_NE(page.noteLabel(), nullptr);
    EXPECT_TRUE(page.noteLabel()->text().contains(QStringLiteral("wizard")));
}

// Directory Options picks the quick recordings' folder: kept only on OK (Cancel leaves the
// stored one), and checked as a typed folder is: one longer than a folder field keeps is refused
// at once with the browse button's message, one that cannot be written in on OK with the folder
// and the system's reason.
TEST_F(RecordPageTest, DirectoryOptionsKeepTheFolderOnlyOnOkAndCheckItAsTyped)
{
    // Only a value to recognise later: the folder is not made, and the chooser is expected to
    // start at the hook's folder instead.
    const QString stored = QStringLiteral("/stored/before");
    profile->writeString(QStringLiteral("Record"), QStringLiteral("Path"), stored);
    // Reads the profile anew at every call, so each check sees what is stored at that moment.
    const auto path = [this] {
        return profile->getString(QStringLiteral("Record"), QStringLiteral("Path"), QString());
    };
    const QString chosen = dir.filePath(QStringLiteral("night 2"));
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    // The chooser hook holds this by reference: changing it between clicks changes the folder the
    // next click chooses.
    QString answer;
    std::vector<ChooserRequest> asked;
    const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
        asked.push_back(r);
        return ChooserAnswer{answer, 0, {}};
    });

    {
        CQuickRecordPage page(context, Hooks());
        // Makes the whole path 290 characters whatever the temporary folder's length: with a path
        // of 20, 269 letters and the slash make up the rest. That is 30 over the limit of 260.
        answer = dir.filePath(QString(290 - dir.path().size() - 1, u'd'));
        ASSERT_EQ(answer.size(), 290);
        page.directoryOptionsButton()->click();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].kind, ChooserKind::Folder);
        EXPECT_EQ(asked[0].title, QStringLiteral("Directory Options"));
        EXPECT_EQ(asked[0].initial, folder);
        // The message is there although OnApply has not been called: the length is checked at the
        // click, and the refused choice leaves the page unmodified.
        EXPECT_EQ(refused, QStringList{i18n_string(QStringLiteral("ids_pathtoolong")).arg(260)});
        EXPECT_FALSE(page.IsModified());

        answer = chosen;
        page.directoryOptionsButton()->click();
        EXPECT_TRUE(page.IsModified());
        EXPECT_EQ(path(), stored) << "nothing is kept before OK";
        // Preferences ▸ Cancel: the page goes without its Apply.
    }
    // Checked again after the page is destroyed, since its destructor must not store the choice or
    // make the folder either.
    EXPECT_EQ(path(), stored);
    EXPECT_FALSE(QFileInfo::exists(chosen));

    {
        // A new page with the same answer, this time applied: OK both stores the path and makes
        // the folder, which did not exist until now.
        CQuickRecordPage page(context, Hooks());
        page.directoryOptionsButton()->click();
        EXPECT_TRUE(page.OnApply());
        EXPECT_EQ(path(), chosen);
        EXPECT_TRUE(QFileInfo(chosen).isDir());
    }

    // Stays in scope to the end of the test, so home is read-only while the page below tries to
    // use a folder in it.
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    {
        refused.clear();
        CQuickRecordPage page(context, Hooks());
        // This folder does not exist, so it would have to be made inside the read-only home. The
        // click accepts it; the refusal comes with OnApply.
        answer = home + QStringLiteral("/Videos");
        page.directoryOptionsButton()->click();
        EXPECT_FALSE(page.OnApply());
        EXPECT_EQ(refused, QStringList{QStringLiteral("The folder cannot be written to. Please "
                                                      "choose another folder.\n") +
                                       answer + QStringLiteral(": ") +
                                       QString::fromLocal8Bit(std::strerror(readOnly.code()))});
        // Still the folder stored by the block before: a refused one does not replace it.
        EXPECT_EQ(path(), chosen);
    }
}

// A read-only home: the page shown with its folder as it was does not hold up OK; a folder the
// user typed there is refused, named with the system's reason.
TEST_F(RecordPageTest, OnlyAFolderTheUserChangedIsCheckedAndARefusalNamesItAndWhy)
{
    const QString home = dir.filePath(QStringLiteral("home"));
    // Set before the page is made, because the page takes its folder from the hook and shows it in
    // the field.
    folder = home + QStringLiteral("/Videos/Orbelund");
    // Has to come before home is made read-only, as the levels below it could not be made
    // afterwards.
    ASSERT_TRUE(QDir().mkpath(folder));
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    CRecordPage page(context, Hooks());
    ASSERT_EQ(page.folderEdit()->text(), folder);
    page.prefixEdit()->setText(QStringLiteral("Moon"));
    EXPECT_TRUE(page.OnApply());
    EXPECT_TRUE(refused.isEmpty()) << refused.join(u'|').toStdString();
    EXPECT_EQ(profile->getString(QStringLiteral("Record"), QStringLiteral("Title"), QString()),
              QStringLiteral("Moon"));

    const QString typed = home + QStringLiteral("/Other");
    page.folderEdit()->setText(typed);
    // setText does not emit textEdited, so the signal is sent by hand; it is what marks the folder
    // as changed by the user.
    emit page.folderEdit()->textEdited(typed);
    EXPECT_FALSE(page.OnApply());
    EXPECT_EQ(refused, QStringList{QStringLiteral("The folder cannot be written to. Please choose "
                                                  "another folder.\n") +
                                   typed + QStringLiteral(": ") +
                                   QString::fromLocal8Bit(std::strerror(readOnly.code()))});
}

// The name options refuse a prefix a file name cannot hold and show the name the next quick
// recording gets.
TEST_F(RecordPageTest, QuickRecordNameOptions)
{
    // Title, format 6 (numbered) and the next number. The number is shown as given, 12 as 0012,
    // with nothing added.
    CRecordNameOptionsDlg dialog(QStringLiteral("Moon"), 6, 12);
    EXPECT_EQ(dialog.exampleLabel()->text(), QStringLiteral("Moon-0012.mp4"));
    dialog.titleEdit()->setText(QStringLiteral("a|b"));
    dialog.refuse = [this](const QString& text) { refused << text; };
    dialog.accept();
    // Rejected is also the value a QDialog starts with, so this shows that accept() did not go
    // through, not that the dialog was closed.
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    EXPECT_EQ(refused, QStringList{i18n_string(QStringLiteral("ids_filenr"))});
    // The blanks around the title are dropped when it is accepted: title() gives "Sun".
    dialog.titleEdit()->setText(QStringLiteral(" Sun "));
    dialog.formatList()->setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(dialog.title(), QStringLiteral("Sun"));
    EXPECT_EQ(dialog.format(), 1);
}

} // namespace
