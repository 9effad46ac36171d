// Ctrl+C in the measurement list: the selected rows go to the clipboard as text a spreadsheet
// pastes (cells separated by tabs, rows joined by CR LF), even where the main window has a Copy
// command of its own on the same keys.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/Point.h"
#include "measure/table/MeasureListLayout.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

TEST(MeasureListCopy, CtrlCCopiesTheSelectedRowsAsText)
{
    MeasureDefaults = MakeInitialMeasureDefaults();
    const MeasureListLayout layout = LiveListLayout();
    // Index and name only.
    for (int32_t i = 2; i < kListSlots; ++i)
        LiveListLayout().visible[size_t(i)] = 0;
    LiveListLayout().visible[0] = LiveListLayout().visible[1] = 1;
    MeasureController controller{WindowHandle{}, nullptr};
    CLayer* layer = controller.AddLayer();
    for (const char* name : {"Apple", "Pear", "Fig"})
        layer->AddShape(std::make_unique<Point>(POINT{1, 1}))
            ->SetStoredName(QString::fromLatin1(name));
    SetActiveMeasureController(&controller);

    QMainWindow frame;
    // The main window's own Copy (it copies the view's shapes), on the same keys.
    int shapesCopied = 0;
    auto* copyShapes = new QAction(&frame);
    copyShapes->setShortcut(QKeySequence::Copy);
    QObject::connect(copyShapes, &QAction::triggered, [&shapesCopied] { ++shapesCopied; });
    frame.addAction(copyShapes);
    auto* list = new CMeasureList(&frame);
    frame.setCentralWidget(list);
    frame.show();
    list->InsertColumns();
    list->ResetItems();
    ASSERT_EQ(list->listModel()->rowCount(), 3);
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    list->setFocus();

    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"))
        << "nothing selected: nothing copied";

    for (int r : {0, 2})
        list->selectionModel()->select(list->listModel()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\tApple\r\n3\tFig"));
    EXPECT_EQ(shapesCopied, 0);

    SetActiveMeasureController(nullptr);
    LiveListLayout() = layout;
}
