// The Lua sandbox: a capped allocator, an instruction budget, the safe libraries only, in a
// helper process with a wall-clock budget.
#include "measure/shapes/LuaBridge.h"

#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/LuaProcess.h"
#include "measure/shapes/LuaValueCodec.h"
#include "measure/shapes/Shape.h"

#include <lua.hpp>

#include <cstdlib>
#include <string_view>

namespace {

// How often the hook counts: every this many instructions.
constexpr int kHookStep = 10000;

// One per Lua state, living on the stack of the function that made the state. CappedAlloc and
// CountHook reach it by pointer, so it has to outlive lua_close.
struct SandboxState {
    LuaLimits limits;
    // Bytes held by live blocks. Only CappedAlloc updates it, so it stays 0 for a state made by
    // luaL_newstate.
    size_t used = 0;
    bool capMemory = true;
    bool gcCheck = false; // no own allocator: the hook watches the collector's count
    uint64_t executed = 0;
    bool limitHit = false;
};

void* CappedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* s = static_cast<SandboxState*>(ud);
    // A new size of 0 is Lua's request to free. The old size counts only when there was a block.
    if (nsize == 0) {
        std::free(ptr);
        s->used -= ptr ? osize : 0;
        return nullptr;
    }
    const size_t old = ptr ? osize : 0;
    // Only growth is tested, because Lua assumes that shrinking a block cannot fail. With a cap of
    // 67108864 and 67107840 in use, growing a block from 1024 to 4096 would make 67110912, so it
    // is refused.
    if (nsize > old && s->capMemory && s->used - old + nsize > s->limits.memoryBytes)
        return nullptr; // the interpreter raises "not enough memory"
    // A failed realloc leaves the old block valid, so the count changes only on success.
    void* p = std::realloc(ptr, nsize);
    if (p)
        s->used = s->used - old + nsize;
    return p;
}

SandboxState* StateOf(lua_State* L)
{
    void* ud = nullptr;
    lua_getallocf(L, &ud);
    return static_cast<SandboxState*>(ud);
}

// The sandbox's state for states made without our allocator.
SandboxState* gFallbackState = nullptr;

void CountHook(lua_State* L, lua_Debug*)
{
    // The fallback pointer is tried first: the allocator data of a luaL_newstate state is not a
    // SandboxState and must not be read as one.
    SandboxState* s = gFallbackState ? gFallbackState : StateOf(L);
    if (!s)
        return;
    // Counts whole steps, so the limit is noticed at a step boundary. With 20,000,000 allowed,
    // call 2000 reaches the limit exactly and passes; call 2001, at 20,010,000, raises the error.
    s->executed += kHookStep;
    // LUA_GCCOUNT reports KiB, hence the factor 1024: a 64 MiB cap is passed at 65537.
    const bool overMemory = s->gcCheck && s->capMemory &&
                            size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 > s->limits.memoryBytes;
    if (s->limitHit || s->executed > s->limits.instructions || overMemory) {
        // From now on every instruction fails, so a script cannot catch the error and go on.
        s->limitHit = true;
        lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
        luaL_error(L, overMemory ? "memory limit exceeded" : "instruction limit exceeded");
    }
}

void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// Only what a measurement needs: no files, processes, modules, foreign functions or bytecode.
void OpenSandboxLibraries(lua_State* L)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_bit, LUA_BITLIBNAME);
    // Has to come after luaopen_base, which would otherwise put several of these globals back.
    // Names that were never set are simply assigned nil.
    for (const char* name : {"dofile", "loadfile", "load", "loadstring", "require", "module",
                             "collectgarbage", "getfenv", "setfenv", "newproxy"}) {
        lua_pushnil(L);
        lua_setfield(L, LUA_GLOBALSINDEX, name);
    }
    // string.dump turns a function into bytecode. String methods look up this same table, so
    // removing the field also covers calls written as s:dump().
    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
}

std::string ErrorMessage(lua_State* L)
{
    // The type is tested first because lua_tolstring would turn a number on the stack into a
    // string. Errors that are not strings give an empty message; the value stays on the stack.
    size_t n = 0;
    const char* s = lua_type(L, -1) == LUA_TSTRING ? lua_tolstring(L, -1, &n) : nullptr;
    return s ? std::string(s, n) : std::string();
}

// Closes the state on every return path. Declare it after the SandboxState, so that it is
// destroyed first: lua_close still frees through CappedAlloc. The fallback pointer is cleared last
// because it points to a local of the caller.
struct StateCloser {
    lua_State* L;
    ~StateCloser()
    {
        if (L)
            lua_close(L);
        gFallbackState = nullptr;
    }
};

} // namespace

void LuaNewTable(lua_State* L)
{
    lua_createtable(L, 0, 0);
}

void LuaSetString(lua_State* L, const char* key, const QString& value)
{
    const QByteArray utf8 = value.toUtf8();
    // The explicit length keeps zero bytes inside the text. The pushed value sits above the table,
    // which is why the table is at -2 for lua_setfield.
    lua_pushlstring(L, utf8.constData(), size_t(utf8.size()));
    lua_setfield(L, -2, key);
}

void LuaSetNumber(lua_State* L, const char* key, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

void LuaSetInteger(lua_State* L, const char* key, int64_t value)
{
    // Lua numbers here are doubles, so large integers round: 9007199254740993 becomes
    // 9007199254740992.
    lua_pushinteger(L, lua_Integer(value));
    lua_setfield(L, -2, key);
}

void LuaSetPair(lua_State* L, const char* key, double a, double b)
{
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, a);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, b);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, key);
}

void LuaPushPoints(lua_State* L, std::span<const POINT> points)
{
    // The size is only a preallocation hint; an empty span pushes an empty table.
    lua_createtable(L, int(points.size()), 0);
    for (size_t i = 0; i < points.size(); ++i) {
        lua_createtable(L, 0, 2);
        lua_pushinteger(L, points[i].x);
        lua_setfield(L, -2, "x");
        lua_pushinteger(L, points[i].y);
        lua_setfield(L, -2, "y");
        // Lua arrays start at 1, so points[0] goes to key 1. This pops the point and leaves the
        // array on top for the next round.
        lua_rawseti(L, -2, int(i + 1));
    }
}

void LuaSetPoints(lua_State* L, const char* key, std::span<const POINT> points)
{
    LuaPushPoints(L, points);
    lua_setfield(L, -2, key);
}

// The two arguments of main as bytes: the shape array and the context. Built here, where the
// shapes are, by our own code only; the script gets them as values in its own process. Nothing
// when a shape refuses its table.
std::optional<std::string> EncodeLuaMainArguments(std::span<Shape* const> shapes)
{
    // Also guards the use of shapes[0] further down.
    if (shapes.empty())
        return std::nullopt;
    lua_State* L = luaL_newstate();
    if (!L)
        return std::nullopt;
    StateCloser closer{L};
    lua_createtable(L, int(shapes.size()), 0);
    for (size_t i = 0; i < shapes.size(); ++i) {
        // PushLuaTable has to leave exactly one new value on top, since lua_rawseti stores and
        // pops it. One refusal gives up the whole encoding.
        if (!shapes[i] || !shapes[i]->PushLuaTable(L))
            return std::nullopt;
        lua_rawseti(L, -2, int(i + 1));
    }
    lua_createtable(L, 0, 3);
    // An index outside the unit table falls back to slot 0.
    const int32_t unit =
        CurrentLengthUnit >= 0 && CurrentLengthUnit < kLengthUnitSlots ? CurrentLengthUnit : 0;
    LuaSetString(L, "unitabbr", UnitSymbol(LengthUnits[size_t(unit)]));
    LuaSetNumber(L, "unitratio", LengthUnits[size_t(unit)].ratio);
    // The context is shared by all shapes, so the resolution comes from the first one's
    // controller, or is 0 without a controller.
    const MeasureController* c = shapes[0]->Controller();
    LuaSetNumber(L, "resolution", c ? c->resolution() : 0.0);
    std::string args;
    // Shapes first, then context, in one buffer. RunSandboxedMain decodes two values in this same
    // order, so change both together.
    if (!EncodeLuaValue(L, -2, args) || !EncodeLuaValue(L, -1, args))
        return std::nullopt;
    return args;
}

LuaResult RunLuaMeasurement(std::span<Shape* const> shapes, const std::string& scriptUtf8,
                            const LuaLimits& limits)
{
    const std::optional<std::string> args = EncodeLuaMainArguments(shapes);
    if (!args)
        return {};
    return RunInLuaProcess(scriptUtf8, *args, limits);
}

std::optional<LuaResult> RequestLuaMeasurement(std::span<Shape* const> shapes,
                                               const std::string& scriptUtf8,
                                               const LuaLimits& limits)
{
    const std::optional<std::string> args = EncodeLuaMainArguments(shapes);
    // An empty result wrapped in the optional is a final answer; a bare nullopt would tell the
    // caller to ask again later.
    if (!args)
        return LuaResult{};
    return LuaEvaluations::Request(scriptUtf8, *args, limits);
}

QString LuaPendingText()
{
    return QStringLiteral("\u2026");
}

// Runs the top level, which defines main, then calls main in the same state. The instruction count
// is not reset between the two calls.
LuaResult RunSandboxedMain(const std::string& scriptUtf8, const std::string& encodedArgs,
                           const LuaLimits& limits)
{
    SandboxState sandbox;
    sandbox.limits = limits;
    lua_State* L = lua_newstate(CappedAlloc, &sandbox);
    if (!L) {
        // Builds without custom allocators on this platform: cap through the collector's count.
        L = luaL_newstate();
        if (!L)
            return {};
        sandbox.gcCheck = true;
        gFallbackState = &sandbox;
    }
    StateCloser closer{L};
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF); // compiled code runs no hooks
    // Libraries are opened outside any protected call, where a refused allocation would end in
    // Lua's panic handler instead of an error. The bytes are still counted.
    sandbox.capMemory = false;
    OpenSandboxLibraries(L);
    sandbox.capMemory = true;
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookStep);

    // Mode "t" accepts source text only, so a precompiled chunk fails to load. The "=" makes
    // messages begin with script and the line number.
    if (luaL_loadbufferx(L, scriptUtf8.data(), scriptUtf8.size(), "=script", "t") != 0)
        return {};
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        // A refused allocation does not set limitHit, so it is recognised by its message. The test
        // on used limits this to states running on CappedAlloc.
        const bool memory = lua_type(L, -1) == LUA_TSTRING && sandbox.used > 0 &&
                            ErrorMessage(L) == "not enough memory";
        if (sandbox.limitHit || memory)
            return ErrorMessage(L);
        return {};
    }
    // Drops whatever the chunk returned, so main is at index 1 and its arguments land at 2 and 3.
    lua_settop(L, 0);
    lua_getfield(L, LUA_GLOBALSINDEX, "main");

    // Unpacking the argument tables is our own work: no cap on it.
    sandbox.capMemory = false;
    std::string_view bytes(encodedArgs);
    // The first call is expected to advance the view past the shape array, so the second reads the
    // context.
    if (!DecodeLuaValue(L, bytes) || !DecodeLuaValue(L, bytes))
        return {};
    // The unpacked arguments remain in the count, so they reduce what main may still allocate.
    sandbox.capMemory = true;

    // A script without main ends here too: calling nil raises an error, whose text becomes the
    // result.
    if (lua_pcall(L, 2, 1, 0) != 0) {
        const std::string message = ErrorMessage(L);
        if (message.empty())
            return {};
        return message;
    }
    switch (lua_type(L, -1)) {
    case LUA_TBOOLEAN:
        return bool(lua_toboolean(L, -1) != 0);
    case LUA_TNUMBER:
        return double(lua_tonumber(L, -1));
    case LUA_TSTRING: {
        // Text that reads as a number is returned as one: "12.5" gives the double 12.5, while "12
        // mm" stays a string.
        if (lua_isnumber(L, -1))
            return double(lua_tonumber(L, -1));
        size_t n = 0;
        const char* s = lua_tolstring(L, -1, &n);
        // Copied now, because the characters belong to the state that closer is about to close.
        return std::string(s, n);
    }
    // Tables, functions and nil give an empty result; a main that returns nothing is padded with
    // nil by lua_pcall.
    default:
        return {};
    }
}

std::optional<std::string> CheckLuaScriptTopLevel(const std::string& scriptUtf8,
                                                  const LuaLimits& limits)
{
    SandboxState sandbox;
    sandbox.limits = limits;
    lua_State* L = lua_newstate(CappedAlloc, &sandbox);
    if (!L) {
        L = luaL_newstate();
        if (!L)
            return std::nullopt;
        sandbox.gcCheck = true;
        gFallbackState = &sandbox;
    }
    StateCloser closer{L};
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    // No library at all: the top level can only run its own instructions, which the hook counts.
    lua_sethook(L, CountHook, LUA_MASKCOUNT, kHookStep);
    // The cap is on from the start here, as no library has to be opened, so loading the text
    // counts towards it.
    int status = luaL_loadbufferx(L, scriptUtf8.data(), scriptUtf8.size(), "=script", "t");
    if (status == 0)
        status = lua_pcall(L, 0, LUA_MULTRET, 0);
    std::optional<std::string> error;
    if (status != 0 && lua_type(L, -1) == LUA_TSTRING) {
        std::string text = ErrorMessage(L);
        if (!text.empty())
            error = std::move(text);
    }
    return error;
}
