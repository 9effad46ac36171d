// EmulatedFocusMotor: position, modes and blur of an emulated focus motor.
#include "sdk/platform/emulator/EmulatedFocusMotor.h"

#include "sdk/device/FocusRegisters.h"

#include <algorithm>
#include <cmath>

namespace pelmora::emu {
namespace {

// Moves an emulated motor without a thread: each timed call hands in the current time, and
// Advance() first carries the position on by the time since the last call. Writes then set a new
// target or mode, and reads report the settled state.
constexpr uint16_t kManual = 0;
constexpr uint16_t kAuto = 1;
constexpr uint16_t kOnce = 2;
constexpr uint16_t kCalibration = 3;

// Edge blur at half the travel away from the parfocal position, in sensor pixels.
constexpr double kBlurAtHalfTravel = 12.0;

} // namespace

EmulatedFocusMotor::EmulatedFocusMotor(const ModelFocus& focus)
    : focus_(focus), position_(focus.defaultValue), target_(focus.defaultValue)
{
}

void EmulatedFocusMotor::Advance(Clock::time_point now, double timeScale)
{
    // The first call has no earlier time to measure from, so it starts the clock and counts no
    // travel.
    const bool first = at_ == Clock::time_point{};
    const double seconds = first ? 0.0 : std::chrono::duration<double>(now - at_).count();
    at_ = now;
    const double gap = target_ - position_;
    if (timeScale <= 0 || focus_.stepsPerSecond <= 0) {
        position_ = target_;
    } else {
        // At 1000 steps per second and a timeScale of 2, 0.1 s gives a run of 50 steps. A gap
        // within the run ends exactly on target_, so the == tests on doubles below hold.
        const double run = focus_.stepsPerSecond * std::max(0.0, seconds) / timeScale;
        position_ = std::fabs(gap) <= run ? target_ : position_ + std::copysign(run, gap);
    }
    if (position_ == target_ && mode_ != kManual) {
        runArrived_ = true;
        // runArrived_ outlives the fall back to manual, so Status() still reports in focus after a
        // single run.
        if (mode_ == kOnce || mode_ == kCalibration)
            mode_ = kManual;
    }
    if (position_ == target_ && moving_) {
        moving_ = false;
        stopped_ = true;
    }
}

void EmulatedFocusMotor::WriteTarget(int32_t target, Clock::time_point now, double timeScale)
{
    // Time up to now belongs to the old target. The second Advance() adds no time; it ends a move
    // that needs none.
    Advance(now, timeScale);
    target_ = std::clamp(target, focus_.minimum, focus_.maximum);
    runArrived_ = false;
    moving_ = moving_ || position_ != target_;
    Advance(now, timeScale);
}

void EmulatedFocusMotor::WriteMode(uint16_t mode, Clock::time_point now, double timeScale)
{
    Advance(now, timeScale);
    mode_ = mode <= kCalibration ? mode : kManual;
    runArrived_ = false;
    if (mode_ == kAuto || mode_ == kOnce || mode_ == kCalibration)
        target_ = focus_.defaultValue;
    moving_ = moving_ || position_ != target_;
    Advance(now, timeScale);
}

int32_t EmulatedFocusMotor::Position(Clock::time_point now, double timeScale)
{
    Advance(now, timeScale);
    return static_cast<int32_t>(std::lround(position_));
}

uint16_t EmulatedFocusMotor::Mode(Clock::time_point now, double timeScale)
{
    Advance(now, timeScale);
    return mode_;
}

uint16_t EmulatedFocusMotor::Status(Clock::time_point now, double timeScale)
{
    Advance(now, timeScale);
    namespace st = focusreg::status;
    if (position_ != target_)
        return mode_ == kManual ? st::Idle : st::Focusing;
    return runArrived_ ? st::InFocus : st::Idle;
}

bool EmulatedFocusMotor::TakeStopped(Clock::time_point now, double timeScale)
{
    Advance(now, timeScale);
    const bool stopped = stopped_;
    stopped_ = false;
    return stopped;
}

double EmulatedFocusMotor::Blur(Clock::time_point now, double timeScale)
{
    Advance(now, timeScale);
    const double halfTravel = (focus_.maximum - focus_.minimum) / 2.0;
    if (halfTravel <= 0)
        return 0;
    // With a travel of 1000 steps, 250 steps from the default give 250 / 500 * 12 = 6 pixels.
    return std::fabs(position_ - focus_.defaultValue) / halfTravel * kBlurAtHalfTravel;
}

} // namespace pelmora::emu
