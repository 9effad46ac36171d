// The grid preset manager and the grid preferences page as a user drives them.
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "ui/widgets/ColorButton.h"
#include "ui/widgets/ColorPopupMenu.h"
#include "ui/widgets/DialogLayout.h"
#include "view/ViewServices.h"
#include "view/wnd/GridManDlg.h"
#include "view/wnd/GridPage.h"
#include "view/wnd/GridPresetRenameDlg.h"

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

namespace {

// Exercises the preset manager, its rename dialog and the grid preferences page by clicking their
// controls and reading back rows, presets, messages and registry values. The manager takes its own
// list of presets, so a test compares the visible rows with the presets behind them after an
// action. Message boxes go through a callback in the global view services; the fixture answers
// them with OK and keeps their texts, which lets refusals be checked without a window that blocks.
// Files and registry data live in a temporary folder per test.
const auto* const kGridPresetManagerApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class GridPresetManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The callback captures the fixture, so it must be removed in TearDown before the fixture
        // is destroyed.
        TheViewServices().messageBox = [this](const QString& text, uint32_t, QWidget*) {
            messages << text;
            return MsgBox::IdOk;
        };
    }
    void TearDown() override { TheViewServices().messageBox = nullptr; }

    // The presets differ in line count and positions, so lines that end up under the wrong name
    // are noticed.
    static std::vector<GridPreset> ThreePresets()
    {
        return {GridPreset{QStringLiteral("Cells"), {GridLine{1, 40, 0}}},
                GridPreset{QStringLiteral("Wells"), {GridLine{0, 25, 0}, GridLine{1, 30, 0}}},
                GridPreset{QStringLiteral("Plates"), {GridLine{2, 64, 0}}}};
    }
    // Joins the number column and the name column, so a comparison covers both the order and the
    // renumbering: after a move the numbers still run 1, 2, 3 while the names change places.
    static QStringList Rows(const CGridManDlg& dlg)
    {
        QStringList rows;
        for (int i = 0; i < dlg.list()->topLevelItemCount(); ++i)
            rows << dlg.list()->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                        dlg.list()->topLevelItem(i)->text(1);
        return rows;
    }
    static QPushButton* Button(const CGridManDlg& dlg, int id)
    {
        return GetDlgItem<QPushButton>(&dlg, id);
    }

    QTemporaryDir dir;
    QStringList messages;
};

TEST_F(GridPresetManager, RowsButtonsAndMovesKeepTheSelection)
{
    CGridManDlg dlg(ThreePresets());
    EXPECT_EQ(Rows(dlg), (QStringList{"1 Cells", "2 Wells", "3 Plates"}));
    // These four act on a selected preset and are disabled while no row is selected; the two
    // checked next need no selection.
    for (int id : {1340, 1343, 1346, 1350})
        EXPECT_FALSE(Button(dlg, id)->isEnabled()) << id;
    EXPECT_TRUE(Button(dlg, 1334)->isEnabled());
    EXPECT_TRUE(Button(dlg, 1329)->isEnabled());

    dlg.selectRow(0);
    // The top row cannot move further up, so this button stays disabled although a row is
    // selected.
    EXPECT_FALSE(Button(dlg, 1346)->isEnabled());
    // Moves the selected preset down one row. The selection travels with it, from row 0 to 1 and
    // then to 2, so the second click moves the same preset again.
    Button(dlg, 1350)->click();
    EXPECT_EQ(Rows(dlg), (QStringList{"1 Wells", "2 Cells", "3 Plates"}));
    EXPECT_EQ(dlg.selectedRow(), 1);
    Button(dlg, 1350)->click();
    EXPECT_EQ(dlg.selectedRow(), 2);
    // On the last row there is nowhere further down to go.
    EXPECT_FALSE(Button(dlg, 1350)->isEnabled());
    // Position 40 belongs to Cells, which shows that the preset itself moved with its lines, and
    // not just the text of the row.
    EXPECT_EQ(dlg.presets()[2].lines.front().position, 40);

    // Removes the selected preset. The remaining rows are renumbered and none is selected
    // afterwards.
    Button(dlg, 1343)->click();
    EXPECT_EQ(Rows(dlg), (QStringList{"1 Wells", "2 Plates"}));
    EXPECT_EQ(dlg.selectedRow(), -1);
}

TEST_F(GridPresetManager, RenameDialogRefusesTakenNames)
{
    const auto presets = ThreePresets();
    // The dialog edits preset 0, Cells. A name is refused when another preset has it or when it
    // equals the translated text of ids_fset; keeping the preset's own name is no clash.
    struct Case {
        QString name;
        bool accepted;
    } const cases[] = {
        {QStringLiteral("Wells"), false},
        {i18n_string(QStringLiteral("ids_fset")), false},
        {QStringLiteral("Cells"), true}, // unchanged
        {QStringLiteral("Dishes"), true},
    };
    for (const Case& c : cases) {
        messages.clear();
        // A new dialog for each case, so the result of an earlier accept cannot leak into the next
        // check.
        CGridPresetRenameDlg dlg(presets, 0);
        EXPECT_EQ(dlg.edit()->text(), "Cells");
        dlg.edit()->setText(c.name);
        // A refused name shows a message and leaves the dialog without an Accepted result.
        dlg.accept();
        EXPECT_EQ(dlg.result() == QDialog::Accepted, c.accepted) << c.name.toStdString();
        EXPECT_EQ(messages.size(), c.accepted ? 0 : 1) << c.name.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(messages.value(0), i18n_string(QStringLiteral("ids_errsamename")));
        }
    }
}

TEST_F(GridPresetManager, ExportThenImportCarriesTheList)
{
    const QString path = dir.filePath(QStringLiteral("mine.grid"));
    CGridManDlg out(ThreePresets());
    EXPECT_EQ(out.ExportTo(path), GridFileOk);

    // The target starts with a preset of its own, so the expected three rows also prove that an
    // import replaces the list and does not append to it.
    CGridManDlg in({GridPreset{QStringLiteral("Old"), {}}});
    EXPECT_EQ(in.ImportFrom(path), GridFileOk);
    EXPECT_EQ(Rows(in), (QStringList{"1 Cells", "2 Wells", "3 Plates"}));
    ASSERT_EQ(in.presets().size(), 3u);
    // Wells is the preset with two lines; its count shows that the lines travel through the file
    // along with the names.
    EXPECT_EQ(in.presets()[1].lines.size(), 2u);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(GridPresetManager, FailedImportKeepsTheListAndSaysWhy)
{
    const QString damaged = dir.filePath(QStringLiteral("damaged.grid"));
    {
        // The inner scope closes the file, so its bytes are written out before the import reads
        // it.
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(40, '\x5A'));
    }
    const QString dirAsFile = dir.path(); // exists but cannot be written as a file
    struct Case {
        QString path;
        bool importing;
        int result;
        // Message key expected for the failure: an unreadable format and a file that cannot be
        // opened are reported differently.
        const char* key;
    } const cases[] = {
        {damaged, true, GridFileBad, "ids_errfileformat"},
        {dir.filePath(QStringLiteral("missing.grid")), true, GridFileCannotOpen, "ids_erropenfile"},
        {dirAsFile, false, GridFileCannotOpen, "ids_erropenfile"},
    };
    for (const Case& c : cases) {
        messages.clear();
        CGridManDlg dlg(ThreePresets());
        // The two methods report their own failures, so the return code and the message are both
        // checked after one call.
        const int result = c.importing ? dlg.ImportFrom(c.path) : dlg.ExportTo(c.path);
        EXPECT_EQ(result, c.result) << c.key;
        // Comparing the whole list also proves that the failure is reported once and not twice.
        EXPECT_EQ(messages, QStringList{i18n_string(QString::fromLatin1(c.key))});
        EXPECT_EQ(Rows(dlg), (QStringList{"1 Cells", "2 Wells", "3 Plates"}));
        EXPECT_EQ(dlg.presets().size(), 3u);
    }
}

TEST_F(GridPresetManager, GridPageStoresThePen)
{
    RegistryStore store(dir.filePath(QStringLiteral("registry")));
    RegistryProfile profile(store, QStringLiteral("Software\\T\\T\\T"));
    const QString ruler = QStringLiteral("Ruler");
    // Style is stored as the combo index, but width is stored as pixels and the index is one less:
    // 3 pixels is index 2, and index 1 is saved as 2 pixels.
    profile.writeInt(ruler, QStringLiteral("GridStyle"), 2);
    profile.writeInt(ruler, QStringLiteral("GridPixel"), 3);
    profile.writeInt(ruler, QStringLiteral("clrGrid"), 0x00FF00);

    // The order matters: the pass without astro expects no stored reticule colour, and the pass
    // with astro then writes one that is not removed.
    for (const bool astro : {false, true}) {
        PreferencesContext context;
        context.astro = astro;
        context.profile = &profile;
        CGridPage page(context);
        // isVisible is true for a child only while its parent is shown, so the visibility checks
        // below need this call.
        page.show();
        EXPECT_EQ(page.styleCombo()->currentIndex(), 2);
        EXPECT_EQ(page.widthCombo()->currentIndex(), 2);
        EXPECT_EQ(page.gridColourButton()->GetColor(), 0x00FF00u);
        EXPECT_EQ(page.reticuleColourButton()->isVisible(), astro);
        EXPECT_EQ(GetDlgItem<QWidget>(&page, 1131)->isVisible(), true);

        page.styleCombo()->setCurrentIndex(3);
        page.widthCombo()->setCurrentIndex(1);
        page.gridColourButton()->SetColor(0x0000FF);
        // Set in both passes, even when the button is hidden, to show that the hidden colour is
        // not written.
        page.reticuleColourButton()->SetColor(0x123456);
        EXPECT_TRUE(page.IsModified());
        EXPECT_TRUE(page.OnApply());
        EXPECT_EQ(profile.getInt(ruler, QStringLiteral("GridStyle"), -1), 3);
        EXPECT_EQ(profile.getInt(ruler, QStringLiteral("GridPixel"), -1), 2);
        EXPECT_EQ(profile.getInt(ruler, QStringLiteral("clrGrid"), -1), 0x0000FF);
        // Only the astronomy edition has a reticule colour to store.
        EXPECT_EQ(profile.getInt(ruler, QStringLiteral("clrReticule"), -1), astro ? 0x123456 : -1);
        // Puts the starting values back, because the next pass expects its page to load them
        // again.
        profile.writeInt(ruler, QStringLiteral("GridStyle"), 2);
        profile.writeInt(ruler, QStringLiteral("GridPixel"), 3);
        profile.writeInt(ruler, QStringLiteral("clrGrid"), 0x00FF00);
    }
}

// The sheet's own lists and trees are scroll areas too; repainting the views after Apply must
// pass over them (it once treated every scroll area as a view and crashed on OK).
TEST_F(GridPresetManager, RepaintAllViewsPassesOverOtherScrollAreas)
{
    // Covers a scroll area that is a window itself and, below, one nested in another widget. The
    // test passes if the repaint returns.
    QTreeWidget tree;
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("row")}));
    tree.show();
    QWidget holder;
    auto* nested = new QTreeWidget(&holder);
    nested->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("row")}));
    holder.show();
    RepaintAllViews();
    SUCCEED();
}

} // namespace
