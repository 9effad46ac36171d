// Painting the measurement list with a slow Lua column: a paint never turns the event loop (a
// paint that let other events run inside it drew over itself and left the new rows of a rebuilt
// list blank until a click).
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"
#include "tests/measure/panes/LuaColumnFixture.h"

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

TEST(MeasureListPaint, SlowLuaCellsArePaintedWithoutTurningTheEventLoop)
{
    // Milliseconds of string work for every point: slow beside a paint, yet far inside the
    // script's one-second wall-clock budget even on a loaded machine.
    const LuaPointColumn fixture("c0ffee00-0000-4000-8000-00000000000a", QStringLiteral("Slow"),
                                 "function main(s) local n = 0 for i = 1, 30000 do "
                                 "if #(tostring(i) .. 'x') > 0 then n = n + 1 end end "
                                 "return n / 10000 end");
    MeasureDefaults.StaMean = 1;
    RefreshStatisticRowTypes();
    MeasureController controller{WindowHandle{}, nullptr};
    CLayer* layer = controller.AddLayer();
    for (int i = 0; i < 3; ++i)
        layer->AddShape(std::make_unique<Point>(POINT{i, i}))->SetFinished(true);
    SetActiveMeasureController(&controller);

    CMeasureList list;
    list.resize(3000, 300);
    list.show();
    list.InsertColumns();
    list.ResetItems(); // three points and the mean row
    ASSERT_EQ(list.listModel()->rowCount(), 4);
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    list.grab();
    EXPECT_FALSE(turned) << "the event loop ran inside the paint";
    QApplication::processEvents();
    EXPECT_TRUE(turned);
    const int slow = list.listModel()->columnCount() - 1;
    EXPECT_EQ(list.listModel()->CellText(0, slow), QStringLiteral("3.00"));
    EXPECT_EQ(list.listModel()->CellText(3, slow), QStringLiteral("3.00")) << "the mean row";

    SetActiveMeasureController(nullptr);
}

// A Lua error message longer than its cell shows whole as the cell's tooltip.
TEST(MeasureListPaint, ACellTooNarrowForItsTextShowsItAsTooltip)
{
    const LuaPointColumn fixture(
        "c0ffee00-0000-4000-8000-00000000000c", QStringLiteral("Error"),
        "function main(s) error('the calibration table has no entry for this lens', 0) end", 60,
        true);
    MeasureController controller{WindowHandle{}, nullptr};
    controller.AddLayer()->AddShape(std::make_unique<Point>(POINT{1, 1}))->SetFinished(true);
    SetActiveMeasureController(&controller);

    CMeasureList list;
    list.resize(400, 200);
    list.show();
    list.InsertColumns();
    list.ResetItems();
    const QString message = QStringLiteral("the calibration table has no entry for this lens");
    ASSERT_EQ(list.listModel()->CellText(0, 2), message);
    const QRect cell = list.visualRect(list.listModel()->index(0, 2));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), message);
    // The index cell is wide enough for its text: no tooltip.
    const QRect index = list.visualRect(list.listModel()->index(0, 0));
    QHelpEvent fits(QEvent::ToolTip, index.center(), list.viewport()->mapToGlobal(index.center()));
    QApplication::sendEvent(list.viewport(), &fits);
    for (int i = 0; i < 200 && QToolTip::isVisible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(QToolTip::isVisible());

    SetActiveMeasureController(nullptr);
}
