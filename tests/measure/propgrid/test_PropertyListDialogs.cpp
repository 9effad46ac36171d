// The grid's buttons and selectors that act outside the grid: the name dialog of shapes and
// groups, and the export entries of a segment selector.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/propgrid/LayerNameDlg.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/shapes/Rect.h"
#include "tests/measure/propgrid/FakeShapes.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// Answers the next name dialog with a text (OK), or cancels it when the text is null.
void AnswerNameDialog(const QString& text)
{
    QTimer::singleShot(0, [text] {
        auto* dlg = dynamic_cast<CLayerNameDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        if (text.isNull()) {
            dlg->reject();
            return;
        }
        dlg->edit()->setText(text);
        dlg->accept();
    });
}

struct DialogsFixture {
    MeasureController c{WindowHandle{}, nullptr};
    CLayer* layer = c.AddLayer();
    CPropertyList list;
    DialogsFixture()
    {
        c.SetImageBounds(RECT{0, 0, 639, 479});
        list.CreateGrid();
        SetActiveMeasureController(&c);
    }
    ~DialogsFixture() { SetActiveMeasureController(nullptr); }
};

} // namespace

TEST(PropertyListDialogs, ShapeNameIsTakenOnlyWhenChanged)
{
    DialogsFixture f;
    Shape* line = f.layer->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 1, 50, 50}));
    line->SetStoredName(QStringLiteral("Rim"));
    f.list.BuildForShape(line);

    AnswerNameDialog(QString());
    f.list.OnEditName();
    EXPECT_EQ(line->storedName(), QStringLiteral("Rim"));

    AnswerNameDialog(QStringLiteral("Gap width"));
    f.list.OnEditName();
    EXPECT_EQ(line->storedName(), QStringLiteral("Gap width"));
}

// The name dialog starts from the name the user sees: a shape without a name of its own shows
// its automatic name, which stays automatic when OK leaves it as it is.
TEST(PropertyListDialogs, TheNameDialogShowsTheAutomaticName)
{
    DialogsFixture f;
    Shape* line = f.layer->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 1, 50, 50}));
    QString shown;
    ASSERT_TRUE(line->GetName(shown));
    ASSERT_FALSE(shown.isEmpty());
    f.list.BuildForShape(line);

    QString offered;
    QTimer::singleShot(0, [&offered] {
        auto* dlg = dynamic_cast<CLayerNameDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        offered = dlg->edit()->text();
        dlg->accept();
    });
    f.list.OnEditName();
    EXPECT_EQ(offered, shown);
    EXPECT_TRUE(line->storedName().isEmpty()) << "still named automatically";
}

// The name dialog that is showing, whichever way it runs.
CLayerNameDlg* ShownNameDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = dynamic_cast<CLayerNameDlg*>(w); dlg && dlg->isVisible())
            return dlg;
    return nullptr;
}

// Typing into the name's cell starts the dialog with what was typed (the name changes only
// through the dialog), and keys typed on while it appears, still sent by the window system to
// the window the user typed in, go on into it: "Zed1" typed quickly arrives whole.
TEST(PropertyListDialogs, EveryKeyTypedIntoTheNameCellReachesTheDialog)
{
    DialogsFixture f;
    Shape* line = f.layer->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 1, 50, 50}));
    f.list.resize(400, 400);
    f.list.show();
    f.list.BuildForShape(line);
    PropertyGridItem* name = nullptr;
    for (const auto& item : f.list.model().group(GroupAppearance)->subItems())
        if (item->message() == CPropertyList::EditNameMessage())
            name = item.get();
    ASSERT_NE(name, nullptr);
    const QModelIndex cell = f.list.model().indexOf(name, 1);
    f.list.setCurrentIndex(cell);
    f.list.edit(cell);
    QApplication::processEvents();
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QWindow* typedIn = f.list.window()->windowHandle();

    QString offered, arrived;
    bool answered = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        CLayerNameDlg* dlg = ShownNameDialog();
        if (!dlg || answered)
            return;
        answered = true;
        offered = dlg->edit()->text();
        for (char c : {'e', 'd', '1'})
            QTest::keyClick(typedIn, c);
        arrived = dlg->edit()->text();
        dlg->accept();
    });
    timer.start(5);
    QTest::keyClick(typedIn, 'Z', Qt::ShiftModifier);
    for (int i = 0; i < 200 && !answered; ++i)
        QTest::qWait(10);
    ASSERT_TRUE(answered);
    EXPECT_EQ(offered, QStringLiteral("Z"));
    EXPECT_EQ(arrived, QStringLiteral("Zed1"));
    EXPECT_EQ(line->storedName(), QStringLiteral("Zed1"));
}

TEST(PropertyListDialogs, GroupRenameNamesTheLayersGroupWithTheSameMembers)
{
    DialogsFixture f;
    Shape* a = f.layer->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 1, 50, 50}));
    Shape* b = f.layer->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 60, 50, 90}));
    static const std::string key = "5d0c1e6a-0000-4000-8000-000000000002";
    ShapeGroup plain; // a combined group with other members comes first
    plain.members = {b};
    plain.name = QStringLiteral("other");
    ShapeGroup g;
    g.catalogueKey = &key;
    g.members = {a, b};
    g.name = QStringLiteral("old");
    f.layer->groups() = {plain, g};
    f.c.viewState().selection = {a, b};
    f.list.Rebuild();
    ASSERT_EQ(f.list.shownGroup().members.size(), 2u);

    AnswerNameDialog(QStringLiteral("new"));
    f.list.OnEditName();
    EXPECT_EQ(f.list.shownGroup().name, QStringLiteral("new"));
    EXPECT_EQ(f.layer->groups()[1].name, QStringLiteral("new"));
    EXPECT_EQ(f.layer->groups()[0].name, QStringLiteral("other"));
}

// A measurement object renamed in the property pane is announced to the panes, so the
// measurement list redraws its row with the new name at once.
TEST(PropertyListDialogs, GroupRenameIsAnnouncedToThePanes)
{
    MeasureController c{WindowHandle{5}, nullptr};
    CLayer* layer = c.AddLayer();
    c.SetImageBounds(RECT{0, 0, 639, 479});
    CPropertyList list;
    list.CreateGrid();
    SetActiveMeasureController(&c);
    Shape* a = layer->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 1, 50, 50}));
    Shape* b = layer->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 60, 50, 90}));
    static const std::string key = "5d0c1e6a-0000-4000-8000-000000000003";
    ShapeGroup g;
    g.catalogueKey = &key;
    g.members = {a, b};
    g.name = QStringLiteral("old");
    layer->groups() = {g};
    c.viewState().selection = {a, b};
    list.Rebuild();
    const MeasurePaneHooks saved = MeasureHost().panes;
    std::vector<MeasureEvent> heard;
    MeasureHost().panes.routeEvent = [&heard](MeasureController&, MeasureEvent e, const void*) {
        heard.push_back(e);
    };
    AnswerNameDialog(QStringLiteral("new"));
    list.OnEditName();
    MeasureHost().panes = saved;
    SetActiveMeasureController(nullptr);
    EXPECT_EQ(layer->groups()[0].name, QStringLiteral("new"));
    EXPECT_NE(std::find(heard.begin(), heard.end(), MeasureEvent::PropertyEdited), heard.end());
}

TEST(PropertyListDialogs, SegmentSelectorExportsAndResets)
{
    DialogsFixture f;
    auto* shape = f.layer->AddShape(std::make_unique<SegmentShape>(std::vector<double>{1, 2.5}));
    f.list.BuildForShape(shape);
    PropertyGridItem* selector = f.list.model().group(GroupGeometry)->subItems().at(0).get();
    ASSERT_EQ(selector->kind(), PropertyEditorKind::Segment);
    ASSERT_EQ(selector->options().size(), 5); // two values and three export entries
    const QModelIndex cell = f.list.model().indexOf(selector, 1);
    const auto choose = [&](int i) {
        selector->SetDropSelection(i);
        f.list.model().setData(cell, selector->options()[i], Qt::EditRole);
        selector->SetDropSelection(-1);
    };

    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    choose(1); // a value entry: only the selector resets
    EXPECT_EQ(selector->value().toString(), QStringLiteral("1.00"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));

    choose(2); // copy to the clipboard
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1.00,2.50"));
    EXPECT_EQ(selector->value().toString(), QStringLiteral("1.00"));
}
