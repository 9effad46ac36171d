// The property row list: adders, comparisons, swapping and the pixel-statistics cells.
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/PropertyRowList.h"

#include <gtest/gtest.h>

namespace {

// Exercises the row lists of the property display: rows are added, compared, swapped and cleared,
// and pixel statistics are turned into cells. CompareStyleRows gives 1 for lists that count as
// equal, 0 when a value changed and -1 when the rows themselves do not correspond, so a caller
// must not read its result as a plain truth value.
TEST(PropertyRowList, StyleRowComparison)
{
    PropertyRowList a, b;
    EXPECT_EQ(a.CompareStyleRows(b), 1) << "both empty";
    b.AddValueRow(PropFill, 1);
    EXPECT_EQ(a.CompareStyleRows(b), -1);

    a.AddValueRow(PropFill, 2);
    EXPECT_EQ(a.CompareStyleRows(b), 1) << "check rows compare by truth";
    a.AddPairRow(PropPenColor, 0x123, 1);
    b.AddPairRow(PropPenColor, 0x123, 2);
    EXPECT_EQ(a.CompareStyleRows(b), 1) << "automatic colours are not compared";
    a.AddTripleRow(PropPenWidth, 2, 0, 8);
    b.AddTripleRow(PropPenWidth, 3, 0, 8);
    // The earlier rows already compared as equal, so the 0 comes from the new row alone, width 2
    // against 3.
    EXPECT_EQ(a.CompareStyleRows(b), 0);

    PropertyRowList named;
    named.AddTextRow(PropName, QStringLiteral("L1"));
    PropertyRowList same = named;
    EXPECT_EQ(named.CompareStyleRows(same), 0) << "a name row always counts as changed";
    PropertyRowList other;
    other.AddTextRow(PropLabelItems, QString());
    // Both lists hold one row, but the property ids differ, which gives -1 and not 0.
    EXPECT_EQ(named.CompareStyleRows(other), -1);
}

TEST(PropertyRowList, SwapByRequestFlagsAndClear)
{
    PropertyRowList shown, fresh(RequestResults);
    shown.AddValueRow(PropFill, 1);
    shown.AddResultRow(QStringLiteral("old"), QStringLiteral("1"), ResultArea);
    fresh.AddResultRow(QStringLiteral("new"), QStringLiteral("2"), ResultArea);
    fresh.AddValueRow(PropFill, 0);
    shown.SwapRows(fresh);
    EXPECT_EQ(shown.resultRows()[0].caption, "new");
    EXPECT_EQ(shown.styleRows()[0].value, 1) << "style rows stay";
    EXPECT_EQ(fresh.resultRows()[0].caption, "old");
    shown.SwapRows(shown);
    EXPECT_EQ(shown.resultRows().size(), 1u);
    // Both rows carry ResultArea, so the ids agree although captions and values differ. Agreement
    // is 0 here, not 1 as in CompareStyleRows.
    EXPECT_EQ(shown.CompareResultIds(fresh), 0);
    shown.Clear();
    EXPECT_TRUE(shown.styleRows().empty());
    EXPECT_EQ(shown.CompareResultIds(fresh), -1);
}

TEST(PropertyRowList, PixelStatCellsShowTheSampleDeviationLast)
{
    // Decimal sets the digits of the mean and the deviations (1.7320508 becomes 1.732) but not
    // those of count, minimum and maximum. It is program-wide, so the test puts it back to 2 at
    // its end.
    MeasureDefaults.Decimal = 3;
    PixelStats st;
    st.count = 4;
    st.minimum = 10;
    st.maximum = 15;
    st.mean = 12.5;
    st.stdDevPopulation = 1.5;
    st.stdDevSample = 1.7320508;
    std::vector<QString> cells(10, QStringLiteral("x"));
    // Ten cells go in and six come out: the function sets the size itself, for longer and for
    // empty input.
    FormatPixelStatCells(cells, st);
    EXPECT_EQ(cells, (std::vector<QString>{"4", "12.500", "10", "15", "1.500", "1.732"}));
    std::vector<QString> none;
    FormatPixelStatCells(none, st);
    EXPECT_EQ(none.size(), 6u);
    MeasureDefaults.Decimal = 2;
}

TEST(PropertyRowList, TextsAreKeptWithinTheirFields)
{
    PropertyRowList rows;
    rows.AddTextRow(PropName, QString(100, QLatin1Char('n')));
    rows.AddResultRow(QString(100, QLatin1Char('c')), QString(300, QLatin1Char('v')), ResultArea);
    EXPECT_EQ(rows.styleRows()[0].text.size(), 47);
    EXPECT_EQ(rows.resultRows()[0].caption.size(), 63);
    EXPECT_EQ(rows.resultRows()[0].value.size(), 127);
    EXPECT_EQ(GetStylePropertyName(7), "ids_arrow2");
    EXPECT_EQ(GetStylePropertyName(27), "ids_linewidth(%)");
}

} // namespace
