// EmulatedCamera: the firmware's answer to every vendor request the device classes send.
#include "sdk/platform/emulator/EmulatedCamera.h"

#include "sdk/device/DeviceKeys.h"
#include "sdk/device/FocusRegisters.h"
#include "sdk/device/JtagLoader.h"
#include "sdk/device/RegisterEncoding.h"
#include "sdk/device/RegisterMask.h"
#include "sdk/device/UpdateDevice.h"
#include "sdk/device/VendorRequests.h"
#include "sdk/platform/emulator/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace pelmora::emu {
namespace {

// The image processor's tone table: chunks of 1024 entries at index 0x2200 + entry / 2; camera
// register 0xFA00 switches it on.
constexpr uint16_t kToneTableIndex = 0x2200;
// One entry for each 16-bit sample value. With two entries to an index, the last chunk of 1024
// starts at index 0xA000.
constexpr uint32_t kMaxToneEntries = 65536;
constexpr uint16_t kToneEnableRegister = 0xFA00;

// A request the firmware does not know stalls the control pipe.
const HRESULT kStall = HResultFromWin32(static_cast<int32_t>(UsbError::GenFailure));

// Register answers carry the high byte first, unlike the bridge check words and the sensor reads
// in Dispatch, which carry the low byte first.
void Put16Be(uint8_t* out, uint16_t v)
{
    out[0] = static_cast<uint8_t>(v >> 8);
    out[1] = static_cast<uint8_t>(v);
}

// The value ReadRegister gives for register 0xFEFF; it is fixed per model when the camera is
// built.
int32_t FpgaOf(char letter)
{
    switch (letter) {
    case 'C':
        return 0x0600; // stamped trailer, camera sharpening
    case 'F':
        return 0x0510; // the newer FPGA
    case 'G':
        return 0x0305;
    default:
        return 0x0102;
    }
}

} // namespace

// Each register bank has 65536 words, so a 16-bit register number can index it without a range
// check.
EmulatedCamera::EmulatedCamera(const ModelProfile& profile, uint16_t productId, uint32_t serial)
    : profile_(profile), productId_(productId), usb3_(true), fpga_(FpgaOf(profile.letter)),
      cam_(65536, 0), sensor_(65536, 0), bridge_(65536, 0), memory_(profile, serial),
      focus_(profile.focus)
{
}

// Allows one handle at a time and none on a disconnected camera. The session and challenge are
// cleared, so a new handle starts with session 0; registers, flash and the running state carry
// over from the last one.
bool EmulatedCamera::TryOpen()
{
    std::lock_guard lock(mutex_);
    if (open_ || gone_)
        return false;
    open_ = true;
    session_ = 0;
    challengeSet_ = false;
    return true;
}

void EmulatedCamera::Close()
{
    std::lock_guard lock(mutex_);
    open_ = false;
}

uint64_t EmulatedCamera::Generation() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

// Raising the generation makes Gone() true for every holder of the old number, even though gone_
// is cleared here. The camera can then be opened afresh, with streaming stopped and the trigger
// count back at 0xFFFF, which means no limit. The register banks keep their contents.
void EmulatedCamera::Replug()
{
    std::lock_guard lock(mutex_);
    ++generation_;
    gone_ = false;
    open_ = false;
    running_ = false;
    paused_ = false;
    triggerCount_ = 0xFFFF;
}

// The caller passes the generation it noted earlier: a handle from generation 3 stays gone once a
// replug has made it 4.
bool EmulatedCamera::Gone(uint64_t generation) const
{
    std::lock_guard lock(mutex_);
    return gone_ || generation != generation_;
}

void EmulatedCamera::Disconnect()
{
    std::lock_guard lock(mutex_);
    gone_ = true;
}

EmulatorOptions EmulatedCamera::Options() const
{
    std::lock_guard lock(mutex_);
    return options_;
}

// The faults are put in frame order whatever order the caller used. The version rises on every
// call, even with equal options, so a reader holding a copy can compare numbers to see that it is
// out of date.
void EmulatedCamera::SetOptions(const EmulatorOptions& options)
{
    std::lock_guard lock(mutex_);
    options_ = options;
    std::sort(options_.faults.begin(), options_.faults.end(),
              [](const Fault& a, const Fault& b) { return a.frame < b.frame; });
    ++optionsVersion_;
}

uint64_t EmulatedCamera::OptionsVersion() const
{
    std::lock_guard lock(mutex_);
    return optionsVersion_;
}

double EmulatedCamera::TimeScale() const
{
    std::lock_guard lock(mutex_);
    return options_.timeScale;
}

uint16_t EmulatedCamera::CameraRegister(uint16_t reg) const
{
    std::lock_guard lock(mutex_);
    return cam_[reg];
}
uint16_t EmulatedCamera::SensorRegister(uint16_t reg) const
{
    std::lock_guard lock(mutex_);
    return sensor_[reg];
}
uint16_t EmulatedCamera::BridgeRegister(uint16_t reg) const
{
    std::lock_guard lock(mutex_);
    return bridge_[reg];
}
uint16_t EmulatedCamera::SessionWord() const
{
    std::lock_guard lock(mutex_);
    return session_;
}
uint16_t EmulatedCamera::LedState(uint16_t led) const
{
    std::lock_guard lock(mutex_);
    return leds_[led & 0xFF];
}
std::vector<uint8_t> EmulatedCamera::FlashContents(uint16_t target) const
{
    std::lock_guard lock(mutex_);
    return memory_.Flash(target);
}

uint64_t EmulatedCamera::FlushCount() const
{
    std::lock_guard lock(mutex_);
    return flushes_;
}

namespace {

// Temperatures here are in tenths of a degree, so this is 25.0.
constexpr double kRoomTenths = 250;
// How fast the sensor follows the cooler: it closes about two thirds of the gap in this time.
constexpr double kThermalSeconds = 4.0;

} // namespace

// Reading the temperature also moves the thermal model on to the present time. The helpers ending
// in Locked do not take mutex_ themselves; their caller must hold it.
int32_t EmulatedCamera::TemperatureTenths() const
{
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(std::lround(SensorTenthsLocked()));
}

double EmulatedCamera::SensorTenthsLocked() const
{
    // A running cooler pulls the sensor toward its target; without it the sensor drifts back
    // to the room. On a clock without pauses (time scale 0, as in tests) it settles at once.
    const bool cooling = profile_.letter == 'G' && cam_[0xF000] != 0;
    // The register is read as signed, so targets below zero work: 0xFF9C is -100, or -10.0
    // degrees.
    const double goal = cooling ? static_cast<int16_t>(cam_[0x4800]) : kRoomTenths;
    const auto now = std::chrono::steady_clock::now();
    // The first call has no earlier time to measure from and counts as zero seconds; otherwise the
    // step would span the whole life of the clock.
    const double seconds =
        thermalAt_ == std::chrono::steady_clock::time_point{}
            ? 0.0
            : std::chrono::duration<double>(now - thermalAt_).count();
    thermalAt_ = now;
    const double tau = kThermalSeconds * options_.timeScale;
    // Must be tested before the division below, since a time scale of 0 makes tau 0.
    if (tau <= 0)
        sensorTenths_ = goal;
    else
        sensorTenths_ += (goal - sensorTenths_) * (1 - std::exp(-seconds / tau));
    // The exponential step gives the same curve however often it is sampled, as long as the goal
    // stays put. Going from 250 toward -100, one tau later the sensor is at about 29.
    return sensorTenths_;
}

uint16_t EmulatedCamera::CoolerVoltageLocked() const
{
    if (profile_.letter != 'G' || cam_[0xF000] == 0)
        return 0;
    // Holding a target below the room takes part of the cooler's power; pulling the sensor
    // down toward it takes more, up to all of it.
    const double target = static_cast<int16_t>(cam_[0x4800]);
    // Two parts add up. With the target at -100, holding costs 350 / 500 = 0.7 of full power, and
    // each tenth of a degree still to go adds 1/30, so a sensor 10 tenths too warm already asks
    // for more than 1 and is clamped. A sensor colder than its target lowers the share.
    const double share = std::clamp((kRoomTenths - target) / 500 +
                                        (SensorTenthsLocked() - target) / 30,
                                    0.0, 1.0);
    // The upper 16 bits of the range hold its maximum.
    const double maximum = profile_.coolerVoltageRange >> 16;
    return static_cast<uint16_t>(std::lround(maximum * share));
}

int32_t EmulatedCamera::FocusPosition() const
{
    std::lock_guard lock(mutex_);
    return focus_.Position(std::chrono::steady_clock::now(), options_.timeScale);
}

// Fills the packet and returns true when there is an event. Each feed request counted by Dispatch
// is answered first, with one "nothing" event; only then is a finished focus move reported. On
// false the packet is all zero.
bool EmulatedCamera::TakeEvent(std::array<uint8_t, kEventPacketBytes>& packet)
{
    std::lock_guard lock(mutex_);
    packet.fill(0);
    if (eventFeeds_ > 0) {
        --eventFeeds_;
        packet[0] = kEventNothing;
        return true;
    }
    if (focus_.Present() &&
        focus_.TakeStopped(std::chrono::steady_clock::now(), options_.timeScale)) {
        packet[0] = kEventFocusStopped;
        return true;
    }
    return false;
}

// True means the write was dealt with here and WriteRegister must not store it. Writes to the
// position and status registers are therefore swallowed and leave no trace in cam_.
bool EmulatedCamera::WriteFocusRegisterLocked(uint16_t reg, uint16_t value)
{
    if (!focus_.Present())
        return false;
    const auto now = std::chrono::steady_clock::now();
    switch (reg) {
    case focusreg::Target:
        focus_.WriteTarget(value, now, options_.timeScale);
        return true;
    case focusreg::Mode:
        focus_.WriteMode(value, now, options_.timeScale);
        return true;
    case focusreg::Position:
    case focusreg::Status:
        return true; // read only
    default:
        return false; // the zone is a plain register
    }
}

// False sends ReadRegister on to its other answers; value is then untouched. The live registers
// are worked out from the motor's state at this moment, not from cam_.
bool EmulatedCamera::ReadFocusRegisterLocked(uint16_t reg, uint16_t* value) const
{
    if (!focus_.Present())
        return false;
    const auto now = std::chrono::steady_clock::now();
    switch (reg) {
    case focusreg::Position:
        *value = static_cast<uint16_t>(focus_.Position(now, options_.timeScale));
        return true;
    case focusreg::Mode:
        *value = focus_.Mode(now, options_.timeScale);
        return true;
    case focusreg::Status:
        *value = focus_.Status(now, options_.timeScale);
        return true;
    default:
        return false;
    }
}

// Dispatch tests the challenge range ahead of its switch. On bridge models the bridge write code
// is held out, so that a write with challenge-sized data still reaches its own case.
bool EmulatedCamera::ValidChallengeCode(uint8_t code) const
{
    if (profile_.bridge2630)
        return code >= keys::kBridgeChallengeFirst && code <= keys::kBridgeChallengeLast &&
               code != Req::BridgeWrite;
    return code >= keys::kChallengeFirst && code <= keys::kChallengeLast;
}

bool EmulatedCamera::ValidAnswerCode(uint8_t code) const
{
    if (profile_.bridge2630)
        return code >= keys::kBridgeAnswerFirst && code <= keys::kBridgeAnswerLast;
    return code >= keys::kAnswerFirst && code <= keys::kAnswerLast;
}

// Takes the register and value already unmasked. Sensor writes go to their own bank and skip the
// side effects below; focus registers are offered to the motor next, and what is left is stored in
// cam_.
void EmulatedCamera::WriteRegister(uint8_t request, uint16_t reg, uint16_t value)
{
    if (request == kReqSensorWrite) {
        sensor_[reg] = value;
        return;
    }
    if (WriteFocusRegisterLocked(reg, value))
        return;
    // Stored before the model's side effects, so the register reads back as written. For example,
    // a relay write of 0x34AB to 0x1002 stays in cam_ and also sets sensor register 0x0234 to
    // 0xAB.
    cam_[reg] = value;
    // These sensors answer to line and frame length under two numbers each.
    if (profile_.letter == 'E' || profile_.letter == 'F') {
        // Copied both ways, so the two numbers agree whichever one the host wrote last.
        if (reg == 0x0342 || reg == 0x300C)
            cam_[0x0342] = cam_[0x300C] = value;
        if (reg == 0x0340 || reg == 0x300A)
            cam_[0x0340] = cam_[0x300A] = value;
    }
    // The relay registers carry a sensor register in their value.
    if ((profile_.letter == 'B' || profile_.letter == 'C') && (reg & 0xFFF8) == 0x1000)
        sensor_[static_cast<uint16_t>((reg & 0xFF) << 8 | value >> 8)] = value & 0xFF;
    // The number of frames TakeFrameSlot may still hand out; 0xFFFF lifts the limit.
    if (profile_.letter == 'G' && reg == 0x0A00)
        triggerCount_ = value;
    if (profile_.letter == 'G' && reg == 0xA000 && value == 0x30)
        cam_[0xF000] = 1; // the cooler-on table ends by starting the cooler
}

// Fixed and computed answers come before the stored register, so a host write to one of those
// numbers does not change what it reads back. The order of the tests matters where two of them
// name the same register.
uint16_t EmulatedCamera::ReadRegister(uint16_t reg) const
{
    const char m = profile_.letter;
    if (reg == 0xFFFF) {
        switch (m) {
        case 'B':
            return 0x1200;
        case 'C':
            return 0x183A;
        case 'G':
            return 0x485A;
        default:
            return 0;
        }
    }
    if (reg == 0xFEFF)
        return static_cast<uint16_t>(fpga_);
    if (uint16_t focus = 0; ReadFocusRegisterLocked(reg, &focus))
        return focus;
    if (reg == 0 && m == 'E')
        return 0x0457;
    if (reg == 0 && m == 'F')
        return 0x0050;
    if (reg == 0x6100 && m == 'G')
        return static_cast<uint16_t>(std::lround(SensorTenthsLocked()));
    if (reg == 0x7300 && m == 'G')
        return CoolerVoltageLocked();
    // Turns the temperature into the sensor's raw reading; the added 0.5 makes the truncating cast
    // round to nearest. At 250 tenths this is 331.92 + 30.65, which gives 363.
    if (reg == 0x30B2 && m == 'F')
        return static_cast<uint16_t>(331.92 + SensorTenthsLocked() / 8.15594160345812 + 0.5);
    if (reg == 0x3064 && m == 'F')
        return 0; // full rate
    // Model G arrives here only with 0x7200, as its 0x7300 was answered above with the cooler
    // voltage. Moving this test up would turn that voltage into 0.
    if ((reg == 0x7200 || reg == 0x7300) && (m == 'A' || m == 'B' || m == 'C' || m == 'G'))
        return 0;
    return cam_[reg];
}

// Holds mutex_ for the whole request, which is why Dispatch and its helpers use the Locked forms.
// On failure the count is reported as 0, whatever a handler had already put in it.
HRESULT EmulatedCamera::Request(const VendorRequest& req, void* data, uint32_t length,
                                uint32_t* transferred)
{
    std::lock_guard lock(mutex_);
    uint32_t got = 0;
    const HRESULT hr = Dispatch(req, static_cast<uint8_t*>(data), length, &got);
    if (transferred != nullptr)
        *transferred = Succeeded(hr) ? got : 0;
    return hr;
}

// Tests in a fixed order: masked register access, the session check, challenge and answer, then
// the switch over single codes. The challenge and answer codes are ranges, so they have to be
// settled before the switch. The usual path is a check that sets session_, after which each
// register request is masked with a value derived from it.
HRESULT EmulatedCamera::Dispatch(const VendorRequest& req, uint8_t* data, uint32_t length,
                                 uint32_t* got)
{
    const bool in = req.direction != kHostToDevice;
    // Worked out before the request is handled, so a check request that changes session_ affects
    // the mask from the next request on.
    const uint16_t mask = RegisterMaskFor(session_);
    // After this, data may be used whenever length is above 0; with length 0 it may be null.
    if (length > 0 && data == nullptr)
        return kStall;
    // Host-to-device requests take all their data; answers say how much they hold.
    if (!in)
        *got = length;
    const uint8_t r = req.request;

    // Masked register writes: the old write form comes device-to-host with one byte.
    if (r == kReqRegWrite || r == kReqRegWriteD || r == kReqSensorWrite) {
        // XOR with the same mask undoes itself: under mask 0x1234 the host sends register 0x3000
        // as 0x2234, and this gives 0x3000 back.
        WriteRegister(r, req.index ^ mask, req.value ^ mask);
        if (in && length > 0) {
            data[0] = 0;
            *got = 1;
        }
        return HrOk;
    }
    if (r == kReqRegRead && in) {
        // A read whose value is not this session's mask is not from the host
        // that authenticated: refused.
        if (req.value != mask || length < 2)
            return kStall;
        Put16Be(data, ReadRegister(req.index ^ mask));
        *got = 2;
        return HrOk;
    }
    // Models without the bridge start a session here. The value becomes session_ as it stands, and
    // the ready code goes back unmasked.
    if (r == keys::kReqSelfCheck && in && !profile_.bridge2630) {
        if (length < 2)
            return kStall;
        session_ = req.value;
        Put16Be(data, keys::kReadyCode);
        *got = 2;
        return HrOk;
    }
    // Bridge models start a session with their own code and a four-byte answer computed from both
    // the value and the index, low byte first.
    if (r == keys::kReqBridgeCheck && in && profile_.bridge2630) {
        if (length < 4)
            return kStall;
        session_ = req.value;
        const std::array<uint16_t, 2> w = BridgeCheckWords(req.value, req.index);
        data[0] = static_cast<uint8_t>(w[0]);
        data[1] = static_cast<uint8_t>(w[0] >> 8);
        data[2] = static_cast<uint8_t>(w[1]);
        data[3] = static_cast<uint8_t>(w[1] >> 8);
        *got = 4;
        return HrOk;
    }
    // Only data of exactly the challenge's size is taken; another length falls through to the
    // switch. A second challenge replaces the first.
    if (!in && ValidChallengeCode(r) && length == challenge_.size()) {
        std::memcpy(challenge_.data(), data, challenge_.size());
        challengeSet_ = true;
        return HrOk;
    }
    // Works once per challenge: the flag is cleared after the answer, so asking again without a
    // new challenge stalls. A buffer that is too short stalls without using the challenge up.
    if (in && ValidAnswerCode(r)) {
        if (!challengeSet_ || length < challenge_.size())
            return kStall;
        const Challenge a =
            profile_.bridge2630 ? BridgeChallengeAnswer(challenge_) : ChallengeAnswer(challenge_);
        std::memcpy(data, a.data(), a.size());
        *got = static_cast<uint32_t>(a.size());
        challengeSet_ = false;
        return HrOk;
    }

    switch (r) {
    // Value 3 starts the stream and 0 or 4 stops it; other values are accepted and change nothing.
    case Req::LegacyInit:
        if (req.value == 3)
            running_ = true;
        else if (req.value == 0 || req.value == 4)
            running_ = false;
        return HrOk;
    case Req::LegacyFini:
        running_ = false;
        if (in)
            *got = std::min<uint32_t>(length, 2);
        if (in && length > 0)
            std::memset(data, 0, *got);
        return HrOk;
    case Req::IspVersion:
        if (in && length >= 1) {
            data[0] = 60;
            *got = 1;
        }
        return HrOk;
    case Req::BridgeFormat:
        return HrOk;
    // Only feeds to the event pipe are counted; TakeEvent pays each one back with an empty event.
    case Req::FeedPipe:
        if (req.value == kEventPipe)
            ++eventFeeds_;
        return HrOk;
    case Req::BridgeWrite:
        if (!profile_.bridge2630)
            return kStall;
        bridge_[req.index] = req.value;
        return HrOk;
    case Req::BulkStop:
        if (in && length >= 1) {
            data[0] = 1;
            *got = 1;
        }
        return HrOk;
    case Req::FwVersion:
    case Req::HwVersion: {
        const char* text = r == Req::FwVersion ? "3.4.21522" : "2.1";
        *got = std::min<uint32_t>(length, static_cast<uint32_t>(std::strlen(text)));
        std::memcpy(data, text, *got);
        return HrOk;
    }
    // The index holds the upper half of the offset and the value the lower: index 1 with value
    // 0x0200 reads at 0x10200.
    case Req::SettingsBlob:
        if (!in)
            return kStall;
        *got = memory_.ReadSettings(uint32_t{req.index} << 16 | req.value, data, length);
        return HrOk;
    case Req::SensorReset:
        sensorReset_ = true;
        return HrOk;
    // As with register reads, the value must equal the session's mask. Once a sensor reset has
    // been requested, register 0x3037 answers with the fixed bytes 7 and 8 in place of its stored
    // value; reading it does not end that.
    case Req::SonyI2cRead: {
        if (!in || length < 2 || req.value != mask)
            return kStall;
        const uint16_t reg = req.index ^ mask;
        if (reg == 0x3037 && sensorReset_) {
            data[0] = 7;
            data[1] = 8;
        } else {
            data[0] = static_cast<uint8_t>(sensor_[reg]);
            data[1] = 0;
        }
        *got = 2;
        return HrOk;
    }
    case Req::DeviceReset:
        running_ = false;
        return HrOk;
    case Req::St4State:
        if (in && length >= 1) {
            data[0] = std::chrono::steady_clock::now() < pulseUntil_ ? 1 : 0;
            *got = 1;
        }
        return HrOk;
    case Req::St4Guide:
    case Req::St4Guide + 1:
    case Req::St4Guide + 2:
    case Req::St4Guide + 3:
        // The length is value * 30 + index milliseconds, so 10 and 5 give 305. All four codes
        // share one deadline, and a new pulse replaces it instead of adding to it.
        pulseUntil_ = std::chrono::steady_clock::now() +
                      std::chrono::milliseconds(uint32_t{req.value} * 30 + req.index);
        return HrOk;
    case Req::St4Guide + 4: // stop every pulse
        pulseUntil_ = {};
        return HrOk;
    // Kept apart from running_, so ending a pause resumes the stream without another start
    // request.
    case kReqPause:
        paused_ = req.index != 0;
        return HrOk;
    case Req::Heartbeat:
        heartbeat_ = req.value;
        return HrOk;
    case Req::HeartbeatRead:
        if (in && length >= 2) {
            Put16Be(data, heartbeat_);
            *got = 2;
        }
        return HrOk;
    // The event number and its value both arrive masked. The number is cut to its low byte to
    // index the table, and the read below cuts it the same way.
    case Req::HardwareEvent:
        hardwareEvents_[(req.index ^ mask) & 0xFF] = static_cast<uint8_t>(req.value ^ mask);
        return HrOk;
    case Req::HardwareEventRead:
        if (in && length >= 1) {
            data[0] = hardwareEvents_[(req.index ^ mask) & 0xFF];
            *got = 1;
        }
        return HrOk;
    case Req::LedState:
        // The LED number is the index's high byte. Index 0x0312 with value 0x45 stores 0x1245 for
        // LED 3.
        leds_[req.index >> 8] = static_cast<uint16_t>((req.index & 0xFF) << 8 | (req.value & 0xFF));
        return HrOk;
    case Req::UartWrite:
        uart_.insert(uart_.end(), data, data + length);
        // Keeps the newest 4096 bytes, so a host that writes and never reads cannot make the
        // buffer grow without end.
        if (uart_.size() > 4096)
            uart_.erase(uart_.begin(), uart_.end() - 4096);
        return HrOk;
    case Req::UartRead: {
        // The emulated UART echoes what it was sent.
        *got = std::min<uint32_t>(length, static_cast<uint32_t>(uart_.size()));
        // Bytes leave oldest first and are removed once copied, so the next read goes on where
        // this one stopped.
        std::copy(uart_.begin(), uart_.begin() + *got, data);
        uart_.erase(uart_.begin(), uart_.begin() + *got);
        return HrOk;
    }
    case Req::EepromRead:
        return memory_.ReadEeprom(req.value, data, length, got) ? HrOk : kStall;
    case Req::EepromWrite:
        return memory_.WriteEeprom(req.value, data, length) ? HrOk : kStall;
    case kReqDdrFlush:
        ++flushes_;
        return HrOk;
    // These pairs go straight into cam_, past the focus, mirror, relay and trigger handling that
    // WriteRegister gives single writes.
    case kReqRegBulk:
        for (const RegisterPair& p : DecodeRegisterPairs(std::span<const uint8_t>(data, length)))
            cam_[p.reg] = p.value;
        return HrOk;
    case kReqGammaChunk: {
        // A chunk is 1024 entries of two bytes. An index below the table's start has to be refused
        // here, as the unsigned subtraction below would wrap.
        if (length != 2048 || req.index < kToneTableIndex)
            return kStall;
        // One index step covers two entries, so index 0x2400 is 0x200 steps in and starts at entry
        // 1024.
        const uint32_t first = (uint32_t{req.index} - kToneTableIndex) * 2;
        if (first + 1024 > kMaxToneEntries)
            return kStall;
        // Sized on first use, so entries that no chunk has written read as 0.
        if (tone_.size() < kMaxToneEntries)
            tone_.resize(kMaxToneEntries);
        for (uint32_t i = 0; i < 1024; ++i)
            tone_[first + i] = static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8);
        // Marks the end of the highest chunk seen, whatever order they come in; ApplyToneTable
        // uses the table only up to here.
        toneEntries_ = std::max(toneEntries_, first + 1024);
        return HrOk;
    }
    // The choice is held in memory_, because the erase, write and read requests that follow carry
    // only a block or page number. The host therefore has to select the target first.
    case kReqFlashTarget:
        memory_.SelectTarget(req.index);
        return HrOk;
    case kReqFlashErase:
        if (!memory_.EraseBlock(req.index))
            return kStall;
        if (in && length >= 1) {
            data[0] = 0;
            *got = 1;
        }
        return HrOk;
    case kReqFlashWrite:
        // Whole pages go to the flash; short scans to the JTAG bridge.
        if (length == 4096)
            return memory_.WritePage(req.index, data, length) ? HrOk : kStall;
        return memory_.JtagScan(data, length) ? HrOk : kStall;
    case kReqFlashRead:
        // The length alone tells the two uses apart, as with writes: 4096 bytes is a flash page,
        // and anything else collects the result of a JTAG scan.
        if (length == 4096) {
            if (!memory_.ReadPage(req.index, data, length))
                return kStall;
            *got = length;
            return HrOk;
        }
        *got = memory_.JtagCapture(data, length);
        return HrOk;
    case kReqFlashBusy:
        if (in && length >= 1) {
            data[0] = 0; // never busy; as a JTAG status: good
            *got = 1;
        }
        return HrOk;
    case kReqFlashFinish:
        return HrOk;
    default:
        return kStall;
    }
}

// Works out the resolution mode from the registers the driver wrote for this model. The caller
// must hold mutex_.
uint32_t EmulatedCamera::Mode() const
{
    switch (profile_.letter) {
    case 'D': {
        // Skip 0 is mode 0, 1 and 17 are mode 1, and any other value is mode 2.
        const uint16_t skip = cam_[34];
        return skip == 0 ? 0 : (skip == 1 || skip == 17) ? 1 : 2;
    }
    case 'E': {
        // The sensor's read mode says how it bins or skips.
        const uint16_t readMode = cam_[0x3040] & ~2048u;
        return readMode == 16579 ? 1 : readMode == 16839 ? 2 : 0;
    }
    case 'F':
        return std::min<uint16_t>(cam_[0x2000], 2);
    default:
        // Capped at the last resolution, so an odd register value cannot select one the model
        // lacks.
        return std::min<uint32_t>(cam_[0x2000], profile_.resolutionCount - 1);
    }
}

bool EmulatedCamera::Streaming() const
{
    std::lock_guard lock(mutex_);
    return open_ && !gone_ && running_ && !paused_ && ModelStreaming();
}

// Models other than G have no limit. Writing 2 to register 0x0A00 lets two frames through, then
// this returns false until the register is written again. The register follows the count down, so
// the host can read how many are left.
bool EmulatedCamera::TakeFrameSlot()
{
    std::lock_guard lock(mutex_);
    if (profile_.letter != 'G' || triggerCount_ == 0xFFFF)
        return true;
    if (triggerCount_ == 0)
        return false;
    --triggerCount_;
    cam_[0x0A00] = triggerCount_;
    return true;
}

FrameLayout EmulatedCamera::Layout() const
{
    std::lock_guard lock(mutex_);
    return ModelLayout();
}

double EmulatedCamera::ExposureUs() const
{
    std::lock_guard lock(mutex_);
    return ModelExposureUs();
}

double EmulatedCamera::GainPercent() const
{
    std::lock_guard lock(mutex_);
    return ModelGainPercent();
}

// The slower of readout and exposure sets the pace: at 30 frames a second an exposure of 10000 us
// gives 33333 us, and one of 50000 us gives 50000. A frame rate of 0 is taken as 1 to avoid
// dividing by zero.
uint64_t EmulatedCamera::FrameIntervalUs() const
{
    std::lock_guard lock(mutex_);
    const uint32_t fps = profile_.maxFrameRate[std::min<uint32_t>(Mode(), 2)];
    const double readout = 1e6 / std::max<uint32_t>(fps, 1);
    return static_cast<uint64_t>(std::max(readout, ModelExposureUs()));
}

// Writes two blocks of three 64-bit sums straight after the pixels, exposure at offset 0 and white
// balance at 24. The frame must already be rendered but not yet tone mapped, and mutex_ must not
// be held, as it is locked here for each rectangle.
void EmulatedCamera::WriteIspSums(const SceneView& view, std::span<uint8_t> frame,
                                  uint64_t pixelBytes, const float sensorResponse[3]) const
{
    if (frame.size() < pixelBytes + IspSumsBytes)
        return;
    // The rectangles the driver wrote: x / 4, y, width / 4, height, auto exposure first, then
    // white balance.
    static constexpr uint16_t kRects[2][4] = {{0x7200, 0x7400, 0x7600, 0x7800},
                                              {0x3200, 0x3400, 0x3600, 0x3800}};
    uint8_t* t = frame.data() + pixelBytes;
    for (int k = 0; k < 2; ++k) {
        // The lock covers only the copying of the rectangle, so host requests are not held up
        // while samples are rendered and summed.
        uint32_t x, y, w, h;
        {
            std::lock_guard lock(mutex_);
            x = uint32_t{cam_[kRects[k][0]]} * 4;
            y = cam_[kRects[k][1]];
            w = uint32_t{cam_[kRects[k][2]]} * 4;
            h = cam_[kRects[k][3]];
        }
        // A white-balance rectangle that is empty or starts outside the picture leaves these zeros
        // as its result.
        int64_t sums[3] = {0, 0, 0};
        if (k == 0) {
            SumRectColours(view, frame, x, y, w, h, profile_.bitDepth, sums);
        } else if (x < view.width && y < view.height && w > 0 && h > 0) {
            // The white-balance statistics are taken ahead of the processor's own gains: the
            // driver measures the sensor's colour there and sets the gains from it. Sums of
            // the gained (and perhaps clipped) samples would make each one-shot balance undo
            // the one before. The rectangle is rendered again as the sensor sees it.
            w = std::min(w, view.width - x);
            h = std::min(h, view.height - y);
            // y counts from the bottom row. In a picture 1000 rows high, y 100 and height 200
            // start at stored row 700.
            const uint32_t firstRow = view.height - y - h; // rows are stored top first
            SceneView sensor = view;
            sensor.left += x;
            sensor.top += firstRow;
            sensor.width = w;
            sensor.height = h;
            // The sub-window starts on another site of the colour mosaic when it starts on an
            // odd row or column.
            sensor.bayer =
                static_cast<uint8_t>(view.bayer ^ ((firstRow & 1) ? 1 : 0) ^ ((x & 1) ? 2 : 0));
            // Puts back the response saved before the driver's gains, and the default mix below
            // takes out the colour matrix as well, so neither of them colours these sums.
            std::copy(sensorResponse, sensorResponse + 3, sensor.response);
            const SceneView plain;
            std::copy(std::begin(plain.mix), std::end(plain.mix), sensor.mix);
            // A buffer of its own, so the second rendering leaves the frame being sent untouched.
            std::vector<uint8_t> samples(size_t{w} * h * view.bytesPerPixel);
            RenderScene(sensor, samples);
            SumRectColours(sensor, samples, 0, 0, w, h, profile_.bitDepth, sums);
        }
        std::memcpy(t + 24 * k, sums, sizeof sums);
    }
}

// Replaces each sample by its table entry. The table is copied under the lock, so a chunk arriving
// from the host cannot change it halfway through a frame.
void EmulatedCamera::ApplyToneTable(const FrameLayout& layout, std::span<uint8_t> samples) const
{
    std::vector<uint16_t> table;
    {
        std::lock_guard lock(mutex_);
        if (cam_[kToneEnableRegister] == 0 || toneEntries_ == 0)
            return;
        table.assign(tone_.begin(), tone_.begin() + toneEntries_);
    }
    const uint32_t native = std::max<uint32_t>(profile_.bitDepth, 8);
    const uint32_t depth = layout.bitDepth;
    if (depth > native)
        return;
    // The table is indexed at the sensor's full depth. With 12 native bits and 8-bit output the
    // shift is 4: sample 100 looks up entry 1600, and a stored 1700 comes back as 106.
    const uint32_t shift = native - depth;
    const uint32_t top = (1u << depth) - 1;
    const size_t last = table.size() - 1;
    const auto map = [&](uint32_t s) {
        // A sample past the end of a partly loaded table takes its last entry.
        const uint32_t v = table[std::min<size_t>(size_t{s} << shift, last)] >> shift;
        // Entries are 16 bits wide and may exceed the output depth; without the cap a bright
        // sample would wrap to a dark one.
        return std::min(v, top);
    };
    if (layout.bytesPerPixel == 2) {
        // Samples are stored low byte first; the i + 1 test leaves an odd last byte alone.
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            const uint32_t v = map(samples[i] | samples[i + 1] << 8);
            samples[i] = static_cast<uint8_t>(v);
            samples[i + 1] = static_cast<uint8_t>(v >> 8);
        }
    } else {
        for (uint8_t& s : samples)
            s = static_cast<uint8_t>(map(s));
    }
}

// Builds a frame in the order scene, statistics, tone table, trailer. With pixels false only the
// trailer fields are written, and the rest of the buffer keeps what it held. A buffer smaller than
// the layout is left untouched. mutex_ is taken in short scopes, since the two image processor
// steps lock it themselves.
void EmulatedCamera::RenderFrame(const FrameLayout& layout, uint64_t frame, uint64_t timeUs,
                                 std::span<uint8_t> out, bool pixels) const
{
    const uint64_t total = layout.Bytes();
    if (out.size() < total)
        return;
    if (pixels) {
        SceneView view;
        {
            std::lock_guard lock(mutex_);
            view.sensorWidth = profile_.resolutions[0].width;
            view.sensorHeight = profile_.resolutions[0].height;
            // A 30000 us exposure at 100 percent gain is a signal of 1.0; 15000 us at 400 percent
            // gives 2.0.
            view.signal = ModelExposureUs() / 30000.0 * ModelGainPercent() / 100.0;
            view.gain = ModelGainPercent() / 100.0;
            view.defocus = options_.defocus;
            if (options_.panning)
                StagePath(frame, view.sensorWidth, view.sensorHeight, view.panU, view.panV);
            // Added to the defocus from the options, so moving the motor cannot remove blur that
            // was asked for there.
            if (focus_.Present())
                view.defocus += focus_.Blur(std::chrono::steady_clock::now(), options_.timeScale);
        }
        view.left = layout.left;
        view.top = layout.top;
        view.bin = layout.bin;
        view.width = layout.width;
        view.height = layout.height;
        view.bytesPerPixel = layout.bytesPerPixel;
        view.bitDepth = layout.bitDepth;
        view.bayer = profile_.bayer;
        SetBalancedResponse(view, profile_.whiteBalance);
        // Saved before the driver's gains are multiplied in below; WriteIspSums needs the colour
        // as the sensor gives it.
        const float sensorResponse[3] = {view.response[0], view.response[1], view.response[2]};
        if (layout.ispStats) {
            // The camera's image processor applies what the driver gave it to the samples it
            // sends: the white-balance gains (256 = 1), then the colour matrix, which carries
            // the hue and saturation. A matrix never written (all zero) leaves the colours.
            std::lock_guard lock(mutex_);
            const uint16_t gains[3] = {cam_[0xD400], cam_[0xD600], cam_[0xD800]};
            // Registers start at 0, so gains not yet written would turn the picture black; one
            // zero is enough to leave all three out. A gain of 512 doubles its colour.
            if (gains[0] != 0 && gains[1] != 0 && gains[2] != 0)
                for (int c = 0; c < 3; ++c)
                    view.response[c] *= static_cast<float>(gains[c]) / 256.0f;
            float mix[9];
            bool written = false;
            for (int k = 0; k < 9; ++k) {
                mix[k] = static_cast<float>(MatrixFromRegister(cam_[kIspMatrixRegisters[k]]));
                written = written || cam_[kIspMatrixRegisters[k]] != 0;
            }
            if (written)
                std::copy(mix, mix + 9, view.mix);
        }
        view.frame = frame;
        RenderScene(view, out);
        const uint64_t pixelBytes = uint64_t{layout.width} * layout.height * layout.bytesPerPixel;
        // Clears all that follows the pixels, so a reused buffer does not send an older frame's
        // sums or trailer.
        std::memset(out.data() + pixelBytes, 0, static_cast<size_t>(total - pixelBytes));
        if (layout.ispStats) {
            // The sums are measured ahead of the tone table, as the processor's statistics are.
            WriteIspSums(view, out.first(static_cast<size_t>(total)), pixelBytes, sensorResponse);
            ApplyToneTable(layout, out.first(static_cast<size_t>(pixelBytes)));
        }
    }
    const auto frameSpan = out.first(static_cast<size_t>(total));
    if (layout.trailer.stamped) {
        WriteTrailer(layout.trailer, frameSpan, static_cast<uint32_t>(frame),
                     static_cast<uint64_t>(static_cast<double>(timeUs) * layout.timeUnitsPerUs));
    } else if (layout.trailer.size >= 4 + (layout.ispStats ? IspSumsBytes : 0)) {
        // Unstamped trailers still count frames, as the firmware does (after the image
        // processor's sums when it has them).
        uint8_t* t =
            frameSpan.data() + total - layout.trailer.size + (layout.ispStats ? IspSumsBytes : 0);
        // The low 32 bits of the frame number, low byte first: frame 258 is stored as 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i)
            t[i] = static_cast<uint8_t>(frame >> (8 * i));
    }
}

} // namespace pelmora::emu
