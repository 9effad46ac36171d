// Column presets of the measurement list: what a preset keeps of the columns, the presets that
// no longer fit the user columns of today, and the header menu and manager that keep them in
// the presets file.
#include "measure/panes/ColpresetDlgs.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/ColumnPresets.h"
#include "measure/table/ListCatalogues.h"
#include "ui/widgets/DialogMessages.h"

#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// An entry for a built-in column is known by its id; its GUID stays empty.
ColumnPresetEntry Builtin(int32_t id, int32_t width = 96, int32_t visible = 1)
{
    return {id, width, visible, {}};
}

// User columns share the id kPresetUserColumn and are told apart by their GUID.
ColumnPresetEntry User(const char* guid, int32_t width = 96, int32_t visible = 1)
{
    return {kPresetUserColumn, width, visible, guid};
}

// Points the catalogue files at a temporary directory and starts with empty catalogues, so a test
// sees just its own columns and presets. The live layout and the message hook are global and are
// put back at the end.
class ColumnPresets : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetCatalogueBasePath(dir.filePath(QStringLiteral("Orbelund")));
        ColumnTypeCatalogue().clear();
        ColumnPresetCatalogue().clear();
        saved = LiveListLayout();
        // Collects the messages in place of showing them. The hook refers to this fixture, so
        // TearDown has to put the previous one back.
        previous = SetDialogMessageHook([this](MsgIcon, const QString& text) {
            messages << text;
            return true;
        });
    }
    void TearDown() override
    {
        SetDialogMessageHook(previous);
        LiveListLayout() = saved;
        ColumnTypeCatalogue().clear();
        ColumnPresetCatalogue().clear();
        SetCatalogueBasePath({});
    }
    // The presets file as JSON (after its 16-byte tag).
    nlohmann::json PresetFile() const
    {
        // A file that cannot be opened gives a null value. Parsing runs with exceptions off, so
        // broken content comes back as a discarded value and fails the test's own checks.
        QFile f(CataloguePath(CatalogueKind::ColumnPresets));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray b = f.readAll().mid(16);
        return nlohmann::json::parse(b.constData(), b.constData() + b.size(), nullptr, false);
    }
    QTemporaryDir dir;
    MeasureListLayout saved;
    QStringList messages;
    DialogMessageHook previous;
};

TEST_F(ColumnPresets, APresetKeepsEveryUsedSlotInOrder)
{
    const ColumnType* kept = AddColumnType("11111111-aaaa", QStringLiteral("Kept"));
    MeasureListLayout l;
    // Empties all slots first, so only the ones given below are in use. Key 0 means the index
    // column in the first slot and an empty slot further on.
    l.key = {};
    // index, name, area (hidden), a user column, a user column whose type is gone, an empty slot,
    // the perimeter.
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> given{
        {0, 40, 1},    {1, 10, 1}, {4, 900, 0}, {kept->key, 120, 1},
        {5000, 80, 1}, {0, 0, 0},  {20, 60, 1}};
    for (size_t i = 0; i < given.size(); ++i)
        std::tie(l.key[i], l.width[i], l.visible[i]) = given[i];

    const ColumnPreset p = MakeColumnPreset(l, QStringLiteral("Mine"), 512);
    // Seven slots become five entries: the column whose type is gone and the empty slot drop out.
    // Widths are held between 16 and the given maximum, so 10 becomes 16 and 900 becomes 512. A
    // hidden column is kept with its flag at 0.
    const std::vector<ColumnPresetEntry> expected{Builtin(0, 40), Builtin(1, 16),
                                                  Builtin(4, 512, 0), User("11111111-aaaa", 120),
                                                  Builtin(20, 60)};
    EXPECT_EQ(p.name, QStringLiteral("Mine"));
    EXPECT_EQ(p.vec, expected);
}

TEST_F(ColumnPresets, StoredPresetsAreFittedToTheColumnsOfToday)
{
    AddColumnType("g-one", QStringLiteral("One"));
    AddColumnType("g-two", QStringLiteral("Two"));
    struct Case {
        const char* what;
        std::vector<ColumnPresetEntry> in;
        bool accepted;
        std::vector<ColumnPresetEntry> out;
    };
    // Columns that no longer exist are removed before the start is checked. In the case without a
    // name column, 26 is unknown, so 2 moves to second place and the preset is refused. Duplicates
    // also refuse the whole preset and are not merged.
    const std::vector<Case> cases{
        {"unknown columns dropped, missing user column appended hidden",
         {Builtin(0), Builtin(1), Builtin(30), User("g-gone"), User("g-two", 70)},
         true,
         {Builtin(0), Builtin(1), User("g-two", 70), User("g-one", 96, 0)}},
        {"a built-in column twice", {Builtin(0), Builtin(1), Builtin(3), Builtin(3)}, false, {}},
        {"a user column twice", {Builtin(0), Builtin(1), User("g-one"), User("g-one")}, false, {}},
        {"not starting with index and name", {Builtin(1), Builtin(0), Builtin(2)}, false, {}},
        {"name column gone (unknown ids only)", {Builtin(0), Builtin(26), Builtin(2)}, false, {}},
        {"one entry", {Builtin(0)}, false, {}},
        {"empty", {}, false, {}},
    };
    for (const Case& c : cases) {
        // The preset is fitted in place, so each case works on its own copy.
        ColumnPreset p{QStringLiteral("p"), c.in};
        EXPECT_EQ(PrepareColumnPreset(p, 96), c.accepted) << c.what;
        // The entries of a refused preset are not compared; callers should not rely on them.
        if (c.accepted) {
            EXPECT_EQ(p.vec, c.out) << c.what;
        }
    }
    // A file may name more columns than the list has room for.
    ColumnPreset big{QStringLiteral("big"), {Builtin(0), Builtin(1)}};
    for (int i = 0; i < 200; ++i)
        big.vec.push_back(User(std::to_string(i).c_str()));
    // Each of the 200 columns is made known, so none is dropped as missing and the refusal comes
    // from the number of entries alone.
    for (int i = 0; i < 200; ++i)
        AddColumnType(std::to_string(i), QString::number(i));
    EXPECT_FALSE(PrepareColumnPreset(big, 96));
}

// An empty result means the name is accepted and handed back without its outer spaces. The
// original name is the one being renamed, and is empty for a new preset.
TEST_F(ColumnPresets, PresetNames)
{
    const std::vector<ColumnPreset> presets{{QStringLiteral("Short"), {}},
                                            {QStringLiteral("Long"), {}}};
    struct Case {
        QString text, original;
        int maxLength;
        QString error, name;
    };
    // The maximum counts one more than the characters kept: with 4, "abcdef" becomes "abc".
    // Capitals matter here, unlike in the names of length units.
    const std::vector<Case> cases{
        {QStringLiteral("  New  "), {}, 256, {}, QStringLiteral("New")},
        {QStringLiteral("Short"), {}, 256, QStringLiteral("ids_errsamename"), {}},
        {QStringLiteral("short"), {}, 256, {}, QStringLiteral("short")}, // case matters
        {QStringLiteral("   "), {}, 256, QStringLiteral("ids_errnullname"), {}},
        // Renaming: the preset's own name is kept, another preset's name refused.
        {QStringLiteral("Short "), QStringLiteral("Short"), 260, {}, QStringLiteral("Short")},
        {QStringLiteral("Long"),
         QStringLiteral("Short"),
         260,
         QStringLiteral("ids_errsamename"),
         {}},
        {QStringLiteral("abcdef"), {}, 4, {}, QStringLiteral("abc")},
    };
    for (const Case& c : cases) {
        QString name;
        EXPECT_EQ(CheckPresetName(c.text, presets, c.original, c.maxLength, name), c.error)
            << c.text.toStdString();
        if (c.error.isEmpty()) {
            EXPECT_EQ(name, c.name) << c.text.toStdString();
        }
    }
}

TEST_F(ColumnPresets, TheHeaderMenuKeepsAndAppliesPresets)
{
    const ColumnType* user = AddColumnType("g-user", QStringLiteral("User"));
    // The list takes its columns from the live layout, so the layout has to be complete, with user
    // column and names, before InsertColumns.
    LiveListLayout() = MakeDefaultListLayout();
    AppendShownUserColumns(LiveListLayout());
    RefreshListColumnNames(LiveListLayout());
    CMeasureList list;
    list.InsertColumns();
    const int shown = list.listModel()->columnCount();
    ASSERT_EQ(shown, 14); // columns 0..12 and the user column

    // With no preset the popup says so and offers nothing.
    {
        QMenu menu;
        list.FillHeaderMenu(menu, -1);
        const QList<QAction*> items = menu.actions();
        // The tests below rely on these positions: entry 0 hides a column and entry 6 holds the
        // preset popup.
        ASSERT_EQ(items.size(), 7);
        EXPECT_FALSE(items[0]->isEnabled()); // Hide, on no column
        QMenu* presets = items[6]->menu();
        ASSERT_TRUE(presets);
        ASSERT_EQ(presets->actions().size(), 1);
        EXPECT_FALSE(presets->actions()[0]->isEnabled());
    }

    // The preset goes to the file at once, without a separate save.
    list.AddColumnPreset(QStringLiteral("Everything"));
    const nlohmann::json file = PresetFile();
    ASSERT_TRUE(file.is_array());
    ASSERT_EQ(file.size(), 1u);
    // Hidden columns are stored too, which is why there are 27 entries for 14 shown columns. Entry
    // 13 is the first hidden one, and the user column follows the built-in ones at 26.
    EXPECT_EQ(file[0]["vec"].size(), 27u); // 26 built-in columns and the user column
    EXPECT_EQ(file[0]["vec"][26]["mtype"], 128);
    EXPECT_EQ(file[0]["vec"][26]["guid"], "g-user");
    EXPECT_EQ(file[0]["vec"][13]["visible"], 0);

    list.HideColumn(2);
    // The count is asked again because hiding column 2 has moved the last column from 13 to 12.
    list.HideColumn(list.listModel()->columnCount() - 1); // the user column
    ASSERT_EQ(list.listModel()->columnCount(), shown - 2);

    // A fresh menu, since the entries are made when it is filled and the first one was filled
    // before the preset existed.
    QMenu menu;
    list.FillHeaderMenu(menu, 2);
    EXPECT_TRUE(menu.actions()[0]->isEnabled());
    // value(0) gives null for an empty popup, so the assertion below reports it before anything is
    // triggered.
    QAction* apply = menu.actions()[6]->menu()->actions().value(0);
    ASSERT_TRUE(apply);
    EXPECT_EQ(apply->text(), QStringLiteral("Everything"));
    apply->trigger();
    EXPECT_EQ(list.listModel()->columnCount(), shown);
    EXPECT_EQ(list.listModel()->headerData(shown - 1, Qt::Horizontal, Qt::DisplayRole).toString(),
              user->name);
    // The column was hidden before the preset was applied, so its width has to be set again with
    // it.
    EXPECT_EQ(list.horizontalHeader()->sectionSize(shown - 1), 96);
    EXPECT_TRUE(messages.isEmpty());

    // A preset that cannot be a layout says so and leaves the columns as they are.
    ColumnPresetCatalogue().push_back({QStringLiteral("Broken"), {Builtin(1), Builtin(0)}});
    QMenu again;
    list.FillHeaderMenu(again, 0);
    // The broken preset was appended last and is entry 1. It starts with the name before the
    // index, so it is refused when applied.
    again.actions()[6]->menu()->actions().value(1)->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(list.listModel()->columnCount(), shown);
}

// The dialog edits a copy of the catalogue: reject drops the changes, while accept puts them into
// the catalogue and writes the file.
TEST_F(ColumnPresets, TheManagerRenamesAndRemovesOnACopy)
{
    ColumnPresetCatalogue() = {{QStringLiteral("A"), {Builtin(0), Builtin(1)}},
                               {QStringLiteral("B"), {Builtin(0), Builtin(1)}},
                               {QStringLiteral("C"), {Builtin(0), Builtin(1)}}};
    {
        CColpresetManDlg cancelled;
        cancelled.list()->topLevelItem(0)->setSelected(true);
        EXPECT_TRUE(cancelled.removeButton()->isEnabled());
        cancelled.OnRemove();
        EXPECT_EQ(cancelled.list()->topLevelItemCount(), 2);
        // The first column shows the row number and is counted anew, so the row that moved up now
        // reads 1.
        EXPECT_EQ(cancelled.list()->topLevelItem(0)->text(0), QStringLiteral("1"));
        // Removing takes the selected row away and leaves nothing selected, which switches the
        // button off.
        EXPECT_FALSE(cancelled.removeButton()->isEnabled());
        cancelled.reject();
    }
    EXPECT_EQ(ColumnPresetCatalogue().size(), 3u);
    EXPECT_FALSE(QFile::exists(CataloguePath(CatalogueKind::ColumnPresets)));

    CColpresetManDlg dlg;
    dlg.list()->topLevelItem(1)->setSelected(true);
    dlg.OnRemove();
    dlg.accept();
    ASSERT_EQ(ColumnPresetCatalogue().size(), 2u);
    // B was removed from the middle; C moves up and the order stays, in the file as well.
    EXPECT_EQ(ColumnPresetCatalogue()[1].name, QStringLiteral("C"));
    const nlohmann::json file = PresetFile();
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(file[1]["name"], "C");

    // Removing the last one removes the file.
    CColpresetManDlg all;
    // Takes row 0 each time, because the next preset moves up into it.
    for (int i = 0; i < 2; ++i) {
        all.list()->topLevelItem(0)->setSelected(true);
        all.OnRemove();
    }
    all.accept();
    EXPECT_TRUE(ColumnPresetCatalogue().empty());
    // The file was there after the previous accept, so its absence shows that it was deleted and
    // not just left unwritten.
    EXPECT_FALSE(QFile::exists(CataloguePath(CatalogueKind::ColumnPresets)));
}

} // namespace
