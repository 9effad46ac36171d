// The microscope edition's record dialog: what OK hands back (the file, container, limits, MP4
// options and rename flag), the fields it refuses with the dialog kept open, and the question
// before an existing file is replaced.
#include "app/RecordRenameDlg.h"
#include "app/RecordWizardDlg.h"
#include "platform/i18n/I18n.h"
#include "tests/ReadOnlyFolder.h"
#include "ui/widgets/EditControls.h"
#include "view/ViewServices.h"

#include "QtAppEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <functional>

namespace {

const auto* const kRecordWizardApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct RecordWizardDlgTest : ::testing::Test {
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    // The folder is only named, not made, and the name carries no extension. Fields not set here
    // keep the defaults of RecordWizardChoice.
    RecordWizardChoice Initial() const
    {
        RecordWizardChoice c;
        c.folder = dir.filePath(QStringLiteral("rec"));
        c.name = QStringLiteral("20250101-120000");
        return c;
    }
    // The question returns the fixture's answer as it is when asked, so a test can change it
    // before each dialog. Refusals and questions are collected instead of shown.
    RecordWizardHooks Hooks()
    {
        RecordWizardHooks h;
        h.refuse = [this](const QString& t) { refused << t; };
        h.ask = [this](const QString& t) {
            asked << t;
            return answer;
        };
        return h;
    }
    QTemporaryDir dir;
    QStringList refused, asked;
    bool answer = false;
};

TEST_F(RecordWizardDlgTest, OkHandsBackWhatTheFieldsSay)
{
    CRecordWizardDlg dlg(Initial(), Hooks());
    const QString chosen = dir.filePath(QStringLiteral("chosen/deeper"));
    dlg.folderEdit()->setText(QStringLiteral("  %1  ").arg(chosen));
    // The extension typed with the name is the container's own: it is not doubled.
    dlg.nameEdit()->setText(QStringLiteral(" cells day 3.AVI "));
    dlg.containerList()->setCurrentIndex(1);
    EXPECT_FALSE(dlg.qualityBox()->isEnabled()) << "MP4 options are for MP4 files";
    // In this dialog MP4 is index 0 and AVI is 1, unlike the record page, where MP4 is 2. The list
    // goes back to AVI afterwards, so the choice below is for an AVI file.
    dlg.containerList()->setCurrentIndex(0);
    EXPECT_TRUE(dlg.qualityBox()->isEnabled());
    dlg.containerList()->setCurrentIndex(1);
    dlg.frameLimitCheck()->setChecked(true);
    dlg.frameLimitEdit()->setText(QStringLiteral("250"));
    dlg.timeLimitCheck()->setChecked(false);
    // Text that is no number, left in a field whose limit is off: it must neither be refused nor
    // keep the dialog from closing.
    dlg.timeLimitEdit()->setText(QStringLiteral("not read while off"));
    // The box is disabled for AVI, but that only stops the user's input. The quality and speed set
    // here are handed back all the same.
    dlg.qualityBox()->setValue(40);
    dlg.speedList()->setCurrentIndex(3);
    dlg.renameCheck()->setChecked(true);
    dlg.accept();
    ASSERT_EQ(dlg.result(), QDialog::Accepted) << refused.join(QLatin1Char('|')).toStdString();
    const RecordWizardChoice& c = dlg.choice();
    EXPECT_EQ(c.folder, QDir::cleanPath(chosen));
    EXPECT_TRUE(QDir(chosen).exists()) << "the folder is made";
    // The blanks around the name and the typed ".AVI" are gone, whatever its case;
    // RecordWizardPath then adds the container's own ".avi".
    EXPECT_EQ(c.name, QStringLiteral("cells day 3"));
    EXPECT_EQ(RecordWizardPath(c), QDir(chosen).filePath(QStringLiteral("cells day 3.avi")));
    EXPECT_TRUE(c.limitFrameOn);
    EXPECT_EQ(c.limitFrame, 250u);
    EXPECT_FALSE(c.limitTimeOn);
    EXPECT_EQ(c.mp4Quality, 40);
    EXPECT_EQ(c.mp4Speed, 3);
    EXPECT_TRUE(c.showRename);
    EXPECT_TRUE(refused.isEmpty());
}

// Each refusal keeps the dialog open, says why and puts the focus on the field.
TEST_F(RecordWizardDlgTest, RefusedFieldsKeepTheDialogOpen)
{
    // A file where a folder level should be: no folder can be made below it, not even by root.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile plainFile(plain);
    ASSERT_TRUE(plainFile.open(QIODevice::WriteOnly));
    plainFile.close();
    // A read-only home: the folder is named with the system's reason.
    const QString home = dir.filePath(QStringLiteral("home"));
    // Made before the folder is set read-only, which needs it on disk.
    ASSERT_TRUE(QDir().mkpath(home));
    const ReadOnlyFolder readOnly(home);
    ASSERT_TRUE(readOnly.active());
    const QString unwritable =
        QStringLiteral("The folder cannot be written to. Please choose another folder.\n");
    // The expected text has three sources: a message key, else the whole text, else, with both
    // empty, the path-too-long message. The field is a function because each row's dialog is made
    // only in the loop.
    struct Case {
        const char* what;
        std::function<void(CRecordWizardDlg&)> change;
        const char* message; // or the whole text:
        QString text;
        std::function<QWidget*(CRecordWizardDlg&)> field;
    } cases[] = {
        {"empty name", [](CRecordWizardDlg& d) { d.nameEdit()->setText(QStringLiteral("  ")); },
         "ids_errnullname", {}, [](CRecordWizardDlg& d) { return d.nameEdit(); }},
        {"name with a slash",
         [](CRecordWizardDlg& d) { d.nameEdit()->setText(QStringLiteral("../up")); }, "ids_filenr",
         {}, [](CRecordWizardDlg& d) { return d.nameEdit(); }},
        {"name of dots", [](CRecordWizardDlg& d) { d.nameEdit()->setText(QStringLiteral("..")); },
         "ids_filenamedots", {}, [](CRecordWizardDlg& d) { return d.nameEdit(); }},
        {"name of one dot", [](CRecordWizardDlg& d) { d.nameEdit()->setText(QStringLiteral(".")); },
         "ids_filenamedots", {}, [](CRecordWizardDlg& d) { return d.nameEdit(); }},
        {"time limit 0",
         [](CRecordWizardDlg& d) {
             // The limit has to be on, since a limit that is off does not have its field read.
             d.timeLimitCheck()->setChecked(true);
             d.timeLimitEdit()->setText(QStringLiteral("0"));
         },
         "ids_outofrange", {}, [](CRecordWizardDlg& d) { return d.timeLimitEdit(); }},
        {"time limit above ten hours",
         [](CRecordWizardDlg& d) {
             d.timeLimitCheck()->setChecked(true);
             // Ten hours are 36000 seconds, so this is the first value above them.
             d.timeLimitEdit()->setText(QStringLiteral("36001"));
         },
         "ids_outofrange", {}, [](CRecordWizardDlg& d) { return d.timeLimitEdit(); }},
        {"frame limit not a number",
         [](CRecordWizardDlg& d) {
             d.frameLimitCheck()->setChecked(true);
             // Digits followed by a letter are refused as a whole, not read as 12.
             d.frameLimitEdit()->setText(QStringLiteral("12a"));
         },
         "ids_integerinvalid", {}, [](CRecordWizardDlg& d) { return d.frameLimitEdit(); }},
        {"folder too long",
         [](CRecordWizardDlg& d) {
             // 305 characters. The row gives neither key nor text, so the expected message is
             // built from the field's own PathLimit().
             d.folderEdit()->setText(QStringLiteral("/tmp/") + QString(300, QLatin1Char('a')));
         },
         nullptr, {}, [](CRecordWizardDlg& d) { return d.folderEdit(); }},
        {"folder below a file",
         [plain](CRecordWizardDlg& d) {
             // "plain" is a file, so making "sub" below it fails with ENOTDIR, the reason the
             // expected text ends with.
             d.folderEdit()->setText(plain + QStringLiteral("/sub"));
         },
         nullptr,
         unwritable + plain + QStringLiteral("/sub: ") +
             QString::fromLocal8Bit(std::strerror(ENOTDIR)),
         [](CRecordWizardDlg& d) { return d.folderEdit(); }},
        {"folder in a read-only home",
         [home](CRecordWizardDlg& d) {
             d.folderEdit()->setText(home + QStringLiteral("/Videos"));
         },
         nullptr,
         unwritable + home + QStringLiteral("/Videos: ") +
             QString::fromLocal8Bit(std::strerror(readOnly.code())),
         [](CRecordWizardDlg& d) { return d.folderEdit(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        refused.clear();
        // A new dialog for each row, so that only the row's own change can be what is refused.
        CRecordWizardDlg dlg(Initial(), Hooks());
        // Needed for the checks below: a dialog that was never shown is not visible and cannot
        // hold the focus.
        dlg.show();
        c.change(dlg);
        dlg.accept();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        // The result alone would not tell a dialog still open from one that was rejected, as both
        // give Rejected; being visible does.
        EXPECT_TRUE(dlg.isVisible());
        ASSERT_EQ(refused.size(), 1);
        const QString expected = c.message        ? i18n_string(QString::fromLatin1(c.message))
                                 : !c.text.isEmpty() ? c.text
                                                     : PathTooLongText(dlg.folderEdit()->PathLimit());
        EXPECT_EQ(refused.constFirst(), expected);
        // Lets pending window and focus events arrive before the focus is read.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.field(dlg));
        // Closes this dialog before the next row shows its own and expects the focus there.
        dlg.reject();
    }
}

TEST_F(RecordWizardDlgTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const RecordWizardChoice initial = Initial();
    ASSERT_TRUE(QDir().mkpath(initial.folder));
    // The path comes from the same choice the dialogs start with, so accepting them unchanged
    // meets this file.
    QFile existing(RecordWizardPath(initial));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // Both answers run against the one file made above. The question has to come each time, and
    // only "yes" lets the dialog be accepted.
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        asked.clear();
        answer = yes;
        CRecordWizardDlg dlg(initial, Hooks());
        dlg.accept();
        ASSERT_EQ(asked.size(), 1);
        // The question names the file with the platform's separators, so the path is converted
        // before it is looked for.
        EXPECT_TRUE(
            asked.constFirst().contains(QDir::toNativeSeparators(RecordWizardPath(initial))));
        EXPECT_EQ(dlg.result() == QDialog::Accepted, yes);
    }
}

} // namespace

// The rename question of a quick recording is titled and offers the proposed name selected, so
// that a name typed replaces it instead of being added to it.
TEST_F(RecordWizardDlgTest, RenameQuestionOffersTheProposedNameSelected)
{
    CRecordRenameDlg dlg(QStringLiteral("20250101-120000"));
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Rename"));
    EXPECT_EQ(dlg.edit()->selectedText(), QStringLiteral("20250101-120000"));
    // Typed as keys, because only typing depends on the selection: setText would replace the name
    // in any case and prove nothing.
    QTest::keyClicks(dlg.edit(), QStringLiteral("night1"));
    EXPECT_EQ(dlg.edit()->text(), QStringLiteral("night1"));
}

// The rename question of a recording keeps itself open for a name that is no file's, saying why.
TEST_F(RecordWizardDlgTest, RenameQuestionRefusesNamesOfDotsForTheirOwnReason)
{
    QStringList shown;
    // The services are shared by the whole program, so the messages of the dialogs below land in
    // "shown" instead of in a box that waits for a click.
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 0;
    };
    // Blanks are dropped before the name is judged, so " . " counts as dots. "../up" has dots too,
    // but its slash makes it a name no file can have, and that message is the one shown.
    const struct {
        const char* typed;
        const char* message; // null: accepted
    } cases[] = {
        {"..", "ids_filenamedots"},
        {" . ", "ids_filenamedots"},
        {"../up", "ids_filenr"},
        {" run 2 ", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        shown.clear();
        // A new dialog for each row, so that the result of an earlier one cannot pass for this
        // one's.
        CRecordRenameDlg dlg(QStringLiteral("20250101-120000"));
        dlg.edit()->setText(QString::fromUtf8(c.typed));
        dlg.accept();
        if (c.message) {
            EXPECT_NE(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(shown, QStringList{i18n_string(QString::fromLatin1(c.message))});
        } else {
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(dlg.name(), QStringLiteral("run 2"));
            EXPECT_TRUE(shown.isEmpty());
        }
    }
    // The callback refers to the local "shown", so it must not stay in the shared services after
    // this test ends.
    TheViewServices().messageBox = nullptr;
}
