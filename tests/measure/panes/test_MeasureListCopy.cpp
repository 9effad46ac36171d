// Ctrl+C in the measurement list: the selected rows (all of them when none is selected) go to
// the clipboard as text a spreadsheet pastes (cells separated by tabs, rows joined by CR LF),
// even where the main window has a Copy command of its own on the same keys. Home and End move
// to the first and the last row.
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

#include <set>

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
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\tApple\r\n2\tPear\r\n3\tFig"))
        << "nothing selected: every row";

    for (int r : {0, 2})
        list->selectionModel()->select(list->listModel()->index(r, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\tApple\r\n3\tFig"));
    EXPECT_EQ(shapesCopied, 0);

    SetActiveMeasureController(nullptr);
    LiveListLayout() = layout;
}

TEST(MeasureListKeys, HomeAndEndGoToTheFirstAndLastRowAndShiftExtends)
{
    MeasureDefaults = MakeInitialMeasureDefaults();
    const MeasureListLayout layout = LiveListLayout();
    MeasureController controller{WindowHandle{}, nullptr};
    CLayer* layer = controller.AddLayer();
    for (int i = 0; i < 4; ++i)
        layer->AddShape(std::make_unique<Point>(POINT{1, 1}));
    SetActiveMeasureController(&controller);
    CMeasureList list;
    list.resize(300, 200); // narrower than its columns: End must not mean the last column
    list.show();
    list.InsertColumns();
    list.ResetItems();
    ASSERT_EQ(list.listModel()->rowCount(), 4);
    const auto rows = [&] {
        std::set<int> out;
        for (const QModelIndex& i : list.selectionModel()->selectedRows())
            out.insert(i.row());
        return out;
    };
    list.setFocus();
    list.selectionModel()->setCurrentIndex(list.listModel()->index(1, 1),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int current;
        std::set<int> selected;
    };
    const Step steps[] = {
        {Qt::Key_End, Qt::NoModifier, 3, {3}},
        {Qt::Key_Home, Qt::NoModifier, 0, {0}},
        {Qt::Key_End, Qt::ShiftModifier, 3, {0, 1, 2, 3}},
        {Qt::Key_Home, Qt::ShiftModifier, 0, {0}},
    };
    for (const Step& s : steps) {
        QTest::keyClick(&list, s.key, s.modifiers);
        EXPECT_EQ(list.currentIndex().row(), s.current) << QKeySequence(s.key | s.modifiers).toString().toStdString();
        EXPECT_EQ(list.currentIndex().column(), 1) << "the column stays";
        EXPECT_EQ(rows(), s.selected) << QKeySequence(s.key | s.modifiers).toString().toStdString();
    }

    SetActiveMeasureController(nullptr);
    LiveListLayout() = layout;
}
