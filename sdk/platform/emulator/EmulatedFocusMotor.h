// EmulatedFocusMotor: the focus motor of an emulated camera: a position that runs toward its
// target at the motor's speed, automatic modes that drive it to the parfocal position, and the
// blur the scene shows away from there.
#pragma once

#include "sdk/device/models/ModelProfile.h"

#include <chrono>
#include <cstdint>

namespace pelmora::emu {

class EmulatedFocusMotor {
public:
    using Clock = std::chrono::steady_clock;

    explicit EmulatedFocusMotor(const ModelFocus& focus);

    bool Present() const { return focus_.Present(); }

    // Each call first moves the motor on to `now`. timeScale stretches the emulated clock as the
    // host's pauses do; at 0 the motor arrives at once.
    void WriteTarget(int32_t target, Clock::time_point now, double timeScale);
    // 0 manual, 1 automatic, 2 once, 3 calibration: the last three run to the parfocal position;
    // once and calibration fall back to manual when they arrive.
    void WriteMode(uint16_t mode, Clock::time_point now, double timeScale);
    int32_t Position(Clock::time_point now, double timeScale);
    uint16_t Mode(Clock::time_point now, double timeScale);
    // 0 idle, 1 focusing (an automatic run under way), 2 in focus (the run arrived).
    uint16_t Status(Clock::time_point now, double timeScale);
    // How far out of focus the picture is, in sensor pixels of edge blur.
    double Blur(Clock::time_point now, double timeScale);
    // True once each time the motor came to rest after a move (the camera tells the host then).
    bool TakeStopped(Clock::time_point now, double timeScale);

private:
    void Advance(Clock::time_point now, double timeScale);

    ModelFocus focus_;
    double position_;
    int32_t target_;
    uint16_t mode_ = 0;
    bool runArrived_ = false;
    bool moving_ = false;  // a move was asked for and has not ended yet
    bool stopped_ = false; // a move ended and the host has not been told
    Clock::time_point at_{};
};

} // namespace pelmora::emu
