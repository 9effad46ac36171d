// The rename question of recordings in the running program over the SDK's emulated camera: with
// "Show the rename dialog" set, a quick recording of the microscope edition (Start Record, whose
// key is F9, and the camera pane's Record button) and a recording of the astronomy edition ask
// for the name and record under the name entered; a cancel records nothing; without the tick no
// question comes.
#include "app/MainFrame.h"
#include "app/RecordRenameDlg.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/CameraPreviewDlg.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikRecording.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/EmulatedProgram.h"
#include "fixtures/LiveRoadFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

namespace {

const auto* const kQuickRecordRenameApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// What the rename question was shown and answered.
struct RenameAnswer {
    std::optional<QString> entered; // nothing: Cancel
    int asked = 0;
    QString proposed;
};

// Answers every rename question that comes up while it lives.
class RenameAnswerer {
public:
    explicit RenameAnswerer(RenameAnswer& answer) : m_answer(answer)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = dynamic_cast<CRecordRenameDlg*>(QApplication::activeModalWidget());
            if (!dialog || dialog == m_last)
                return;
            m_last = dialog;
            ++m_answer.asked;
            m_answer.proposed = dialog->edit()->text();
            if (m_answer.entered) {
                dialog->edit()->setText(*m_answer.entered);
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        m_timer.start(20);
    }

private:
    RenameAnswer& m_answer;
    QTimer m_timer;
    CRecordRenameDlg* m_last = nullptr;
};

// The recordings below the folder, by file name.
QStringList RecordedNames(const QString& folder)
{
    QStringList names;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QFileInfo(it.next()).fileName();
    names.sort();
    return names;
}

enum class Road { StartRecordCommand, PaneRecordButton };

struct RenameCase {
    const char* name;
    bool astronomy;
    Road road;
    bool ask;                       // Record\ShowRenameDlg
    std::optional<QString> entered; // the answer; nothing cancels
    int asked;                      // questions expected
    QString file;                   // the file expected, empty: a name of the program's own
    bool records;
};

void RunRenameCase(const RenameCase& c)
{
    SCOPED_TRACE(c.name);
    EmulatedProgram program;
    const QString folder = program.install.root.path() + QStringLiteral("/recordings");
    ASSERT_TRUE(StartEmulatedProgram(program, c.astronomy, "A", [&](RegistryProfile& profile) {
        const QString record = QStringLiteral("Record");
        profile.writeString(record, QStringLiteral("Path"), folder);
        profile.writeInt(record, QStringLiteral("QuickRecord"), 1);
        profile.writeInt(record, QStringLiteral("ShowRenameDlg"), c.ask ? 1 : 0);
        // AVI in the microscope edition, SER in the astronomy edition.
        profile.writeInt(record, QStringLiteral("Ext"), c.astronomy ? 0 : 1);
    }));
    CMainFrame* frame = program.app->mainFrame();
    const TesvikHandle handle = LiveFrame()->captureHandle();

    RenameAnswer answer;
    answer.entered = c.entered;
    {
        RenameAnswerer answerer(answer);
        if (c.road == Road::StartRecordCommand) {
            frame->RouteCommand(30823);
        } else {
            QPushButton* record = nullptr;
            // The Record button of the pane's capture and resolution panel.
            for (QPushButton* b : frame->cameraPane()->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("Record") &&
                    dynamic_cast<CCameraPreviewDlg*>(b->parentWidget()))
                    record = b;
            ASSERT_NE(record, nullptr);
            ASSERT_TRUE(WaitUntil([&] { return record->isEnabled(); }));
            record->click();
        }
        PumpEvents(100);
    }
    EXPECT_EQ(answer.asked, c.asked);
    EXPECT_EQ(bool(tesvik_fcapturing(handle)), c.records);
    if (tesvik_fcapturing(handle)) {
        const uint64_t shownBefore = LiveFrame()->view()->framesShown();
        ASSERT_TRUE(
            WaitForFrames([] { return LiveFrame()->view()->framesShown(); }, shownBefore + 3));
        frame->RouteCommand(30823);
        ASSERT_TRUE(WaitUntil([&] { return !tesvik_fcapturing(handle); }));
        PumpEvents(300); // the writer completes the file
    }
    const QStringList names = RecordedNames(folder);
    if (!c.records)
        EXPECT_TRUE(names.isEmpty()) << names.join(QLatin1Char('|')).toStdString();
    else if (!c.file.isEmpty())
        EXPECT_EQ(names.join(QLatin1Char('|')).toStdString(), c.file.toStdString());
    else
        EXPECT_EQ(names.size(), 1) << names.join(QLatin1Char('|')).toStdString();
    if (c.asked > 0) {
        // The question proposes the name the recording would get, without its extension.
        EXPECT_FALSE(answer.proposed.isEmpty());
        EXPECT_FALSE(answer.proposed.contains(QLatin1Char('.'))) << answer.proposed.toStdString();
    }
    EndEmulatedProgram(program);
}

} // namespace

TEST(QuickRecordRename, QuickRecordingsAskForTheNameWhenTheUserSaidSo)
{
    const RenameCase cases[] = {
        {"microscope Start Record", false, Road::StartRecordCommand, true,
         QStringLiteral("night-run"), 1, QStringLiteral("night-run.avi"), true},
        {"microscope pane Record", false, Road::PaneRecordButton, true, QStringLiteral("slide 4"),
         1, QStringLiteral("slide 4.avi"), true},
        {"microscope cancelled", false, Road::StartRecordCommand, true, std::nullopt, 1, {}, false},
        {"microscope without the tick",
         false,
         Road::StartRecordCommand,
         false,
         std::nullopt,
         0,
         {},
         true},
        {"astronomy Start Record", true, Road::StartRecordCommand, true, QStringLiteral("m31"), 1,
         QStringLiteral("m31.ser"), true},
    };
    for (const RenameCase& c : cases)
        RunRenameCase(c);
}
