// The measurement table bundle: its exact bytes, a round trip through a file, bundles that do
// not read changing nothing, and an import over open images whose measurement objects point at
// the types it replaces.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"
#include "measure/table/MeasureTableBundle.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Checks that the measurement catalogues and the list layout survive a trip through one bundle
// file. A bundle is a 16-byte tag followed by JSON, in which each catalogue is an array of byte
// values beside the layout's arrays. The tests fill the catalogues, export to a temporary folder,
// then change either the catalogues or the bundle's bytes and import. Catalogues and live layout
// are shared by the whole process, so the fixture empties them before and after each test.
const std::string kTag("\x80\xA5\x90\x16\x2D\xB6\xCC\x43\x9A\x64\x6F\x2B\x53\x30\xF7\x66", 16);

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// the same to the caller.
std::string ReadBundleFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    // The size is passed along because the contents may hold zero bytes, at which a plain C string
    // would end.
    return std::string(b.constData(), size_t(b.size()));
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the calling
// test runs on. Opening with WriteOnly truncates, so a shorter case written over a longer one
// keeps no old tail.
void WriteBundleFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

class Bundle : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Has to come before any save or import, since both write catalogue files.
        SetCatalogueBasePath(dir.filePath(QStringLiteral("Orbelund")));
        Clear();
        LiveListLayout() = MakeDefaultListLayout();
    }
    void TearDown() override
    {
        // Groups point at the guid inside a catalogue record, so they go before Clear destroys the
        // records.
        layer->groups().clear();
        Clear();
        SetCatalogueBasePath({});
        LiveListLayout() = MakeDefaultListLayout();
        MeasureTest::TearDown();
    }
    static void Clear()
    {
        // Lua objects hold a plain pointer to their column type and are therefore cleared before
        // the column types. The live layout is not touched here; callers reset it themselves.
        LuaObjectList().clear();
        MeasurementTypeCatalogue().clear();
        ColumnTypeCatalogue().clear();
        RowTypeList().clear();
        ColumnPresetCatalogue().clear();
    }
    // Two types, three columns (the third shown in slot 26), one Lua object on column 2.
    void Fill()
    {
        // Appends to whatever is there, so the catalogues should be empty first. The guid stays in
        // lower case and the name is in upper case: "t1" is named "T1".
        for (const char* g : {"t1", "t2"})
            MeasurementTypeCatalogue().push_back(std::make_unique<MeasurementType>(
                MeasurementType{g, QString::fromLatin1(g).toUpper(), {5, 6}}));
        for (const char* g : {"c1", "c2", "c3"})
            AddColumnType(g, QString::fromLatin1(g).toUpper());
        MeasureListLayout& l = LiveListLayout();
        for (size_t i = 0; i < 3; ++i) {
            // Slots 26, 27 and 28 get C1, C2 and C3. A slot stores the column's key, not its place
            // in the catalogue.
            l.key[26 + i] = ColumnTypeCatalogue()[i]->key;
            l.visible[26 + i] = 1;
            l.width[26 + i] = 80;
        }
        auto o = std::make_unique<LuaObject>();
        o->guid = "l1";
        o->code = "function main(s) return 1 end";
        // Not owned: the catalogue keeps the column, and the Lua object is valid only as long as
        // that record lives.
        o->column = ColumnTypeCatalogue()[1].get();
        o->draw = 5;
        LuaObjectList().push_back(std::move(o));
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // GoogleTest builds a new fixture for each test, so no test sees files that another one wrote.
    QTemporaryDir dir;
};

TEST_F(Bundle, ExportedBytesFollowTheFormat)
{
    // Nothing in the catalogues: five empty images and the layout.
    ASSERT_TRUE(ExportMeasureTable(LiveListLayout(), Path("empty.jmt")));
    const std::string empty = ReadBundleFile(Path("empty.jmt"));
    EXPECT_EQ(empty.substr(0, 16), kTag);
    const std::string emptyStart = R"({"colpreset":[],"coltype":[],"luaobj":[],"meatype":[],)";
    // Only the start is compared; the text runs on after the last comma with parts this check
    // leaves alone.
    EXPECT_EQ(empty.substr(16, emptyStart.size()), emptyStart);

    // Only measurement types: their image starts with the ".joj" tag bytes.
    MeasurementTypeCatalogue().push_back(
        std::make_unique<MeasurementType>(MeasurementType{"t1", QStringLiteral("T"), {5}}));
    ASSERT_TRUE(ExportMeasureTable(LiveListLayout(), Path("types.jmt")));
    const std::string typesStart =
        R"({"colpreset":[],"coltype":[],"luaobj":[],"meatype":[5,235,9,195,)";
    EXPECT_EQ(ReadBundleFile(Path("types.jmt")).substr(16, typesStart.size()), typesStart);

    // A user column is written as its place in the column catalogue (the third: 2^31 + 2), a
    // column whose type is gone as 0; two exports in a row give the same bytes.
    MeasurementTypeCatalogue().clear();
    // Fill appends, so the type added above had to be cleared first or there would be three.
    Fill();
    LiveListLayout().key[30] = 999; // no such column type
    ASSERT_TRUE(ExportMeasureTable(LiveListLayout(), Path("a.jmt")));
    ASSERT_TRUE(ExportMeasureTable(LiveListLayout(), Path("b.jmt")));
    const std::string a = ReadBundleFile(Path("a.jmt"));
    EXPECT_EQ(a, ReadBundleFile(Path("b.jmt")));
    const nlohmann::json j = nlohmann::json::parse(a.substr(16));
    // Slot 28 holds C3, at index 2: 2147483648 + 2 = 2147483650. That is beyond a signed 32-bit
    // integer, hence the 64-bit read. Slot 5 holds a built-in column, which is written as its own
    // number.
    EXPECT_EQ(j.at("order")[28].get<uint64_t>(), 2147483650u);
    EXPECT_EQ(j.at("order")[30].get<uint64_t>(), 0u);
    EXPECT_EQ(j.at("order")[5].get<uint64_t>(), 5u);
    EXPECT_EQ(j.at("visible").size(), 128u);
}

TEST_F(Bundle, ImportBringsBackWhatWasExported)
{
    Fill();
    ASSERT_TRUE(ExportMeasureTable(LiveListLayout(), Path("set.jmt")));

    // The user changes everything.
    Clear();
    LiveListLayout() = MakeDefaultListLayout();
    // A type the bundle does not know. Finding two types after the import, not three, shows that
    // the catalogue is replaced and not added to.
    MeasurementTypeCatalogue().push_back(
        std::make_unique<MeasurementType>(MeasurementType{"other", QStringLiteral("O"), {2}}));

    QString error;
    ASSERT_TRUE(ImportMeasureTable(Path("set.jmt"), &error)) << error.toStdString();
    ASSERT_EQ(MeasurementTypeCatalogue().size(), 2u);
    EXPECT_EQ(MeasurementTypeCatalogue()[1]->name, QStringLiteral("T2"));
    ASSERT_EQ(ColumnTypeCatalogue().size(), 3u);
    ASSERT_EQ(LuaObjectList().size(), 1u);
    // Clear destroyed the old column, so the import has to join the Lua object to the new record;
    // comparing addresses proves it.
    EXPECT_EQ(LuaObjectList()[0]->column, ColumnTypeCatalogue()[1].get());
    // The file holds a place, 2^31 + 1 for this slot, which the import must turn back into the key
    // the column has now.
    EXPECT_EQ(LiveListLayout().key[27], ColumnTypeCatalogue()[1]->key);
    EXPECT_EQ(LiveListLayout().caption[28], QStringLiteral("C3"));
    // Each catalogue was saved at once.
    for (CatalogueKind k :
         {CatalogueKind::MeasurementTypes, CatalogueKind::ColumnTypes, CatalogueKind::LuaObjects})
        EXPECT_TRUE(QFile::exists(CataloguePath(k)));
    // No presets were in the bundle or in memory, and no file is expected for them.
    EXPECT_FALSE(QFile::exists(CataloguePath(CatalogueKind::ColumnPresets)));
}

TEST_F(Bundle, ABundleThatDoesNotReadChangesNothing)
{
    Fill();
    ASSERT_TRUE(ExportMeasureTable(LiveListLayout(), Path("good.jmt")));
    // Puts a column file on disk, so that the loop below can tell whether a failed import rewrote
    // it.
    ASSERT_TRUE(SaveCatalogue(CatalogueKind::ColumnTypes));
    const std::string good = ReadBundleFile(Path("good.jmt"));
    nlohmann::json j = nlohmann::json::parse(good.substr(16));

    // Each variant starts from a fresh copy of the good JSON and so differs from it by a single
    // edit.
    auto variant = [&](auto edit) {
        nlohmann::json copy = j;
        edit(copy);
        return kTag + copy.dump();
    };
    // The column catalogue's image with a name byte that is not UTF-8.
    std::string badName;
    {
        std::string col;
        for (const auto& b : j.at("coltype"))
            col.push_back(char(b.get<int>()));
        // The search is case-sensitive and so passes over the guid "c1". 0xC3 opens a two-byte
        // UTF-8 sequence, but the "1" after it cannot continue one. The length is unchanged, so
        // the name is the only thing wrong.
        col[col.find("C1")] = '\xC3';
        nlohmann::json copy = j;
        copy["coltype"] = nlohmann::json::array();
        for (char c : col)
            copy["coltype"].push_back(unsigned(uint8_t(c)));
        badName = kTag + copy.dump();
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The two UTF-8 cases fail at different depths. In the last one the JSON text itself is
    // malformed; in the one before it the JSON is valid and the bad byte sits inside the column
    // image. Erasing entry 127 leaves 127 of the 128 slots.
    const std::vector<Case> cases{
        {"cut short", good.substr(0, good.size() / 2)},
        {"tag only", kTag},
        {"another tag", std::string(16, 'x') + good.substr(16)},
        {"127 order entries", variant([](nlohmann::json& c) { c["order"].erase(127); })},
        {"no visible key", variant([](nlohmann::json& c) { c.erase("visible"); })},
        {"a string among the widths", variant([](nlohmann::json& c) { c["width"][3] = "96"; })},
        {"a name that is not UTF-8", badName},
        {"raw bytes that are not UTF-8", kTag + "{\"colpreset\":\"\xC3\"}"},
    };
    const std::string filesBefore = ReadBundleFile(CataloguePath(CatalogueKind::ColumnTypes));
    const MeasureListLayout layoutBefore = LiveListLayout();
    // The address is kept because a record rebuilt with equal contents would also count as a
    // change.
    const ColumnType* columnBefore = ColumnTypeCatalogue()[0].get();
    // One baseline serves all cases, since no case may change anything for the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBundleFile(Path("bad.jmt"), c.bytes);
        QString error;
        EXPECT_FALSE(ImportMeasureTable(Path("bad.jmt"), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(MeasurementTypeCatalogue().size(), 2u);
        // ASSERT, because the next line indexes the first column.
        ASSERT_EQ(ColumnTypeCatalogue().size(), 3u);
        EXPECT_EQ(ColumnTypeCatalogue()[0].get(), columnBefore);
        EXPECT_EQ(LuaObjectList().size(), 1u);
        EXPECT_EQ(LiveListLayout().key, layoutBefore.key);
        EXPECT_EQ(ReadBundleFile(CataloguePath(CatalogueKind::ColumnTypes)), filesBefore);
    }
    // 500 bytes always cut into the JSON: 128 entries with commas and brackets take at least 257
    // characters, so "order" and "visible" alone need 514.
    WriteBundleFile(Path("bad.jmt"), good.substr(0, 500));
    QString error;
    ImportMeasureTable(Path("bad.jmt"), &error);
    EXPECT_TRUE(error.contains(QStringLiteral("cut short"))) << error.toStdString();
    WriteBundleFile(Path("bad.jmt"), badName);
    ImportMeasureTable(Path("bad.jmt"), &error);
    EXPECT_TRUE(error.contains(QStringLiteral("UTF-8"))) << error.toStdString();
}

TEST_F(Bundle, ImportOverOpenMeasurementObjectsLeavesNoDanglingReference)
{
    Fill();
    // A bundle that keeps type t1 (renamed) and drops t2.
    MeasurementTypeCatalogue()[0]->name = QStringLiteral("Kept");
    // Moving the pointer out keeps the record alive while it is out of the catalogue. It leaves a
    // null entry behind, which pop_back removes before the export walks the list.
    auto t2 = std::move(MeasurementTypeCatalogue()[1]);
    MeasurementTypeCatalogue().pop_back();
    ASSERT_TRUE(ExportMeasureTable(LiveListLayout(), Path("one.jmt")));
    // Undoes the rename, so that "Kept" can only come back through the import.
    MeasurementTypeCatalogue()[0]->name = QStringLiteral("T1");
    MeasurementTypeCatalogue().push_back(std::move(t2));

    // Two finished measurement objects in the open image, one of each type.
    const MeasurementType* kept = MeasurementTypeCatalogue()[0].get();
    Shape* a = Add<TestShape>(MeasureKind::Line, ShapeGeometryType::Line);
    Shape* b = Add<TestShape>(MeasureKind::Line, ShapeGeometryType::Line);
    // The group receives the address of the guid inside the record, not a copy. Marking the group
    // finished makes the next shape start a group of its own.
    layer->AddToOpenGroup(a, &MeasurementTypeCatalogue()[0]->guid);
    layer->groups().back().finished = true;
    layer->AddToOpenGroup(b, &MeasurementTypeCatalogue()[1]->guid);
    layer->groups().back().finished = true;
    ASSERT_EQ(layer->groups().size(), 2u);

    ASSERT_TRUE(ImportMeasureTable(Path("one.jmt")));
    // The kept type is the same record (updated), so its group still points into it; the group
    // of the removed type is dissolved and its shape stays in the layer.
    ASSERT_EQ(MeasurementTypeCatalogue().size(), 1u);
    EXPECT_EQ(MeasurementTypeCatalogue()[0].get(), kept);
    EXPECT_EQ(kept->name, QStringLiteral("Kept"));
    ASSERT_EQ(layer->groups().size(), 1u);
    // Compares addresses first; the line below then reads through the pointer to show that it
    // still leads to "t1".
    EXPECT_EQ(layer->groups()[0].catalogueKey, &kept->guid);
    EXPECT_EQ(*layer->groups()[0].catalogueKey, "t1");
    EXPECT_EQ(layer->shapes().size(), 2u);
    EXPECT_EQ(layer->IndexOf(b), 1);
}

} // namespace
