// The count result list's arithmetic and exports on hand-made objects: category statistics
// (population deviation), the circle and ellipse rules, sorting by the raw values, summary rows,
// an object of an unknown category, and the CSV text with its quoting and cell guards.
#include "count/CountResults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sends a few hand-made objects through the functions behind the result list, from statistics and
// sorting to rows, CSV text and files. Obj fills one object and Context bundles three with their
// category names and statistics. The statistics are a snapshot, so a test that adds objects or
// names has to compute them again before it relies on them. Sorting is a separate step before the
// rows are built, and the row functions then take the order as given or reversed. Shape 0 uses the
// measured values, 1 a circle and 2 an ellipse.
SegmObject Obj(int32_t number, int32_t category, float x, float y, double area, double perimeter,
               double mean, float r = 0, float b = 0)
{
    SegmObject o;
    o.number = number;
    o.category = category;
    o.x = x;
    o.y = y;
    o.area = area;
    o.perimeter = perimeter;
    o.mean = mean;
    o.r = r;
    o.b = b;
    return o;
}

CountResultContext Context()
{
    CountResultContext c;
    // Category 0 has two objects, so its deviations are not zero, and category 1 has one. The
    // areas add up to 450, which is 45 % of the reference area of 1000.
    c.objects = {Obj(1, 0, 10, 20, 100, 40, 10), Obj(2, 0, 5, 7, 300, 60, 20),
                 Obj(3, 1, 30, 1, 50, 30, 200)};
    c.names = {QStringLiteral("cells"), QStringLiteral("=SUM(A1)")};
    // The number of names sets the number of entries, so a category without objects still gets
    // statistics.
    c.stats = ComputeCategoryStats(c.objects, c.names.size());
    c.referenceArea = 1000;
    c.precision = 2;
    return c;
}

TEST(CountResults, CategoryStatisticsUsePopulationDeviation)
{
    const CountResultContext c = Context();
    ASSERT_EQ(c.stats.size(), 2u);
    EXPECT_EQ(c.stats[0].count, 2);
    EXPECT_DOUBLE_EQ(c.stats[0].meanIntensity, 15);
    // Intensities 10 and 20 lie 5 from their mean of 15, and sqrt((25 + 25) / 2) = 5. Dividing by
    // n - 1 would give 7.07.
    EXPECT_DOUBLE_EQ(c.stats[0].sdIntensity, 5);
    EXPECT_DOUBLE_EQ(c.stats[0].meanArea, 200);
    EXPECT_DOUBLE_EQ(c.stats[0].sdArea, 100);
    EXPECT_DOUBLE_EQ(c.stats[0].sdPerimeter, 10);
    EXPECT_EQ(c.stats[1].count, 1);
    // With a single object the division by n gives 0, where n - 1 would divide by zero.
    EXPECT_DOUBLE_EQ(c.stats[1].sdIntensity, 0);
}

TEST(CountResults, ObjectOfUnknownCategoryIsListedAsNoneOutsideTheStatistics)
{
    CountResultContext c = Context();
    // With two names the valid categories are 0 and 1. The 7 lies above them and the -1 below, so
    // both ends of the index check are covered.
    c.objects.push_back(Obj(4, 7, 1, 1, 10, 10, 1));
    c.objects.push_back(Obj(5, -1, 1, 1, 10, 10, 1));
    c.stats = ComputeCategoryStats(c.objects, c.names.size());
    EXPECT_EQ(c.stats[0].count + c.stats[1].count, 3);
    // With true the rows keep the order passed in, so the two added objects are rows 3 and 4,
    // ahead of the summary rows.
    const std::vector<CountRow> rows = CountObjectRows(c, c.objects, true);
    EXPECT_EQ(rows[3].cells[1], QStringLiteral("none"));
    EXPECT_EQ(rows[4].cells[1], QStringLiteral("none"));
}

TEST(CountResults, ShapeRulesAndScale)
{
    // Circle r = 2: perimeter 4 pi, area 4 pi; ellipse 3 x 1: 13.3649 (the exact elliptic
    // integral's value to four places) and 3 pi.
    const SegmObject circle = Obj(1, 0, 0, 0, 99, 99, 0, 2);
    // The stored perimeter and area are 99, so a result of 4 pi shows that the shape was used and
    // the measurement ignored.
    EXPECT_NEAR(ShownPerimeter(circle, 1), 12.566370614, 1e-9);
    EXPECT_NEAR(ShownArea(circle, 1), 12.566370614, 1e-9);
    EXPECT_DOUBLE_EQ(ShownPerimeter(circle, 0), 99);
    const SegmObject ellipse = Obj(1, 0, 0, 0, 99, 99, 0, 3, 1);
    EXPECT_NEAR(ShownPerimeter(ellipse, 2), 13.3649, 1e-4);
    EXPECT_NEAR(ShownArea(ellipse, 2), 9.424777961, 1e-9);
    // Equal semi-axes must give the circle's 2 pi r, here 4 pi.
    EXPECT_NEAR(EllipsePerimeter(2, 2), 12.566370614, 1e-9);
    EXPECT_DOUBLE_EQ(CountScale(1e6, 5e5), 2);
    // A value that is not positive on either side gives scale 1, so sizes stay in pixels and
    // nothing is divided by zero.
    EXPECT_DOUBLE_EQ(CountScale(-1, 5e5), 1);
    EXPECT_DOUBLE_EQ(CountScale(1e6, 0), 1);
}

TEST(CountResults, ObjectRowsScaledWithSummariesLastInEitherDirection)
{
    CountResultContext c = Context();
    // Lengths grow by 2 and areas by 4: object 2 goes from (5, 7), 60 and 300 to (10, 14), 120 and
    // 1200. Its share stays 300 / 1000 = 30 %, since it is taken from the unscaled area.
    c.g = 2;
    const std::vector<SegmObject> sorted = SortCountObjects(c.objects, 5, 0); // percentage: area
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0].number, 3);
    EXPECT_EQ(sorted[2].number, 2);
    // False turns the object rows round, giving 2, 1, 3, but the average and the total stay at the
    // end.
    const std::vector<CountRow> down = CountObjectRows(c, sorted, false);
    ASSERT_EQ(down.size(), 5u);
    EXPECT_EQ(down[0].cells,
              (QStringList{"2", "cells", "(10.00, 14.00)", "120.00", "1200.00", "30.00", "20.00"}));
    // An object row carries its object's number in data; the average has -2 and the total -1,
    // which no object number here can match.
    EXPECT_EQ(down[2].data, 3);
    EXPECT_EQ(down[3].data, -2);
    EXPECT_EQ(down[4].data, -1);
    // Average: areas (400 + 1200 + 200) / 3, percentage 45 % / 3, intensity 230 / 3.
    EXPECT_EQ(down[3].cells[4], QStringLiteral("600.00"));
    EXPECT_EQ(down[3].cells[5], QStringLiteral("15.00"));
    EXPECT_EQ(down[3].cells[6], QStringLiteral("76.67"));
    EXPECT_EQ(down[4].cells[5], QStringLiteral("45.00"));
    // A sum of mean intensities says nothing, so the total row leaves that cell blank.
    EXPECT_TRUE(down[4].cells[6].isEmpty());
    // One object: no summary rows; no reference area: empty percentage.
    c.objects.resize(1);
    c.referenceArea = 0;
    const std::vector<CountRow> one = CountObjectRows(c, c.objects, true);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(one[0].cells[5].isEmpty());
}

TEST(CountResults, SortKeysByColumnAndShape)
{
    // The ties are deliberate: objects 1 and 2 share x = 5 and r = 4, so their order depends on
    // the second key, y or b. All three share category 0, and that column leaves them in the given
    // order.
    std::vector<SegmObject> objects = {Obj(1, 0, 5, 9, 30, 10, 3, 4, 1),
                                       Obj(2, 0, 5, 2, 10, 30, 2, 4, 0.5f),
                                       Obj(3, 0, 1, 9, 20, 20, 1, 2, 2)};
    const auto order = [](const std::vector<SegmObject>& v) {
        std::vector<int32_t> n;
        for (const SegmObject& o : v)
            n.push_back(o.number);
        return n;
    };
    struct Case {
        int32_t column, shape;
        std::vector<int32_t> expected;
    } cases[] = {
        {0, 0, {1, 2, 3}}, {1, 0, {1, 2, 3}}, {2, 0, {3, 2, 1}}, // x, then y
        {3, 0, {1, 3, 2}},                                       // perimeter
        {4, 0, {2, 3, 1}}, {5, 0, {2, 3, 1}},                    // area, percentage
        {6, 0, {3, 2, 1}},                                       // intensity
        {3, 2, {3, 2, 1}},                                       // semi-axes a, then b
        {4, 1, {1, 3, 2}},                                       // raw perimeter, not 2 pi r
        {7, 1, {3, 2, 1}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(order(SortCountObjects(objects, k.column, k.shape)), k.expected)
            << "column " << k.column << " shape " << k.shape;
}

TEST(CountResults, CategoryRowsAndEmptyCategory)
{
    CountResultContext c = Context();
    c.names.push_back(QStringLiteral("empty"));
    c.stats = ComputeCategoryStats(c.objects, c.names.size());
    // Sorted by count the categories run 0, 1, 2; false reverses this, so "cells" comes first and
    // "empty" last.
    const std::vector<QStringList> rows =
        CountExportCategoryFields(c, SortCountCategories(c.stats, 1), false);
    ASSERT_EQ(rows.size(), 3u);
    // Two of three objects give 66.67 %, and the 40.00 is the category's area of 400 out of 1000.
    EXPECT_EQ(rows[0], (QStringList{"cells", "2", "66.67", "15.00", "5.00", "200.00", "100.00",
                                    "40.00", "50.00", "10.00"}));
    // Count and share are real zeros, but means and deviations of no objects are left blank.
    EXPECT_EQ(rows[2], (QStringList{"empty", "0", "0.00", "", "", "", "", "", "", ""}));
}

TEST(CountResults, CsvQuotesNamesGuardsFormulasAndSplitsPairs)
{
    const CountResultContext c = Context();
    const std::vector<QStringList> rows = CountExportObjectFields(c, c.objects, true);
    // One flag per column. Only columns marked as text get the guard against formulas, so the name
    // column is switched off next.
    std::vector<bool> numeric(rows[0].size(), true);
    numeric[0] = false;
    std::vector<QStringList> withComma = rows;
    withComma[1][0] = QStringLiteral("a, \"b\"");
    // The last argument asks for a UTF-8 byte order mark: off here, on in the check of the
    // negative number.
    const QByteArray text = CountCsvText(withComma, numeric, false);
    // Inner quotes are doubled and the field is wrapped because of its comma. The name starting
    // with = gets an apostrophe, so that a spreadsheet shows it as text. Lines are joined by CR
    // LF, with none after the last.
    EXPECT_EQ(text, QByteArray("cells,10.00,20.00,40.00,100.00,10.00,10.00\r\n"
                               "\"a, \"\"b\"\"\",5.00,7.00,60.00,300.00,30.00,20.00\r\n"
                               "'=SUM(A1),30.00,1.00,30.00,50.00,5.00,200.00"));
    // A negative number is a number, never guarded.
    EXPECT_EQ(CountCsvText({{"-x", "-1.50"}}, {false, true}, true),
              QByteArray("\xEF\xBB\xBF'-x,-1.50"));
}

TEST(CountResults, ExportsReplaceTheTargetWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    EXPECT_TRUE(WriteCountFile(path, "first, a longer text").isEmpty());
    // The second text is shorter on purpose; writing over the old file without cutting it would
    // leave the tail of the first.
    EXPECT_TRUE(WriteCountFile(path, "second").isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("second"));
    // The result is an error text, and an empty one means success. A missing folder is reported,
    // not created.
    EXPECT_FALSE(WriteCountFile(dir.filePath(QStringLiteral("no/such/dir.csv")), "x").isEmpty());

    const QString book = dir.filePath(QStringLiteral("out.xlsx"));
    EXPECT_TRUE(WriteCountWorkbook(book, {"name", "v"}, {{"a", "1.5"}, {"=b", "2"}}, {false, true})
                    .isEmpty());
    QFile x(book);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // An xlsx file is a ZIP archive, which starts with these two letters.
    EXPECT_EQ(x.read(2), QByteArray("PK"));
    // Exactly the two exports may remain. Hidden files are listed too, so a leftover temporary
    // file would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

} // namespace

// Labels drawn on the image: the number, or the area or perimeter in the current unit with the
// measurement precision (worked by hand: 0.5 units per pixel gives a quarter of the area).
TEST(CountResults, LabelTextFollowsUnitAndPrecision)
{
    SegmObject o;
    o.number = 7;
    o.area = 1234;
    o.perimeter = 150.5;
    // With g = 0.5 the area 1234 becomes 308.5 and the perimeter 150.5 becomes 75.25, shown as 75
    // without decimals. A precision of 9 is limited to six decimals.
    const struct {
        int32_t mode, type;
        double g;
        int32_t precision;
        const char* want;
    } cases[] = {
        {0, 0, 1, 2, "7"},            // number
        {2, 1, 1, 2, "7"},            // selected objects are always numbered
        {0, 1, 1, 2, "1234.00"},      // area in pixels
        {1, 2, 0.5, 0, "75"},         // perimeter, no decimals
        {0, 1, 0.5, 3, "308.500"},    // area in units
        {0, 2, 0.5, 3, "75.250"},     // perimeter in units
        {0, 2, 1, 9, "150.500000"},   // precision beyond its range
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountLabelText(o, c.mode, c.type, c.g, c.precision), QLatin1String(c.want))
            << c.mode << "/" << c.type << "/" << c.g << "/" << c.precision;
}
