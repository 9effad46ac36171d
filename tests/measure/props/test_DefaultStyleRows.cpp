// The default-properties page's rows: what they show, what Defaults fills in, and a store that
// takes every group or none.
#include "measure/props/DefaultStyleRows.h"
#include "measure/props/MeasureStyleDefaults.h"
#include "measure/props/NamePrefixes.h"

#include <gtest/gtest.h>

#include <map>

namespace {

class DefaultStyleRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = MeasureDefaults;
        MeasureDefaults = MakeInitialMeasureDefaults();
        InitMeasureDefaults(MeasureDefaults);
        LoadNamePrefixes(nullptr);
        groups = BuildStyleRowGroups();
    }
    void TearDown() override
    {
        MeasureDefaults = saved;
        LoadNamePrefixes(nullptr);
    }
    // The value of the named row of a group (captions are the keys without a language file).
    static int64_t& Number(StyleRowValues& v, const std::vector<StyleRowGroup>& g, size_t group,
                           StyleRowKind kind, int nth = 0)
    {
        for (size_t r = 0; r < g[group].rows.size(); ++r)
            if (g[group].rows[r].kind == kind && nth-- == 0)
                return v[group][r].number;
        ADD_FAILURE() << "no such row";
        static int64_t dummy;
        return dummy;
    }
    static QString& Prefix(StyleRowValues& v, const std::vector<StyleRowGroup>& g, size_t group)
    {
        for (size_t r = 0; r < g[group].rows.size(); ++r)
            if (g[group].rows[r].kind == StyleRowKind::Prefix)
                return v[group][r].text;
        ADD_FAILURE() << "no prefix row";
        static QString dummy;
        return dummy;
    }

    MeasureStyleDefaults saved;
    std::vector<StyleRowGroup> groups;
};

TEST_F(DefaultStyleRows, TheGroupsOfThePageInOrder)
{
    ASSERT_EQ(groups.size(), 29u);
    // Point: label items, size, colour, prefix; line: 2 label rows, 3 pen rows, 2 arrows, 2
    // switches and the prefix; the arrow group has no prefix.
    EXPECT_EQ(groups[0].rows.size(), 4u);
    EXPECT_EQ(groups[1].rows.size(), 10u);
    EXPECT_EQ(groups[24].rows.size(), 3u);
    EXPECT_EQ(groups[1].rows[1].kind, StyleRowKind::LabelPos);
    EXPECT_EQ(groups[1].rows[3].automatic, 0x0000FFu);
    EXPECT_EQ(groups[12].rows.back().prefixIndex, 4);  // rectangle
    EXPECT_EQ(groups[13].rows.back().prefixIndex, 9);  // circle
    EXPECT_EQ(groups[28].rows.back().prefixIndex, 16); // polygon hollowness
}

TEST_F(DefaultStyleRows, StoredValuesAreClampedAndMasked)
{
    StyleRowValues v = ReadStyleRowValues(groups);
    Number(v, groups, 1, StyleRowKind::Int) = 99;           // line width, 0..8
    Number(v, groups, 1, StyleRowKind::Arrow, 1) = 9;       // second arrow, 0..5
    Number(v, groups, 1, StyleRowKind::Color) = 0x12345678; // a colour keeps 24 bits
    Number(v, groups, 1, StyleRowKind::LabelItems) = -1;    // only what a line offers
    Number(v, groups, 0, StyleRowKind::Int) = 1;            // point size, 2..16
    Number(v, groups, 22, StyleRowKind::Choice, 1) = -3;    // scale bar rotation, 0..3
    ASSERT_TRUE(ApplyStyleRowValues(groups, v, MeasureDefaults, {}).ok);
    const StyleGroup& line = MeasureDefaults.group(StyleGroupId::LINE);
    EXPECT_EQ(line.logpen.lopnWidth.x, 8);
    EXPECT_EQ(MeasureDefaults.lineArrow2, 5u);
    EXPECT_EQ(line.logpen.lopnColor, 0x345678u);
    EXPECT_EQ(line.labelMix, (uint64_t(1) << 11) | (uint64_t(1) << 2));
    EXPECT_EQ(MeasureDefaults.pointLen, 2u);
    EXPECT_EQ(MeasureDefaults.scalebarRotate, 0);
    // The scale bar's "horizontal style" row shows and stores the inverse of its field.
    MeasureDefaults.scalebarNohstyle = 1;
    v = ReadStyleRowValues(groups);
    EXPECT_EQ(Number(v, groups, 22, StyleRowKind::Switch, 1), 0);
}

TEST_F(DefaultStyleRows, APrefixRefusedStoresNoGroupAtAll)
{
    std::map<int32_t, QString> prefixes;
    auto setPrefix = [&](int32_t index, const QString& text) {
        prefixes[index] = text;
        return true;
    };
    for (const QString& bad : {QStringLiteral("   "), QStringLiteral("NineChars")}) {
        SCOPED_TRACE(bad.toStdString());
        StyleRowValues v = ReadStyleRowValues(groups);
        Number(v, groups, 0, StyleRowKind::Int) = 12; // a change before the bad group
        Prefix(v, groups, 5) = bad;                   // the sixth group's prefix
        Number(v, groups, 12, StyleRowKind::Int) = 7; // a change after it
        const StyleApplyResult r = ApplyStyleRowValues(groups, v, MeasureDefaults, setPrefix);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorGroup, 5);
        EXPECT_EQ(r.errorKey, bad.trimmed().isEmpty() ? QStringLiteral("ids_errnullname")
                                                      : QStringLiteral("ids_nametolong"));
        EXPECT_EQ(MeasureDefaults.pointLen, 8u);
        EXPECT_EQ(MeasureDefaults.group(StyleGroupId::RECTANGLE).logpen.lopnWidth.x, 0);
        EXPECT_TRUE(prefixes.empty());
    }
    StyleRowValues v = ReadStyleRowValues(groups);
    Prefix(v, groups, 5) = QStringLiteral("  Pa  ");
    ASSERT_TRUE(ApplyStyleRowValues(groups, v, MeasureDefaults, setPrefix).ok);
    EXPECT_EQ(prefixes.at(7), QStringLiteral("Pa"));
}

TEST_F(DefaultStyleRows, DefaultsAreTheStoresOwnDefaults)
{
    // Whatever the user changed, Defaults followed by a store gives the record of a fresh start
    // (the ellipse's label, the multipoint line's colour and the text font included).
    StyleRowValues v = ReadStyleRowValues(groups);
    for (auto& group : v)
        for (auto& row : group)
            row.number = 3;
    ASSERT_TRUE(ApplyStyleRowValues(groups, v, MeasureDefaults, {}).ok);
    ASSERT_TRUE(ApplyStyleRowValues(groups, BuiltinStyleRowValues(groups), MeasureDefaults, {}).ok);
    MeasureStyleDefaults fresh = MakeInitialMeasureDefaults();
    InitMeasureDefaults(fresh);
    for (int g = 0; g < kStyleGroupCount; ++g) {
        SCOPED_TRACE(StyleGroupName(StyleGroupId(g)));
        const StyleGroup& a = MeasureDefaults.groups[size_t(g)];
        const StyleGroup& b = fresh.groups[size_t(g)];
        EXPECT_EQ(a.logpen, b.logpen);
        EXPECT_EQ(a.bBrush, b.bBrush);
        EXPECT_EQ(a.logbrush.lbColor, b.logbrush.lbColor);
        EXPECT_EQ(a.labelpos, b.labelpos);
        if (StyleGroupMaskType(StyleGroupId(g)) != ShapeGeometryType::None) {
            EXPECT_EQ(a.labelMix, b.labelMix);
        }
    }
    EXPECT_EQ(MeasureDefaults.textFont.lfHeight, fresh.textFont.lfHeight);
    EXPECT_EQ(MeasureDefaults.pointLen, fresh.pointLen);
    EXPECT_EQ(MeasureDefaults.scalebarFontsizePercent, fresh.scalebarFontsizePercent);
    EXPECT_EQ(MeasureDefaults.textFormat, fresh.textFormat);
    EXPECT_EQ(MeasureDefaults.parallelAux.logpenx, fresh.parallelAux.logpenx);
    StyleRowValues builtin = BuiltinStyleRowValues(groups);
    EXPECT_EQ(Prefix(builtin, groups, 0), BuiltInNamePrefix(1));
    EXPECT_EQ(Prefix(builtin, groups, 18), BuiltInNamePrefix(6));
}

} // namespace
