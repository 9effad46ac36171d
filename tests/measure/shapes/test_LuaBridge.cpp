// Lua measurements over shapes: results by type, errors as values, and the sandbox's limits.
#include "platform/i18n/NumberText.h"
#include "tests/measure/shapes/MeasureFixtures.h"

#include "measure/shapes/LuaBridge.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/LuaValueCodec.h"
#include "measure/shapes/Point.h"

#include <QCoreApplication>
#include <QTimer>

#include <lua.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Backtracks inside one library call for far longer than any budget.
const std::string kStuckScript =
    "function main() return ('a'):rep(20):find(('a*'):rep(20)..'b') end";

class LuaBridgeTest : public MeasureTest {
protected:
    // Tests that are not about the clock give it room: starting the helper process alone can
    // take most of the program's one second on a loaded machine or under the sanitizers.
    static LuaLimits Unhurried()
    {
        LuaLimits limits;
        limits.wallMs = 30'000;
        return limits;
    }
    LuaResult Run(const std::string& script, const LuaLimits& limits = Unhurried())
    {
        Shape* shapes[] = {point};
        return RunLuaMeasurement(shapes, script, limits);
    }
    static std::string Str(const LuaResult& r)
    {
        const auto* s = boost::any_cast<std::string>(&r);
        return s ? *s : std::string("<not a string>");
    }
    void SetUp() override
    {
        MeasureTest::SetUp();
        point = Add<Point>(POINT{12, 34});
    }
    Point* point = nullptr;
};

TEST_F(LuaBridgeTest, ResultsByType)
{
    EXPECT_TRUE(boost::any_cast<bool>(Run("function main(s, c) return true end")));
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(Run("function main(s, c) return 2.25 end")), 2.25);
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(Run("function main(s, c) return '3.5' end")), 3.5)
        << "a numeric string is a number";
    EXPECT_EQ(Str(Run("function main(s, c) return 'abc' end")), "abc");
    EXPECT_EQ(Str(Run("function main(s, c) return '' end")), "");
    EXPECT_TRUE(Run("function main(s, c) end").empty());
    EXPECT_TRUE(Run("function main(s, c) return {} end").empty());
}

TEST_F(LuaBridgeTest, ErrorsBecomeValuesOrNothing)
{
    EXPECT_NE(Str(Run("x = 1")).find("attempt to call a nil value"), std::string::npos)
        << "no main: the call error is the result";
    EXPECT_NE(Str(Run("function main() error('bad shape') end")).find("bad shape"),
              std::string::npos);
    EXPECT_TRUE(Run("function main() error({}) end").empty()) << "a non-string error object";
    EXPECT_TRUE(Run("function main(").empty()) << "a load error";
    EXPECT_TRUE(Run("error('top')\nfunction main() return 1 end").empty()) << "a top-level error";
    EXPECT_TRUE(Run("\x1bLJ\x02\x00garbage").empty()) << "bytecode is not loaded";
}

TEST_F(LuaBridgeTest, PointTableAndContext)
{
    point->SetStoredName(QString::fromUtf8("Größe"));
    const std::string script = R"(
        function main(shapes, ctx)
            local p = shapes[1]
            return p.type .. '|' .. p.pt[1].x .. ',' .. p.pt[1].y .. '|' .. p.name .. '|' ..
                   tostring(p.group) .. '|' .. ctx.unitabbr .. '|' .. ctx.unitratio .. '|' .. ctx.resolution
        end)";
    EXPECT_EQ(Str(Run(script)), "point|12,34|Größe|nil|px|-1|0");
}

TEST_F(LuaBridgeTest, ShapesWithoutKindFieldsGiveOnlyTheirName)
{
    auto* bar = Add<TestShape>(MeasureKind::Scalebar, ShapeGeometryType::Scalebar);
    bar->SetStoredName(QStringLiteral("bar"));
    Shape* shapes[] = {bar};
    const LuaResult r = RunLuaMeasurement(shapes, R"(
        function main(s) local n = 0 for k in pairs(s[1]) do n = n + 1 end return s[1].name .. n end)");
    EXPECT_EQ(Str(r), "bar1");
}

TEST_F(LuaBridgeTest, TheSandboxHasNoFilesProcessesModulesOrBytecode)
{
    const std::string script = R"(
        function main()
            local names = {'io', 'os', 'package', 'require', 'ffi', 'jit', 'debug', 'dofile',
                           'loadfile', 'load', 'loadstring', 'module'}
            local present = {}
            for _, n in ipairs(names) do if _G[n] ~= nil then present[#present + 1] = n end end
            if string.dump ~= nil then present[#present + 1] = 'string.dump' end
            return table.concat(present, ',') .. '|' .. math.floor(2.5) .. bit.band(6, 3)
        end)";
    EXPECT_EQ(Str(Run(script)), "|22");
}

TEST_F(LuaBridgeTest, AnEndlessLoopEndsWithAnErrorValueWithinTheLimit)
{
    const auto start = std::chrono::steady_clock::now();
    const std::string message = Str(Run("function main() while true do end end"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_NE(message.find("instruction limit exceeded"), std::string::npos) << message;
    EXPECT_LT(elapsed, std::chrono::seconds(5));

    LuaLimits small = Unhurried();
    small.instructions = 200000;
    EXPECT_NE(Str(Run("while true do end", small)).find("instruction limit"), std::string::npos)
        << "a limit hit at the top level is reported too";
    // A script that catches the error and goes on is stopped all the same.
    EXPECT_NE(
        Str(Run("function main() while true do pcall(function() while true do end end) end end",
                small))
            .find("instruction limit"),
        std::string::npos);
}

TEST_F(LuaBridgeTest, MemoryIsCapped)
{
    LuaLimits small = Unhurried();
    small.memoryBytes = size_t(4) << 20;
    const std::string message =
        Str(Run("function main() local t = {} for i = 1, 1e8 do t[i] = i end end", small));
    EXPECT_NE(message.find("memory"), std::string::npos) << message;
    EXPECT_EQ(Str(Run("function main() return ('x'):rep(1e9) end", small)).find("memory") !=
                  std::string::npos,
              true);
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(Run("function main() return 1 end", small)), 1.0)
        << "a small script runs under the cap";
}

TEST_F(LuaBridgeTest, EveryCallHasAFreshState)
{
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(
                         Run("counter = (counter or 0) + 1 function main() return counter end")),
                     1);
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(
                         Run("counter = (counter or 0) + 1 function main() return counter end")),
                     1);
}

} // namespace

namespace {

// A pattern search that backtracks inside one library call never reaches the instruction hook:
// the wall clock ends it, and the next script runs in a fresh helper.
TEST_F(LuaBridgeTest, AStuckLibraryCallEndsAtTheWallClockBudget)
{
    LuaLimits limits;
    limits.wallMs = 400;
    const auto start = std::chrono::steady_clock::now();
    const std::string message = Str(Run(kStuckScript, limits));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(message, "time limit exceeded");
    EXPECT_GE(took, std::chrono::milliseconds(400));
    EXPECT_LT(took, std::chrono::milliseconds(2000));

    EXPECT_DOUBLE_EQ(boost::any_cast<double>(Run("function main(s) return s[1].pt[1].x end")), 12);
}

// In the background, a request never makes its caller wait, whatever the script does: the event
// loop turns (timers, repaints) while the stuck one runs out its budget and the others queue
// behind it; the results arrive on this thread, kept for the next request. Nothing the loop
// runs meanwhile can start an evaluation inside another.
TEST_F(LuaBridgeTest, BackgroundRequestsLeaveTheEventLoopTurning)
{
    int argc = 0;
    std::unique_ptr<QCoreApplication> app;
    if (!QCoreApplication::instance()) {
        app = std::make_unique<QCoreApplication>(argc, nullptr);
        KeepCNumericLocale();
    }
    LuaEvaluations::ClearResults();
    LuaEvaluations::SetBackground(true);
    Shape* shapes[] = {point};
    const std::string x = "function main(s) return s[1].pt[1].x * 2 end";
    std::optional<LuaResult> early;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // A repaint asking meanwhile gets "not yet", never a wrong value.
        if (ticks == 3)
            early = RequestLuaMeasurement(shapes, x, Unhurried());
    });
    timer.start(10);
    int arrivals = 0;
    const int listener = LuaEvaluations::Subscribe([&arrivals] { ++arrivals; });

    LuaLimits brief;
    brief.wallMs = 400;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(RequestLuaMeasurement(shapes, kStuckScript, brief).has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_EQ(LuaEvaluations::Pending(), 1u);
    const auto deadline = start + std::chrono::seconds(60);
    // The result is kept on the helper's side before its arrival is told on this thread.
    while ((LuaEvaluations::Pending() > 0 || ticks < 3 || arrivals < 1) &&
           std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    LuaEvaluations::Unsubscribe(listener);

    EXPECT_EQ(LuaEvaluations::Pending(), 0u);
    EXPECT_GT(ticks, 5) << "events are served while the script runs";
    EXPECT_GE(arrivals, 1);
    EXPECT_FALSE(early.has_value()) << "asked while the stuck script held the helper";
    const std::optional<LuaResult> stuck = RequestLuaMeasurement(shapes, kStuckScript);
    ASSERT_TRUE(stuck.has_value()) << "kept once arrived";
    EXPECT_EQ(Str(*stuck), "time limit exceeded");
    const std::optional<LuaResult> doubled = RequestLuaMeasurement(shapes, x);
    ASSERT_TRUE(doubled.has_value());
    EXPECT_DOUBLE_EQ(boost::any_cast<double>(*doubled), 24);
    LuaEvaluations::Shutdown();
    LuaEvaluations::ClearResults();
}

// Every kind of argument value reaches the script as built, nested tables included.
// Results are kept by the bytes of their arguments: the same shapes must give the same bytes
// whatever order the fields went into their tables, and in any Lua state.
TEST_F(LuaBridgeTest, EqualTablesGiveEqualBytes)
{
    const auto encode = [](bool reversed) {
        lua_State* L = luaL_newstate();
        lua_createtable(L, 0, 0);
        std::vector<std::string> keys;
        for (int i = 0; i < 40; ++i)
            keys.push_back("field" + std::to_string(i));
        if (reversed)
            std::reverse(keys.begin(), keys.end());
        for (const std::string& k : keys) {
            lua_pushnumber(L, double(k.size()));
            lua_setfield(L, -2, k.c_str());
        }
        for (int i = reversed ? 20 : 1; reversed ? i >= 1 : i <= 20; i += reversed ? -1 : 1) {
            lua_pushnumber(L, i * 0.5);
            lua_rawseti(L, -2, i);
        }
        std::string bytes;
        EXPECT_TRUE(EncodeLuaValue(L, -1, bytes));
        lua_close(L);
        return bytes;
    };
    EXPECT_EQ(encode(false), encode(true));
}

TEST_F(LuaBridgeTest, ArgumentsCrossIntoTheHelperUnchanged)
{
    lua_State* L = luaL_newstate();
    lua_createtable(L, 0, 0);
    lua_pushstring(L, "µm\0x");
    lua_setfield(L, -2, "unit");
    lua_pushnumber(L, -2.5);
    lua_rawseti(L, -2, 7);
    lua_pushboolean(L, 1);
    lua_setfield(L, -2, "on");
    lua_createtable(L, 0, 0);
    lua_pushnumber(L, 1e300);
    lua_setfield(L, -2, "big");
    lua_setfield(L, -2, "inner");
    std::string bytes;
    ASSERT_TRUE(EncodeLuaValue(L, -1, bytes));
    lua_settop(L, 0);
    std::string_view in(bytes);
    ASSERT_TRUE(DecodeLuaValue(L, in));
    EXPECT_TRUE(in.empty());
    lua_getfield(L, 1, "unit");
    EXPECT_STREQ(lua_tostring(L, -1), "µm");
    lua_rawgeti(L, 1, 7);
    EXPECT_EQ(lua_tonumber(L, -1), -2.5);
    lua_getfield(L, 1, "on");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getfield(L, 1, "inner");
    lua_getfield(L, -1, "big");
    EXPECT_EQ(lua_tonumber(L, -1), 1e300);

    // Cut short anywhere, the bytes give nothing rather than half a table.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::string_view part(bytes.data(), n);
        const int top = lua_gettop(L);
        EXPECT_FALSE(DecodeLuaValue(L, part)) << n;
        EXPECT_EQ(lua_gettop(L), top);
    }
    lua_close(L);
}

} // namespace
