// The Lua object dialog and manager: the script check, the files it refuses, duplicates, and
// OK putting the new object in the list and the file.
#include "measure/panes/LuaDlg.h"
#include "measure/panes/LuamanDlg.h"
#include "measure/shapes/LuaBridge.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/ListCatalogues.h"
#include "ui/widgets/DialogMessages.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LuaDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SetCatalogueBasePath(dir.filePath(QStringLiteral("Orbelund")));
        LuaObjectList().clear();
        ColumnTypeCatalogue().clear();
        previous = SetDialogMessageHook([this](MsgIcon, const QString& text) {
            messages << text;
            return true;
        });
    }
    void TearDown() override
    {
        SetDialogMessageHook(previous);
        LuaObjectList().clear();
        ColumnTypeCatalogue().clear();
        SetCatalogueBasePath({});
    }
    QString Script(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QTemporaryDir dir;
    QStringList messages;
    DialogMessageHook previous;
};

TEST(LuaScriptCheck, TopLevelRunsWithoutLibraries)
{
    EXPECT_FALSE(CheckLuaScriptTopLevel("function main(s, c) return math.pi end"));
    const auto math = CheckLuaScriptTopLevel("local x = math.floor(2.5)");
    ASSERT_TRUE(math);
    EXPECT_NE(math->find("math"), std::string::npos);
    const auto syntax = CheckLuaScriptTopLevel("function main(");
    ASSERT_TRUE(syntax);
    EXPECT_NE(syntax->find("script:1"), std::string::npos);
    // A top level that never ends is stopped by the instruction limit, not left running.
    LuaLimits tight;
    tight.instructions = 100000;
    const auto loop = CheckLuaScriptTopLevel("while true do end", tight);
    ASSERT_TRUE(loop);
    EXPECT_NE(loop->find("limit"), std::string::npos);
    // Bytecode is refused: only text is loaded.
    EXPECT_TRUE(CheckLuaScriptTopLevel(std::string("\x1bLJ\x02", 4)));
}

TEST_F(LuaDialogs, ScriptFilesThatAreRefused)
{
    EXPECT_EQ(ReadLuaScriptFile(dir.filePath(QStringLiteral("none.lua"))).errorKey,
              QStringLiteral("ids_erropenfile"));
    EXPECT_EQ(ReadLuaScriptFile(QStringLiteral("   ")).errorKey, QStringLiteral("ids_erropenfile"));
    EXPECT_EQ(ReadLuaScriptFile(Script("empty.lua", {})).errorKey,
              QStringLiteral("ids_errfileformat"));
    EXPECT_EQ(ReadLuaScriptFile(Script("latin1.lua", "-- caf\xE9\nfunction main() end")).errorKey,
              QStringLiteral("ids_errfileformat"));
    // UTF-8 is kept byte for byte; a byte-order mark is dropped.
    const ScriptRead ok =
        ReadLuaScriptFile(Script("ok.lua", "\xEF\xBB\xBF-- caf\xC3\xA9\nfunction main() end"));
    EXPECT_TRUE(ok.errorKey.isEmpty());
    EXPECT_EQ(ok.code, "-- caf\xC3\xA9\nfunction main() end");
}

TEST_F(LuaDialogs, FormatsTheColumnsSuggestAndDuplicatesRefused)
{
    const std::vector<std::pair<int32_t, int32_t>> formats{
        {3, 1}, {4, 3}, {5, 1}, {6, 2}, {9, 1}, {12, 0}, {13, 2}, {17, 4}, {18, 0}, {21, 1}};
    for (const auto& [column, format] : formats)
        EXPECT_EQ(PresetFormatForColumn(column), format) << column;

    std::vector<std::unique_ptr<LuaObject>> copy;
    auto o = std::make_unique<LuaObject>();
    o->mtype = 4;
    o->draw = 5;
    copy.push_back(std::move(o));
    LuaChoice same;
    same.column = 4;
    same.draw = 6; // the kind is not compared
    EXPECT_EQ(CheckLuaChoice(same, copy), QStringLiteral("ids_sameluaerr"));
    LuaChoice other = same;
    other.column = 5;
    EXPECT_FALSE(CheckLuaChoice(other, copy));
}

TEST_F(LuaDialogs, TheManagerAddsAColumnScriptAndSavesIt)
{
    const ColumnType* twice = AddColumnType("col-twice", QStringLiteral("Twice"));
    CLuamanDlg manager;
    CLuaDlg dlg(manager.copy());
    // A script whose top level uses a library is refused with the interpreter's message.
    dlg.columnCombo()->setCurrentIndex(dlg.columnCombo()->count() - 1); // the user column
    dlg.pathEdit()->setText(Script("bad.lua", "x = math.floor(1)"));
    dlg.accept();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("math")));
    EXPECT_EQ(dlg.result(), 0);

    dlg.pathEdit()->setText(
        Script("twice.lua", "function main(shapes, c) return shapes[1].length * 2 end"));
    dlg.accept();
    ASSERT_EQ(dlg.result(), int(QDialog::Accepted));
    std::unique_ptr<LuaObject> made = dlg.TakeObject();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->column, twice);
    EXPECT_EQ(made->mtype, 0);
    EXPECT_EQ(made->draw, 5); // the fourth kind, selected at first
    EXPECT_EQ(made->guid.size(), 36u);

    CommitLuaObjects([&] {
        std::vector<std::unique_ptr<LuaObject>> list;
        list.push_back(std::move(made));
        return list;
    }());
    ASSERT_EQ(LuaObjectList().size(), 1u);
    EXPECT_TRUE(QFile::exists(CataloguePath(CatalogueKind::LuaObjects)));
    // The file reads back into the same object.
    QFile f(CataloguePath(CatalogueKind::LuaObjects));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    std::vector<std::unique_ptr<LuaObject>> back;
    ASSERT_TRUE(ParseLuaObjects(std::string(bytes.constData(), size_t(bytes.size())), back,
                                ProgramLuaRefSources()));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->column, twice);
    EXPECT_EQ(back[0]->code, LuaObjectList()[0]->code);
}

// The two constructions of any number of points (Parallel and Vertical, Arbitrary) are offered
// beside the other kinds, under their own names, and a script is made for them.
TEST_F(LuaDialogs, TheArbitraryConstructionsAreOffered)
{
    const ColumnType* distance = AddColumnType("col-distance", QStringLiteral("Distance"));
    CLuamanDlg manager;
    // Without a language file the names are their keys.
    for (const auto& [kind, name] :
         {std::pair{39, "ids_parallelany"}, std::pair{41, "ids_verticalany"}}) {
        CLuaDlg dlg(manager.copy());
        const int at = dlg.objectCombo()->findData(kind);
        ASSERT_GE(at, 0) << kind;
        EXPECT_EQ(dlg.objectCombo()->itemText(at), QString::fromLatin1(name));
        dlg.objectCombo()->setCurrentIndex(at);
        dlg.columnCombo()->setCurrentIndex(dlg.columnCombo()->count() - 1);
        dlg.pathEdit()->setText(
            Script("distance.lua", "function main(shapes, c) return shapes[1].distance end"));
        dlg.accept();
        ASSERT_EQ(dlg.result(), int(QDialog::Accepted)) << messages.join(u'|').toStdString();
        std::unique_ptr<LuaObject> made = dlg.TakeObject();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->draw, kind);
        EXPECT_EQ(made->column, distance);
    }
}

} // namespace
