// The placeholder grammar of report templates.
#include "browser/reports/ReportPlaceholders.h"

#include <gtest/gtest.h>

namespace {

// Checks how placeholder text in report templates is parsed and expanded, against one small fixed
// report. Most tests build that report with two tables, then pass it with a fixed date and time to
// a resolver and compare the whole output string, so text that must stay unchanged is checked as
// strictly as text that is replaced. Placeholders inside a line go through the expansion
// functions, while whole-table marks and picture marks have parsers of their own. The expected
// numbers depend on the sample rows and on which columns are marked as report columns, so a change
// to the sample data changes many expectations.
ReportRow Row(std::initializer_list<std::pair<int, const char16_t*>> cells)
{
    // Cells that are not listed keep the default value of a new row, so a test names only the
    // positions it needs.
    ReportRow row;
    for (const auto& [k, text] : cells)
        row[size_t(k)] = QString::fromUtf16(text);
    return row;
}

// Report columns at positions 0, 2 and 5 (1, 3 and 4 are not report columns).
ReportData TwoTables()
{
    ReportData d;
    // The gaps make a column's number in a template differ from its position: column 3 is position
    // 5. Code that mixed up the two would read the wrong cell.
    for (int k : {0, 2, 5})
        d.columns.isReportColumn[size_t(k)] = true;
    d.columns.header[0] = QStringLiteral("#");
    d.columns.header[2] = QStringLiteral("Length");
    d.columns.header[5] = QStringLiteral("Area");
    ReportTable t1;
    t1.calibrated = true;
    // Position 1 holds text although it is not a report column. If it were counted, {{MT.1.1.2}}
    // would give "hidden" instead of "10.5".
    t1.rows = {Row({{0, u"1"}, {1, u"hidden"}, {2, u"10.5"}, {5, u"3.25"}}),
               Row({{0, u"2"}, {2, u"11.5"}, {5, u"4.25"}})};
    ReportTable t2;
    // Three rows against two in the first table, so a row number can be valid in one table and out
    // of range in the other.
    t2.rows = {Row({{0, u"1"}, {2, u"20"}, {5, u"30"}}), Row({{0, u"2"}, {2, u"21"}, {5, u"31"}}),
               Row({{0, u"3"}, {2, u"22"}, {5, u"32"}})};
    d.tables = {t1, t2};
    d.units.calibratedName = QStringLiteral("Micron");
    d.units.calibratedSymbol = QStringLiteral("µm");
    d.units.pixelName = QStringLiteral("Pixel");
    d.units.pixelSymbol = QStringLiteral("px");
    d.units.square = QStringLiteral("²");
    // The angle unit is an index into these lists. The sample data does not set it, and the tests
    // rely on its default selecting entry 1, "Degree".
    d.units.angleNames = {QStringLiteral("Radian"), QStringLiteral("Degree"),
                          QStringLiteral("Multiple of π")};
    d.units.angleSymbols = {QStringLiteral("rad"), QStringLiteral("°"), QStringLiteral("π")};
    return d;
}

QString Expand(const ReportData& d, const QDateTime& when, const QString& text)
{
    // A new resolver is made for each call, so a test may change the data between two calls and
    // see the change.
    return ExpandPlaceholders(text, PlaceholderResolver(d, when));
}

// Month, day, minute and second have one digit, which shows where a zero is added, and month 7
// differs from minute 5, so {{mm}} and {{MM}} cannot be swapped unnoticed. Hour 14 shows the
// 24-hour form.
const QDateTime kJuly(QDate(2005, 7, 3), QTime(14, 5, 9));

} // namespace

TEST(ReportPlaceholders, DatesAndTimesKeepMonthAndMinuteApart)
{
    const ReportData d = TwoTables();
    // The two-digit year is written without a leading zero: 2005 gives "5" and 2026 gives "26".
    // Marks that differ in case or contain spaces are unknown and come back unchanged.
    const struct {
        const char* text;
        QDateTime when;
        const char* expected;
    } cases[] = {
        {"{{YYYY}}-{{mm}}-{{DD}}", kJuly, "2005-07-03"},
        {"{{YY}}", kJuly, "5"},
        {"{{YY}}", QDateTime(QDate(2026, 12, 15), QTime(0, 0)), "26"},
        {"{{m}}/{{D}}", kJuly, "7/3"},
        {"{{mm}}/{{MM}}", kJuly, "07/05"},
        {"{{HH}}:{{MM}}:{{SS}}", kJuly, "14:05:09"},
        {"{{hh}} {{Mm}} {{ YYYY }}", kJuly, "{{hh}} {{Mm}} {{ YYYY }}"}, // case and spaces count
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(d, c.when, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    // The long and short dates follow the system locale, so the expected text is computed here; a
    // fixed string would fail on machines with other settings.
    EXPECT_EQ(Expand(d, kJuly, QStringLiteral("{{SD}}")),
              QLocale::system().toString(QDate(2005, 7, 3), QLocale::ShortFormat));
    EXPECT_EQ(Expand(d, kJuly, QStringLiteral("{{LD}}")),
              QLocale::system().toString(QDate(2005, 7, 3), QLocale::LongFormat));
}

TEST(ReportPlaceholders, UnitsFollowTheFirstTablesCalibration)
{
    ReportData d = TwoTables();
    // The area units {{SU}} and {{su}} are the length unit with the square sign appended.
    EXPECT_EQ(Expand(d, kJuly, QStringLiteral("{{LU}} {{lu}} {{SU}} {{su}} {{AU}} {{au}}")),
              QStringLiteral("Micron µm Micron² µm² Degree °"));
    // Only the first table is switched to uncalibrated, and the length and area units change to
    // pixels at once.
    d.tables[0].calibrated = false;
    d.units.angleUnit = 0;
    EXPECT_EQ(Expand(d, kJuly, QStringLiteral("{{LU}} {{su}} {{AU}} {{au}}")),
              QStringLiteral("Pixel px² Radian rad"));
    // Without tables there is no calibration to follow, and the pixel unit is used.
    d.tables.clear();
    d.units.angleUnit = 7; // no such unit: empty texts
    EXPECT_EQ(Expand(d, kJuly, QStringLiteral("[{{lu}}][{{AU}}][{{au}}]")),
              QStringLiteral("[px][][]"));
}

TEST(ReportPlaceholders, IndexedCellsCountReportColumnsAndRowsFromEitherEnd)
{
    const ReportData d = TwoTables();
    // Numbers start at 1, and negative rows count back from the end. Table 2 has three rows, so -1
    // is row 3 (area 32), -3 is row 1 (length 20) and -4 lies outside. A reference that names no
    // cell stays in the text as written, so its author can see it.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"{{MT.1.1.1}}", "1"},
        {"{{MT.1.1.2}}", "10.5"},         // report column 2 is position 2
        {"{{MT.1.1.3}}", "3.25"},         // report column 3 is position 5
        {"{{MT.2.-1.3}}", "32"},          // last row of table 2
        {"{{MT.2.-3.2}}", "20"},          // first row counted from the end
        {"{{MT.3.1.1}}", "{{MT.3.1.1}}"}, // no third image
        {"{{MT.1.3.1}}", "{{MT.1.3.1}}"}, // no third row
        {"{{MT.2.-4.1}}", "{{MT.2.-4.1}}"},
        {"{{MT.1.1.4}}", "{{MT.1.1.4}}"}, // only three report columns
        {"{{MT.1.0.1}}", "{{MT.1.0.1}}"},
        {"{{MT.1.01.1}}", "{{MT.1.01.1}}"}, // not how the number is written
        {"{{MT.1.+1.1}}", "{{MT.1.+1.1}}"},
        {"{{MT.1.1}}", "{{MT.1.1}}"}, // a table form is no inline placeholder
        {"{{MT}} {{MH}}", "{{MT}} {{MH}}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Expand(d, kJuly, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(ReportPlaceholders, ValuesThatLookLikePlaceholdersStayAsTheyAre)
{
    ReportData d = TwoTables();
    d.tables[0].rows[0][2] = QStringLiteral("{{YYYY}}");
    d.tables[0].rows[0][5] = QStringLiteral("{{MT.1.1.2}}");
    // Inserted values are not scanned again. The cell holding "{{YYYY}}" is printed literally,
    // while the same mark in the template itself becomes 2005.
    EXPECT_EQ(Expand(d, kJuly, QStringLiteral("{{MT.1.1.2}} {{YYYY}} {{MT.1.1.3}}")),
              QStringLiteral("{{YYYY}} 2005 {{MT.1.1.2}}"));
    // Unknown and broken marks stay; a brace before a placeholder does not hide it.
    EXPECT_EQ(Expand(d, kJuly, QStringLiteral("{{XX}} {{{YY}}} {{YY")),
              QStringLiteral("{{XX}} {5} {{YY"));
}

TEST(ReportPlaceholders, PlaceholdersSplitAcrossPiecesAreFoundAndPiecesKeepTheirText)
{
    const ReportData d = TwoTables();
    const PlaceholderResolver r(d, kJuly);
    // Joined, the pieces read "Date {{YYYY}} and {{m}} end". Each value goes into the piece where
    // its placeholder's first brace stands, the other pieces lose only their share of the mark,
    // and the number of pieces stays six, so a caller can write them back one to one.
    std::vector<QString> pieces = {QStringLiteral("Date {{Y"),  QStringLiteral("YY"),
                                   QStringLiteral("Y}} and {"), QStringLiteral("{m}"),
                                   QStringLiteral("}"),         QStringLiteral(" end")};
    EXPECT_TRUE(ExpandPlaceholdersInPieces(pieces, r));
    EXPECT_EQ(pieces, (std::vector<QString>{QStringLiteral("Date 2005"), QString(),
                                            QStringLiteral(" and 7"), QString(), QString(),
                                            QStringLiteral(" end")}));

    // Empty pieces between, a placeholder filling one piece exactly, nothing to replace.
    pieces = {QString(), QStringLiteral("{{lu}}"), QString(), QStringLiteral("x")};
    EXPECT_TRUE(ExpandPlaceholdersInPieces(pieces, r));
    EXPECT_EQ(pieces, (std::vector<QString>{QString(), QStringLiteral("µm"), QString(),
                                            QStringLiteral("x")}));
    pieces = {QStringLiteral("{{"), QStringLiteral("XX}}")};
    // The result tells whether anything was replaced; an unknown mark split over two pieces gives
    // false and leaves them alone.
    EXPECT_FALSE(ExpandPlaceholdersInPieces(pieces, r));
    EXPECT_EQ(pieces[1], QStringLiteral("XX}}"));
}

TEST(ReportPlaceholders, TableFormsMustBeTheWholeTextAndNameExistingData)
{
    const ReportData d = TwoTables();
    // Table and row are numbered from 1. "{{MT.1.3}}" is refused because table 1 has two rows, and
    // "{{MH}} " because of its trailing space. Unlike inline cells, rows here cannot be counted
    // from the end.
    const struct {
        const char* text;
        TableForm form;
        int table, row;
    } cases[] = {
        {"{{MT}}", TableForm::AllRows, 0, 0},     {"{{MH}}", TableForm::Header, 0, 0},
        {"{{MT.2}}", TableForm::TableRows, 2, 0}, {"{{MT.2.3}}", TableForm::OneRow, 2, 3},
        {"{{MT.3}}", TableForm::None, 0, 0},      {"{{MT.1.3}}", TableForm::None, 0, 0},
        {"{{MT.0}}", TableForm::None, 0, 0},      {"{{MT.02}}", TableForm::None, 0, 0},
        {"{{MT.1.-1}}", TableForm::None, 0, 0},   {"{{MH}} ", TableForm::None, 0, 0},
        {"x{{MT}}", TableForm::None, 0, 0},       {"{{mt}}", TableForm::None, 0, 0},
        {"{{MT.1.1.1}}", TableForm::None, 0, 0},
    };
    for (const auto& c : cases) {
        const TablePlaceholder p = ParseTablePlaceholder(QString::fromUtf8(c.text), d);
        EXPECT_EQ(p.form, c.form) << c.text;
        // The numbers have a meaning just for these two forms, so they are not compared for the
        // others.
        if (c.form == TableForm::TableRows || c.form == TableForm::OneRow) {
            EXPECT_EQ(p.table, c.table) << c.text;
            EXPECT_EQ(p.row, c.row) << c.text;
        }
    }
}

TEST(ReportPlaceholders, PictureMarksAndTheImagesTheirSlotsReceive)
{
    // Zero stands for a mark without a number, and AssignImagesToSlots takes the same zero for an
    // unnumbered slot.
    EXPECT_EQ(PictureMarkNumber(QStringLiteral("{{IP}}")), 0u);
    EXPECT_EQ(PictureMarkNumber(QStringLiteral("{{IP3}}")), 3u);
    EXPECT_EQ(PictureMarkNumber(QStringLiteral("{{IP12 left}}")), 12u); // the rest is not read
    EXPECT_FALSE(PictureMarkNumber(QStringLiteral("{{IP}} ")));
    EXPECT_FALSE(PictureMarkNumber(QStringLiteral("{{ip1}}")));
    EXPECT_FALSE(PictureMarkNumber(QStringLiteral("{{IPx}}")));
    EXPECT_FALSE(PictureMarkNumber(QStringLiteral("Picture 1")));

    // Numbered slots take their image; a missing image leaves the slot.
    EXPECT_EQ(AssignImagesToSlots({2, 1, 3}, 2), (std::vector<int32_t>{1, 0, -1}));
    // Any unnumbered slot: order decides.
    EXPECT_EQ(AssignImagesToSlots({0, 2}, 2), (std::vector<int32_t>{0, 1}));
    // The results are image indexes from 0, with -1 for a slot that gets none. The two zeros make
    // the 2 in the first slot count for nothing: images 0 and 1 go to the first two slots and the
    // third stays empty.
    EXPECT_EQ(AssignImagesToSlots({2, 0, 0}, 2), (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(AssignImagesToSlots({1}, 0), (std::vector<int32_t>{-1}));
}

TEST(ReportPlaceholders, PicturesFillTheirBoxAtTheImagesAspectRatio)
{
    // The slot comes first, then the image. The smaller of the two ratios sets the scale:
    // min(200/400, 100/400) = 0.25 gives 100 x 100, and below min(100/50, 300/100) = 2 gives 100 x
    // 200.
    EXPECT_EQ(FitPictureToSlot({200, 100}, {400, 400}), QSizeF(100, 100));
    EXPECT_EQ(FitPictureToSlot({100, 300}, {50, 100}), QSizeF(100, 200)); // enlarged
    // An image without width has no aspect ratio, and the result is an empty size instead of a
    // division by zero.
    EXPECT_TRUE(FitPictureToSlot({100, 100}, {0, 10}).isEmpty());
}
