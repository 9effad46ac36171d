// Line2: the table a Lua measurement sees for a construction.
#include "measure/shapes/Line2.h"

#include "measure/shapes/LuaBridge.h"

#include <lua.hpp>

#include <algorithm>

namespace {

// The points a fixed kind needs before its table can be built.
int32_t FinalPointCount(int32_t subtype)
{
    // PushLuaTable refuses a fixed kind below this count, so a script does not see a half-drawn
    // construction.
    switch (subtype) {
    case Line2Parallel4:
        return 8;
    case Line2Parallel3:
        return 3;
    default:
        return 4; // VERTICAL3 counts its computed foot
    }
}

// These strings are what scripts compare against, so changing one breaks existing scripts. Both
// vertical kinds answer "vertical"; the "foot" field tells them apart.
const char* LuaTypeName(int32_t subtype)
{
    switch (subtype) {
    case Line2Parallel2:
        return "parallel2";
    case Line2Vertical4:
    case Line2Vertical3:
        return "vertical";
    case Line2Parallel4:
        return "parallel4";
    case Line2ProfileDegree:
        return "profiledegree";
    case Line2FlatnessRatio:
        return "flatnessratio";
    case Line2ParallelAny:
        return "parallelany";
    case Line2Parallel3:
        return "parallel3";
    default:
        return "verticalany";
    }
}

} // namespace

// Leaves a filled table on the Lua stack and returns true. Both false returns come before
// LuaNewTable, so a refused shape pushes nothing.
bool Line2::PushLuaTable(lua_State* L) const
{
    std::vector<POINT> pts;
    if (IsListKind()) {
        // Two points are the base segment; the third is the first one that yields a spacing.
        if (m_list.size() < 3)
            return false;
        pts = m_list;
    } else {
        if (m_count < FinalPointCount(m_subtype))
            return false;
        // VERTICAL3 hands its three clicked points; the foot goes into its own field.
        const int32_t n = m_subtype == Line2Vertical3 ? 3 : m_count;
        pts.assign(m_p.begin(), m_p.begin() + n);
    }
    LuaNewTable(L);
    PushCommonLuaFields(L);
    LuaSetString(L, "type", QLatin1String(LuaTypeName(m_subtype)));
    LuaSetPoints(L, "pt", pts);

    double a = 0, b = 0, d = 0;
    // Each getter reports whether its kind has the value, and the fields below are written only on
    // success, so a missing quantity is an absent field and not a zero.
    const bool first = GetLength(a), second = GetSecondLength(b);
    switch (m_subtype) {
    case Line2Vertical3:
        if (first)
            LuaSetNumber(L, "length", a);
        // The inner table becomes {x, y} from the whole-pixel coordinates of the foot. Each
        // lua_rawseti pops the number just pushed, and lua_setfield pops the inner table, which
        // leaves the outer one on top again.
        lua_createtable(L, 2, 0);
        lua_pushinteger(L, m_p[3].x);
        lua_rawseti(L, -2, 1);
        lua_pushinteger(L, m_p[3].y);
        lua_rawseti(L, -2, 2);
        lua_setfield(L, -2, "foot");
        break;
    case Line2Parallel2:
    case Line2Vertical4:
    case Line2ProfileDegree:
    case Line2FlatnessRatio:
        if (first && second)
            LuaSetPair(L, "length", a, b);
        break;
    case Line2VerticalAny:
        if (first)
            LuaSetNumber(L, "length", a);
        break;
    default:
        break;
    }
    // The difference as a percentage of the longer line: 80 and 100 give 20, in either order. The
    // test for > 0 prevents a division by zero when both lines have no length.
    if (m_subtype == Line2ProfileDegree && first && second && std::max(a, b) > 0)
        LuaSetNumber(L, "profiledegree", (std::max(a, b) - std::min(a, b)) * 100 / std::max(a, b));
    // First length over second, so the order of drawing matters here, unlike above.
    if (m_subtype == Line2FlatnessRatio && first && second && b > 0)
        LuaSetNumber(L, "flatnessratio", a / b);
    const bool withDistance = m_subtype == Line2Parallel2 || m_subtype == Line2Parallel4 ||
                              m_subtype == Line2Parallel3 || IsListKind();
    if (withDistance && GetDistance(d))
        LuaSetNumber(L, "distance", d);
    return true;
}
