// The fixed tables of kinds and label items.
#include "measure/shapes/LabelFlags.h"
#include "measure/shapes/MeasureKind.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using G = ShapeGeometryType;
using K = MeasureKind;

TEST(MeasureKindTables, DisplayNamesAreKeysOrComposedPairs)
{
    // Without a language file the localisation returns the keys themselves.
    EXPECT_EQ(GetKindDisplayName(K::Point), "ids_point");
    EXPECT_EQ(GetKindDisplayName(K::Curve2), "ids_curve (ids_multicon)");
    EXPECT_EQ(GetKindDisplayName(K::Poly2), "ids_polygon (ids_randomcon)");
    // The constructions of any number of points have names of their own.
    EXPECT_EQ(GetKindDisplayName(K::ParallelAny), "ids_parallelany");
    EXPECT_EQ(GetKindDisplayName(K::VerticalAny), "ids_verticalany");
    for (int k : {0, 1, 9, 26, 42, 43, 44, -1})
        EXPECT_TRUE(GetKindDisplayName(K(k)).isEmpty()) << "kind " << k;
}

TEST(MeasureKindTables, PrefixIndexes)
{
    const std::pair<K, int> cases[] = {{K::Point, 1},   {K::Angle4, 21},  {K::Line, 3},
                                       {K::Line3P, 18}, {K::Curve2, 22},  {K::Parallel4, 19},
                                       {K::Text, 0},    {K::Scalebar, 0}, {K(99), 0}};
    for (auto [kind, index] : cases)
        EXPECT_EQ(KindNamePrefixIndex(kind), index) << "kind " << ToInt(kind);
}

TEST(LabelFlags, FieldsPerGeometryInGridOrder)
{
    auto fields = [](G g) {
        const auto f = GetKindLabelFields(g);
        return std::vector<int>(f.begin(), f.end());
    };
    EXPECT_EQ(fields(G::Ellipse), (std::vector<int>{11, 9, 3, 5, 12, 19}));
    EXPECT_EQ(fields(G::PerpendicularAny), (std::vector<int>{11, 2, 21, 22, 20}));
    EXPECT_EQ(fields(G::Arrow), (std::vector<int>{11}));
    EXPECT_TRUE(fields(G::TextBox).empty());
    EXPECT_TRUE(fields(G::Scalebar).empty());
    EXPECT_TRUE(fields(G(24)).empty());
    EXPECT_EQ(fields(G::Circle), fields(G::Annulus));
    EXPECT_EQ(fields(G::CircleHollowness), fields(G::PolyHollowness));
}

TEST(LabelFlags, MaskingKeepsOnlyOfferedItems)
{
    uint64_t f = ~uint64_t(0);
    MaskLabelFlags(f, G::Point);
    EXPECT_EQ(f, 0x802u);
    f = 0;
    MaskLabelFlags(f, G::Rectangle);
    EXPECT_EQ(f, 0u);
    f = uint64_t(1) << 9;
    MaskLabelFlags(f, G::Line);
    EXPECT_EQ(f, 0u);
}

TEST(LabelFlags, MultiItemTable)
{
    auto bits = [](std::initializer_list<int> items) {
        uint64_t v = 0;
        for (int i : items)
            v |= uint64_t(1) << i;
        return v;
    };
    const std::pair<uint64_t, bool> cases[] = {
        {0, false},
        {bits({10}), true},     // width and height are two items
        {bits({11, 9}), false}, // the name does not count
        {bits({11, 9, 3}), true},
        {bits({13, 2}), false}, // segment lengths do not count
        {bits({20, 4}), false}, // nor segment distances
        {bits({2, 4}), true},
        {bits({0, 23, 2}), false}, // bits outside 1..22 are not items
    };
    for (auto [flags, multi] : cases)
        EXPECT_EQ(IsMultiItemLabel(flags), multi) << std::hex << flags;
}

} // namespace
