// Lua values as bytes, so a measurement's arguments can cross into the sandbox's own process:
// nil, booleans, numbers, strings and tables of them.
#pragma once

#include <cstring>
#include <string>
#include <string_view>

struct lua_State;

// Appends the value at index to out; false for a value of another type (a function, say) or
// tables nested deeper than the codec follows. Equal values give equal bytes: a table's pairs
// are written in the order of their encoded keys.
bool EncodeLuaValue(lua_State* L, int index, std::string& out);
// Pushes the value that starts at bytes and moves bytes past it; false (nothing pushed) when
// the bytes end early or hold something else.
bool DecodeLuaValue(lua_State* L, std::string_view& bytes);

// A fixed-size value as its bytes in this machine's order, appended to out.
template <class T> void PutLuaBytes(std::string& out, T v)
{
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}
// Reads such a value from the front of bytes and moves past it; false when bytes end early.
template <class T> bool TakeLuaBytes(std::string_view& bytes, T& v)
{
    if (bytes.size() < sizeof v)
        return false;
    std::memcpy(&v, bytes.data(), sizeof v);
    bytes.remove_prefix(sizeof v);
    return true;
}
