// The emulated focus motor: it runs toward its target at its speed on the emulated clock,
// automatic runs end at the parfocal position, and the picture blurs away from there.
#include "sdk/platform/emulator/EmulatedFocusMotor.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pelmora;
using namespace pelmora::emu;
using namespace std::chrono_literals;

namespace {

// 0..1000 steps, parfocal at 500, 400 steps a second.
ModelFocus Lens()
{
    ModelFocus f;
    f.minimum = 0;
    f.maximum = 1000;
    f.defaultValue = 500;
    f.minimumMicrons = -2000;
    f.maximumMicrons = 2000;
    f.stepsPerSecond = 400;
    return f;
}

const EmulatedFocusMotor::Clock::time_point t0 = EmulatedFocusMotor::Clock::time_point{} + 1h;

TEST(EmulatedFocusMotor, RunsTowardItsTargetAtItsSpeed)
{
    EmulatedFocusMotor m(Lens());
    EXPECT_EQ(m.Position(t0, 1.0), 500);
    m.WriteTarget(800, t0, 1.0);
    struct Row {
        std::chrono::milliseconds after;
        double timeScale;
        int32_t position;
    };
    // 400 steps a second: 100 steps in 250 ms; a time scale of 2 halves the pace.
    const Row rows[] = {{0ms, 1.0, 500}, {250ms, 1.0, 600}, {500ms, 1.0, 700},
                        {750ms, 2.0, 750}, {2000ms, 1.0, 800}, {3000ms, 1.0, 800}};
    for (const Row& r : rows)
        EXPECT_EQ(m.Position(t0 + r.after, r.timeScale), r.position) << r.after.count();
    // Back down, and targets beyond the travel stop at its end.
    m.WriteTarget(-50, t0 + 3000ms, 1.0);
    EXPECT_EQ(m.Position(t0 + 4000ms, 1.0), 400);
    EXPECT_EQ(m.Position(t0 + 6000ms, 1.0), 0);
    m.WriteTarget(5000, t0 + 6000ms, 0.0); // no pauses: it arrives at once
    EXPECT_EQ(m.Position(t0 + 6000ms, 0.0), 1000);
}

TEST(EmulatedFocusMotor, AutomaticRunsEndInFocus)
{
    EmulatedFocusMotor m(Lens());
    m.WriteTarget(900, t0, 0.0);
    EXPECT_EQ(m.Status(t0, 1.0), 0); // a manual move is no focus run
    m.WriteMode(1, t0, 1.0);
    EXPECT_EQ(m.Status(t0 + 500ms, 1.0), 1); // 200 of 400 steps run
    EXPECT_EQ(m.Position(t0 + 500ms, 1.0), 700);
    EXPECT_EQ(m.Status(t0 + 1000ms, 1.0), 2);
    EXPECT_EQ(m.Position(t0 + 1000ms, 1.0), 500);
    EXPECT_EQ(m.Mode(t0 + 1000ms, 1.0), 1); // automatic stays on
    // Once and calibration run to the parfocal position, then hand back to manual.
    for (uint16_t mode : {2, 3}) {
        m.WriteMode(0, t0, 0.0);
        m.WriteTarget(100, t0, 0.0);
        m.WriteMode(mode, t0, 1.0);
        EXPECT_EQ(m.Mode(t0 + 500ms, 1.0), mode);
        EXPECT_EQ(m.Mode(t0 + 1000ms, 1.0), 0) << mode;
        EXPECT_EQ(m.Position(t0 + 1000ms, 1.0), 500);
        EXPECT_EQ(m.Status(t0 + 1000ms, 1.0), 2);
    }
    m.WriteMode(7, t0, 0.0); // no such mode: manual
    EXPECT_EQ(m.Mode(t0, 0.0), 0);
}

TEST(EmulatedFocusMotor, BlurGrowsAwayFromTheParfocalPosition)
{
    EmulatedFocusMotor m(Lens());
    const struct {
        int32_t position;
        double blur;
    } rows[] = {{500, 0.0}, {750, 6.0}, {250, 6.0}, {1000, 12.0}, {0, 12.0}};
    for (const auto& r : rows) {
        m.WriteTarget(r.position, t0, 0.0);
        EXPECT_DOUBLE_EQ(m.Blur(t0, 0.0), r.blur) << r.position;
    }
    EXPECT_FALSE(EmulatedFocusMotor(ModelFocus{}).Present());
}

} // namespace
