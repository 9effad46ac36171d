// The property pane's placing and visibility, and the name dialog's modes and duplicate
// question.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/propgrid/LayerNameDlg.h"
#include "measure/propgrid/PropertyList.h"
#include "measure/propgrid/PropertyPane.h"
#include "measure/shapes/Rect.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QTimer>

#include <gtest/gtest.h>

// Checks the dock pane that hosts the property list, then the name dialog in its plain and
// layer-renaming modes. The pane builds its list when it is shown, empties it when hidden and
// follows the active controller. The dialog tests queue their input on a zero timer before exec,
// because exec blocks until the dialog is closed. The active controller, the current pane and the
// host's message box are globals, so each test has to put back what it sets.
TEST(PropertyPane, GridSitsInsideAOnePixelBorderAndFollowsVisibility)
{
    MeasureController c(WindowHandle{}, nullptr);
    c.SetImageBounds(RECT{0, 0, 99, 99});
    Shape* line = c.AddLayer()->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 1, 50, 50}));
    c.viewState().selection = {line};
    SetActiveMeasureController(&c);

    QMainWindow frame;
    auto* pane = new CPropertyPane(&frame);
    frame.addDockWidget(Qt::RightDockWidgetArea, pane);
    EXPECT_EQ(PropertyPane(), pane);
    frame.show();
    pane->widget()->resize(100, 50);
    EXPECT_EQ(pane->list()->geometry(), QRect(1, 1, 98, 48));

    CPropertyList& list = *pane->list();
    EXPECT_EQ(list.shownShape(), line) << "shown: built for the selection";
    EXPECT_FALSE(list.model().group(GroupAppearance)->subItems().empty());

    // Hiding drops the items and the rows, so showing again must build anew even though the
    // selected shape is still the same one.
    pane->hide();
    EXPECT_TRUE(list.model().group(GroupAppearance)->subItems().empty());
    EXPECT_TRUE(list.shownRows().styleRows().empty());
    pane->show();
    EXPECT_EQ(list.shownShape(), line) << "the same shape is rebuilt after showing again";
    EXPECT_FALSE(list.model().group(GroupAppearance)->subItems().empty());
    SetActiveMeasureController(nullptr);
    // The frame is the pane's parent and would delete it later; deleting it here first removes it
    // from the frame, so it is not deleted twice.
    delete pane;
    EXPECT_EQ(PropertyPane(), nullptr);
}

namespace {

// Runs the dialog with a text typed and OK pressed.
int RunWithText(CLayerNameDlg& dlg, const QString& text)
{
    // Queued before exec and fired inside its event loop. With the dialog as context, the call is
    // dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dlg, [&dlg, text] {
        dlg.edit()->setText(text);
        dlg.accept();
    });
    return dlg.exec();
}

// Replaces the host's message box by a counter with a fixed answer. The hook captures this object,
// so it must be removed before the object goes, which the destructor does; a second one alive at
// the same time would take over the hook.
struct AskedQuestions {
    int asked = 0;
    int answer;
    explicit AskedQuestions(int a) : answer(a)
    {
        MeasureHost().messageBox = [this](const QString&, uint32_t) {
            ++asked;
            return answer;
        };
    }
    ~AskedQuestions() { MeasureHost().messageBox = nullptr; }
};

} // namespace

TEST(LayerNameDialog, PlainNameModeAndLength)
{
    CLayerNameDlg dlg(nullptr, 0, nullptr);
    dlg.SetName(QStringLiteral("Gap"));
    QTimer::singleShot(0, &dlg, [&dlg] {
        EXPECT_TRUE(dlg.groupBox()->isHidden());
        EXPECT_FALSE(dlg.edit()->isHidden());
        EXPECT_EQ(dlg.edit()->text(), QStringLiteral("Gap"));
        dlg.reject();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_EQ(dlg.name(), QStringLiteral("Gap")) << "cancel leaves the buffer";

    // The same dialog runs again after the cancel. Of the 70 characters typed, the first 62 are
    // kept.
    EXPECT_EQ(RunWithText(dlg, QString(70, QLatin1Char('a'))), QDialog::Accepted);
    EXPECT_EQ(dlg.name(), QString(62, QLatin1Char('a')));
}

TEST(LayerNameDialog, RenamingALayerToAnotherLayersNameAsks)
{
    struct Case {
        const char* typed;
        int answer;
        int asked;
        const char* result;
    };
    // Only a name already taken asks: "b" with Yes gives two layers called b, with No the layer
    // stays "a". Its own name, an empty one and a new one pass without a question. The last text
    // counts as taken although neither layer added here bears it.
    for (const Case& k : {Case{"b", MeasureBox::IdYes, 1, "b"}, Case{"b", MeasureBox::IdNo, 1, "a"},
                          Case{"a", MeasureBox::IdYes, 0, "a"}, Case{"", MeasureBox::IdNo, 0, ""},
                          Case{"new", MeasureBox::IdNo, 0, "new"},
                          Case{"ids_layerbackground", MeasureBox::IdNo, 1, "a"}}) {
        // A new controller for each case, so a rename does not carry over into the next.
        MeasureController c(WindowHandle{}, nullptr);
        CLayer* a = c.AddLayer(QStringLiteral("a"));
        c.AddLayer(QStringLiteral("b"));
        AskedQuestions questions(k.answer);
        CLayerNameDlg dlg(nullptr, 1, a);
        // The dialog's result is ignored: given a layer, it renames that layer itself, and the
        // layer's name shows the outcome.
        RunWithText(dlg, QString::fromLatin1(k.typed));
        EXPECT_EQ(questions.asked, k.asked) << k.typed;
        EXPECT_EQ(a->name(), QString::fromLatin1(k.result)) << k.typed;
    }
}

// Switching windows switches the pane: it shows, and so edits, the selection of the window now
// active, never the shape of the one left behind.
TEST(PropertyPane, FollowsTheActiveWindowsController)
{
    // Connects the pane to controller switches; the test never calls Rebuild itself.
    InstallPropertyPaneHooks();
    MeasureController a(WindowHandle{}, nullptr), b(WindowHandle{}, nullptr);
    Shape* inA = nullptr;
    Shape* inB = nullptr;
    // The pairs hold addresses, so writing through shape fills inA and inB although the pairs are
    // temporary copies.
    for (auto [c, shape] : {std::pair{&a, &inA}, std::pair{&b, &inB}}) {
        c->SetImageBounds(RECT{0, 0, 99, 99});
        *shape = c->AddLayer()->AddShape(std::make_unique<Rect>(RectLine, RECT{1, 1, 50, 50}));
        c->viewState().selection = {*shape};
    }
    QMainWindow frame;
    auto* pane = new CPropertyPane(&frame);
    frame.addDockWidget(Qt::RightDockWidgetArea, pane);
    frame.show();

    SetActiveMeasureController(&a);
    EXPECT_EQ(pane->list()->shownShape(), inA);
    SetActiveMeasureController(&b);
    EXPECT_EQ(pane->list()->shownShape(), inB);
    // With no active controller the pane must let go of the last shape, not keep showing it.
    SetActiveMeasureController(nullptr);
    EXPECT_EQ(pane->list()->shownShape(), nullptr);
    delete pane;
}
