// Exports of a table whose Lua values are still being computed: the command returns at once, a
// note with Cancel shows the wait while the window goes on, and the file is written with every
// value once they have arrived.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/panes/LuaWaitDlg.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/Point.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"
#include "tests/measure/panes/LuaColumnFixture.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
