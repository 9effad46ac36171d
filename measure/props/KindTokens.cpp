// The token tables of the measurement catalogues.
#include "measure/props/KindTokens.h"

#include <array>
#include <utility>

namespace {

// First pair: the fallback of both directions.
constexpr std::array<std::pair<int32_t, const char*>, 40> kKindTokens = {{
    {0, "NONE"},
    {2, "POINT"},
    {3, "ANGLE3"},
    {4, "ANGLE4"},
    {5, "LINE"},
    {6, "RECT2"},
    {7, "ELLIPSE2P"},
    {8, "POLY"},
    {10, "PARALLEL2"},
    {11, "VERTICAL4"},
    {12, "ARC"},
    {13, "CIRCLE1"},
    {14, "CIRCLE2"},
    {15, "CIRCLE3"},
    {16, "ANNULUS"},
    {17, "ANNULUS3"},
    {18, "VERTICAL3"},
    {19, "VLINE"},
    {20, "HLINE"},
    {21, "TWOCIRCLE3"},
    {22, "TWOCIRCLE1"},
    {23, "PARALLEL4"},
    {24, "CURVE1"},
    {25, "CURVE2"},
    {27, "LINE3P"},
    {28, "VLINE3P"},
    {29, "HLINE3P"},
    {30, "LINEMULTI"},
    {31, "ELLIPSE5P"},
    {32, "ELLIPSE3P"},
    {33, "RECT3"},
    {34, "POLY2"},
    {35, "PROFILEDEGREE"},
    {36, "CIRCLEHOLLOWNESS"},
    {37, "POLYHOLLOWNESS"},
    {38, "FLATNESSRATIO"},
    {39, "PARALLELANY"},
    {40, "PARALLEL3"},
    {41, "VERTICALANY"},
    {42, "MEAOBJ"},
}};

// One row serves both the JSON token and the dialog caption, so a new value kind needs only one
// entry.
struct ValueKindRow {
    uint8_t code;
    const char* token;
    const char* displayKey;
};
// The first row is the fallback of both JSON directions, so it has to stay in front. The codes
// must equal the ValueKind enumerators.
constexpr std::array<ValueKindRow, 7> kValueKinds = {{
    {0, "real", "ids_real"},
    {1, "length", "ids_sheet5"},
    {2, "angle", "ids_angle"},
    {3, "area", "ids_sheet4"},
    {4, "percent", "ids_perct"},
    {5, "bool", "ids_bool"},
    {6, "string", "ids_str"},
}};

} // namespace

// Returns an empty string, never null, so the result can be used as text without a check.
const char* ValueKindDisplayKey(ValueKind kind)
{
    for (const ValueKindRow& r : kValueKinds)
        if (r.code == uint8_t(kind))
            return r.displayKey;
    return "";
}

// A kind without a token does not survive a round trip: 9 is written as "NONE" and comes back as
// 0.
void to_json(nlohmann::json& j, const MeasureKind& kind)
{
    for (const auto& [code, token] : kKindTokens)
        if (code == ToInt(kind)) {
            j = token;
            return;
        }
    j = kKindTokens.front().second;
}

void from_json(const nlohmann::json& j, MeasureKind& kind)
{
    // Comparing JSON values instead of extracting a string means that a number, null or object is
    // merely unequal and does not throw. The comparison is exact, so "line" does not match "LINE".
    for (const auto& [code, token] : kKindTokens)
        if (j == nlohmann::json(token)) {
            kind = MeasureKind(code);
            return;
        }
    kind = MeasureKind(kKindTokens.front().first);
}

void to_json(nlohmann::json& j, const ValueKind& kind)
{
    for (const ValueKindRow& r : kValueKinds)
        if (r.code == uint8_t(kind)) {
            j = r.token;
            return;
        }
    j = kValueKinds.front().token;
}

// Same scheme as for MeasureKind: "percent" gives Percent, while "Percent" or the number 4 matches
// no token and ends at the first row, Real.
void from_json(const nlohmann::json& j, ValueKind& kind)
{
    for (const ValueKindRow& r : kValueKinds)
        if (j == nlohmann::json(r.token)) {
            kind = ValueKind(r.code);
            return;
        }
    kind = ValueKind(kValueKinds.front().code);
}
