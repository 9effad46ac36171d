// Colour button, popup with an owner, and the colour dialog's pages and localisation.
#include "WidgetTestApp.h"
#include "ui/ColorTables.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ColorDialogEx.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/DialogLayout.h"
#include "ui/widgets/ModalChoosers.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Registered during static initialisation, so the application exists before the first test builds
// a widget. GoogleTest takes ownership of the environment; the pointer only gives the call a place
// at namespace scope.
const auto* const kColorControlsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Records the calls in lists and a counter rather than flags, so a repeated or misordered call
// makes a comparison fail.
struct Owner : IColorBarOwner {
    void OnColorSelected(COLORREF c) override { selected.push_back(c); }
    void OnColorBarClosed() override { ++closed; }
    void OnColorDialog(bool open) override { dialog.push_back(open); }
    std::vector<COLORREF> selected;
    int closed = 0;
    std::vector<bool> dialog;
};

// Reds from 0 to 190 in steps of 10. Every entry is different, so a colour identifies a single
// cell when CellOf searches for it.
ColorBarSetup TwentyColours()
{
    ColorBarSetup setup;
    for (int i = 0; i < 20; ++i)
        setup.colours.push_back(RGB(i * 10, 0, 0));
    setup.automaticLabel = "Default";
    setup.otherLabel = "More...";
    setup.columns = 5;
    return setup;
}

// Asks the bar's own hit test, pixel by pixel from the top left, so the tests hold no layout
// numbers. The result is the first pixel that matches, not the centre of the cell, and (-1, -1)
// when the colour is not found.
QPoint CellOf(CMFCColorBarEx* bar, COLORREF colour)
{
    for (int y = 0; y < bar->height(); ++y)
        for (int x = 0; x < bar->width(); ++x)
            if (bar->ColorAt(QPoint(x, y)) == colour)
                return QPoint(x, y);
    return QPoint(-1, -1);
}

// The search covers nested children too, so labels of pages inside a dialog are included. Labels
// with an id of their own are left out.
QStringList StaticTexts(QWidget* w)
{
    QStringList texts;
    for (QLabel* l : w->findChildren<QLabel*>())
        if (ControlId(l) == IDC_STATIC)
            texts << l->text();
    return texts;
}

} // namespace

TEST(ColorButton, ClickingWhileThePopupIsOpenClosesItWithoutANewOne)
{
    const auto lang = UseTestLanguage(
        "en", {{"en", {{"ids_default", "Automatic"}, {"ids_colorbuttonother", "More Colors..."}}}});
    CColorButton button(RGB(255, 0, 0));
    button.show();
    button.OnShowColorPopup();
    // A QPointer turns null when its object is destroyed, which lets the test tell a deleted popup
    // from one that is merely hidden.
    QPointer<CMFCColorPopupMenuEx> popup = button.popup();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->GetMenuBar()->setup().automaticLabel, "Automatic");
    EXPECT_EQ(popup->GetMenuBar()->setup().colours, DefaultColorPalette());
    EXPECT_EQ(popup->GetMenuBar()->setup().columns, 10);
    button.OnShowColorPopup(); // open: closes it
    EXPECT_EQ(button.popup(), nullptr);
    // The button forgets the popup at once, but the object goes later, so the event loop has to
    // run before the pointer is checked.
    QTest::qWait(1);
    EXPECT_TRUE(popup.isNull()); // deleted on close
    button.OnShowColorPopup();
    ASSERT_TRUE(button.popup());
    COLORREF changed = 1;
    button.setColorChanged([&](COLORREF c) { changed = c; });
    CMFCColorBarEx* bar = button.popup()->GetMenuBar();
    const QPoint cell = CellOf(bar, DefaultColorPalette()[13]);
    // Stops here if the colour was not found, as a click at (-1, -1) would only fail later and
    // less clearly.
    ASSERT_GE(cell.x(), 0);
    QTest::mouseClick(bar, Qt::LeftButton, {}, cell);
    EXPECT_EQ(button.GetColor(), DefaultColorPalette()[13]);
    EXPECT_EQ(changed, DefaultColorPalette()[13]);
    // Red is the colour the button was constructed with. Choosing it again stores CLR_NONE, so
    // GetColor no longer returns red; code that needs a real colour has to use GetShownColor.
    button.SetColorOrAutomatic(RGB(255, 0, 0)); // the automatic colour shows as automatic
    EXPECT_EQ(button.GetColor(), CLR_NONE);
    EXPECT_EQ(button.GetShownColor(), RGB(255, 0, 0));
}

TEST(ColorPopup, AnOwnerHearsTheChoiceOnceAndTheCloseOnce)
{
    Owner owner;
    auto* popup = new CMFCColorPopupMenuEx(nullptr, TwentyColours());
    popup->GetMenuBar()->SetOwner(&owner);
    popup->ShowAt(QPoint(10, 10));
    CMFCColorBarEx* bar = popup->GetMenuBar();
    // RGB(50, 0, 0) is entry 5 of the setup, 5 * 10.
    QTest::mouseClick(bar, Qt::LeftButton, {}, CellOf(bar, RGB(50, 0, 0)));
    QTest::qWait(1);
    EXPECT_EQ(owner.selected, (std::vector<COLORREF>{RGB(50, 0, 0)}));
    EXPECT_EQ(owner.closed, 1);

    // A fresh owner keeps the counts of the first popup out of this half: Escape must report a
    // close but no colour.
    Owner escaped;
    auto* second = new CMFCColorPopupMenuEx(nullptr, TwentyColours());
    second->GetMenuBar()->SetOwner(&escaped);
    second->ShowAt(QPoint(10, 10));
    QTest::keyClick(second, Qt::Key_Escape);
    QTest::qWait(1);
    EXPECT_TRUE(escaped.selected.empty());
    EXPECT_EQ(escaped.closed, 1);
}

TEST(ColorPopup, TheOtherEntryRunsTheDialogBetweenTheOwnersTwoCalls)
{
    Owner owner;
    // Stands in for the modal dialog, which would otherwise wait for a user. It runs while the
    // dialog would be open, so the list must hold the opening call but not yet the closing one.
    const ScopedChooserHook chooser([&](const ChooserRequest& r) -> std::optional<ChooserAnswer> {
        EXPECT_EQ(r.kind, ChooserKind::Colour);
        EXPECT_EQ(owner.dialog, std::vector<bool>{true}); // told before it opens
        return ChooserAnswer{{}, RGB(1, 2, 3), {}};
    });
    auto* popup = new CMFCColorPopupMenuEx(nullptr, TwentyColours());
    popup->GetMenuBar()->SetOwner(&owner);
    popup->ShowAt(QPoint(10, 10));
    CMFCColorBarEx* bar = popup->GetMenuBar();
    // This entry has no colour for CellOf to find, so the click goes to the middle of the bar, 8
    // pixels above its lower edge.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 8));
    QTest::qWait(1);
    // True before the dialog and false after it; the colour from the hook's answer then reaches
    // the owner like a clicked cell.
    EXPECT_EQ(owner.dialog, (std::vector<bool>{true, false}));
    EXPECT_EQ(owner.selected, (std::vector<COLORREF>{RGB(1, 2, 3)}));
    EXPECT_EQ(owner.closed, 1);
}

TEST(ColorDialog, PagesKeepOneColourAndTextsAreLocalisedAsRequired)
{
    {
        // "Neu" is deliberately different from the built-in "New": if the English dialog did read
        // its own texts from the table, the check below would fail.
        const auto lang = UseTestLanguage(
            "en", {{"en", {{"ids_colorluminence", "&Luminance:"}, {"ids_new", "Neu"}}}});
        CMFCColorDialogEx dialog(RGB(10, 20, 30));
        EXPECT_EQ(dialog.GetColor(), RGB(10, 20, 30));
        // English: the dialog keeps its own texts, the custom page still passes through the table.
        EXPECT_TRUE(StaticTexts(&dialog).contains("New"));
        EXPECT_TRUE(StaticTexts(dialog.customPage()).contains("&Luminance:"));
        EXPECT_EQ(dialog.sheet()->tabText(0), "Standard");
        // The spin box is found by its position among the children, so adding or reordering boxes
        // on the custom page changes which one is index 3.
        dialog.customPage()->findChildren<QSpinBox*>()[3]->setValue(200); // red
        EXPECT_EQ(dialog.GetColor(), RGB(200, 20, 30));
        // Editing changes the new colour only; the current colour stays at the one passed in, for
        // comparison.
        EXPECT_EQ(dialog.currentColor(), RGB(10, 20, 30));
        // Every standard colour and grey can be clicked somewhere on the standard page.
        CColorHexagon* hexagon = dialog.hexagon();
        // The dialog is never shown here, so the hexagon is given its preferred size by hand
        // before its pixels are scanned. Points outside the cells yield no value and are skipped.
        hexagon->resize(hexagon->sizeHint());
        std::set<COLORREF> reachable;
        for (int y = 0; y < hexagon->height(); ++y)
            for (int x = 0; x < hexagon->width(); ++x)
                if (const auto c = hexagon->ColorAt(QPoint(x, y)))
                    reachable.insert(*c);
        for (const HexagonCell& cell : StandardHexagonCells())
            EXPECT_TRUE(reachable.count(cell.color)) << cell.q << "," << cell.r;
        for (COLORREF grey : StandardGreyCells())
            EXPECT_TRUE(reachable.count(grey)) << grey;
    }
    {
        const auto lang = UseTestLanguage("de", {{"en", {}},
                                                 {"de",
                                                  {{"ids_color", "Farben"},
                                                   {"ids_ok", "OK"},
                                                   {"ids_cancel", "Abbrechen"},
                                                   {"ids_colorselect", "Auswählen"},
                                                   {"ids_colorstandard", "Standard"},
                                                   {"ids_custom", "Benutzerdefiniert"},
                                                   {"ids_new", "Neu"},
                                                   {"ids_current", ""},
                                                   {"ids_colorcolorscolon", "Farben:"},
                                                   {"ids_colorred", "&Rot:"}}}});
        CMFCColorDialogEx dialog(0);
        EXPECT_EQ(dialog.windowTitle(), "Farben");
        EXPECT_EQ(GetDlgItem<QPushButton>(&dialog, IDCANCEL)->text(), "Abbrechen");
        EXPECT_EQ(dialog.pickerButton()->text(), QString::fromUtf8("Auswählen"));
        EXPECT_EQ(dialog.sheet()->tabText(1), "Benutzerdefiniert");
        const QStringList statics = StaticTexts(&dialog);
        EXPECT_TRUE(statics.contains("Neu"));
        EXPECT_TRUE(statics.contains("Current")); // an empty translation keeps the English text
        EXPECT_TRUE(statics.contains("&Rot:"));
        EXPECT_TRUE(statics.contains("Farben:"));
    }
}

TEST(ColorTables, HslRoundTripAndPaletteShapes)
{
    // A centre cell and six rings around it: 1 + 6 * (1 + 2 + 3 + 4 + 5 + 6) = 127.
    EXPECT_EQ(StandardHexagonCells().size(), 127u);
    // Four full rows at the ten columns the colour button uses.
    EXPECT_EQ(DefaultColorPalette().size(), 40u);
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 128, 255), RGB(12, 200, 99), RGB(128, 128, 128)}) {
        // The conversion there and back may round, so each channel is allowed to be off by 2.
        const COLORREF back = HslToColor(ColorToHsl(c));
        EXPECT_NEAR(GetRValue(back), GetRValue(c), 2);
        EXPECT_NEAR(GetGValue(back), GetGValue(c), 2);
        EXPECT_NEAR(GetBValue(back), GetBValue(c), 2);
    }
    EXPECT_EQ(ColorToHsl(RGB(255, 0, 0)).saturation, 255);
    EXPECT_EQ(ColorToHsl(RGB(255, 255, 255)).luminance, 255);
}
