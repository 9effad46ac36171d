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
        MeasureDefaults = MakeInitialMeasureDefaults();
        saved = LiveListLayout();
        column = AddColumnType("c0ffee00-0000-4000-8000-00000000000b", QStringLiteral("Stuck"));
        auto lua = std::make_unique<LuaObject>();
        // A pattern search that runs out its wall-clock budget inside one library call.
        lua->code = "function main(s) return ('a'):rep(20):find(('a*'):rep(20)..'b') end";
        lua->column = column;
        lua->draw = ToInt(MeasureKind::Point);
        LuaObjectList().push_back(std::move(lua));
        MeasureListLayout& layout = LiveListLayout();
        for (int32_t i = 2; i < kListSlots; ++i)
            if (layout.key[size_t(i)] == 0) {
                layout.key[size_t(i)] = column->key;
                layout.visible[size_t(i)] = 1;
                layout.caption[size_t(i)] = column->name;
                break;
            }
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
        LiveListLayout() = saved;
        LuaObjectList().clear();
        ColumnTypeCatalogue().clear();
        MeasureDefaults = MakeInitialMeasureDefaults();
    }
    // Turns the event loop until the file is there (or a minute has passed).
    static bool WaitForFile(const QString& path)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!QFile::exists(path) && std::chrono::steady_clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return QFile::exists(path);
    }

    MeasureListLayout saved;
    ColumnType* column = nullptr;
    MeasureController controller{WindowHandle{}, nullptr};
    CLayer* layer = nullptr;
    QTemporaryDir dir;
};

} // namespace

TEST_F(ExportWait, TheHtmlReportWaitsForItsValuesWithoutStoppingTheWindow)
{
    QMainWindow frame;
    auto* pane = new CMeasurementPane(&frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, pane);
    frame.show();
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
    auto* pane = new CMeasurementPane(&frame);
    frame.addDockWidget(Qt::BottomDockWidgetArea, pane);
    frame.show();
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
