// The dye list: rows, rules, names at their longest, headers, the name map and the hue strip.
#include "multiimage/composite/DyeFile.h"
#include "multiimage/composite/HueStrip.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

// Columns are emission, excitation, red, green, blue and name, separated by tabs. A row of five -1
// values ends the list, so the 700 nm row must not appear among the dyes.
TEST(DyeFile, ReadsRowsUntilTheEndRowAndRefusesBadOnes)
{
    const std::string text = "Dyes of the lab\r\n"
                             "520\t495\t0\t255\t0\tFITC\r\n"
                             "461\t358\t0\t0\t255\tDAPI\r\n"
                             "615\t590\t0\t255\t0\tSame green\r\n"
                             "-1\t-1\t-1\t-1\t-1\r\n"
                             "700\t650\t255\t0\t0\tafter the end\r\n";
    const DyeFileContents c = ParseDyeFile(text, DyeRowRule::Strict);
    EXPECT_TRUE(c.hasHeader);
    EXPECT_EQ(c.header, "Dyes of the lab");
    ASSERT_EQ(c.rows.size(), 3u);
    EXPECT_EQ(c.rows[0].emission, 520);
    EXPECT_EQ(c.rows[0].excitation, 495);
    EXPECT_EQ(c.rows[1].name, "DAPI");
    // colour() puts blue in the high byte, so the row's 0, 0, 255 becomes 0xFF0000.
    EXPECT_EQ(c.rows[1].colour(), 0xFF0000u);
    // Two dyes of one colour: the map keeps the first.
    const auto map = DyeNameMapFromText(text);
    // Three rows give two entries, because FITC and "Same green" share the key 0x00FF00.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.at(0x00FF00), "FITC");

    // Columns strict and loose hold the number of rows expected under each rule. Loose gives up
    // only the wavelength range check: a -1 in a wavelength or colour, or text in place of a
    // number, is refused under both.
    struct Case {
        const char* row;
        size_t strict;
        size_t loose;
    } cases[] = {
        {"200\t495\t1\t2\t3\tshort wave\r\n", 0, 1}, // wavelength outside 300..800
        {"520\t-1\t1\t2\t3\tno excitation\r\n", 0, 0}, {"520\t495\t1\t-1\t3\tno green\r\n", 0, 0},
        {"520\t495\tx\t2\t3\tnot a number\r\n", 0, 0}, {"520\t495\t1\t2\t3\tfine\r\n", 1, 1},
    };
    for (const Case& k : cases) {
        const std::string t = std::string("header\r\n") + k.row + "-1\t-1\t-1\t-1\t-1";
        EXPECT_EQ(ParseDyeFile(t, DyeRowRule::Strict).rows.size(), k.strict) << k.row;
        EXPECT_EQ(ParseDyeFile(t, DyeRowRule::Loose).rows.size(), k.loose) << k.row;
    }
    // Only the header and the end row: nothing.
    EXPECT_TRUE(ParseDyeFile("h\r\n-1\t-1\t-1\t-1\t-1", DyeRowRule::Strict).rows.empty());
    // No end row: the rows up to the last one.
    EXPECT_EQ(ParseDyeFile("h\r\n520\t495\t1\t2\t3\ta\r\n", DyeRowRule::Loose).rows.size(), 1u);
}

// A row that does not read costs only itself: the dyes after it are read, and the row is
// given back with its line number so that the user can be told.
TEST(DyeFile, RowsThatDoNotReadAreSkippedAndTheRestRead)
{
    const struct {
        const char* what;
        const char* text;
        DyeRowRule rule;
        std::vector<std::string> names;
        std::vector<int> skippedLines;
    } cases[] = {
        {"letter for a number",
         "h\r\n519\t495\t0\t255\t0\tAlexa 488\r\n670\tx\t255\t0\t0\tbad\r\n"
         "670\t649\t255\t0\t0\tCy5\r\n-1\t-1\t-1\t-1\t-1",
         DyeRowRule::Strict, {"Alexa 488", "Cy5"}, {3}},
        {"wavelength out of range, strict",
         "h\r\n200\t495\t1\t2\t3\tshort\r\n461\t358\t0\t0\t255\tDAPI\r\n-1\t-1\t-1\t-1\t-1",
         DyeRowRule::Strict, {"DAPI"}, {2}},
        {"wavelength out of range, loose",
         "h\r\n200\t495\t1\t2\t3\tshort\r\n461\t358\t0\t0\t255\tDAPI\r\n-1\t-1\t-1\t-1\t-1",
         DyeRowRule::Loose, {"short", "DAPI"}, {}},
        {"colour of -1",
         "h\r\n520\t495\t1\t-1\t3\tno green\r\n461\t358\t0\t0\t255\tDAPI\r\n-1\t-1\t-1\t-1\t-1",
         DyeRowRule::Loose, {"DAPI"}, {2}},
        {"blank line",
         "h\r\n519\t495\t0\t255\t0\tA\r\n\r\n461\t358\t0\t0\t255\tB\r\n-1\t-1\t-1\t-1\t-1",
         DyeRowRule::Strict, {"A", "B"}, {}},
        {"rows after the end row",
         "h\r\n519\t495\t0\t255\t0\tA\r\n-1\t-1\t-1\t-1\t-1\r\n461\t358\t0\t0\t255\tlate",
         DyeRowRule::Strict, {"A"}, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DyeFileContents contents = ParseDyeFile(c.text, c.rule);
        // Names and line numbers are gathered into plain vectors so that one comparison checks
        // content, order and count together.
        std::vector<std::string> names;
        for (const DyeRow& row : contents.rows)
            names.push_back(row.name);
        EXPECT_EQ(names, c.names);
        std::vector<int> lines;
        for (const DyeSkippedLine& line : contents.skipped)
            lines.push_back(line.line);
        EXPECT_EQ(lines, c.skippedLines);
    }
    // The colour composite's names reach past the bad row too.
    EXPECT_EQ(DyeNameMapFromText(cases[0].text).at(0x0000FF), "Cy5");
}

TEST(DyeFile, LongestNamesReadBackAndLongerOnesAreCut)
{
    DyeFileContents c;
    c.hasHeader = true;
    c.header = "kept header";
    // One name sits exactly at the limit and must come back whole; the next is over it and must
    // come back cut to the limit.
    c.rows.push_back({520, 495, 1, 2, 3, std::string(MaxDyeNameBytes, 'n')});
    c.rows.push_back({520, 495, 4, 5, 6, std::string(250, 'm')});
    const std::string text = FormatDyeFile(c);
    // The end row is five times "-1" and four tabs, 14 characters. Finding it at size - 14 proves
    // that it comes last, with no line break after it.
    EXPECT_EQ(text.rfind("-1\t-1\t-1\t-1\t-1"), text.size() - 14);
    const DyeFileContents back = ParseDyeFile(text, DyeRowRule::Strict);
    EXPECT_EQ(back.header, "kept header");
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.rows[0].name, std::string(MaxDyeNameBytes, 'n'));
    EXPECT_EQ(back.rows[1].name, std::string(MaxDyeNameBytes, 'm'));
    // A long line from another writer is cut, not split into a second row.
    const std::string foreign = "h\r\n520\t495\t1\t2\t3\t" + std::string(400, 'z') +
                                "\r\n530\t495\t1\t2\t4\tnext\r\n-1\t-1\t-1\t-1\t-1";
    const DyeFileContents f = ParseDyeFile(foreign, DyeRowRule::Strict);
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.rows[0].name.size(), MaxDyeNameBytes);
    // Had the rest of the long line been read as a row of its own, "next" would not be the second
    // row.
    EXPECT_EQ(f.rows[1].name, "next");
    // UTF-8 names are not cut inside a character.
    DyeFileContents u;
    u.rows.push_back({520, 495, 1, 2, 3, "a" + std::string(120, '\xC3')});
    for (size_t i = 1; i < u.rows[0].name.size(); i += 2)
        u.rows[0].name[i] = '\xA9';
    const std::string cut = ParseDyeFile(FormatDyeFile(u), DyeRowRule::Strict).rows.at(0).name;
    EXPECT_LE(cut.size(), MaxDyeNameBytes);
    EXPECT_EQ(cut.size() % 2, 1u);
}

TEST(DyeFile, AListWithoutHeaderLosesNoDye)
{
    // A file whose first line is already a dye.
    const DyeFileContents c =
        ParseDyeFile("520\t495\t0\t255\t0\tFITC\r\n-1\t-1\t-1\t-1\t-1", DyeRowRule::Strict);
    // The first line is tested as a dye before it is taken for a header. A line such as "h" does
    // not read as a row and so becomes the header.
    EXPECT_FALSE(c.hasHeader);
    ASSERT_EQ(c.rows.size(), 1u);
    // Written again it gets a header, so every dye is still a dye when read back.
    const DyeFileContents back = ParseDyeFile(FormatDyeFile(c), DyeRowRule::Strict);
    EXPECT_TRUE(back.hasHeader);
    // A list without a header is written with the default one. The dye then stands on the second
    // line, and the header line cannot be mistaken for it.
    EXPECT_EQ(back.header, DefaultDyeHeader());
    ASSERT_EQ(back.rows.size(), 1u);
    EXPECT_EQ(back.rows[0].name, "FITC");
}

TEST(DyeFile, UserCopyFirstAndWritesThroughATemporaryName)
{
    QTemporaryDir dir;
    const std::string user = QDir(dir.path()).filePath("p.dye").toStdString();
    const std::string program = QDir(dir.path()).filePath("prog.dye").toStdString();
    // The places are state shared by the whole process: the user's copy first, the program's copy
    // second. DyeFileExists, LoadDyeNameMap, WriteUserDyeFile and ReadDyeFileText are all called
    // without a path and depend on this call.
    InstallDyeFilePlaces({user, program});
    EXPECT_FALSE(DyeFileExists());
    // With neither file on disk the map is simply empty; a missing list is not an error.
    EXPECT_TRUE(LoadDyeNameMap().empty());
    QFile f(QString::fromStdString(program));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("h\r\n520\t495\t0\t255\t0\tFITC\r\n-1\t-1\t-1\t-1\t-1");
    // Closing flushes the buffered bytes, which must be on disk before the list is read back.
    f.close();
    EXPECT_TRUE(DyeFileExists());
    EXPECT_EQ(LoadDyeNameMap().at(0x00FF00), "FITC");
    DyeFileContents c;
    c.hasHeader = true;
    c.header = "mine";
    c.rows.push_back({461, 358, 0, 0, 255, "DAPI"});
    ASSERT_TRUE(WriteUserDyeFile(c));
    // The temporary name is the user path plus ".tmp", and nothing may be left under it after a
    // successful write.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(user + ".tmp")));
    // The user's copy replaces the program's list and is not merged with it, so FITC is gone from
    // the map although its file still exists.
    EXPECT_EQ(LoadDyeNameMap().count(0x00FF00), 0u);
    EXPECT_EQ(LoadDyeNameMap().at(0xFF0000), "DAPI");
    // Passing true reads the program's copy even while a user copy exists, which also shows that
    // the write left that file alone.
    EXPECT_EQ(ParseDyeFile(*ReadDyeFileText(true), DyeRowRule::Strict).rows.at(0).name, "FITC");
    // Clears the shared places, since the temporary directory is removed when this test ends and
    // later tests must not look there.
    InstallDyeFilePlaces({});
}

// The strip runs through the hues one degree an index: red at 0, green at 120, blue at 240.
// Yellow, 0x00FFFF with red in the low byte, lies halfway between red and green at 60.
TEST(HueStrip, StartsAtRedAndFindsNearest)
{
    const HueColors strip = GetHueColors(0x0000FF);
    EXPECT_EQ(strip[0], 0x0000FFu);
    EXPECT_EQ(strip[120], 0x00FF00u);
    EXPECT_EQ(strip[240], 0xFF0000u);
    EXPECT_EQ(NearestHueIndex(strip, 0x0000FF), 0);
    EXPECT_EQ(NearestHueIndex(strip, 0x00FF00), 120);
    EXPECT_EQ(NearestHueIndex(strip, 0x00FFFF), 60);
    EXPECT_EQ(HueStripIndex(0, 720), 0);
    // A position is scaled to 360 steps and rounded down: 719 * 360 / 720 = 359.5 gives 359, so
    // the last pixel of the strip does not run on to 360.
    EXPECT_EQ(HueStripIndex(719, 720), 359);
    EXPECT_EQ(HueStripIndex(50, 100), 180);
}
