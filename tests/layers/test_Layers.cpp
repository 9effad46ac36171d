// The floors of layers.txt hold for the whole tree, and the check finds each kind of break.
#include "LayerCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

// Runs the floor check on the real tree, then on small trees written to a temporary folder, where
// the expected breaks are known line by line. The fixture gives each test an empty root; a test
// writes its table and sources there, reads the table and compares what comes back.
TEST(Layers, TheTreeKeepsItsFloors)
{
    const fs::path root = ORB_SOURCE_DIR;
    const LayerTable table = ReadLayerTable(root / "layers.txt");
    // The streamed message is evaluated only on failure, so front() is not called on an empty
    // list.
    ASSERT_TRUE(table.errors.empty()) << table.errors.front();
    ASSERT_FALSE(table.entries.empty());
    const std::vector<LayerViolation> found = CheckLayers(root, table);
    // ADD_FAILURE does not stop the test, so one run lists all the breaks.
    for (const LayerViolation& v : found)
        ADD_FAILURE() << v.text;
    EXPECT_TRUE(found.empty()) << found.size() << " includes break layers.txt";
}

namespace {

class LayerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's name keeps the fixtures of different tests apart.
        root_ = fs::temp_directory_path() /
                ("layers-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left under the same name by a run that was cut short would show up as extra
        // breaks.
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void write(const std::string& rel, const std::string& text)
    {
        fs::create_directories((root_ / rel).parent_path());
        // The unnamed stream closes at the end of the statement, so the text is on the disk before
        // the check reads it.
        std::ofstream(root_ / rel) << text;
    }

    fs::path root_;
};

// Comparing whole sets makes an unexpected break fail the test as well as a missing one.
std::set<std::string> Places(const std::vector<LayerViolation>& found)
{
    std::set<std::string> out;
    for (const LayerViolation& v : found)
        out.insert(v.file + ":" + std::to_string(v.line));
    return out;
}

} // namespace

TEST_F(LayerFixture, EveryKindOfBreakIsNamedWithFileAndLine)
{
    write("layers.txt", "# lowest first\n"
                        "alone sdk\n"
                        "ground base\n"
                        "top app\n"
                        "top app/sub  # same floor, longer prefix\n"
                        "beside tests\n");
    write("base/Low.h", "#pragma once\n");
    write("base/Low.cpp", "#include \"base/Low.h\"\n#include <vector>\n#include \"app/High.h\"\n");
    write("base/Relative.cpp", "// up through a relative path\n#include \"../app/High.h\"\n");
    write("base/Fixture.cpp", "#include \"tests/Fixture.h\"\n");
    // Both includes are allowed: base lies lower, and app/sub is another entry on the same floor.
    write("app/High.h", "#pragma once\n#include \"base/Low.h\"\n#include \"app/sub/Side.h\"\n");
    // missing/Library.h exists nowhere in the tree, so it counts as a library's header and is
    // passed over.
    write("app/sub/Side.h",
          "#pragma once\n#include \"app/High.h\"\n#include \"missing/Library.h\"\n");
    write("sdk/Camera.cpp", "#include \"base/Low.h\"\n");
    write("base/UsesSdk.cpp", "\n\n#include \"sdk/Camera.h\"\n");
    // This header has to exist before the check runs: an include that resolves to no file is
    // skipped, and the break in base/UsesSdk.cpp would go unseen.
    write("sdk/Camera.h", "#pragma once\n");
    // A file of the "beside" floor may include from any floor, so neither line is expected below.
    write("tests/Fixture.h", "#pragma once\n#include \"app/High.h\"\n#include \"sdk/Camera.h\"\n");
    write("stray/Unplaced.cpp", "int x;\n");

    const LayerTable table = ReadLayerTable(root_ / "layers.txt");
    ASSERT_TRUE(table.errors.empty());
    EXPECT_EQ(table.floors, (std::vector<std::string>{"alone", "ground", "top", "beside"}));

    const std::vector<LayerViolation> found = CheckLayers(root_, table);
    EXPECT_EQ(Places(found), (std::set<std::string>{
                                 "base/Low.cpp:3",      // upward
                                 "base/Relative.cpp:2", // upward, written relative
                                 "base/Fixture.cpp:1",  // a test fixture from a floor
                                 "sdk/Camera.cpp:1",    // out of the SDK
                                 "base/UsesSdk.cpp:3",  // into the SDK
                                 "stray/Unplaced.cpp:0" // a folder with no floor
                             }));
    // The set above holds only places; this also pins the wording, with both folders and their
    // floors.
    for (const LayerViolation& v : found) {
        if (v.file == "base/Low.cpp") {
            EXPECT_NE(v.text.find("app (floor top), above its own base (floor ground)"),
                      std::string::npos)
                << v.text;
        }
    }
}

TEST_F(LayerFixture, MalformedLinesAreReported)
{
    write("layers.txt", "ground base\nlonely\nground two words here\n\n# comment only\n");
    const LayerTable table = ReadLayerTable(root_ / "layers.txt");
    ASSERT_EQ(table.errors.size(), 2u);
    EXPECT_NE(table.errors[0].find("line 2"), std::string::npos);
    EXPECT_NE(table.errors[1].find("line 3"), std::string::npos);
    EXPECT_EQ(table.entries.size(), 1u);
    EXPECT_FALSE(ReadLayerTable(root_ / "absent.txt").errors.empty());
}
