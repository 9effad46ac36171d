// The Report preferences page against a temporary report folder: the default template kept in
// the profile, clone names and their refusals, cloning, deleting and restoring templates, and
// opening a template with the desktop's program without a shell.
#include "app/ReportNameDlg.h"
#include "app/ReportPage.h"
#include "app/ReportTemplateEdits.h"
#include "app/TemplateOpening.h"
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/DialogMessages.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace {

// The pointer only gives the registration an initializer to run in, so it happens before main.
// GoogleTest owns the environment from then on, and nothing here may delete it.
const auto* const kReportPageApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// An existing file is overwritten, but the parent folder must exist already. A failed ASSERT
// leaves only this helper: the failure is recorded while the calling test goes on. The data is
// flushed when f is destroyed.
void WriteTemplateFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// A missing file and an empty one both read as an empty array, so comparing with non-empty
// contents also proves that the file exists.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The combo box entries are full paths. Dropping the folder, with the order kept, lets tests
// compare against plain names although the temporary folder differs on each run.
QStringList FileNames(const QComboBox* combo)
{
    QStringList names;
    for (int i = 0; i < combo->count(); ++i)
        names << QFileInfo(combo->itemText(i)).fileName();
    return names;
}

// Waits, with a deadline, until done says so.
template <class Done> bool WaitFor(Done done)
{
    // Ten seconds is the upper bound, not a delay: the loop ends as soon as the condition holds.
    // Events have to be processed meanwhile, or queued signals and callbacks would not be
    // delivered.
    QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The condition is tested once more, so that a result arriving in the last pass before the
    // deadline still counts.
    return done();
}

// ORB_SOURCE_DIR has to be set in the environment. Without it the path becomes "/res/i18n" at the
// file system root.
void LoadEnglish()
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
}

} // namespace

TEST(ReportTemplateEdits, CloneNamesAreTrimmedCutAndGivenTheirKindsExtension)
{
    // White space goes from both ends, tabs included. A limit of 256 leaves at most 255
    // characters: 256 are cut by one, 255 stay as they are.
    EXPECT_EQ(CloneNameText("  Summary \t", 256), "Summary");
    EXPECT_EQ(CloneNameText(QString(256, u'x'), 256), QString(255, u'x'));
    EXPECT_EQ(CloneNameText(QString(255, u'x'), 256), QString(255, u'x'));

    // Only the extension of the requested kind counts as present, in any case, and it is kept as
    // typed. Any other suffix is part of the name, so "Book.docx" as a workbook becomes
    // "Book.docx.xlsx" and "v1.2" becomes "v1.2.docx". One trailing dot is absorbed, giving
    // "Summary.docx" rather than "Summary..docx".
    const struct {
        const char* name;
        bool workbook;
        const char* file;
    } cases[] = {
        {"Summary", false, "Summary.docx"},      {"Summary", true, "Summary.xlsx"},
        {"Summary.", false, "Summary.docx"},     {"Summary.", true, "Summary.xlsx"},
        {"Summary.DOCX", false, "Summary.DOCX"}, {"Book.xlsx", true, "Book.xlsx"},
        {"Book.docx", true, "Book.docx.xlsx"},   {"v1.2", false, "v1.2.docx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TemplateFileName(c.name, c.workbook), c.file) << c.name << " " << c.workbook;
}

TEST(ReportTemplateEdits, CloneNamesWithForbiddenCharactersOrOfExistingTemplatesAreRefused)
{
    // One file of each kind lets the same base name be tried both where it is taken and where it
    // is free.
    QTemporaryDir dir;
    WriteTemplateFile(dir.filePath("Existing.docx"), "w");
    WriteTemplateFile(dir.filePath("Sheet.xlsx"), "x");
    using P = CloneNameProblem;
    // "../outside" is refused for its slash, while OnlyDots is for names made of nothing else. The
    // clash is looked for under the completed file name, which is why "Existing", "Existing." and
    // "Existing.docx" all meet Existing.docx.
    const struct {
        const char* name;
        bool workbook;
        P problem;
    } cases[] = {
        {"report?1", false, P::ForbiddenCharacter},
        {"a/b", false, P::ForbiddenCharacter},
        {"../outside", false, P::ForbiddenCharacter},
        {"..\\outside", true, P::ForbiddenCharacter},
        {"a<b", false, P::ForbiddenCharacter},
        {"a:b", false, P::ForbiddenCharacter},
        {"a*b", false, P::ForbiddenCharacter},
        {"a|b", false, P::ForbiddenCharacter},
        {"a\"b", false, P::ForbiddenCharacter},
        {"..", false, P::OnlyDots},
        {".", true, P::OnlyDots},
        {"Existing", false, P::SameName},
        {"Existing.docx", false, P::SameName},
        {"Existing.", false, P::SameName},
        {"Existing", true, P::None}, // Existing.xlsx is free
        {"Sheet", true, P::SameName},
        {"Sheet", false, P::None},
        {"Fresh copy", false, P::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckCloneName(c.name, c.workbook, dir.path()), c.problem)
            << c.name << " " << c.workbook;
    // Without a report folder only the characters count.
    EXPECT_EQ(CheckCloneName("Existing", false, QString()), P::None);
    EXPECT_EQ(CheckCloneName("a/b", false, QString()), P::ForbiddenCharacter);

    // ClonePath does its own check and joins only a plain file name to the folder. An empty name,
    // dots or a name with a folder part give an empty path, so a copy cannot land outside the
    // report folder.
    EXPECT_EQ(ClonePath(dir.path(), "New.docx"), QDir(dir.path()).filePath("New.docx"));
    for (const char* name : {"", ".", "..", "sub/New.docx", "../New.docx"})
        EXPECT_TRUE(ClonePath(dir.path(), QString::fromUtf8(name)).isEmpty()) << name;
}

TEST(ReportTemplateEdits, TheDefaultEntryFollowsTheStoredNameAsTheReportCommandReadsIt)
{
    // The product's template is deliberately not first: index 1 then means a match, and index 0
    // means the fallback to the first entry.
    const QStringList paths = {"/r/Alpha.docx", "/r/Orbelund.docx", "/r/Counts.xlsx"};
    const struct {
        const char* stored;
        int index;
    } cases[] = {
        {"", 1},              // nothing stored: the product word, a Word template
        {"Orbelund", 1},      // the default value as stored
        {"orbelund.DOCX", 1}, // compared without regard to case
        {"counts.xlsx", 2},
        {"Counts", 0}, // a name without extension is a Word template: none here
        {"Missing.docx", 0},
        {"../Counts.xlsx", 0},
    };
    // "Counts" is completed to "Counts.docx", which is not listed, so it yields 0 and not the
    // workbook at 2. A stored name with a folder part matches nothing either.
    for (const auto& c : cases)
        EXPECT_EQ(DefaultTemplateIndex(paths, c.stored, "Orbelund"), c.index) << c.stored;
    // An empty list has no first entry to fall back on. The result -1 is also what QComboBox uses
    // for no selection.
    EXPECT_EQ(DefaultTemplateIndex({}, "Orbelund", "Orbelund"), -1);
}

TEST(ReportTemplateEdits, ResetDeletesOnlyTemplatesAndRestoresTheDefaults)
{
    QTemporaryDir dir;
    const QString install = dir.filePath("mso");
    const QString reports = dir.filePath("reports");
    QDir().mkpath(install);
    // A folder named like a template must be neither listed nor deleted. This call also creates
    // the reports folder that the writes below need.
    QDir().mkpath(reports + "/Folder.docx");
    // G is not a hexadecimal digit, so this name cannot be decoded and the file is not restored.
    // The next one decodes as UTF-16LE: 41 00 42 00 is "AB".
    WriteTemplateFile(install + "/@4100G2.docx", "not hexadecimal");
    WriteTemplateFile(install + "/@41004200.docx", "ab");
    WriteTemplateFile(install + "/Counts.xlsx", "counts");
    WriteTemplateFile(reports + "/Mine.docx", "mine");
    // The contents differ from the installed file of the same name, so the test can tell a
    // restored workbook from one left in place.
    WriteTemplateFile(reports + "/Counts.xlsx", "edited counts");
    WriteTemplateFile(reports + "/Book.XLSX", "book");
    WriteTemplateFile(reports + "/notes.txt", "notes");
    WriteTemplateFile(reports + "/.hidden.docx", "hidden");

    const QStringList before = ListReportTemplatePaths(reports);
    // Three of the six entries count: Mine.docx, Counts.xlsx and Book.XLSX. The folder, the text
    // file and the hidden document are left out. This is an ASSERT because before[0] is read next.
    ASSERT_EQ(before.size(), 3);
    EXPECT_EQ(QFileInfo(before[0]).fileName(), "Mine.docx"); // Word templates first
    EXPECT_EQ(QFileInfo(before[0]).absolutePath(), QFileInfo(reports).absoluteFilePath());

    // Templates are deleted first and the defaults copied in afterwards. The user's own templates
    // are therefore gone for good, while entries the listing skips are untouched.
    ResetReportTemplates(reports, install);
    EXPECT_FALSE(QFile::exists(reports + "/Mine.docx"));
    EXPECT_FALSE(QFile::exists(reports + "/Book.XLSX"));
    EXPECT_EQ(Read(reports + "/AB.docx"), "ab");
    EXPECT_EQ(Read(reports + "/Counts.xlsx"), "counts");
    EXPECT_EQ(Read(reports + "/notes.txt"), "notes");
    EXPECT_EQ(Read(reports + "/.hidden.docx"), "hidden");
    EXPECT_TRUE(QFileInfo(reports + "/Folder.docx").isDir());
    // The two are AB.docx and Counts.xlsx, so nothing was restored from the undecodable name.
    EXPECT_EQ(ListReportTemplatePaths(reports).size(), 2);

    // No report folder: nothing listed, nothing touched.
    EXPECT_TRUE(ListReportTemplatePaths(QString()).isEmpty());
    // The empty folder name needs its own handling because QDir takes an empty path as the current
    // directory.
    EXPECT_EQ(DeleteReportTemplates(QString()), 0);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own temporary
// folder, empty profile and empty records.
class ReportPageTest : public ::testing::Test {
protected:
    // The reports folder is only named here, not created. Constructing a page creates and fills
    // it, and a test that needs it without a page has to make it itself.
    void SetUp() override
    {
        LoadEnglish();
        install = dir.filePath("mso");
        reports = dir.filePath("reports");
        QDir().mkpath(install);
        WriteTemplateFile(install + "/@4F007200620065006C0075006E006400.docx", "main");
        WriteTemplateFile(install + "/Short.docx", "short");
        WriteTemplateFile(install + "/Counts.xlsx", "counts");
        store = std::make_unique<RegistryStore>(dir.filePath("registry"));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        // The context borrows the profile, so the fixture has to outlive each page built on it.
        context.profile = profile.get();
        // Messages are recorded and answered with the answer member instead of being shown, so no
        // modal dialog can block a test. The lambda holds this and must not stay installed beyond
        // the fixture's life.
        previousHook = SetDialogMessageHook([this](MsgIcon icon, const QString& text) {
            messages.push_back({icon, text});
            return answer;
        });
    }
    // Without this, a later message would call into a destroyed fixture.
    void TearDown() override { SetDialogMessageHook(previousHook); }

    // The page's outside effects become words in events, so tests can check both that they
    // happened and in which order. The hooks are returned by value, and a test may change them
    // before constructing its page.
    ReportPageHooks Hooks()
    {
        ReportPageHooks hooks;
        hooks.reportFolder = reports;
        hooks.installFolder = install;
        hooks.product = "Orbelund";
        hooks.clearRecovery = [this] { events << "clear"; };
        hooks.editTemplate = [this](const QString& path, QWidget*) {
            events << "edit " + QFileInfo(path).fileName();
        };
        // An empty cloneName stands for a cancelled dialog. The name is handed over without the
        // dialog's checks, which lets a test reach failures in the copying itself.
        hooks.askCloneName = [this](bool workbook, QWidget*) -> std::optional<QString> {
            events << QString("ask %1").arg(workbook ? "workbook" : "document");
            return cloneName;
        };
        return hooks;
    }
    int IndexOf(const CReportPage& page, const QString& fileName) const
    {
        return int(FileNames(page.templateCombo()).indexOf(fileName));
    }
    // The handler is called directly, so the test does not depend on whether setting the index
    // from code triggers it. A name that is not in the list gives index -1 and clears the
    // selection.
    void Choose(CReportPage& page, const QString& fileName)
    {
        page.templateCombo()->setCurrentIndex(IndexOf(page, fileName));
        page.OnTemplateChanged();
    }

    QTemporaryDir dir;
    QString install, reports;
    // The order of these members matters: the profile is built on the store and the context points
    // to the profile, and members are destroyed in reverse order.
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    PreferencesContext context;
    DialogMessageHook previousHook;
    std::vector<std::pair<MsgIcon, QString>> messages;
    bool answer = true;
    QStringList events;
    std::optional<QString> cloneName;
};

TEST_F(ReportPageTest, AnEmptyFolderGetsTheDefaultsAndTheProductTemplateIsChosen)
{
    // The constructor alone fills the missing folder, and does so before it builds the list.
    CReportPage page(context, Hooks());
    // "@4F00..." is "Orbelund" in UTF-16LE hexadecimal.
    EXPECT_EQ(Read(reports + "/Orbelund.docx"), "main");
    EXPECT_EQ(events, QStringList{"clear"});
    const QStringList names = FileNames(page.templateCombo());
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.last(), "Counts.xlsx");
    EXPECT_EQ(page.templateCombo()->currentText(), QDir(reports).filePath("Orbelund.docx"));
    EXPECT_EQ(page.tipEdit()->toPlainText(), i18n_string("ids_reporttip"));
    EXPECT_TRUE(page.deleteButton()->isEnabled());
    EXPECT_TRUE(page.editButton()->isEnabled());
    EXPECT_TRUE(page.cloneButton()->isEnabled());
    // Preselecting the default is not a change by the user, so there is nothing to apply yet.
    EXPECT_FALSE(page.IsModified());

    // The choice reaches the profile through Apply only, as a file name.
    Choose(page, "Counts.xlsx");
    EXPECT_TRUE(page.IsModified());
    // The fallback "unset" shows that the entry is absent, which an empty result would not.
    EXPECT_EQ(profile->getString("Settings", "Report", "unset"), "unset");
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(profile->getString("Settings", "Report", "unset"), "Counts.xlsx");

    // A page made later shows the stored choice; a folder with templates is left alone.
    events.clear();
    CReportPage again(context, Hooks());
    EXPECT_EQ(QFileInfo(again.templateCombo()->currentText()).fileName(), "Counts.xlsx");
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(ReportPageTest, AStoredNameThatMatchesNothingSelectsTheFirstEntry)
{
    profile->writeString("Settings", "Report", "Gone.docx");
    CReportPage page(context, Hooks());
    EXPECT_EQ(page.templateCombo()->currentIndex(), 0);
}

TEST_F(ReportPageTest, CloneCopiesUnderTheNewNameAndOpensTheCopy)
{
    CReportPage page(context, Hooks());
    Choose(page, "Counts.xlsx");
    // This drops the "clear" recorded while the page filled the folder.
    events.clear();

    // Cancelled: nothing happens.
    cloneName.reset();
    page.OnCloneTemplate();
    EXPECT_EQ(events, QStringList{"ask workbook"});
    EXPECT_EQ(page.templateCombo()->count(), 3);

    events.clear();
    cloneName = "Counts for May";
    page.OnCloneTemplate();
    // The typed name has no extension; the selected template's kind supplies ".xlsx". The copy is
    // opened only after the name has been given.
    EXPECT_EQ(events, (QStringList{"ask workbook", "edit Counts for May.xlsx"}));
    EXPECT_EQ(Read(reports + "/Counts for May.xlsx"), "counts");
    EXPECT_EQ(FileNames(page.templateCombo()).last(), "Counts for May.xlsx");
    // The selection stays on the template that was cloned.
    EXPECT_EQ(QFileInfo(page.templateCombo()->currentText()).fileName(), "Counts.xlsx");
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(page.cloneButton()->isEnabled());
}

TEST_F(ReportPageTest, AFailedCloneSaysWhyAndAddsNothing)
{
    CReportPage page(context, Hooks());
    Choose(page, "Short.docx");
    // A folder that is not empty occupies the target name, so the copy can neither replace it nor
    // be renamed over it.
    QDir().mkpath(reports + "/Taken.docx/inside");
    events.clear();
    cloneName = "Taken";
    page.OnCloneTemplate();
    // No "edit" follows, since there is no copy to open.
    EXPECT_EQ(events, QStringList{"ask document"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, MsgIcon::Exclamation);
    EXPECT_FALSE(messages[0].second.isEmpty());
    EXPECT_EQ(page.templateCombo()->count(), 3);
    EXPECT_TRUE(QFileInfo(reports + "/Taken.docx/inside").isDir());
    // The failed copy must not leave a partial file behind in the report folder.
    EXPECT_FALSE(QFile::exists(reports + "/Taken.docx.part"));
    EXPECT_TRUE(page.editButton()->isEnabled());
}

TEST_F(ReportPageTest, DeleteAsksFirstAndNeverEmptiesTheList)
{
    CReportPage page(context, Hooks());
    Choose(page, "Short.docx");
    // Choosing an entry marked the page as modified. Resetting the flag ties the later checks to
    // the deletion alone.
    page.SetModified(false);

    answer = false;
    page.OnDeleteTemplate();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].first, MsgIcon::Question);
    EXPECT_EQ(messages[0].second, i18n_string("ids_deleteitem"));
    EXPECT_TRUE(QFile::exists(reports + "/Short.docx"));
    EXPECT_EQ(page.templateCombo()->count(), 3);
    EXPECT_FALSE(page.IsModified());

    answer = true;
    page.OnDeleteTemplate();
    EXPECT_FALSE(QFile::exists(reports + "/Short.docx"));
    EXPECT_EQ(FileNames(page.templateCombo()), (QStringList{"Orbelund.docx", "Counts.xlsx"}));
    // After a deletion the first entry is selected. That changes the choice, so the page counts as
    // modified.
    EXPECT_EQ(page.templateCombo()->currentIndex(), 0);
    EXPECT_TRUE(page.IsModified());

    // This removes Orbelund.docx, the selected first entry, and leaves Counts.xlsx alone in the
    // list.
    page.OnDeleteTemplate();
    EXPECT_EQ(page.templateCombo()->count(), 1);
    // With one template left the button is off and the handler does nothing.
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    messages.clear();
    page.OnDeleteTemplate();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(ListReportTemplatePaths(reports).size(), 1);
}

TEST_F(ReportPageTest, ResetRestoresTheDefaultsAfterAskingAndEditOpensTheSelection)
{
    CReportPage page(context, Hooks());
    cloneName = "Extra";
    page.OnCloneTemplate();
    // A default template is altered here, so that the reset has to overwrite it and not merely add
    // what is missing.
    WriteTemplateFile(reports + "/Counts.xlsx", "edited");
    ASSERT_EQ(page.templateCombo()->count(), 4);

    answer = false;
    events.clear();
    page.OnResetTemplates();
    // A refused reset must leave the recovery data alone as well as the files.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(QFile::exists(reports + "/Extra.docx"));

    answer = true;
    page.OnResetTemplates();
    // The refused question was recorded too, so only the last message belongs to this call.
    EXPECT_EQ(messages.back().second, i18n_string("ids_reportresall"));
    EXPECT_EQ(events, QStringList{"clear"});
    EXPECT_FALSE(QFile::exists(reports + "/Extra.docx"));
    EXPECT_EQ(Read(reports + "/Counts.xlsx"), "counts");
    EXPECT_EQ(page.templateCombo()->count(), 3);
    EXPECT_EQ(QFileInfo(page.templateCombo()->currentText()).fileName(), "Orbelund.docx");

    events.clear();
    Choose(page, "Counts.xlsx");
    page.OnEditTemplate();
    // The recovery data is cleared before the template is opened. Opening a fresh clone, by
    // contrast, records no "clear".
    EXPECT_EQ(events, (QStringList{"clear", "edit Counts.xlsx"}));
}

TEST_F(ReportPageTest, WithoutAReportFolderThePageIsEmptyAndItsButtonsOff)
{
    ReportPageHooks hooks = Hooks();
    hooks.reportFolder.clear();
    CReportPage page(context, hooks);
    EXPECT_EQ(page.templateCombo()->count(), 0);
    EXPECT_FALSE(page.editButton()->isEnabled());
    EXPECT_FALSE(page.cloneButton()->isEnabled());
    EXPECT_FALSE(page.deleteButton()->isEnabled());
    // The handlers are called although their buttons are off, so they have to check for a missing
    // selection themselves before using any hook.
    page.OnEditTemplate();
    page.OnCloneTemplate();
    EXPECT_TRUE(events.isEmpty());
    // Applying with nothing selected succeeds but writes nothing, so an empty name never replaces
    // a stored one here.
    EXPECT_TRUE(page.OnApply());
    EXPECT_EQ(profile->getString("Settings", "Report", "unset"), "unset");
}

TEST_F(ReportPageTest, TheNameDialogRefusesBadAndTakenNamesAndStaysOpen)
{
    // No page is built in this test, so the folder has to be created by hand.
    QDir().mkpath(reports);
    WriteTemplateFile(reports + "/Existing.docx", "w");
    CReportNameDlg dlg(false, reports);
    EXPECT_EQ(dlg.edit()->maxLength(), 256);
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    const struct {
        const char* typed;
        const char* message; // null: accepted
    } cases[] = {
        {"report?1", "ids_filenr"},      {"../Existing", "ids_filenr"},
        {"..", "ids_filenamedots"},
        {"Existing", "ids_errsamename"}, {" Existing.docx ", "ids_errsamename"},
        {"  Fresh  ", nullptr},
    };
    for (const auto& c : cases) {
        messages.clear();
        // The same dialog serves all cases. Resetting the result keeps an earlier outcome from
        // passing for the current one.
        dlg.setResult(QDialog::Rejected);
        dlg.edit()->setText(QString::fromUtf8(c.typed));
        EXPECT_TRUE(dlg.okButton()->isEnabled()) << c.typed;
        // A bad name shows up only here: the OK button is enabled for any of these texts, and
        // accept() checks the name before it closes the dialog.
        dlg.accept();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u) << c.typed;
            EXPECT_EQ(messages[0].first, MsgIcon::Information);
            EXPECT_EQ(messages[0].second, i18n_string(c.message)) << c.typed;
            EXPECT_EQ(dlg.result(), QDialog::Rejected) << c.typed;
        } else {
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            // The accepted name is trimmed but has no extension yet.
            EXPECT_EQ(dlg.acceptedName(), "Fresh");
        }
    }
    // The same name is free for the other kind.
    CReportNameDlg workbook(true, reports);
    workbook.edit()->setText("Existing");
    workbook.accept();
    EXPECT_EQ(workbook.result(), QDialog::Accepted);
}

// Each test has its own folder, so the recorded arguments of one run cannot be mistaken for those
// of another.
class TemplateOpeningTest : public ::testing::Test {
protected:
    // A stand-in for the desktop's opener: records its arguments, one a line, and ends with
    // the given code.
    QString Opener(int exitCode)
    {
        const QString path = dir.filePath(QString("opener%1").arg(exitCode));
        // The arguments go to a temporary file that is then renamed, so a test that sees "args"
        // finds it complete. Quoting "$@" keeps an argument with spaces in one piece.
        WriteTemplateFile(path,
              QString("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\n"
                      "mv '%1.tmp' '%1'\nexit %2\n")
                  .arg(dir.filePath("args"))
                  .arg(exitCode)
                  .toUtf8());
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(TemplateOpeningTest, ThePathIsOneArgumentAndNotReadByAShell)
{
    // Read by a shell, this path would run touch, split at the spaces and end at the semicolon.
    // The document itself need not exist, because the opener only writes down what it is given.
    const QString path = dir.filePath("My $(touch pwned) report; x.docx");
    int failures = 0;
    OpenWithDesktopProgram(
        path, [&] { ++failures; }, Opener(0));
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(dir.filePath("args")); }));
    // One more pass over the events lets a failure report that is already queued reach the counter
    // before it is checked.
    QCoreApplication::processEvents();
    // A single line holding the whole path proves that exactly one argument arrived, unchanged.
    EXPECT_EQ(Read(dir.filePath("args")), path.toUtf8() + "\n");
    // A relative touch would write to the working directory of whichever process ran it, so both
    // likely places are checked.
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    EXPECT_EQ(failures, 0);
}

TEST_F(TemplateOpeningTest, NoProgramForTheFileOrNoOpenerIsReported)
{
    // Both callbacks hold this counter by reference, so each report is waited for before the next
    // step.
    int failures = 0;
    OpenWithDesktopProgram(
        dir.filePath("a.docx"), [&] { ++failures; }, Opener(3));
    // Here the opener does start, and the failure is known only from its exit code 3.
    EXPECT_TRUE(WaitFor([&] { return failures == 1; }));
    // This opener does not exist, so there is no exit code at all; the failed start has to reach
    // the same callback.
    OpenWithDesktopProgram(
        dir.filePath("a.docx"), [&] { ++failures; }, dir.filePath("missing"));
    EXPECT_TRUE(WaitFor([&] { return failures == 2; }));
}
