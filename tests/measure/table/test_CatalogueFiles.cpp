// The catalogue files: UTF-8 text, the records' JSON forms, what a reader keeps of a file, and
// saves that go through a temporary name. Files are written here byte by byte, as another
// program (or a damaged disk) leaves them.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/CatalogueJson.h"
#include "measure/table/CatalogueText.h"
#include "tests/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::string Tagged(CatalogueKind kind, const std::string& text)
{
    const FileTag& tag = CatalogueTag(kind);
    return std::string(reinterpret_cast<const char*>(tag.data()), tag.size()) + text;
}

std::string ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), size_t(b.size()));
}

void WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

class CatalogueFiles : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        SetCatalogueBasePath(dir.filePath(QStringLiteral("Orbelund")));
        Clear();
    }
    void TearDown() override
    {
        Clear();
        SetCatalogueBasePath({});
        MeasureTest::TearDown();
    }
    static void Clear()
    {
        LuaObjectList().clear();
        MeasurementTypeCatalogue().clear();
        ColumnTypeCatalogue().clear();
        RowTypeList().clear();
        ColumnPresetCatalogue().clear();
        MeasureDefaults.StaCount = MeasureDefaults.StaMean = MeasureDefaults.StaMax = 0;
        MeasureDefaults.StaMin = MeasureDefaults.StaPopulation = MeasureDefaults.StaSample = 0;
    }
    QTemporaryDir dir;
};

TEST(CatalogueText, Utf8BothWays)
{
    EXPECT_EQ(Utf8ToWstring("\xE2\x82\xAC"), QString(QChar(0x20AC)));
    EXPECT_EQ(WstringToUtf8(QString(QChar(0xE9))), "\xC3\xA9");
    // Outside the Basic Multilingual Plane: one four-byte sequence, back to the same pair.
    const QString grin = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(WstringToUtf8(grin), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToWstring("\xF0\x9F\x98\x80"), grin);
    for (const char* bad : {"\xC3", "\x80", "a\xE2\x82", "\xF4\x90\x80\x80", "\xFF"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Utf8ToWstring(bad), std::range_error);
    }
}

TEST_F(CatalogueFiles, WhatAReaderKeepsOfAFile)
{
    using Types = std::vector<std::unique_ptr<MeasurementType>>;
    const std::string good = R"([{"guid":"a","name":"Two lines","vec":["LINE","ELLIPSE2P"]},)"
                             R"( {"guid":"b","name":"Empty","vec":[]}])";
    struct Case {
        const char* what;
        std::string image;
        bool ok;
        size_t records;
    };
    const std::vector<Case> cases{
        {"tag only", Tagged(CatalogueKind::MeasurementTypes, ""), false, 0},
        {"empty array", Tagged(CatalogueKind::MeasurementTypes, "[]"), true, 0},
        {"another catalogue's tag", Tagged(CatalogueKind::ColumnTypes, good), false, 0},
        {"incomplete record dropped", Tagged(CatalogueKind::MeasurementTypes, good), true, 1},
        {"text ends at a NUL",
         Tagged(CatalogueKind::MeasurementTypes, good + '\0' + "\x01{garbage"), true, 1},
        {"cut short", Tagged(CatalogueKind::MeasurementTypes, good.substr(0, 40)), false, 0},
        {"a missing key fails all",
         Tagged(CatalogueKind::MeasurementTypes,
                R"([{"guid":"a","name":"A","vec":["LINE"]},{"guid":"b","vec":["LINE"]}])"),
         false, 0},
        {"vec not an array",
         Tagged(CatalogueKind::MeasurementTypes, R"([{"guid":"a","name":"A","vec":"POINT"}])"),
         false, 0},
        {"name not UTF-8",
         Tagged(CatalogueKind::MeasurementTypes, "[{\"guid\":\"a\",\"name\":\"\xC3\",\"vec\":[]}]"),
         false, 0},
        {"text after the array", Tagged(CatalogueKind::MeasurementTypes, good + " []"), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Types out;
        QString error;
        EXPECT_EQ(ParseMeasurementTypes(c.image, out, &error), c.ok);
        EXPECT_EQ(out.size(), c.records);
        EXPECT_EQ(error.isEmpty(), c.ok);
    }
    Types out;
    ASSERT_TRUE(ParseMeasurementTypes(cases[3].image, out));
    EXPECT_EQ(out[0]->vec, (std::vector<int32_t>{5, 7}));
}

TEST_F(CatalogueFiles, LuaObjectsReadTheirReferencesAndWriteNullWhenUnset)
{
    MeasurementTypeCatalogue().push_back(
        std::make_unique<MeasurementType>(MeasurementType{"mt", QStringLiteral("T"), {5}}));
    const std::string text =
        R"([{"guid":"p","mtype":5,"e":"length","draw":"POINT","code":"function main() end"},)"
        R"( {"guid":"q","mtype":2.9,"e":"real","draw":"MEAOBJ","mguid":"nope","code":"x"},)"
        R"( {"guid":"r","mtype":true,"e":"real","draw":"MEAOBJ","mguid":"mt","code":"x"},)"
        R"( {"guid":"s","mtype":7,"e":"real","draw":"POINT","code":"x"},)"
        R"( {"guid":"t","mtype":5,"e":"real","draw":"PARALLELANY","code":"x"},)"
        R"( {"guid":"v","mtype":5,"e":"real","draw":"VERTICALANY","code":"x"},)"
        R"( {"guid":"u","mtype":5,"e":"real","draw":"POINT","code":""}])";
    std::vector<std::unique_ptr<LuaObject>> out;
    ASSERT_TRUE(
        ParseLuaObjects(Tagged(CatalogueKind::LuaObjects, text), out, ProgramLuaRefSources()));
    // Kept: the point object and the two constructions of any number of points (kinds 39 and
    // 41); dropped: an unknown type, column 7, empty code; the one with "mtype" true reads
    // column 1, which no Lua object may fill.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[1]->guid, "t");
    EXPECT_EQ(out[1]->draw, 39);
    EXPECT_EQ(out[2]->guid, "v");
    EXPECT_EQ(out[2]->draw, 41);
    EXPECT_EQ(out[0]->guid, "p");
    EXPECT_EQ(out[0]->valueKind, 1);
    const nlohmann::json back = ToJson(*out[0]);
    EXPECT_EQ(back.dump(),
              R"({"cguid":"null","code":"function main() end","draw":"POINT","e":"length",)"
              R"("guid":"p","mguid":"null","mtype":5,"rguid":"null"})");

    // A measurement-object script without its type key fails the whole array.
    EXPECT_FALSE(
        ParseLuaObjects(Tagged(CatalogueKind::LuaObjects,
                               R"([{"guid":"p","mtype":5,"e":"real","draw":"POINT","code":"x"},)"
                               R"( {"guid":"q","mtype":5,"e":"real","draw":"MEAOBJ","code":"x"}])"),
                        out, ProgramLuaRefSources()));
    EXPECT_TRUE(out.empty());
    // A number given as text fails too.
    EXPECT_FALSE(ParseLuaObjects(
        Tagged(CatalogueKind::LuaObjects,
               R"([{"guid":"p","mtype":"5","e":"real","draw":"POINT","code":"x"}])"),
        out, ProgramLuaRefSources()));
}

TEST_F(CatalogueFiles, PresetEntriesAreTrimmedBeforeThePresetIsJudged)
{
    const std::string text =
        R"([{"name":"A","vec":[{"mtype":3,"width":-1,"visible":1,"guid":""},)"
        R"(                    {"mtype":128,"width":5,"visible":1,"guid":""},)"
        R"(                    {"mtype":200,"width":5,"visible":1,"guid":""},)"
        R"(                    {"mtype":127,"width":5,"visible":0,"guid":""}]},)"
        R"( {"name":"B","vec":[{"mtype":3,"width":-5,"visible":1,"guid":""}]}])";
    std::vector<ColumnPreset> out;
    ASSERT_TRUE(ParseColumnPresets(Tagged(CatalogueKind::ColumnPresets, text), out));
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].vec.size(), 1u);
    EXPECT_EQ(out[0].vec[0].mtype, 127);
}

TEST_F(CatalogueFiles, SavedFilesReadBackAndEmptyCollectionsRemoveTheirFile)
{
    const QString grinning = QString::fromUcs4(U"Caf\u00e9 \U0001F600");
    MeasurementTypeCatalogue().push_back(std::make_unique<MeasurementType>(
        MeasurementType{"11111111-2222-4333-8444-555555555555", grinning, {2, 42}}));
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::MeasurementTypes));
    const QString path = CataloguePath(CatalogueKind::MeasurementTypes);
    EXPECT_TRUE(path.endsWith(QStringLiteral("Orbelund.joj")));
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.compare(0, 16, Tagged(CatalogueKind::MeasurementTypes, "")), 0);
    EXPECT_NE(bytes.find("\"Caf\xC3\xA9 \xF0\x9F\x98\x80\""), std::string::npos);
    EXPECT_NE(bytes.find("\n    {\n        \"guid\""), std::string::npos); // four spaces
    EXPECT_NE(bytes.back(), '\n');
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    MeasurementTypeCatalogue().clear();
    LoadMeasureCatalogues();
    ASSERT_EQ(MeasurementTypeCatalogue().size(), 1u);
    EXPECT_EQ(MeasurementTypeCatalogue()[0]->name, grinning);
    EXPECT_EQ(MeasurementTypeCatalogue()[0]->vec, (std::vector<int32_t>{2, 42}));

    MeasurementTypeCatalogue().clear();
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::MeasurementTypes));
    EXPECT_FALSE(QFile::exists(path));

    // Row types: the statistic rows are never written, so only them means no file.
    MeasureDefaults.StaCount = MeasureDefaults.StaMean = 1;
    RefreshStatisticRowTypes();
    ASSERT_EQ(RowTypeList().size(), 2u);
    WriteFile(CataloguePath(CatalogueKind::RowTypes), "stale");
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::RowTypes));
    EXPECT_FALSE(QFile::exists(CataloguePath(CatalogueKind::RowTypes)));
}

TEST_F(CatalogueFiles, AWriteThatFailsKeepsTheOldFile)
{
    AddColumnType("c1", QStringLiteral("Old"));
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::ColumnTypes));
    const QString path = CataloguePath(CatalogueKind::ColumnTypes);
    const std::string before = ReadFile(path);
    ASSERT_FALSE(before.empty());
    // A full disk: no file of this process may grow past 256 bytes while the save runs.
    ColumnTypeCatalogue()[0]->name = QString(400, QLatin1Char('N'));
    bool saved = true;
    {
        const FileSizeLimit full(256);
        ASSERT_TRUE(full.active());
        saved = SaveCatalogue(CatalogueKind::ColumnTypes);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST_F(CatalogueFiles, StartUpLoadsInOrderSoLuaObjectsFindTheirTypes)
{
    WriteFile(dir.filePath(QStringLiteral("Orbelund.jco")),
              Tagged(CatalogueKind::ColumnTypes, R"([{"guid":"col","name":"Twice"}])"));
    WriteFile(dir.filePath(QStringLiteral("Orbelund.jro")),
              Tagged(CatalogueKind::RowTypes,
                     R"([{"guid":"d03e285c-b110-44b0-b434-d05b24832546","name":"fake count"},)"
                     R"( {"guid":"row","name":"Mine"}])"));
    WriteFile(dir.filePath(QStringLiteral("Orbelund.jlu")),
              Tagged(CatalogueKind::LuaObjects,
                     R"([{"guid":"l1","mtype":0,"cguid":"col","e":"real","draw":"LINE",)"
                     R"("code":"x"},{"guid":"l2","mtype":3,"e":"real","draw":"NONE",)"
                     R"("rguid":"row","code":"y"}])"));
    MeasureDefaults.StaMean = 1;
    LoadMeasureCatalogues();
    ASSERT_EQ(ColumnTypeCatalogue().size(), 1u);
    ASSERT_EQ(LuaObjectList().size(), 2u);
    EXPECT_EQ(LuaObjectList()[0]->column, ColumnTypeCatalogue()[0].get());
    // The built-in row's guid in the file is replaced by the switched-on built-in row.
    ASSERT_EQ(RowTypeList().size(), 2u);
    EXPECT_EQ(RowTypeList()[0]->guid, "90b9e544-33fa-4be6-9a79-63098687fa88");
    EXPECT_EQ(RowTypeList()[1]->guid, "row");
    EXPECT_EQ(LuaObjectList()[1]->rowType, RowTypeList()[1].get());
}

// Files another program or a damaged disk left: each that does not read is named with its
// reason, once, and stays byte for byte as it was; the catalogues that read are loaded. The
// first save of a damaged catalogue keeps the old file under a name of its own.
TEST_F(CatalogueFiles, DamagedFilesAreNamedAndKeptUntouched)
{
    const QString types = dir.filePath(QStringLiteral("Orbelund.joj"));
    const QString columns = dir.filePath(QStringLiteral("Orbelund.jco"));
    const QString presets = dir.filePath(QStringLiteral("Orbelund.jct"));
    // A name with a byte that is no UTF-8 (0xE9, a Latin-1 é).
    const std::string badText = Tagged(CatalogueKind::MeasurementTypes,
                                       "[{\"guid\":\"t1\",\"name\":\"Caf\xE9\",\"vec\":[5]}]");
    // A file cut off in the middle of its second record.
    const std::string cut =
        Tagged(CatalogueKind::ColumnTypes, R"([{"guid":"c1","name":"One"},{"guid":"c2","na)");
    WriteFile(types, badText);
    WriteFile(columns, cut);
    WriteFile(presets, Tagged(CatalogueKind::ColumnPresets, "[]"));

    const std::vector<CatalogueProblem> problems = LoadMeasureCatalogues();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].path, types);
    EXPECT_TRUE(problems[0].reason.contains(QStringLiteral("UTF-8")))
        << problems[0].reason.toStdString();
    EXPECT_EQ(problems[1].path, columns);
    EXPECT_TRUE(problems[1].reason.contains(QStringLiteral("cut short")))
        << problems[1].reason.toStdString();
    EXPECT_TRUE(MeasurementTypeCatalogue().empty());
    EXPECT_TRUE(ColumnTypeCatalogue().empty());
    EXPECT_EQ(ReadFile(types), badText);
    EXPECT_EQ(ReadFile(columns), cut);

    // A later start says the same again; nothing changed on disk meanwhile.
    EXPECT_EQ(LoadMeasureCatalogues().size(), 2u);

    // The user adds a type: the unread file goes aside whole before the new one is written.
    MeasurementTypeCatalogue().push_back(std::make_unique<MeasurementType>(
        MeasurementType{"11111111-2222-4333-8444-555555555555", QStringLiteral("New"), {5}}));
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::MeasurementTypes));
    EXPECT_EQ(ReadFile(types + QStringLiteral(".corrupt-1")), badText);
    std::vector<std::unique_ptr<MeasurementType>> back;
    ASSERT_TRUE(ParseMeasurementTypes(ReadFile(types), back));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->name, QStringLiteral("New"));
    // Saved once, the file is the program's own again: a second save sets nothing aside.
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::MeasurementTypes));
    EXPECT_FALSE(QFile::exists(types + QStringLiteral(".corrupt-2")));
    // An empty column catalogue would delete its file: the damaged one is kept all the same.
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::ColumnTypes));
    EXPECT_EQ(ReadFile(columns + QStringLiteral(".corrupt-1")), cut);
    EXPECT_FALSE(QFile::exists(columns));
}

// A file with the right tag and content of another shape: the reason says in words what is
// wrong and names the kind of file it is, never the JSON reader's own message.
TEST_F(CatalogueFiles, ContentOfAnotherShapeIsToldInWords)
{
    struct Case {
        CatalogueKind kind;
        const char* content;
        const char* says;
        const char* kindText;
    };
    const Case cases[] = {
        {CatalogueKind::ColumnPresets, "[[[[[[[[1]]]]]]]]", "another kind", "column presets"},
        {CatalogueKind::ColumnPresets, R"([{"name":7,"vec":[]}])", "another kind", "column presets"},
        {CatalogueKind::ColumnPresets, R"([{"vec":[{"guid":""}]}])", "lacks", "column presets"},
        {CatalogueKind::MeasurementTypes, R"([{"guid":"a","name":"x","vec":{"a":1}}])",
         "another kind", "measurement types"},
        {CatalogueKind::MeasurementTypes, "[[1,2],[3]]", "another kind", "measurement types"},
        {CatalogueKind::ColumnTypes, R"([{"guid":["c"],"name":"C"}])", "another kind", "columns"},
        {CatalogueKind::RowTypes, R"([{"name":"R"}])", "lacks", "rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string image = Tagged(c.kind, c.content);
        QString error;
        bool read = false;
        switch (c.kind) {
        case CatalogueKind::ColumnPresets: {
            std::vector<ColumnPreset> out;
            read = ParseColumnPresets(image, out, &error);
            break;
        }
        case CatalogueKind::MeasurementTypes: {
            std::vector<std::unique_ptr<MeasurementType>> out;
            read = ParseMeasurementTypes(image, out, &error);
            break;
        }
        case CatalogueKind::ColumnTypes: {
            std::vector<std::unique_ptr<ColumnType>> out;
            read = ParseColumnTypes(image, out, &error);
            break;
        }
        default: {
            std::vector<std::unique_ptr<RowType>> out;
            read = ParseRowTypes(image, out, &error);
            break;
        }
        }
        EXPECT_FALSE(read);
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.kindText))) << error.toStdString();
        for (const char* internal : {"json", "exception", "at()", "type_error", "measurement table"})
            EXPECT_FALSE(error.contains(QLatin1String(internal))) << error.toStdString();
    }
}

} // namespace
