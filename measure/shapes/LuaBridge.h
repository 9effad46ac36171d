// Running a user's Lua measurement over shapes in a sandbox, and the helpers shapes fill their
// tables with.
#pragma once

#include "measure/shapes/WinRecords.h"

#include <QString>

#include <boost/any.hpp>

#include <cstdint>
#include <span>
#include <optional>
#include <string>

struct lua_State;
class Shape;

// Bounds of one evaluation. A script that passes either ends with an error message as its
// result, never with a frozen program.
struct LuaLimits {
    uint64_t instructions = 20'000'000; // virtual-machine instructions, top level and main together
    size_t memoryBytes = size_t(64) << 20;
    // Wall-clock time, which also bounds what no instruction count sees (one long library call).
    int wallMs = 1000;
};

// The result: empty, or a bool, a double or a std::string (UTF-8).
using LuaResult = boost::any;

// The two arguments of main for the shapes as bytes, as the requests send them; nothing when
// a shape refuses its table. With the script they name a kept result after the shapes are gone.
std::optional<std::string> EncodeLuaMainArguments(std::span<Shape* const> shapes);

// Runs the script's global function main(shapes, context) over the shapes (at least one) and
// gives its result. The script runs without io, os, package loading, ffi, debug or bytecode.
// A load error, or an error of the top-level chunk, gives an empty result; an error inside
// main (a limit included) gives the error message; exceeding a limit at the top level gives
// the limit's message too. A shape that refuses its table gives an empty result. The script runs
// in a helper process: past the wall-clock budget it is stopped with "time limit exceeded".
LuaResult RunLuaMeasurement(std::span<Shape* const> shapes, const std::string& scriptUtf8,
                            const LuaLimits& limits = LuaLimits{});
// The same result through the kept results of LuaEvaluations: nothing yet while it is being
// computed in the background (ask again once it arrived).
std::optional<LuaResult> RequestLuaMeasurement(std::span<Shape* const> shapes,
                                               const std::string& scriptUtf8,
                                               const LuaLimits& limits = LuaLimits{});
// What a cell shows while its value is being computed.
QString LuaPendingText();

// The check of a new script: loads it as text in a state without any library and runs its top
// level once (instruction and memory limits as above). The error text when loading or running
// fails with a non-empty message; nothing otherwise. A top level that uses a library (math, for
// one) fails, as the scripts' main gets the libraries only when it is called.
std::optional<std::string> CheckLuaScriptTopLevel(const std::string& scriptUtf8,
                                                  const LuaLimits& limits = LuaLimits{});

// Table helpers for Shape::PushLuaTable: each sets a field of the table on the top of the stack.
void LuaNewTable(lua_State* L);
void LuaSetString(lua_State* L, const char* key, const QString& value); // as UTF-8
void LuaSetNumber(lua_State* L, const char* key, double value);
void LuaSetInteger(lua_State* L, const char* key, int64_t value);
// {[1] = a, [2] = b}
void LuaSetPair(lua_State* L, const char* key, double a, double b);
// An array (keys 1..n) of {x = integer, y = integer}.
void LuaSetPoints(lua_State* L, const char* key, std::span<const POINT> points);
// Pushes an array of points (as LuaSetPoints) without storing it.
void LuaPushPoints(lua_State* L, std::span<const POINT> points);
