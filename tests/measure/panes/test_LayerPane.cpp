// The layer pane as the user meets it: the right-click menu of the list enabled by the row
// clicked, and the toolbar greyed while there is no image.
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasurePanes.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The menu the list opens for a right click at a point of its rows (the point goes to the
// viewport, as the window system delivers it): each entry's text and whether it is enabled.
std::map<QString, bool> MenuAt(CLayerList& list, QPoint inViewport)
{
    std::map<QString, bool> shown;
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            opened = true;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    shown[a->text()] = a->isEnabled();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, inViewport,
                            list.viewport()->mapToGlobal(inViewport));
    QApplication::sendEvent(list.viewport(), &event);
    if (!opened)
        shown.clear();
    return shown;
}

struct Row {
    const char* what;
    int row; // -1: below the rows
    bool remove, current, showHide, rename;
};

TEST(LayerPane, RightClickMenuFollowsTheRowClicked)
{
    MeasureController c(WindowHandle{9}, nullptr);
    c.AddLayer(QStringLiteral("Cells"));
    c.AddLayer(QStringLiteral("Nuclei"));
    c.SetCurrentLayer(1);
    SetActiveMeasureController(&c);
    CLayerPane pane;
    pane.resize(300, 400);
    pane.show();
    CLayerList& list = *pane.list();
    ASSERT_EQ(list.topLevelItemCount(), 3);

    const Row rows[] = {
        {"background", 0, false, true, false, false},
        {"another layer", 1, true, true, true, true},
        {"the current layer", 2, false, true, true, true},
        {"below the rows", -1, false, false, false, false},
    };
    for (const Row& r : rows) {
        const QRect at = r.row >= 0 ? list.visualItemRect(list.topLevelItem(r.row))
                                    : QRect(QPoint(20, list.viewport()->height() - 5), QSize());
        const std::map<QString, bool> menu = MenuAt(list, at.center());
        const std::map<QString, bool> expected = {
            {QStringLiteral("&New..."), true},      {QStringLiteral("&Remove"), r.remove},
            {QStringLiteral("&Current"), r.current}, {QStringLiteral("&Show/Hide"), r.showHide},
            {QStringLiteral("R&ename..."), r.rename},
        };
        EXPECT_EQ(menu, expected) << r.what;
    }
    SetActiveMeasureController(nullptr);
}

// When the last image closes there are no layers to work on: every button goes grey, the rows
// go and a right click opens no menu.
TEST(LayerPane, WithoutAnImageTheButtonsAreGrey)
{
    const MeasurePaneHooks saved = MeasureHost().panes;
    InstallMeasureListPaneHooks();
    auto c = std::make_unique<MeasureController>(WindowHandle{9}, nullptr);
    c->AddLayer(QStringLiteral("Cells"));
    SetActiveMeasureController(c.get());
    CLayerPane pane;
    pane.show();
    ASSERT_TRUE(pane.command(CLayerPane::CmdNew)->isEnabled());
    ASSERT_EQ(pane.list()->topLevelItemCount(), 2);
    c.reset(); // the image window closes
    for (uint32_t id : {CLayerPane::CmdNew, CLayerPane::CmdRemove, CLayerPane::CmdRename,
                        CLayerPane::CmdShowHide, CLayerPane::CmdCurrent,
                        CLayerPane::CmdClearLayers, CLayerPane::CmdClearObjects})
        EXPECT_FALSE(pane.command(id)->isEnabled()) << id;
    EXPECT_EQ(pane.list()->topLevelItemCount(), 0);
    EXPECT_TRUE(MenuAt(*pane.list(), QPoint(20, 20)).empty());
    MeasureHost().panes = saved;
}

} // namespace
