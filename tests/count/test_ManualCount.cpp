// Manual counting rules: mark sizes and hit radii at several DPIs, erase and add clicks, the
// table and clipboard text of the exports, mark geometry and the preset block.
#include "count/ManualCount.h"
#include "count/ManualCountPresets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises manual counting without a window: mark geometry, clicks that add or erase marks,
// category handling, the exported table and the binary preset block. Marks are kept in image
// pixels inside their category, and the editing functions change the category vector in place.
// Adding takes an image position, while erasing takes a client position and a placement that
// relates the two. Many tests depend on the order of their calls, because each step works on what
// the previous one left. The preset tests use fixed byte blocks, so that writer and reader are
// held to the stored format and not just to each other.
CountManualCategory Category(const char* name, int size, std::vector<QPoint> points = {})
{
    CountManualCategory c;
    c.name = QString::fromLatin1(name);
    c.size = uint8_t(size);
    c.points = std::move(points);
    return c;
}

std::vector<uint8_t> Hex(const char* hex)
{
    std::string digits;
    // Blanks are dropped first, so the blocks below can be grouped freely; the digits are then
    // read in pairs, in either case.
    for (const char* p = hex; *p; ++p)
        if (*p != ' ')
            digits += *p;
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(uint8_t(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

TEST(ManualCount, MarkRadiusFollowsSizeScaleAndDpi)
{
    // The radii follow size * scale / 100 * dpi / 96, rounded: 7 * 2 * 1.5 = 21, and 3 * 1.5 = 4.5
    // gives 5.
    struct Case {
        int size, scale, dpi, radius;
    } cases[] = {
        {1, 100, 96, 1},  // a 2 x 2 square
        {7, 100, 96, 7},  // 14 x 14
        {3, 100, 144, 5}, // 4.5 rounds up
        {3, 200, 96, 6},  // the export at 200 % doubles the marks
        {7, 200, 144, 21},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ManualMarkRadius(c.size, c.scale, c.dpi), c.radius)
            << c.size << " " << c.scale << " " << c.dpi;
    // The box is twice the radius wide and starts at centre minus radius, so it covers pixels 9
    // and 10, and 11 is already outside.
    EXPECT_EQ(ManualMarkBox(QPoint(10, 10), 1), QRect(9, 9, 2, 2));
    // Sequence numbers: (size + 5) points at the scale, in pixels at the vertical DPI.
    EXPECT_EQ(ManualSequenceFontPixels(3, 100, 96), 11); // 8 pt
    // 16 * 96 / 72 = 21.33, rounded to 21; the 8 pt above give 10.67 and round up to 11.
    EXPECT_EQ(ManualSequenceFontPixels(3, 200, 96), 21); // 16 pt
    // The export scale grows with the image height per 1024 rows.
    EXPECT_EQ(ManualExportScale(100, 2048), 200);
    // The height factor is cut to a whole percentage first: 1000 * 100 / 1024 gives 97, and 150 *
    // 97 / 100 gives 145. A single division at the end would give 146.
    EXPECT_EQ(ManualExportScale(150, 1000), 145);
    EXPECT_EQ(ManualExportScale(100, 100), 9);
}

TEST(ManualCount, EraseHitsWithinTheClampedRadius)
{
    // At zoom 1 with the image corner at the origin, client and image positions are the same, so
    // the distances below are plain pixels.
    const ManualMarkPlacement one{1, 1, QPoint(0, 0)};
    struct Case {
        int size, dpi, distance;
        bool hit;
    } cases[] = {
        {1, 96, 2, true}, // small marks keep a 2-pixel target
        {1, 96, 3, false},   {7, 96, 7, true},
        {7, 96, 8, false},   {7, 144, 10, true}, // 10.5 rounds to 11
        {7, 144, 12, false},
    };
    for (const Case& c : cases) {
        // The category is built anew for each case because a hit removes its mark.
        std::vector<CountManualCategory> cats = {Category("a", c.size, {QPoint(50, 50)})};
        // The call returns the number of marks removed, which is 1 or 0 with a single mark. Size 1
        // has a drawn radius of 1 at 96 DPI but is still hit at distance 2.
        EXPECT_EQ(EraseManualMarks(cats, QPoint(50 + c.distance, 50), one, c.dpi) == 1, c.hit)
            << c.size << " " << c.dpi << " " << c.distance;
    }
}

TEST(ManualCount, EraseRemovesTheFirstMarkOfEachCategory)
{
    std::vector<CountManualCategory> cats = {
        Category("a", 3, {QPoint(10, 10), QPoint(10, 10), QPoint(40, 40)}),
        Category("b", 3, {QPoint(90, 90), QPoint(11, 10)}),
        Category("c", 3, {QPoint(80, 80)}),
    };
    const ManualMarkPlacement one{1, 1, QPoint(0, 0)};
    // One click removes at most one mark per category. Category a loses one of its two equal
    // marks, b loses (11, 10), which is one pixel away, and c has nothing near.
    EXPECT_EQ(EraseManualMarks(cats, QPoint(10, 10), one, 96), 2);
    EXPECT_EQ(cats[0].points, (std::vector<QPoint>{QPoint(10, 10), QPoint(40, 40)}));
    // The mark at (90, 90) comes first in the list but is out of reach, so "first" means the first
    // one hit.
    EXPECT_EQ(cats[1].points, (std::vector<QPoint>{QPoint(90, 90)}));
    EXPECT_EQ(cats[2].points.size(), 1u);

    // Zoomed twice with the image corner at (100, 50): image (40, 40) sits at client (180, 130).
    const ManualMarkPlacement zoomed{2, 1, QPoint(100, 50)};
    // The same numbers as the mark's image position miss, which shows that the click is read as a
    // client position.
    EXPECT_EQ(EraseManualMarks(cats, QPoint(40, 40), zoomed, 96), 0);
    // The mark is drawn at 40 * 2 + 100 = 180 and 40 * 2 + 50 = 130, so this click is off by only
    // (2, 1).
    EXPECT_EQ(EraseManualMarks(cats, QPoint(182, 131), zoomed, 96), 1);
    EXPECT_EQ(cats[0].points, (std::vector<QPoint>{QPoint(10, 10)}));
}

TEST(ManualCount, MarksAreAddedOnlyOnTheImageToAValidCategory)
{
    std::vector<CountManualCategory> cats = {Category("a", 3)};
    const QSize image(100, 50);
    EXPECT_TRUE(AddManualMark(cats, 0, QPoint(0, 0), image));
    EXPECT_TRUE(AddManualMark(cats, 0, QPoint(99, 49), image));
    EXPECT_TRUE(AddManualMark(cats, 0, QPoint(99, 49), image)); // same pixel twice: two marks
    // One point just beyond each of the four edges; the valid pixels are 0 to 99 across and 0 to
    // 49 down.
    for (const QPoint& p : {QPoint(-1, 0), QPoint(0, -1), QPoint(100, 0), QPoint(0, 50)})
        EXPECT_FALSE(AddManualMark(cats, 0, p, image)) << p.x() << "," << p.y();
    // -1 stands for no current category, and index 1 is one past the only one. Both are refused.
    EXPECT_FALSE(AddManualMark(cats, -1, QPoint(1, 1), image));
    EXPECT_FALSE(AddManualMark(cats, 1, QPoint(1, 1), image));
    // The three accepted marks are still the only ones, so the refused calls added nothing.
    EXPECT_EQ(cats[0].points.size(), 3u);
}

TEST(ManualCount, CategoriesAddDeleteResetAndTheTotalRow)
{
    std::vector<CountManualCategory> cats;
    // The name is trimmed, size 9 is lowered to 7 and shape -3 raised to 0. The return value is
    // the index of the new category.
    EXPECT_EQ(AddManualCategory(cats, QStringLiteral("  Cells "), 0xFF, 9, -3), 0);
    EXPECT_EQ(cats[0].name, QStringLiteral("Cells"));
    EXPECT_EQ(cats[0].size, 7);
    EXPECT_EQ(cats[0].shape, 0);
    EXPECT_EQ(ManualListRowCount(cats.size()), 1);
    int32_t current = AddManualCategory(cats, QStringLiteral("Nuclei"), 0xFF00, 3, 6);
    EXPECT_EQ(current, 1);
    // Two categories take three rows because a total row joins them; a single category is shown
    // without one.
    EXPECT_EQ(ManualListRowCount(cats.size()), 3);
    cats[1].points = {QPoint(1, 1)};
    // A reset removes the marks but keeps the category itself.
    EXPECT_TRUE(ResetManualCategory(cats, current));
    EXPECT_TRUE(cats[1].points.empty());
    EXPECT_FALSE(ResetManualCategory(cats, 5));
    // The index is passed by reference and set to -1 after the deletion. That is why the repeated
    // call below is refused and does not take the category that is left.
    EXPECT_TRUE(DeleteManualCategory(cats, current));
    EXPECT_EQ(current, -1);
    EXPECT_EQ(ManualListRowCount(cats.size()), 1);
    EXPECT_FALSE(DeleteManualCategory(cats, current));

    EXPECT_EQ(FixManualCurrent(2, 0), -1);
    // An index past the end moves to the last category, here 3 - 1 = 2. With no categories it
    // becomes -1, and -1 stays as it is.
    EXPECT_EQ(FixManualCurrent(5, 3), 2);
    EXPECT_EQ(FixManualCurrent(-1, 3), -1);
    EXPECT_EQ(FixManualCurrent(1, 3), 1);

    // The mark is added so that the check below can show templates leaving points out while
    // keeping the colour.
    cats[0].points = {QPoint(3, 3)};
    const std::vector<CountManualCategory> templates = ManualCategoryTemplates(cats);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_TRUE(templates[0].points.empty());
    EXPECT_EQ(templates[0].color, 0xFFu);
}

TEST(ManualCount, PaletteColourIsClampedToItsLastEntry)
{
    EXPECT_EQ(CountPaletteColor(0), RGB(255, 0, 0));
    EXPECT_EQ(CountPaletteColor(19), RGB(168, 192, 0));
    EXPECT_EQ(CountPaletteColor(20), RGB(168, 192, 0));
    // Cut to 32 bits this index would be 0 and give the first colour, so the limit has to be
    // applied to the full size_t.
    EXPECT_EQ(CountPaletteColor(size_t(1) << 40), RGB(168, 192, 0));
}

TEST(ManualCount, ClipboardTextAndRows)
{
    const ManualCountTexts t;
    const QString head = QStringLiteral("Type\tCount\tPercentage\r\n");
    // The total line appears only when there are several categories and at least one mark. It says
    // 100% without decimals and has no line break after it, unlike the category lines. Without
    // marks the share is left blank, as there is nothing to divide by.
    struct Case {
        std::vector<CountManualCategory> cats;
        QString text;
        size_t rows;
    } cases[] = {
        {{Category("a", 3, std::vector<QPoint>(4))}, head + "a\t4\t100.00%\r\n", 1},
        {{Category("a", 3), Category("b", 3)}, head + "a\t0\t\r\nb\t0\t\r\n", 2},
        {{Category("a", 3, std::vector<QPoint>(1)), Category("b", 3, std::vector<QPoint>(3))},
         head + "a\t1\t25.00%\r\nb\t3\t75.00%\r\nTotal\t4\t100%",
         3},
        {{Category("", 3, std::vector<QPoint>(1)), Category("b", 3, std::vector<QPoint>(2))},
         head + "(No Name)\t1\t33.33%\r\nb\t2\t66.67%\r\nTotal\t3\t100%",
         3},
    };
    for (const Case& c : cases) {
        // The clipboard text and the rows are built from the same categories, so both have to
        // agree on whether a total is present.
        EXPECT_EQ(ManualCountClipboardText(c.cats, t), c.text);
        EXPECT_EQ(ManualCountRows(c.cats, t).size(), c.rows);
    }
    const std::vector<QStringList> rows = ManualCountRows(cases[3].cats, t);
    EXPECT_EQ(rows[0], (QStringList{"(No Name)", "1", "33.33%"}));
    EXPECT_EQ(rows[2], (QStringList{"Total", "3", "100%"}));
    // A category without marks beside others with marks: "0.00%".
    EXPECT_EQ(ManualShareText(0, 5), QStringLiteral("0.00%"));
}

TEST(ManualCount, PolygonCornersOfTheShapes)
{
    const QRect box = ManualMarkBox(QPoint(10, 20), 3); // 7..13 x 17..23
    // Corners use left plus width, so the far edge is 13. QRect::right() would give 12 for this
    // box and make the shape lopsided. Shape 2 points up, 3 down, 4 right and 5 left, and 6 is a
    // diamond.
    EXPECT_EQ(ManualMarkPolygon(2, box), (std::vector<QPoint>{{10, 17}, {7, 23}, {13, 23}}));
    EXPECT_EQ(ManualMarkPolygon(3, box), (std::vector<QPoint>{{10, 23}, {7, 17}, {13, 17}}));
    EXPECT_EQ(ManualMarkPolygon(4, box), (std::vector<QPoint>{{7, 17}, {7, 23}, {13, 20}}));
    EXPECT_EQ(ManualMarkPolygon(5, box), (std::vector<QPoint>{{13, 23}, {13, 17}, {7, 20}}));
    EXPECT_EQ(ManualMarkPolygon(6, box),
              (std::vector<QPoint>{{7, 20}, {10, 17}, {13, 20}, {10, 23}}));
    // No corners are returned for 0 and 1, which are not drawn as polygons, nor for a number
    // outside the known shapes. A caller has to expect an empty list.
    EXPECT_TRUE(ManualMarkPolygon(0, box).empty());
    EXPECT_TRUE(ManualMarkPolygon(1, box).empty());
    EXPECT_TRUE(ManualMarkPolygon(9, box).empty());
}

namespace {

// One preset "A" with one template (red, size 3, Square, "x"), digest by Python's hashlib.
const char* OnePresetBlock = "644241BF90BBBA43BC33A19A2B4B3D8F"
                             "7ca5dfd64b53614aed535b0851b5439b"
                             "01000000010000004100010000"
                             "00FF00000003000100000078 00";

} // namespace

TEST(ManualCountPresets, WrittenBlockMatchesTheLayout)
{
    // A template has a name, colour, size and shape but no marks, so a preset stores categories
    // and never a count.
    const CountManualSaveV2 preset{QStringLiteral("A"),
                                   {CountManualTemplate{QStringLiteral("x"), 0xFF, 3, 0}}};
    const std::vector<uint8_t> expected = Hex(OnePresetBlock);
    ASSERT_EQ(expected.size(), 58u);
    // Comparing with fixed bytes catches a layout change that a writer and reader altered together
    // would hide.
    EXPECT_EQ(WriteCountManualPresets({preset}), expected);

    const std::vector<CountManualSaveV2> back =
        ReadCountManualPresets(expected.data(), expected.size());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].name, QStringLiteral("A"));
    ASSERT_EQ(back[0].templates.size(), 1u);
    EXPECT_EQ(back[0].templates[0].name, QStringLiteral("x"));
    EXPECT_EQ(back[0].templates[0].color, 0xFFu);
    EXPECT_EQ(back[0].templates[0].size, 3);

    const std::vector<uint8_t> empty = WriteCountManualPresets({});
    // Even an empty list gives a block of 36 bytes, with the digest in bytes 16 to 31.
    EXPECT_EQ(empty.size(), 36u);
    EXPECT_EQ(Hex("f1d3ff8443297732862df21dc4e57262"),
              std::vector<uint8_t>(empty.begin() + 16, empty.begin() + 32));
    EXPECT_TRUE(ReadCountManualPresets(empty.data(), empty.size()).empty());
}

TEST(ManualCountPresets, OlderBlocksAndDamage)
{
    // Version 1: templates without size and shape read as size 3, Square.
    const std::vector<uint8_t> v1 = Hex("0EBED7CB99961E4A9F58F5A19C059866"
                                        "1263554f9a38870420cf5091426d1ae3"
                                        "01000000 01000000 4100 01000000 FF000000 01000000 7800");
    // The caller passes only bytes and a size; the reader itself tells the older layout from the
    // newer one.
    const std::vector<CountManualSaveV2> old = ReadCountManualPresets(v1.data(), v1.size());
    ASSERT_EQ(old.size(), 1u);
    ASSERT_EQ(old[0].templates.size(), 1u);
    EXPECT_EQ(old[0].templates[0].size, 3);
    EXPECT_EQ(old[0].templates[0].shape, 0);
    EXPECT_EQ(old[0].templates[0].name, QStringLiteral("x"));

    const std::vector<uint8_t> good = Hex(OnePresetBlock);
    // Offsets 0 and 20 lie before the content, 20 within the digest; 40 lies in the content, and
    // 57 is the last of the 58 bytes. A single changed bit at any of them makes the block
    // unreadable.
    for (size_t at : {size_t(0), size_t(20), size_t(40), size_t(57)}) {
        std::vector<uint8_t> bad = good;
        bad[at] ^= 1;
        EXPECT_TRUE(ReadCountManualPresets(bad.data(), bad.size()).empty()) << at;
    }
    // 35 is one byte less than the smallest block, that of an empty list.
    EXPECT_TRUE(ReadCountManualPresets(good.data(), 35).empty());
    EXPECT_TRUE(ReadCountManualPresets(nullptr, 0).empty());
}

TEST(ManualCountPresets, CutBlocksAndHugeCountsAreRefused)
{
    // Digests by Python's hashlib, so each block passes the digest check. Three presets
    // announced, the block ending inside the first template's name.
    const std::vector<uint8_t> cut = Hex("644241BF90BBBA43BC33A19A2B4B3D8F"
                                         "963ba54a6c42f4850f62e15b9828ba54"
                                         "03000000010000004100010000000700000002010300000078 00");
    // Because the digest fits, only the length checks during parsing can stop this block. The
    // result is empty, with no partly read preset handed back.
    EXPECT_TRUE(ReadCountManualPresets(cut.data(), cut.size()).empty());
    // 4294967295 presets announced in a 36-byte block.
    const std::vector<uint8_t> many = Hex("644241BF90BBBA43BC33A19A2B4B3D8F"
                                          "a54f0041a9e15b050f25c463f1db7449"
                                          "FFFFFFFF");
    // The announced number has to be checked against the bytes that remain before memory is
    // reserved for it; here none follow.
    EXPECT_TRUE(ReadCountManualPresets(many.data(), many.size()).empty());
    // 4294967295 templates announced with room for one.
    const std::vector<uint8_t> templates = Hex("644241BF90BBBA43BC33A19A2B4B3D8F"
                                               "324438ad89b90424f35d3b287cb968f6"
                                               "010000000100000041 00FFFFFFFF070000000201");
    // The inner count needs the same check as the outer one, since the preset before it is read
    // correctly.
    EXPECT_TRUE(ReadCountManualPresets(templates.data(), templates.size()).empty());
}
