// The measurement list's workbook and HTML report: written among the user's reports, opened in
// the desktop's program, and where there is none the user learns where the file is.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DesktopDocuments.h"
#include "ui/widgets/DialogMessages.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs the measurement pane's exports on a real temporary folder and collects the message texts
// they raise instead of showing dialogs. SetUp puts one point in a layer, makes its controller the
// active one and redirects three process-wide settings: the documents folder, the desktop opener
// and the message hook. TearDown undoes these, because the hook and the active controller point
// into the fixture. The tests export, wait in WaitForMessage until a text lands in `shown`, and
// compare both that text and the state of the disk.
class ExportsOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare against literal English sentences as well as looked-up ones, so the
        // language is fixed to English. The texts are found through ORB_SOURCE_DIR, which must be
        // set in the environment.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
        MeasureDefaults = MakeInitialMeasureDefaults();
        CLayer* layer = controller.AddLayer();
        layer->AddShape(std::make_unique<Point>(POINT{10, 20}));
        SetActiveMeasureController(&controller);
        SetWrittenDocumentFolder(dir.filePath(QStringLiteral("Reports")));
        // A desktop without a program for the files: the opener says so (xdg-open's code 3).
        QFile opener(dir.filePath(QStringLiteral("opener")));
        ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
        opener.write("#!/bin/sh\nexit 3\n");
        // The script must be closed before it is run: closing flushes its text, and Linux refuses
        // to execute a file that is still open for writing.
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        SetDesktopOpener(opener.fileName());
        // The hook captures the fixture, so it may not outlive it. Its icon check applies to each
        // message a test raises, the failed saves included.
        previous = SetDialogMessageHook([this](MsgIcon icon, const QString& text) {
            EXPECT_EQ(icon, MsgIcon::Exclamation);
            shown << text;
            return true;
        });
    }
    void TearDown() override
    {
        SetDialogMessageHook(previous);
        SetDesktopOpener({});
        SetWrittenDocumentFolder({});
        SetActiveMeasureController(nullptr);
        MeasureDefaults = MakeInitialMeasureDefaults();
    }
    // Returns at once if a text has already been collected, otherwise keeps the event loop turning
    // for up to ten seconds. A message that never comes therefore fails the caller's ASSERT
    // instead of hanging the run.
    bool WaitForMessage()
    {
        QDeadlineTimer deadline(10000);
        while (shown.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !shown.isEmpty();
    }
    // A folder that does not exist gives an empty list, so the callers' size check also catches an
    // export that wrote elsewhere.
    QStringList Written() const
    {
        return QDir(dir.filePath(QStringLiteral("Reports"))).entryList(QDir::Files);
    }

    // Each test gets its own fixture and so its own empty folder, which is why the tests can
    // expect exactly one report. The folder and its contents go when the fixture is destroyed.
    QTemporaryDir dir;
    MeasureController controller{WindowHandle{}, nullptr};
    DialogMessageHook previous;
    QStringList shown;
};

TEST_F(ExportsOpen, AWorkbookWithoutASpreadsheetProgramIsKeptAndNamed)
{
    CMeasurementPane pane;
    // The export counts as successful once the file is written; the opener's failure is reported
    // only through the message.
    ASSERT_TRUE(pane.ExportWorkbook());
    const QStringList files = Written();
    ASSERT_EQ(files.size(), 1) << files.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(files[0].startsWith(i18n_string(QStringLiteral("ids_measurelist")) + u' '));
    EXPECT_TRUE(files[0].endsWith(QStringLiteral(".xlsx")));
    QFile book(QDir(dir.filePath(QStringLiteral("Reports"))).filePath(files[0]));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_TRUE(book.read(4) == QByteArray("PK\x03\x04", 4)); // a workbook is a zip package
    ASSERT_TRUE(WaitForMessage());
    // The whole list is compared, so a second message would fail the test just as a wrong text
    // would.
    EXPECT_EQ(shown, QStringList{i18n_string(QStringLiteral("ids_noexcel")) +
                                 QStringLiteral("\n\nThe file is saved as:\n") +
                                 QDir::toNativeSeparators(book.fileName())});
}

TEST_F(ExportsOpen, AnHtmlReportWithoutABrowserIsKeptAndNamed)
{
    CMeasurementPane pane;
    ASSERT_TRUE(pane.ExportHtmlReport());
    const QStringList files = Written();
    ASSERT_EQ(files.size(), 1) << files.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(files[0].endsWith(QStringLiteral(".html")));
    const QString path = QDir(dir.filePath(QStringLiteral("Reports"))).filePath(files[0]);
    QFile page(path);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("<html"));
    ASSERT_TRUE(WaitForMessage());
    EXPECT_EQ(shown, QStringList{i18n_string(QStringLiteral("ids_nohtml")) +
                                 QStringLiteral("\n\nThe file is saved as:\n") +
                                 QDir::toNativeSeparators(path)});
}

// An export whose file cannot be written says which file could not be saved and why, and leaves
// nothing behind.
TEST_F(ExportsOpen, AnExportThatCannotBeWrittenSaysTheFileWasNotSavedAndWhy)
{
    // A folder that is a file: the system refuses with "Not a directory".
    QFile blocker(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Export {
        const char* what;
        const char* name;
        // Gives the three exports one signature, so that a single loop can run them although two
        // of them take a further argument.
        std::function<bool(CMeasurementPane&, const QString&)> write;
    };
    const Export exports[] = {
        {"CSV", "list.csv", [](CMeasurementPane& p, const QString& f) { return p.ExportCsv(f); }},
        {"HTML report", "list.html",
         [](CMeasurementPane& p, const QString& f) { return p.ExportHtmlReport(f, false); }},
        {"workbook", "list.xlsx",
         [](CMeasurementPane& p, const QString& f) { return p.ExportWorkbook(f, false); }},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.what);
        // `shown` is shared by all rounds. Without this, WaitForMessage would return at once on
        // the message of the round before.
        shown.clear();
        const QString path = blocker.fileName() + u'/' + QLatin1String(e.name);
        CMeasurementPane pane;
        EXPECT_FALSE(e.write(pane, path));
        ASSERT_TRUE(WaitForMessage());
        ASSERT_EQ(shown.size(), 1);
        const QString head = QStringLiteral("The file %1 could not be saved.\n").arg(path);
        EXPECT_TRUE(shown.front().startsWith(head)) << shown.front().toStdString();
        // The head ends with the line break, so any longer text carries a reason after it. The
        // reason's wording comes from the system and is not compared.
        EXPECT_GT(shown.front().size(), head.size()) << "no reason given";
        EXPECT_FALSE(QFileInfo::exists(path));
    }
}

} // namespace
