// The measurement list's rows and the statistic rows, checked against hand-made layers.
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/ListCells.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/I18n.h"

namespace {

using G = ShapeGeometryType;

// Fixture for the list's rows: tests add shapes and objects to the layer, then read the rows back
// as entries or as cell text through LayerRows. The row type list is shared beyond one test, so it
// is emptied before and after each; statistic rows exist only where a test switches them on.
class ListRows : public MeasureTest {
protected:
    void SetUp() override
    {
        MeasureTest::SetUp();
        RowTypeList().clear();
    }
    void TearDown() override
    {
        RowTypeList().clear();
        MeasureTest::TearDown();
    }
    TestShape* Line(double length)
    {
        auto* s = Add<TestShape>(MeasureKind::Line, G::Line);
        s->length = length;
        s->SetFinished(true);
        return s;
    }
    // The group keeps only a pointer to its type key, so the key has to be a static string that
    // outlives the layer. The members stay owned elsewhere; the group just refers to them.
    ShapeGroup& Object(std::vector<Shape*> members, bool finished = true)
    {
        ShapeGroup g;
        g.catalogueKey = &kType;
        g.members = std::move(members);
        g.finished = finished;
        layer->groups().push_back(g);
        return layer->groups().back();
    }
    static void SwitchAllStatistics(uint8_t on)
    {
        MeasureDefaults.StaCount = MeasureDefaults.StaMean = MeasureDefaults.StaMax = on;
        MeasureDefaults.StaMin = MeasureDefaults.StaPopulation = MeasureDefaults.StaSample = on;
        // SetUp emptied the row type list, so the flags set above become statistic rows only
        // through this refresh.
        RefreshStatisticRowTypes();
    }
    // Shape pointer per row, null for an object row.
    std::vector<const void*> Rows() const
    {
        std::vector<ListedEntry> e;
        layer->CollectListedEntries(e);
        std::vector<const void*> out;
        // An object row is represented by its group's address, so one expected list can mix shapes
        // and objects.
        for (const ListedEntry& x : e)
            out.push_back(x.shape ? static_cast<const void*>(x.shape)
                                  : static_cast<const void*>(x.group));
        // Collecting, counting and looking up by index must agree on the same rows, so every call
        // checks all three against each other.
        EXPECT_EQ(int32_t(out.size()), layer->CountListedShapes());
        for (size_t i = 0; i < e.size(); ++i) {
            const ListedEntry got = layer->GetListedRowObject(int32_t(i));
            EXPECT_EQ(got.shape, e[i].shape);
            EXPECT_EQ(got.group, e[i].group);
        }
        return out;
    }
    static inline const std::string kType = "5d1c2d1e-0000-4000-8000-00000000aaaa";
};

TEST_F(ListRows, TextScaleBarAndArrowHaveNoRowsNotEvenStatistics)
{
    SwitchAllStatistics(1);
    Add<TestShape>(MeasureKind::Text, G::TextBox);
    Add<TestShape>(MeasureKind::Scalebar, G::Scalebar);
    Add<TestShape>(MeasureKind::Arrow, G::Arrow);
    EXPECT_EQ(layer->CountListedShapes(), 0);
    const LayerRows rows(layer);
    EXPECT_EQ(rows.totalRows(), 0);
    Line(4);
    // Statistic rows appear once there is a data row: one line plus six statistics.
    EXPECT_EQ(LayerRows(layer).totalRows(), 1 + 6);
}

TEST_F(ListRows, MeasurementObjectRowsFollowShowSubobj)
{
    TestShape* a = Line(1);
    TestShape* b = Line(2);
    TestShape* c = Line(3);
    TestShape* d = Line(4);
    Object({a, b, c});
    Object({d}, false);
    // Taken after both objects are added, so no later push_back can move the group whose address
    // is compared below.
    const ShapeGroup& object = layer->groups()[0];

    MeasureDefaults.ShowSubobj = 1;
    EXPECT_EQ(Rows(), (std::vector<const void*>{a, b, c, &object, d}));
    MeasureDefaults.ShowSubobj = 0;
    // One row at the place of the last member; the unfinished object's member has none.
    EXPECT_EQ(Rows(), (std::vector<const void*>{&object}));
    // Membership does not depend on the object being finished, which is why d loses its own row
    // above.
    EXPECT_TRUE(layer->IsShapeGrouped(d));
    EXPECT_FALSE(layer->IsShapeGrouped(Line(5)));
}

TEST_F(ListRows, UnnamedObjectsAreNumberedByTheirTypeInGroupOrder)
{
    static const std::string other = "5d1c2d1e-0000-4000-8000-00000000bbbb";
    Shape* a = Line(1);
    Shape* b = Line(2);
    Shape* c = Line(3);
    Object({a});
    ShapeGroup g;
    g.catalogueKey = &other;
    g.members = {b};
    layer->groups().push_back(g);
    Object({c});
    // The types run kType, other, kType, so the numbers are 1, 1, 2: each type counts for itself.
    EXPECT_EQ(layer->MeasureObjectOrdinal(layer->groups()[0]), 1);
    EXPECT_EQ(layer->MeasureObjectOrdinal(layer->groups()[1]), 1);
    EXPECT_EQ(layer->MeasureObjectOrdinal(layer->groups()[2]), 2);
}

// Rows 0 to 2 are the lines, 3 to 8 the statistics. The mean is 2 and the squared deviations add
// up to 2, so the deviations are sqrt(2/3) = 0.82 and sqrt(2/2) = 1.00.
TEST_F(ListRows, StatisticsOfTheLengthColumn)
{
    SwitchAllStatistics(1);
    Line(1);
    Line(2);
    Line(3);
    const LayerRows rows(layer);
    ASSERT_EQ(rows.totalRows(), 3 + 6);
    // Count, mean, max, min, deviation (n), sample deviation (n - 1), worked by hand.
    const char* expected[] = {"3", "2.00", "3.00", "1.00", "0.82", "1.00"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ListCellText(rows, 3 + i, 5, true), QLatin1String(expected[i])) << i;
    EXPECT_EQ(ListCellText(rows, 3, 1, true), i18n_string(QStringLiteral("ids_count")));
    // The index column counts on through the statistic rows: zero-based row 3 shows 4.
    EXPECT_EQ(ListCellText(rows, 3, 0, true), QStringLiteral("4"));
}

TEST_F(ListRows, StatisticEdgeCases)
{
    SwitchAllStatistics(1);
    Line(10);
    const LayerRows rows(layer);
    // With a single value n - 1 is zero, so the sample deviation is left empty while the deviation
    // over n is 0.00.
    const char* oneLine[] = {"1", "10.00", "10.00", "10.00", "0.00", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ListCellText(rows, 1 + i, 5, true), QLatin1String(oneLine[i])) << i;
    // No entry has an area: every cell is empty, the count too (never "0").
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(ListCellText(rows, 1 + i, 4, true).isEmpty()) << i;

    // 0/0 of a profile degree is ignored; a real one counts.
    auto* p = Add<TestShape>(MeasureKind::ProfileDegree, G::ProfileDegree);
    p->length = 0;
    p->secondLength = 0;
    auto* q = Add<TestShape>(MeasureKind::ProfileDegree, G::ProfileDegree);
    q->length = 8;
    q->secondLength = 10;
    const LayerRows more(layer);
    // Three data rows put the count in row 3 and the mean in row 4. Only the 8 and 10 pair counts,
    // and 20.00 agrees with (10 - 8) / 10 in percent.
    EXPECT_EQ(ListCellText(more, 3, 18, true), QStringLiteral("1"));
    EXPECT_EQ(ListCellText(more, 4, 18, true), QStringLiteral("20.00"));
}

TEST_F(ListRows, ShowSubobjOffTakesTheObjectsMembersOutOfTheStatistics)
{
    SwitchAllStatistics(1);
    TestShape* a = Line(1);
    TestShape* b = Line(2);
    Line(6);
    Object({a, b});
    MeasureDefaults.ShowSubobj = 1;
    // The data rows are a, b, the object and the 6, so the count is in row 4. It is 3 because the
    // object's own row adds no length.
    EXPECT_EQ(ListCellText(LayerRows(layer), 4, 5, true), QStringLiteral("3")); // a, b, 6
    MeasureDefaults.ShowSubobj = 0;
    // The object and the free line remain, which moves the count to row 2. The mean is 6.00, not
    // the 3.00 that 1, 2 and 6 would give.
    const LayerRows off(layer);
    ASSERT_EQ(off.dataRows(), 2);
    EXPECT_EQ(ListCellText(off, 2, 5, true), QStringLiteral("1"));
    EXPECT_EQ(ListCellText(off, 3, 5, true), QStringLiteral("6.00"));
}

TEST_F(ListRows, AnnulusDiameterHasNoBuiltinValue)
{
    SwitchAllStatistics(1);
    auto* s = Add<TestShape>(MeasureKind::Annulus, G::Annulus);
    // Finished, so the missing values below cannot be put down to a shape still being drawn.
    s->SetFinished(true);
    double v = 0;
    EXPECT_FALSE(EntryColumnValue(ListedEntry{s, nullptr}, 3, true, v));
    EXPECT_FALSE(EntryColumnValue(ListedEntry{s, nullptr}, 16, true, v));
}

} // namespace
