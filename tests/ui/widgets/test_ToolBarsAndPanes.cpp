// Toolbars with the program-wide tooltip table, locked toolbars, SVG strip images, and the
// localised pane menu.
#include "WidgetTestApp.h"
#include "platform/win/RegistryProfile.h"
#include "ui/widgets/DockablePaneEx.h"
#include "ui/widgets/ToolBarEx.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Loads toolbars from a resource number with tooltip entries, saves and restores their buttons
// through the profile, and builds the menu of a dockable pane in two languages. Toolbars get their
// actions from a lookup by command number, so the tests keep them in a map and pass a small
// function. The tooltip table is shared by all toolbars in the process, which makes the order of
// loading part of the result. A QObject declared before the toolbars owns the actions and so
// outlives the bars that show them.
const auto* const kToolBarsAndPanesApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

QAction* Action(QObject* parent, uint32_t id, const QString& text)
{
    auto* a = new QAction(text, parent);
    // The command number travels in the action's data; the parent given above owns the action.
    a->setData(id);
    return a;
}

} // namespace

TEST(ToolBarEx, TooltipsFromTheFirstRegistrationAndTheTextRule)
{
    const auto lang = UseTestLanguage("en", {{"en",
                                              {{"ids_backward", "Step back"},
                                               {"ids_forward", "Step forward"},
                                               {"ids_other", "Other"}}}});
    // Entries left by another test would count as the first registration and decide the texts
    // here, so the shared table is emptied before and after.
    ClearToolTipsForTest();
    QObject owner;
    std::map<uint32_t, QAction*> actions = {{30913, Action(&owner, 30913, "Back")},
                                            {30912, Action(&owner, 30912, "Save &As...\tCtrl+S")},
                                            {30247, Action(&owner, 30247, "Copy")},
                                            {30246, Action(&owner, 30246, "Remove")}};
    // Tests for the number first, because operator[] on the map would insert a null action for an
    // unknown one.
    const auto actionFor = [&](uint32_t id) { return actions.count(id) ? actions[id] : nullptr; };
    // A zero number ends the list. The second key has no text in the table above, which forces the
    // fallback to the button's own text.
    const ToolTipEntry first[] = {
        {30913, "ids_backward"}, {30912, "ids_untranslated"}, {0, nullptr}};
    const ToolTipEntry second[] = {{30913, "ids_other"}, {0, nullptr}};
    CMFCToolBarEx undoBar, otherBar;
    // The order of these two loads matters: both lists name 30913 with different keys, and the bar
    // loaded first fixes the tooltip for both.
    ASSERT_TRUE(undoBar.LoadToolBarWithTips(288, true, first, actionFor));
    ASSERT_TRUE(otherBar.LoadToolBarWithTips(288, false, second, actionFor));
    EXPECT_EQ(undoBar.OnUserToolTip(actions[30913]), "Step back");
    EXPECT_EQ(otherBar.OnUserToolTip(actions[30913]), "Step back"); // the first one decides
    // The fallback strips the caption: "Save &As...\tCtrl+S" loses its mnemonic mark, its dots and
    // its shortcut.
    EXPECT_EQ(undoBar.OnUserToolTip(actions[30912]), "Save As");    // no text: the button's
    // The resource's buttons and separator, each with its strip image.
    ASSERT_EQ(undoBar.actions().size(), 5);
    EXPECT_TRUE(undoBar.actions()[2]->isSeparator());
    // The image is set on the action handed in by the lookup, so it can be checked there without
    // the bar.
    EXPECT_FALSE(actions[30246]->icon().isNull());
    // An unknown resource number is reported as false.
    EXPECT_FALSE(undoBar.LoadToolBarWithTips(12345, false, nullptr, actionFor));
    ClearToolTipsForTest();
}

TEST(ToolBarEx, LockedToolbarsAreNeitherListedNorSaved)
{
    QTemporaryDir dir;
    RegistryStore store(dir.filePath("profile"));
    RegistryProfile profile(store, RegistryProfile::profileKeyPath("Corvane", "Orbelund"));
    QObject owner;
    std::map<uint32_t, QAction*> actions = {{1, Action(&owner, 1, "One")},
                                            {2, Action(&owner, 2, "Two")}};
    const auto actionFor = [&](uint32_t id) { return actions.count(id) ? actions[id] : nullptr; };

    CMFCToolBarEx locked(QStringLiteral("Pane"));
    // The true locks the bar. It can be loaded without tooltips and without an action lookup.
    locked.LoadToolBarWithTips(288, true, nullptr, nullptr);
    EXPECT_FALSE(locked.AllowShowOnList());
    // Saving a locked bar counts as success although nothing is written: the read below still
    // returns its default "none". Loading one reports false.
    EXPECT_TRUE(locked.SaveState(profile, "Toolbars"));
    EXPECT_FALSE(locked.LoadState(profile, "Toolbars", actionFor));
    EXPECT_EQ(profile.getString("Toolbars", "Pane-Buttons", "none"), "none");

    CMFCToolBarEx main(QStringLiteral("Standard"));
    EXPECT_TRUE(main.AllowShowOnList());
    // Placed in the order 2, separator, 1, so that a restore sorted by number would be noticed.
    main.addAction(actions[2]);
    main.addSeparator();
    main.addAction(actions[1]);
    ASSERT_TRUE(main.SaveState(profile, "Toolbars"));
    // The bar's name is part of the profile key, so the second bar must carry the same one to find
    // the buttons.
    CMFCToolBarEx restored(QStringLiteral("Standard"));
    ASSERT_TRUE(restored.LoadState(profile, "Toolbars", actionFor));
    ASSERT_EQ(restored.actions().size(), 3);
    // Restoring looks the actions up again, so the new bar shows the very same objects and not
    // copies.
    EXPECT_EQ(restored.actions()[0], actions[2]);
    EXPECT_EQ(restored.actions()[2], actions[1]);
}

TEST(DockablePaneEx, PaneMenuLosesItsThirdItemAndIsLocalisedOutsideEnglish)
{
    {
        // The English table does hold a text for floating, which shows that it is left unused in
        // English and not merely absent. The block ends this language before the next one starts.
        const auto lang = UseTestLanguage("en", {{"en", {{"ids_panefloating", "Float it"}}}});
        CDockablePaneEx pane("Histogram");
        // Created without a parent, so the unique_ptr has to delete the menu.
        std::unique_ptr<QMenu> menu(pane.CreatePaneMenu(nullptr));
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[0]->text(), "&Floating"); // English keeps the toolkit's texts
        EXPECT_EQ(items[2]->text(), "&Auto Hide");
    }
    {
        const auto lang = UseTestLanguage("de", {{"en", {}},
                                                 {"de",
                                                  {{"ids_panefloating", "Schwebend"},
                                                   {"ids_panedocking", "Andocken"},
                                                   {"ids_paneautohide", ""},
                                                   {"ids_panehide", "Ausblenden"},
                                                   {"ids_close", "Schließen"}}}});
        CDockablePaneEx pane("Histogram");
        std::unique_ptr<QMenu> menu(pane.CreatePaneMenu(nullptr));
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items[0]->text(), "Schwebend");
        EXPECT_EQ(items[1]->text(), "Andocken");
        EXPECT_EQ(items[2]->text(), "&Auto Hide"); // an empty text keeps the English one
        EXPECT_EQ(items[3]->text(), "Ausblenden");
        EXPECT_TRUE(items[0]->isCheckable());
        // This is the object name Qt gives the close button in the title bar of a QDockWidget.
        auto* close = pane.findChild<QAbstractButton*>("qt_dockwidget_closebutton");
        ASSERT_NE(close, nullptr);
        // Decoded as UTF-8 explicitly, because the text contains a letter outside ASCII.
        EXPECT_EQ(close->toolTip(), QString::fromUtf8("Schließen"));
    }
}
