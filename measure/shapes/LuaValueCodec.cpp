// Lua values as tagged bytes in the machine's own order: both ends are this program.
#include "measure/shapes/LuaValueCodec.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Shape tables nest three deep at most; anything deeper is not ours.
constexpr int kMaxDepth = 16;

bool Encode(lua_State* L, int index, std::string& out, int depth)
{
    if (index < 0)
        index = lua_gettop(L) + index + 1;
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        out.push_back('n');
        return true;
    case LUA_TBOOLEAN:
        out.push_back(lua_toboolean(L, index) ? 'T' : 'F');
        return true;
    case LUA_TNUMBER:
        out.push_back('d');
        PutLuaBytes(out, double(lua_tonumber(L, index)));
        return true;
    case LUA_TSTRING: {
        size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        out.push_back('s');
        PutLuaBytes(out, uint32_t(n));
        out.append(s, n);
        return true;
    }
    case LUA_TTABLE: {
        if (depth >= kMaxDepth)
            return false;
        // The pairs in the order of their encoded keys, not of the table's hash: equal tables
        // give equal bytes, which is what results are kept by.
        std::vector<std::pair<std::string, std::string>> pairs;
        lua_pushnil(L);
        while (lua_next(L, index) != 0) {
            std::pair<std::string, std::string> pair;
            if (!Encode(L, -2, pair.first, depth + 1) || !Encode(L, -1, pair.second, depth + 1)) {
                lua_pop(L, 2);
                return false;
            }
            lua_pop(L, 1);
            pairs.push_back(std::move(pair));
        }
        std::sort(pairs.begin(), pairs.end());
        out.push_back('t');
        PutLuaBytes(out, uint32_t(pairs.size()));
        for (const auto& [key, value] : pairs) {
            out += key;
            out += value;
        }
        return true;
    }
    default:
        return false;
    }
}

bool Decode(lua_State* L, std::string_view& bytes, int depth)
{
    if (bytes.empty() || !lua_checkstack(L, 3))
        return false;
    const char tag = bytes.front();
    bytes.remove_prefix(1);
    switch (tag) {
    case 'n':
        lua_pushnil(L);
        return true;
    case 'T':
    case 'F':
        lua_pushboolean(L, tag == 'T');
        return true;
    case 'd': {
        double v = 0;
        if (!TakeLuaBytes(bytes, v))
            return false;
        lua_pushnumber(L, v);
        return true;
    }
    case 's': {
        uint32_t n = 0;
        if (!TakeLuaBytes(bytes, n) || bytes.size() < n)
            return false;
        lua_pushlstring(L, bytes.data(), n);
        bytes.remove_prefix(n);
        return true;
    }
    case 't': {
        uint32_t count = 0;
        // Each pair takes at least two bytes: a count beyond that is damage, not a size.
        if (depth >= kMaxDepth || !TakeLuaBytes(bytes, count) || count > bytes.size() / 2)
            return false;
        lua_createtable(L, 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            if (!Decode(L, bytes, depth + 1))
                return false;
            // A nil or NaN key would raise an error inside the table call.
            if (lua_isnil(L, -1) ||
                (lua_type(L, -1) == LUA_TNUMBER && lua_tonumber(L, -1) != lua_tonumber(L, -1)))
                return false;
            if (!Decode(L, bytes, depth + 1))
                return false;
            lua_rawset(L, -3);
        }
        return true;
    }
    default:
        return false;
    }
}

} // namespace

bool EncodeLuaValue(lua_State* L, int index, std::string& out)
{
    return Encode(L, index, out, 0);
}

bool DecodeLuaValue(lua_State* L, std::string_view& bytes)
{
    const int top = lua_gettop(L);
    if (Decode(L, bytes, 0))
        return true;
    lua_settop(L, top);
    return false;
}
