// The catalogue tokens of measurement kinds and value kinds.
#include "measure/props/KindTokens.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using json = nlohmann::json;

// Checks the JSON conversion of measurement kinds and value kinds in both directions: an enum
// turned into json gives its token, and get() turns a token back into the enum. Numbers without a
// token are written as a fallback, "NONE" or "real", and JSON that is not an exact token reads as
// None or Real.
TEST(KindTokens, EveryTokenReadsBackToItsKind)
{
    int withToken = 0;
    for (int k = 0; k < kMeasureKindCount; ++k) {
        const json j = MeasureKind(k);
        // "NONE" is the proper token of kind 0 only; another number that writes it has no token
        // and would read back as 0.
        if (j == "NONE" && k != 0)
            continue;
        ++withToken;
        EXPECT_EQ(int(j.get<MeasureKind>()), k) << j.dump();
    }
    // The skip above would hide a token that went missing, so the count has to be checked too.
    EXPECT_EQ(withToken, 40);
    EXPECT_EQ(json(MeasureKind::Ellipse2P), "ELLIPSE2P");
    EXPECT_EQ(json(MeasureKind::Ellipse5P), "ELLIPSE5P");
    EXPECT_EQ(json(MeasureKind::TwoCircle1), "TWOCIRCLE1");
}

TEST(KindTokens, KindsWithoutATokenAndValuesThatAreNotTokens)
{
    for (int k : {1, 9, 26, 43, -1, 1000})
        EXPECT_EQ(json(MeasureKind(k)), "NONE") << k;
    for (const json& j : {json("point"), json("Point"), json(" POINT"), json(""), json(2),
                          json(nullptr), json::array(), json::object()})
        EXPECT_EQ(j.get<MeasureKind>(), MeasureKind::None) << j.dump();
    const std::vector<MeasureKind> list = json::parse(R"(["RECT2", "MEAOBJ", "NONE"])");
    EXPECT_EQ(list, (std::vector<MeasureKind>{MeasureKind::Rect2, MeasureKind::MeaObj,
                                              MeasureKind::None}));
}

TEST(KindTokens, ValueKinds)
{
    EXPECT_EQ(json(ValueKind::Percent), "percent");
    EXPECT_EQ(json(ValueKind(7)), "real");
    EXPECT_EQ(json(ValueKind(255)), "real");
    EXPECT_EQ(json("length").get<ValueKind>(), ValueKind::Length);
    EXPECT_EQ(json("LENGTH").get<ValueKind>(), ValueKind::Real);
    EXPECT_STREQ(ValueKindDisplayKey(ValueKind::Area), "ids_sheet4");
}

} // namespace
