// The image window and the measurement panes beside it, used as a user does: values that follow
// the picture through its edits and their undo, a shape left open that a click elsewhere
// finishes, and one selection shared by the list and the image.
#include "app/FrameKeyDispatch.h"
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasureListPage.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/panes/MeasurePanes.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/Shape.h"
#include "measure/table/ColumnPresets.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/I18n.h"
#include "ui/AcceleratorTables.h"
#include "view/UndoHistory.h"
#include "view/ViewCommands.h"

#include "QtAppEnvironment.h"
#include "tests/app/fixtures/MeasureViewFixture.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <set>

namespace {

const auto* const kMeasureViewPanesApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class MeasureViewPanes : public MeasureViewFixture {
protected:
    void SetUp() override
    {
        MeasureViewFixture::SetUp();
        // The panes hear the measurement events as in the program (installed once: each
        // installation chains to the one before).
        static const bool hooked = (InstallPropertyPaneHooks(), InstallMeasureListPaneHooks(), true);
        (void)hooked;
        layout = LiveListLayout();
    }
    void TearDown() override
    {
        MeasureViewFixture::TearDown();
        LiveListLayout() = layout;
    }
    // A rectangle dragged out with the two-point rectangle tool, finished by choosing Select.
    Shape* DragRectangle(CScopeView* view, QPoint from, QPoint to)
    {
        MeasureController* c = MeasureControllerOfView(view);
        QWidget* port = view->viewport();
        EXPECT_TRUE(view->OnCommand(31624));
        QTest::mouseClick(port, Qt::LeftButton, {}, At(view, from.x(), from.y()));
        QTest::mouseMove(port, At(view, to.x(), to.y()));
        QTest::mouseClick(port, Qt::LeftButton, {}, At(view, to.x(), to.y()));
        EXPECT_TRUE(view->OnCommand(30864));
        return c->layers()[0]->shapes().back().get();
    }
    // The list row's rectangle centre, in the list's viewport.
    static QPoint RowPoint(const CMeasureList& list, int row, int column = 1)
    {
        return list.visualRect(list.listModel()->index(row, column)).center();
    }
    static std::set<const Shape*> Selected(const MeasureController& c)
    {
        return {c.viewState().selection.begin(), c.viewState().selection.end()};
    }
    static std::set<int> SelectedRows(const CMeasureList& list)
    {
        std::set<int> rows;
        for (const QModelIndex& i : list.selectionModel()->selectedRows())
            rows.insert(i.row());
        return rows;
    }

    MeasureListLayout layout;
};

// The grey level OpenCV reads over an image rectangle (x, y, width, height), printed as the
// list prints a mean.
QString MeanText(const cv::Mat& grey, const cv::Rect& r)
{
    return QString::asprintf("%.2f", cv::mean(grey(r))[0]);
}

// White with a band of grey 220 across rows 60..89: R1 over white, R2 over the band. The list's
// intensity column, the property pane's rows of the selected R1 and R2's label show the mean of
// the picture shown after every edit, after its undo and after its redo; the expected picture is
// the same edit made by OpenCV on the file's pixels.
TEST_F(MeasureViewPanes, IntensitiesFollowEveryEditItsUndoAndItsRedo)
{
    cv::Mat bands(120, 160, CV_8UC3, cv::Scalar(255, 255, 255));
    bands.rowRange(60, 90).setTo(cv::Scalar(220, 220, 220));
    ASSERT_TRUE(cv::imwrite(file("bands.png").toStdString(), bands));
    cv::Mat grey(120, 160, CV_8UC1, cv::Scalar(255));
    grey.rowRange(60, 90).setTo(cv::Scalar(220));

    CPropertyPane properties;
    properties.show();
    CMeasurementPane listPane;
    listPane.show();
    MeasureListLayout& live = LiveListLayout();
    int32_t intensitySlot = -1;
    for (int32_t i = 0; i < kListSlots; ++i)
        if (live.key[size_t(i)] == 24)
            intensitySlot = i;
    ASSERT_GE(intensitySlot, 0);
    live.visible[size_t(intensitySlot)] = 1;
    CMeasureList* list = listPane.list();
    list->InsertColumns();
    int intensityColumn = -1;
    for (int col = 0; col < list->listModel()->columnCount(); ++col)
        if (list->listModel()->SlotOf(col) == intensitySlot)
            intensityColumn = col;
    ASSERT_GE(intensityColumn, 0);

    CScopeView* view = Open(file("bands.png"));
    MeasureController* c = MeasureControllerOfView(view);
    ASSERT_NE(c, nullptr);
    Shape* r1 = DragRectangle(view, {10, 10}, {50, 40});
    Shape* r2 = DragRectangle(view, {60, 65}, {100, 85});
    const cv::Rect over1(10, 10, 40, 30), over2(60, 65, 40, 20);
    r2->SetLabelFlagsField(LabelBit(LabelMeanIntensity));
    c->SelectShape(r1, false, true);
    DrainAppEvents(4);
    ASSERT_EQ(properties.list()->shownShape(), r1);

    const auto expectShown = [&](const cv::Mat& picture, const std::string& when) {
        DrainAppEvents(2);
        EXPECT_EQ(c->pixelSource(), view->image()) << when << ": the shapes read the shown block";
        const QString mean1 = MeanText(picture, over1), mean2 = MeanText(picture, over2);
        EXPECT_EQ(list->listModel()->CellText(0, intensityColumn), mean1) << when << ": list, R1";
        EXPECT_EQ(list->listModel()->CellText(1, intensityColumn), mean2) << when << ": list, R2";
        const std::vector<QString>& cells = properties.list()->shownRows().statCells();
        ASSERT_EQ(cells.size(), 6u) << when;
        EXPECT_EQ(cells[1], mean1) << when << ": property pane, R1's mean";
        QString label;
        EXPECT_TRUE(r2->GetLabelText(label)) << when;
        EXPECT_EQ(label, mean2) << when << ": R2's label";
    };

    struct Edit {
        const char* what;
        uint32_t command;
        std::function<void(cv::Mat&)> same; // the edit made by OpenCV
    };
    const Edit edits[] = {
        {"invert", ViewCmd::Invert, [](cv::Mat& m) { m = 255 - m; }},
        {"vertical flip", ViewCmd::FlipVertical, [](cv::Mat& m) { cv::flip(m, m, 0); }},
        // Grey scale makes an 8-bit block in place of the 24-bit one; grey stays grey.
        {"grey scale", ViewCmd::GrayScale, [](cv::Mat&) {}},
        {"invert of the grey block", ViewCmd::Invert, [](cv::Mat& m) { m = 255 - m; }},
    };
    std::vector<cv::Mat> pictures{grey.clone()};
    expectShown(pictures.back(), "opened");
    for (const Edit& e : edits) {
        ASSERT_TRUE(view->OnCommand(e.command)) << e.what;
        cv::Mat next = pictures.back().clone();
        e.same(next);
        pictures.push_back(next);
        expectShown(next, e.what);
    }
    for (size_t i = pictures.size() - 1; i > 0; --i) {
        ASSERT_TRUE(UndoStepBack(view));
        expectShown(pictures[i - 1], std::string("undo of ") + edits[i - 1].what);
    }
    for (size_t i = 1; i < pictures.size(); ++i) {
        ASSERT_TRUE(UndoStepForward(view));
        expectShown(pictures[i], std::string("redo of ") + edits[i - 1].what);
    }
    view->SetModified(false, false);
}

// A line dragged out (press, drag, release) still waits for the press of its second point.
// Clicking elsewhere (a row of the measurement list, a layer row, the zoom box) or tabbing there
// takes the user away from the picture as choosing another tool does: the line is finished
// where it is, and the next drag in the picture makes a line of its own.
TEST_F(MeasureViewPanes, ALineLeftOpenIsFinishedByWorkingElsewhere)
{
    QWidget panes;
    auto* box = new QVBoxLayout(&panes);
    auto* listPane = new CMeasurementPane;
    auto* layerPane = new CLayerPane;
    auto* zoomBox = new QLineEdit;
    box->addWidget(listPane);
    box->addWidget(layerPane);
    box->addWidget(zoomBox);
    panes.resize(700, 600);
    panes.show();

    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    Shape* rect = DragRectangle(view, {100, 10}, {140, 40});
    DrainAppEvents(4);
    CMeasureList* list = listPane->list();
    ASSERT_EQ(list->listModel()->rowCount(), 1);

    struct Away {
        const char* what;
        std::function<void()> go;
        bool selectsTheRectangle; // what the click itself does
    };
    const Away aways[] = {
        {"a row of the measurement list",
         [&] { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, 0)); },
         true},
        {"a layer row",
         [&] {
             CLayerList* layers = layerPane->list();
             const QRect row = layers->visualItemRect(layers->topLevelItem(1));
             QTest::mouseClick(layers->viewport(), Qt::LeftButton, {}, row.center());
         },
         false},
        {"the zoom box", [&] { QTest::mouseClick(zoomBox, Qt::LeftButton, {}, QPoint(5, 5)); },
         false},
        {"Tab into the zoom box",
         [&] {
             panes.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&panes));
             list->setFocus(Qt::OtherFocusReason);
             zoomBox->setFocus(Qt::TabFocusReason);
         },
         false},
    };
    int y = 10;
    for (const Away& a : aways) {
        port->setFocus();
        // Line from (10, y) to (50, y + 30): 50 pixels.
        ASSERT_TRUE(view->OnCommand(31017)) << a.what;
        QTest::mousePress(port, Qt::LeftButton, {}, At(view, 10, y));
        QTest::mouseMove(port, At(view, 50, y + 30));
        QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 50, y + 30));
        ASSERT_EQ(Tools().shapeCreationWindow, c->viewWindow()) << a.what << ": still open";
        Shape* line = c->layers()[0]->shapes().back().get();
        const size_t before = c->layers()[0]->shapes().size();

        a.go();
        DrainAppEvents(4);
        EXPECT_EQ(Tools().shapeCreationWindow, WindowHandle{}) << a.what;
        EXPECT_TRUE(line->isFinished()) << a.what;
        double length = 0;
        EXPECT_TRUE(line->GetLength(length)) << a.what;
        EXPECT_DOUBLE_EQ(length, 50.0) << a.what;
        if (a.selectsTheRectangle) {
            EXPECT_EQ(Selected(*c), std::set<const Shape*>{rect}) << a.what;
        }

        // The next drag, with the line tool still chosen, is a line of its own: 20 x 15.
        QTest::mousePress(port, Qt::LeftButton, {}, At(view, 60, y));
        QTest::mouseMove(port, At(view, 80, y + 15));
        QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 80, y + 15));
        ASSERT_EQ(c->layers()[0]->shapes().size(), before + 1) << a.what << ": a new line";
        EXPECT_TRUE(line->GetLength(length));
        EXPECT_DOUBLE_EQ(length, 50.0) << a.what << ": the first line is left as it was";
        ASSERT_TRUE(view->OnCommand(30864));
        Shape* next = c->layers()[0]->shapes().back().get();
        EXPECT_TRUE(next->GetLength(length));
        EXPECT_DOUBLE_EQ(length, 25.0) << a.what;
        y += 20;
    }
    view->SetModified(false, false);
}

// A shape dragged out (press, drag, release) still waits for the press of its second point. Esc,
// an arrow or Ctrl+A pressed in the picture then finishes it where it is, as working elsewhere
// does; the arrow then moves the finished shape as it moves any selection, Esc runs no command
// (the frame's Full Screen), and the next drag makes a shape of its own.
TEST_F(MeasureViewPanes, AKeyPressedWhileDrawingFinishesTheShape)
{
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    QWidget* port = view->viewport();
    std::vector<uint32_t> commands;
    FrameKeyHooks hooks;
    hooks.runCommand = [&](uint32_t id) {
        commands.push_back(id);
        return true;
    };
    hooks.drawingView = [&]() -> QWidget* {
        return Tools().shapeCreationWindow == c->viewWindow() ? view : nullptr;
    };
    FrameKeyDispatch keys(view->window(), FrameAccelerators(false), std::move(hooks));

    struct Press {
        const char* what;
        uint32_t tool;       // 31017 a line, 31624 a rectangle
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int times;
        double value;        // the length of the line, the area of the rectangle: 40 x 30
        int movedRight;      // image pixels the finished shape moves
    };
    const Press presses[] = {
        {"Esc on a line", 31017, Qt::Key_Escape, {}, 1, 50.0, 0},
        {"Esc on a rectangle", 31624, Qt::Key_Escape, {}, 1, 1200.0, 0},
        {"Right x5 on a line", 31017, Qt::Key_Right, {}, 5, 50.0, 5},
        {"Ctrl+A on a line", 31017, Qt::Key_A, Qt::ControlModifier, 1, 50.0, 0},
    };
    int y = 10;
    for (const Press& p : presses) {
        view->setFocus();
        ASSERT_TRUE(view->OnCommand(p.tool)) << p.what;
        QTest::mousePress(port, Qt::LeftButton, {}, At(view, 10, y));
        QTest::mouseMove(port, At(view, 50, y + 30));
        QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 50, y + 30));
        ASSERT_EQ(Tools().shapeCreationWindow, c->viewWindow()) << p.what << ": still open";
        Shape* shape = c->layers()[0]->shapes().back().get();
        const size_t before = c->layers()[0]->shapes().size();
        const auto value = [&](const Shape* s) {
            double v = 0;
            EXPECT_TRUE(p.tool == 31017 ? s->GetLength(v) : s->GetArea(v)) << p.what;
            return v;
        };

        for (int i = 0; i < p.times; ++i)
            QTest::keyClick(view, p.key, p.modifiers);
        DrainAppEvents(4);
        ASSERT_EQ(c->layers()[0]->shapes().size(), before) << p.what << ": the shape stays";
        EXPECT_EQ(Tools().shapeCreationWindow, WindowHandle{}) << p.what;
        EXPECT_TRUE(shape->isFinished()) << p.what;
        EXPECT_DOUBLE_EQ(value(shape), p.value) << p.what;
        EXPECT_EQ(shape->bounds().left, 10 + p.movedRight) << p.what;
        EXPECT_EQ(shape->bounds().top, y) << p.what;
        EXPECT_TRUE(commands.empty()) << p.what << ": no command ran";

        // The next drag is a shape of its own: 20 x 15 (a line of 25, a rectangle of 300).
        QTest::mousePress(port, Qt::LeftButton, {}, At(view, 60, y));
        QTest::mouseMove(port, At(view, 80, y + 15));
        QTest::mouseRelease(port, Qt::LeftButton, {}, At(view, 80, y + 15));
        ASSERT_EQ(c->layers()[0]->shapes().size(), before + 1) << p.what << ": a new shape";
        EXPECT_DOUBLE_EQ(value(shape), p.value) << p.what << ": the first is left as it was";
        ASSERT_TRUE(view->OnCommand(30864));
        EXPECT_DOUBLE_EQ(value(c->layers()[0]->shapes().back().get()),
                         p.tool == 31017 ? 25.0 : 300.0)
            << p.what;
        commands.clear();
        y += 25; // the picture is 160 x 120
    }
    view->SetModified(false, false);
}

// Rows chosen in the list with the mouse and the keyboard are the shapes selected in the image,
// and shapes selected in the image are the rows selected in the list. Delete in the list takes
// every selected row, before the main window's Delete (which would delete the image's
// selection and write to the deletion log).
TEST_F(MeasureViewPanes, ListAndImageShareOneSelectionAndDeleteTakesEverySelectedRow)
{
    QWidget frame;
    auto* listPane = new CMeasurementPane;
    (new QVBoxLayout(&frame))->addWidget(listPane);
    std::vector<uint32_t> commands;
    FrameKeyHooks hooks;
    hooks.runCommand = [&](uint32_t id) {
        commands.push_back(id);
        return true;
    };
    FrameKeyDispatch keys(&frame, FrameAccelerators(false), std::move(hooks));
    frame.resize(700, 300);
    frame.show();

    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    Shape* r1 = DragRectangle(view, {10, 10}, {30, 30});
    Shape* r2 = DragRectangle(view, {40, 10}, {60, 30});
    Shape* r3 = DragRectangle(view, {70, 10}, {90, 30});
    DrainAppEvents(4);
    CMeasureList* list = listPane->list();
    ASSERT_EQ(list->listModel()->rowCount(), 3);

    // The list to the image: a click, Shift+Down, Shift+Up, Ctrl+click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, 1));
    EXPECT_EQ(Selected(*c), std::set<const Shape*>{r2});
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(*list), (std::set<int>{1, 2}));
    EXPECT_EQ(Selected(*c), (std::set<const Shape*>{r2, r3})) << "Shift+Down";
    QTest::keyClick(list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(*c), std::set<const Shape*>{r2}) << "Shift+Up gives R3 back";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(*list, 0));
    EXPECT_EQ(Selected(*c), (std::set<const Shape*>{r1, r2})) << "Ctrl+click adds R1";

    // The image to the list: one shape, then two.
    c->viewState().Select(r1, true, false, true);
    EXPECT_EQ(SelectedRows(*list), std::set<int>{0});
    c->SelectShape(r3, true, true);
    EXPECT_EQ(SelectedRows(*list), (std::set<int>{0, 2}));

    // R2's row, Shift+Down, Delete, Yes to the question: R2 and R3 go, R1 stays.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, 1));
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    shown.clear();
    answer = MsgBox::IdYes;
    QTest::keyClick(list, Qt::Key_Delete);
    DrainAppEvents(4);
    EXPECT_EQ(shown, QStringList{i18n_string(QStringLiteral("ids_removeitem"))});
    ASSERT_EQ(c->layers()[0]->shapes().size(), 1u);
    EXPECT_EQ(c->layers()[0]->shapes()[0].get(), r1);
    EXPECT_TRUE(commands.empty()) << "the main window's Delete did not run";
    EXPECT_EQ(list->listModel()->rowCount(), 1);

    // With no row selected Delete is the main window's again.
    list->clearSelection();
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(commands, std::vector<uint32_t>{30231});
    view->SetModified(false, false);
}

// A right click in the measurement list, on its empty part or on a row, only gives the list the
// focus: the rows selected and the shapes selected in the image stay as they were.
TEST_F(MeasureViewPanes, ARightClickInTheListOnlyGivesItTheFocus)
{
    QWidget frame;
    auto* listPane = new CMeasurementPane;
    auto* elsewhere = new QLineEdit;
    auto* box = new QVBoxLayout(&frame);
    box->addWidget(listPane);
    box->addWidget(elsewhere);
    frame.resize(700, 400);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    Shape* r1 = DragRectangle(view, {10, 10}, {30, 30});
    DragRectangle(view, {40, 10}, {60, 30});
    Shape* r3 = DragRectangle(view, {70, 10}, {90, 30});
    DrainAppEvents(4);
    CMeasureList* list = listPane->list();
    ASSERT_EQ(list->listModel()->rowCount(), 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, RowPoint(*list, 2));
    ASSERT_EQ(Selected(*c), (std::set<const Shape*>{r1, r3}));

    const QPoint empty(RowPoint(*list, 0).x(), list->viewport()->height() - 5);
    ASSERT_FALSE(list->indexAt(empty).isValid()) << "below the last row";
    const std::pair<const char*, QPoint> clicks[] = {{"the empty part", empty},
                                                     {"the unselected row", RowPoint(*list, 1)},
                                                     {"a selected row", RowPoint(*list, 2)}};
    for (const auto& [where, point] : clicks) {
        elsewhere->setFocus();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, point);
        QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, point);
        DrainAppEvents(4);
        EXPECT_EQ(SelectedRows(*list), (std::set<int>{0, 2})) << where;
        EXPECT_EQ(Selected(*c), (std::set<const Shape*>{r1, r3})) << where;
        EXPECT_TRUE(list->hasFocus()) << where;
    }
    view->SetModified(false, false);
}

// A list rebuilt by any road (a column hidden from the header, the options' OK after ticking a
// column, a preset applied, another window made active and this one again) shows the image's
// selection again: the two stay one set, and Delete takes the row the list shows as selected.
TEST_F(MeasureViewPanes, ARebuiltListShowsTheImageSelectionAndDeleteTakesIt)
{
    CMeasurementPane listPane;
    listPane.resize(700, 300);
    listPane.show();
    CScopeView* other = Open(file("cells.png"));
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    Shape* r1 = DragRectangle(view, {10, 10}, {30, 30});
    Shape* r2 = DragRectangle(view, {40, 10}, {60, 30});
    Shape* r3 = DragRectangle(view, {70, 10}, {90, 30});
    DrainAppEvents(4);
    CMeasureList* list = listPane.list();
    ASSERT_EQ(list->listModel()->rowCount(), 3);
    ColumnPresetCatalogue() = {MakeColumnPreset(LiveListLayout(), QStringLiteral("All"), 512)};

    const auto columnOfKey = [&](int64_t key) {
        for (int col = 0; col < list->listModel()->columnCount(); ++col)
            if (LiveListLayout().key[size_t(list->listModel()->SlotOf(col))] == key)
                return col;
        return -1;
    };
    struct Road {
        const char* what;
        std::function<void()> rebuild;
    };
    const Road roads[] = {
        {"Hide on the Width header",
         [&] {
             QMenu menu;
             list->FillHeaderMenu(menu, columnOfKey(10));
             menu.actions().at(0)->trigger();
         }},
        {"OK in the options after ticking a column",
         [&] {
             CMeasureListPage page;
             for (int i = 0; i < page.columns()->count(); ++i)
                 page.columns()->item(i)->setCheckState(Qt::Checked);
             page.OnApply();
         }},
        {"a preset applied", [&] { EXPECT_TRUE(list->ApplyColumnPreset(0)); }},
        {"another window and back",
         [&] {
             other->measurements().activate();
             view->measurements().activate();
         }},
    };
    for (const Road& r : roads) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, 1));
        ASSERT_EQ(Selected(*c), std::set<const Shape*>{r2}) << r.what;
        r.rebuild();
        DrainAppEvents(2);
        EXPECT_EQ(Selected(*c), std::set<const Shape*>{r2}) << r.what << ": the image keeps R2";
        EXPECT_EQ(SelectedRows(*list), std::set<int>{1}) << r.what << ": the list shows R2";
    }

    // Nothing chosen in the image: no row either after a rebuild.
    c->viewState().Select(nullptr, true, false, true);
    list->ResetItems();
    EXPECT_TRUE(SelectedRows(*list).empty());

    // R3 chosen, Width hidden, Delete, Yes: R3 goes, as the list showed.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, RowPoint(*list, 2));
    list->HideColumn(columnOfKey(5));
    ASSERT_EQ(Selected(*c), std::set<const Shape*>{r3});
    answer = MsgBox::IdYes;
    QTest::keyClick(list, Qt::Key_Delete);
    DrainAppEvents(4);
    ASSERT_EQ(c->layers()[0]->shapes().size(), 2u);
    EXPECT_EQ(c->layers()[0]->shapes()[0].get(), r1);
    EXPECT_EQ(c->layers()[0]->shapes()[1].get(), r2);
    ColumnPresetCatalogue().clear();
    view->SetModified(false, false);
    other->SetModified(false, false);
}

// With a current layer, Ctrl+A and Ctrl+D (in the list or the picture, or Edit's Select All and
// Select None) choose every shape of the layer and none; the picture's area is not selected.
// Without a current layer they are the picture's area commands.
TEST_F(MeasureViewPanes, SelectAllAndSelectNoneTakeTheShapesOfTheCurrentLayer)
{
    QWidget frame;
    auto* listPane = new CMeasurementPane;
    (new QVBoxLayout(&frame))->addWidget(listPane);
    CScopeView* view = nullptr;
    FrameKeyHooks hooks;
    hooks.runCommand = [&](uint32_t id) { return view && view->OnCommand(id); };
    FrameKeyDispatch keys(&frame, FrameAccelerators(false), std::move(hooks));
    frame.resize(700, 300);
    frame.show();

    view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    Shape* r1 = DragRectangle(view, {10, 10}, {30, 30});
    Shape* r2 = DragRectangle(view, {40, 10}, {60, 30});
    c->viewState().Select(nullptr, true, false, true);
    DrainAppEvents(4);
    CMeasureList* list = listPane->list();
    const std::set<const Shape*> both{r1, r2};

    struct Road {
        const char* what;
        std::function<void()> all, none;
    };
    const Road roads[] = {
        {"Ctrl+A and Ctrl+D in the list",
         [&] { QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier); },
         [&] { QTest::keyClick(list, Qt::Key_D, Qt::ControlModifier); }},
        {"Edit > Select All and Select None",
         [&] { EXPECT_TRUE(view->OnCommand(ViewCmd::SelectAll)); },
         [&] { EXPECT_TRUE(view->OnCommand(ViewCmd::SelectNone)); }},
    };
    for (const Road& r : roads) {
        EXPECT_EQ(view->OnUpdateCommand(ViewCmd::SelectAll), std::optional<bool>(true)) << r.what;
        EXPECT_EQ(view->OnUpdateCommand(ViewCmd::SelectNone), std::optional<bool>(true))
            << r.what;
        r.all();
        DrainAppEvents(2);
        EXPECT_EQ(Selected(*c), both) << r.what;
        EXPECT_EQ(SelectedRows(*list), (std::set<int>{0, 1})) << r.what;
        EXPECT_FALSE(view->hasFlag(ViewFlag::SelectionShown)) << r.what << ": no area";
        r.none();
        DrainAppEvents(2);
        EXPECT_TRUE(Selected(*c).empty()) << r.what;
        EXPECT_TRUE(SelectedRows(*list).empty()) << r.what;
    }

    // An empty current layer: nothing to select, both commands off.
    c->AddLayer(QStringLiteral("Empty"));
    ASSERT_EQ(c->currentLayer(), c->layers()[1].get());
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::SelectAll), std::optional<bool>(false));
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::SelectNone), std::optional<bool>(false));

    // No current layer: the whole picture (160 x 120), and Select None takes it away.
    c->SetCurrentLayer(-1);
    ASSERT_EQ(c->currentLayer(), nullptr);
    EXPECT_TRUE(view->OnCommand(ViewCmd::SelectAll));
    EXPECT_TRUE(view->hasFlag(ViewFlag::SelectionShown));
    EXPECT_EQ(view->selection(), QRectF(0, 0, 160, 120));
    EXPECT_TRUE(Selected(*c).empty());
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::SelectNone), std::optional<bool>(true));
    EXPECT_TRUE(view->OnCommand(ViewCmd::SelectNone));
    EXPECT_FALSE(view->hasFlag(ViewFlag::SelectionShown));
    view->SetModified(false, false);
}

// The rows keep the drawing order whatever header the user clicks: the index column reads 1, 2,
// 3 against the names R1, R2, R3, a click selects nothing, and a shape drawn afterwards is the
// last row.
TEST_F(MeasureViewPanes, HeaderClicksDoNotSortTheRows)
{
    CMeasurementPane listPane;
    listPane.resize(900, 300);
    listPane.show();
    CScopeView* view = Open(file("cells.png"));
    MeasureController* c = MeasureControllerOfView(view);
    // Areas 400, 100 and 225 pixels: sorted by area they would read R2, R3, R1.
    DragRectangle(view, {10, 10}, {30, 30});
    DragRectangle(view, {40, 10}, {50, 20});
    DragRectangle(view, {70, 10}, {85, 25});
    c->viewState().Select(nullptr, true, false, true);
    DrainAppEvents(4);
    CMeasureList* list = listPane.list();
    QHeaderView* header = list->horizontalHeader();
    const QStringList names{QStringLiteral("R1"), QStringLiteral("R2"), QStringLiteral("R3"),
                            QStringLiteral("R4")};
    const auto expectDrawingOrder = [&](int rows, const QString& when) {
        ASSERT_EQ(list->listModel()->rowCount(), rows) << when.toStdString();
        for (int r = 0; r < rows; ++r) {
            EXPECT_EQ(list->model()->data(list->model()->index(r, 0)).toString(),
                      QString::number(r + 1))
                << when.toStdString();
            EXPECT_EQ(list->model()->data(list->model()->index(r, 1)).toString(), names[r])
                << when.toStdString();
        }
    };
    for (int col = 0; col < list->listModel()->columnCount(); ++col) {
        const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2,
                        header->height() / 2);
        for (int click = 0; click < 2; ++click) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            DrainAppEvents(1);
            expectDrawingOrder(3, header->model()->headerData(col, Qt::Horizontal).toString());
            EXPECT_TRUE(SelectedRows(*list).empty());
            EXPECT_TRUE(Selected(*c).empty());
        }
    }
    DragRectangle(view, {100, 10}, {140, 50});
    DrainAppEvents(4);
    expectDrawingOrder(4, QStringLiteral("a fourth shape"));
    view->SetModified(false, false);
}

} // namespace
