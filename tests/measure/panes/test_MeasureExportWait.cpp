// Exports and the deletion log of a table whose Lua values are still being computed: the
// command returns at once, a note with Cancel shows an export's wait while the window goes on,
// and the file is written with every value once they have arrived.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureViewState.h"
#include "measure/panes/LuaWaitDlg.h"
#include "measure/panes/MeasurePanes.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/Point.h"
#include "measure/table/DeletionLogQueue.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/LuaColumns.h"
#include "measure/table/MeasureListLayout.h"
#include "tests/RealTimeSlack.h"
#include "tests/measure/panes/LuaColumnFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

namespace {

class ExportWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        layer = controller.AddLayer();
        layer->AddShape(std::make_unique<Point>(POINT{3, 4}))->SetFinished(true);
        SetActiveMeasureController(&controller);
        LuaEvaluations::SetBackground(true);
    }
    void TearDown() override
    {
        LuaEvaluations::Shutdown();
        LuaEvaluations::ClearResults();
        SetActiveMeasureController(nullptr);
    }
    // The pane docked in a shown window, as the program has it.
    static CMeasurementPane* ShowPane(QMainWindow& frame)
    {
        auto* pane = new CMeasurementPane(&frame);
        frame.addDockWidget(Qt::BottomDockWidgetArea, pane);
        frame.show();
        return pane;
    }
    // Turns the event loop until the file is there (or a minute has passed).
    static bool WaitForFile(const QString& path)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!QFile::exists(path) && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFile::exists(path);
    }

    // A pattern search that runs out its wall-clock budget inside one library call.
    LuaPointColumn stuck{"c0ffee00-0000-4000-8000-00000000000b", QStringLiteral("Stuck"),
                         "function main(s) return ('a'):rep(20):find(('a*'):rep(20)..'b') end"};
    MeasureController controller{WindowHandle{}, nullptr};
    CLayer* layer = nullptr;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ExportWait, TheHtmlReportWaitsForItsValuesWithoutStoppingTheWindow)
{
    QMainWindow frame;
    CMeasurementPane* pane = ShowPane(frame);
    const QString path = dir.filePath(QStringLiteral("report.html"));
    ASSERT_TRUE(pane->ExportHtmlReport(path, false));
    EXPECT_FALSE(QFile::exists(path)) << "nothing is written before the values are there";
    auto* wait = frame.findChild<CLuaWaitDlg*>();
    ASSERT_NE(wait, nullptr);
    EXPECT_TRUE(wait->isVisible());
    ASSERT_TRUE(WaitForFile(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("time limit exceeded"));
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(frame.findChild<CLuaWaitDlg*>(), nullptr) << "the note is gone";
}

TEST_F(ExportWait, CancelDropsTheExport)
{
    QMainWindow frame;
    CMeasurementPane* pane = ShowPane(frame);
    const QString path = dir.filePath(QStringLiteral("dropped.csv"));
    ASSERT_TRUE(pane->ExportCsv(path));
    auto* wait = frame.findChild<CLuaWaitDlg*>();
    ASSERT_NE(wait, nullptr);
    wait->reject();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (LuaEvaluations::Pending() > 0 && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QApplication::processEvents();
    EXPECT_FALSE(QFile::exists(path));
}

// Deleting a shape whose value is still being computed returns at once: no script runs on the
// user-interface thread. Its row reaches the log with the value once it has arrived, after the
// shape is gone, and before the row of a later deletion whose value was at hand.
TEST_F(ExportWait, TheDeletionLogWaitsForItsValuesAfterTheShapesAreGone)
{
    QMainWindow frame;
    CMeasurementPane* pane = ShowPane(frame);
    InstallMeasureListPaneHooks();
    const QString path = dir.filePath(QStringLiteral("deleted.csv"));
    pane->SetDeletionLogPath(path);

    MeasureViewState& vs = controller.viewState();
    vs.selection = {layer->shapes().front().get()};
    QElapsedTimer clock;
    clock.start();
    layer->DeleteSelection(false);
    // Slower in the sanitized build, yet well inside the script's second.
    EXPECT_LT(clock.elapsed(), std::min(500 * ORB_REAL_TIME_SLACK, 900))
        << "the script's budget is a second";
    EXPECT_TRUE(layer->shapes().empty());
    EXPECT_EQ(WaitingDeletionLogEntries(), 1u);

    // A second point whose value is kept before it is deleted.
    Shape* second = layer->AddShape(std::make_unique<Point>(POINT{7, 8}));
    second->SetFinished(true);
    vs.selection = {second};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    QString unused;
    while (!GetShapeLuaText(*second, stuck.column->key, unused, false) ||
           unused == LuaPendingText()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    layer->DeleteSelection(false);

    while (WaitingDeletionLogEntries() > 0 && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(lines[i].contains("time limit exceeded")) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].contains(LuaPendingText().toUtf8())) << lines[i].toStdString();
    }
    // The rows in the order of the deletions: the first point's, then the second's.
    EXPECT_TRUE(lines[0].contains('3') && !lines[0].contains('7')) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains('7') && !lines[1].contains('3')) << lines[1].toStdString();
    pane->SetDeletionLogPath({});
}

// The program's exit writes the rows still waiting, their values computed then.
TEST_F(ExportWait, TheExitWritesTheRowsStillWaiting)
{
    const QString path = dir.filePath(QStringLiteral("at-exit.csv"));
    Shape* shape = layer->shapes().front().get();
    LogDeletedShapes(path, std::span<Shape* const>(&shape, 1), LiveListLayout(), true, nullptr);
    ASSERT_EQ(WaitingDeletionLogEntries(), 1u);
    FlushDeletionLog();
    EXPECT_EQ(WaitingDeletionLogEntries(), 0u);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("time limit exceeded"));
}
