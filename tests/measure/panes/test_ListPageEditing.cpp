// The measurement-sheet page's layout edits, the names of user columns and rows, and the import
// button's message for a file that does not read.
#include "measure/panes/MeasureListPage.h"
#include "measure/panes/TypeListDlgs.h"
#include "measure/panes/TypeNameRules.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/ListLayoutEditing.h"
#include "ui/widgets/DialogMessages.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A move exchanges the keys of two neighbouring slots and reports whether it happened. Slots 0 and
// 1 stay in place, so slot 2 cannot go up and slot 1 cannot go down.
TEST(ListLayoutEdits, UpAndDownKeepTheIndexAndNameColumns)
{
    MeasureListLayout l = MakeDefaultListLayout();
    EXPECT_FALSE(MoveListSlotUp(l, 2)); // would pass the name column
    EXPECT_FALSE(MoveListSlotDown(l, 1));
    // Slot 3 is the first that may go up: its key 3 lands in slot 2 and key 2 drops to slot 3.
    ASSERT_TRUE(MoveListSlotUp(l, 3));
    EXPECT_EQ(l.key[2], 3);
    EXPECT_EQ(l.key[3], 2);
    EXPECT_FALSE(MoveListSlotDown(l, 25)); // the last used slot
    ASSERT_TRUE(MoveListSlotDown(l, 24));
    EXPECT_EQ(l.key[25], 24);
    // All 128 slots used: slot 127 cannot move down.
    for (int32_t i = 26; i < kListSlots; ++i)
        l.key[size_t(i)] = 1000 + i;
    // The loop gave slots 26 to 127 non-zero keys, so this refusal comes from the end of the array
    // and not from an empty slot below.
    EXPECT_FALSE(MoveListSlotDown(l, 127));
}

TEST(ListLayoutEdits, DefaultAndColumnTypeChanges)
{
    // The catalogue is shared by the whole process; leftover types would shift the user columns
    // expected in slots 26 and 27.
    ColumnTypeCatalogue().clear();
    const ColumnType* a = AddColumnType("a", QStringLiteral("A"), false);
    const ColumnType* b = AddColumnType("b", QStringLiteral("B"), false);
    MeasureListLayout l = MakeDefaultListLayout();
    l.width[5] = 77;
    ResetListLayout(l);
    EXPECT_EQ(l.key[26], a->key);
    EXPECT_EQ(l.key[27], b->key);
    EXPECT_EQ(l.visible[12], 1);
    EXPECT_EQ(l.visible[13], 0);
    EXPECT_EQ(l.visible[27], 1);
    EXPECT_EQ(l.width[5], 77); // widths stay
    EXPECT_TRUE(a->shown);

    // Column A goes, C comes: A's slot is removed, C takes the first free slot.
    const int32_t bKey = b->key;
    // The entry with id "b" keeps its key through the commit. The pointers a and b are not read
    // after this call, only the copied key.
    CommitColumnTypes({{"b", QStringLiteral("B")}, {"c", QStringLiteral("C")}});
    // This is a reference to the program's shared layout, so the assignment changes global state
    // and the default is put back at the end.
    MeasureListLayout& live = LiveListLayout();
    live = l;
    // Slots 26 and 27 held A and B. With A gone B moves up to 26, C takes 27, and 28 keeps key 0,
    // which marks it as free.
    SyncUserColumnSlots(l);
    EXPECT_EQ(l.key[26], bKey);
    ASSERT_EQ(ColumnTypeCatalogue().size(), 2u);
    EXPECT_EQ(l.key[27], ColumnTypeCatalogue()[1]->key);
    EXPECT_EQ(l.caption[27], QStringLiteral("C"));
    EXPECT_EQ(l.key[28], 0);
    ColumnTypeCatalogue().clear();
    live = MakeDefaultListLayout();
}

// CheckNewTypeName returns an empty string when it accepts, otherwise a message key; the cleaned
// name comes back through the last argument.
TEST(TypeNames, TrimmedUniqueAndNoBuiltInCaption)
{
    QString name;
    EXPECT_EQ(CheckNewTypeName(QStringLiteral("  Twice "), {}, 128, name), QString());
    EXPECT_EQ(name, QStringLiteral("Twice"));
    EXPECT_EQ(CheckNewTypeName(QStringLiteral("twice"), {QStringLiteral("Twice")}, 128, name),
              QString()); // letter case differs: accepted
    EXPECT_EQ(CheckNewTypeName(QStringLiteral("Twice"), {QStringLiteral("Twice")}, 128, name),
              QStringLiteral("ids_errsamename"));
    // Built-in captions are refused even though the list of taken names is empty.
    EXPECT_EQ(CheckNewTypeName(ReservedColumnNames().at(4), {}, 128, name),
              QStringLiteral("ids_errsamename"));
    EXPECT_EQ(CheckNewTypeName(QStringLiteral("   "), {}, 128, name),
              QStringLiteral("ids_errnullname"));
    // An overlong name is cut, not refused: a limit of 128 leaves 127 of the 200 characters.
    EXPECT_EQ(CheckNewTypeName(QString(200, QLatin1Char('x')), {}, 128, name), QString());
    EXPECT_EQ(name.size(), 127);
}

TEST(ListPageImport, AFileThatDoesNotReadIsReportedAndChangesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetCatalogueBasePath(dir.filePath(QStringLiteral("Orbelund")));
    ColumnTypeCatalogue().clear();
    AddColumnType("keep", QStringLiteral("Keep"));
    const QString path = dir.filePath(QStringLiteral("cut.jmt"));
    {
        // The inner block closes the file, so its bytes are on disk before the import reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Written without the literal's closing zero: the file is cut off inside the list.
        const char cut[] =
            "\x80\xA5\x90\x16\x2D\xB6\xCC\x43\x9A\x64\x6F\x2B\x53\x30\xF7\x66{\"colpreset\":[1,";
        f.write(cut, sizeof cut - 1);
    }
    QStringList messages;
    const DialogMessageHook previous = SetDialogMessageHook([&](MsgIcon icon, const QString& t) {
        EXPECT_EQ(icon, MsgIcon::Stop);
        messages << t;
        return true;
    });
    CMeasureListPage page;
    EXPECT_FALSE(page.ImportFile(path));
    // Restored before the ASSERT below, which would leave the test at once with a hook still
    // referring to the local messages.
    SetDialogMessageHook(previous);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("cut short"))) << messages[0].toStdString();
    ASSERT_EQ(ColumnTypeCatalogue().size(), 1u);
    EXPECT_EQ(ColumnTypeCatalogue()[0]->name, QStringLiteral("Keep"));
    ColumnTypeCatalogue().clear();
    SetCatalogueBasePath({});
}

} // namespace
