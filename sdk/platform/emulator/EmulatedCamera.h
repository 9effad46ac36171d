// EmulatedCamera: the pure model of one emulated USB camera: its firmware's answers, registers,
// memories and frames.
#pragma once

#include "sdk/device/Authentication.h"
#include "sdk/device/FrameTrailer.h"
#include "sdk/device/models/ModelProfile.h"
#include "sdk/platform/DeviceTransport.h"
#include "sdk/platform/emulator/EmulatedFocusMotor.h"
#include "sdk/platform/emulator/EmulatedMemory.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace pelmora::emu {

// Faults follow a fixed schedule, by frame number since the stream began.
enum class FaultKind {
    ShortBlock,  // the frame's data ends `param` bytes in; the rest is lost
    Timeout,     // nothing is sent for `param` milliseconds before the frame
    Stall,       // the frame pipe halts `param` bytes into the frame
    Disconnect,  // the device leaves the bus before the frame
    BridgeShort, // the frame's last data block comes `param` bytes short and the rest follows
};

struct Fault {
    uint64_t frame = 0;
    FaultKind kind = FaultKind::ShortBlock;
    uint32_t param = 0;
};

struct EmulatorOptions {
    bool pacing = true;       // frames at the camera's own rate; off: as fast as they are read
    double timeScale = 1.0;   // the host's pauses between requests (0: none, for tests)
    bool staticScene = false; // render the picture once and send it again (benchmarks)
    double defocus = 0.0;     // blur of the scene's edges, in sensor pixels
    bool panning = false;     // the field wanders over the scene, as on a moving stage
    std::vector<Fault> faults;
};

// What the device sends per frame, from its registers.
struct SceneView;

struct FrameLayout {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 1;
    uint32_t bitDepth = 8;
    uint32_t extraBytes = 0; // after the pixels, before the trailer
    TrailerLayout trailer;
    double timeUnitsPerUs = 1.0; // raw time stamp units per microsecond
    uint32_t left = 0, top = 0;  // readout origin in output pixels
    uint32_t bin = 1;
    // The camera's image processor puts its statistics sums at the start of the trailer.
    bool ispStats = false;
    bool bridgeZlp =
        false; // the bridge ends frames not a multiple of 16384 with a zero-length block
    uint64_t Bytes() const
    {
        return uint64_t{width} * height * bytesPerPixel + extraBytes + trailer.size;
    }
};

class EmulatedCamera {
public:
    EmulatedCamera(const ModelProfile& profile, uint16_t productId, uint32_t serial);

    const ModelProfile& Profile() const { return profile_; }
    uint16_t ProductId() const { return productId_; }
    uint16_t Revision() const { return kRevision; }
    bool Usb3() const { return usb3_; }
    uint32_t MaxPacket() const { return usb3_ ? 1024 : 512; }

    // One open at a time, as the real link is exclusive. An open starts a new
    // session (mask of session word 0 until the self check).
    bool TryOpen();
    void Close();
    // The replug generation; a link opened in an older one sees the device gone.
    uint64_t Generation() const;
    void Replug();
    bool Gone(uint64_t generation) const;
    void Disconnect();

    // One vendor request as the firmware answers it.
    HRESULT Request(const VendorRequest& req, void* data, uint32_t length, uint32_t* transferred);

    // Frame production.
    bool Streaming() const;
    // Takes one frame of an armed trigger count (always true while free-running).
    bool TakeFrameSlot();
    FrameLayout Layout() const;
    uint64_t FrameIntervalUs() const;
    // Increments each time the frame memory is flushed (the stream restarts there).
    uint64_t FlushCount() const;
    // Pixels, extra bytes and trailer of frame `frame` into out (Layout().Bytes() bytes).
    // The image processor's red, green and blue sums over the auto-exposure and white-balance
    // rectangles, as six 64-bit words right after the samples; the white-balance sums are of
    // the sensor's own colour (sensorResponse, before the processor's gains).
    static constexpr uint32_t IspSumsBytes = 48;
    void WriteIspSums(const SceneView& view, std::span<uint8_t> frame, uint64_t pixelBytes,
                      const float sensorResponse[3]) const;
    void RenderFrame(const FrameLayout& layout, uint64_t frame, uint64_t timeUs,
                     std::span<uint8_t> out, bool pixels) const;
    // The image processor's tone table (gamma, contrast, brightness as the driver built it) over
    // the samples, once the driver enabled it and sent a table: entries are indexed and valued
    // at the sensor's native depth, whatever depth the frame is sent at.
    void ApplyToneTable(const FrameLayout& layout, std::span<uint8_t> samples) const;

    // What the registers say, for tests and tools.
    double ExposureUs() const;
    double GainPercent() const;
    uint16_t CameraRegister(uint16_t reg) const;
    uint16_t SensorRegister(uint16_t reg) const;
    uint16_t BridgeRegister(uint16_t reg) const;
    uint16_t SessionWord() const;
    uint16_t LedState(uint16_t led) const;
    // The sensor's temperature, which follows the cooler over seconds on the emulated clock.
    int32_t TemperatureTenths() const;
    // Where the focus motor stands now, in steps (models with a focus motor).
    int32_t FocusPosition() const;
    // The next packet of the event pipe, when the camera has one to send: the motor came to rest,
    // or the host fed the pipe (a packet of code 255 that means nothing, to end a read).
    static constexpr uint8_t kEventPipe = 2; // read at IN endpoint 0x82
    static constexpr uint32_t kEventPacketBytes = 256;
    static constexpr uint8_t kEventFocusStopped = 0x84;
    static constexpr uint8_t kEventNothing = 255;
    bool TakeEvent(std::array<uint8_t, kEventPacketBytes>& packet);
    // A copy of a flash image (0 firmware, 1 FPGA) as written so far.
    std::vector<uint8_t> FlashContents(uint16_t target) const;

    EmulatorOptions Options() const;
    void SetOptions(const EmulatorOptions& options);
    // Increments with every SetOptions, so a link copies the options only when they change.
    uint64_t OptionsVersion() const;
    double TimeScale() const;

    static constexpr uint16_t kRevision = 0x0110;

private:
    HRESULT Dispatch(const VendorRequest& req, uint8_t* data, uint32_t length, uint32_t* got);
    void WriteRegister(uint8_t request, uint16_t reg, uint16_t value);
    uint16_t ReadRegister(uint16_t reg) const;
    bool ValidChallengeCode(uint8_t code) const;
    bool ValidAnswerCode(uint8_t code) const;
    uint32_t Mode() const;
    // Per-model readings of the registers (EmulatedCameraModels.cpp).
    bool ModelStreaming() const;
    FrameLayout ModelLayout() const;
    double ModelExposureUs() const;
    double ModelGainPercent() const;
    // The cooler's thermal state, under the lock: the sensor temperature moved on to now, and
    // the voltage the cooler draws for it.
    double SensorTenthsLocked() const;
    uint16_t CoolerVoltageLocked() const;
    // The focus registers, under the lock (false: not one of them, or no motor).
    bool WriteFocusRegisterLocked(uint16_t reg, uint16_t value);
    bool ReadFocusRegisterLocked(uint16_t reg, uint16_t* value) const;

    const ModelProfile& profile_;
    const uint16_t productId_;
    const bool usb3_;
    const int32_t fpga_;

    mutable std::mutex mutex_;
    bool open_ = false;
    bool gone_ = false;
    uint64_t generation_ = 0;
    uint16_t session_ = 0;
    Challenge challenge_{};
    bool challengeSet_ = false;
    bool running_ = false; // legacy init 3 seen, not stopped since
    bool paused_ = false;
    bool sensorReset_ = false;
    uint16_t triggerCount_ = 0xFFFF;
    uint64_t flushes_ = 0;
    uint16_t heartbeat_ = 0;
    uint32_t eventFeeds_ = 0; // packets the host asked for on the event pipe, not yet sent
    uint8_t hardwareEvents_[256] = {};
    uint16_t leds_[256] = {};
    std::chrono::steady_clock::time_point pulseUntil_{};
    mutable double sensorTenths_ = 250; // the room's 25.0 C until a cooler pulls it down
    mutable std::chrono::steady_clock::time_point thermalAt_{};
    std::vector<uint16_t> cam_;
    std::vector<uint16_t> sensor_;
    std::vector<uint16_t> bridge_;
    std::vector<uint8_t> uart_;
    std::vector<uint16_t> tone_; // the tone table as sent, chunk by chunk
    uint32_t toneEntries_ = 0;   // entries sent so far (0: no table)
    EmulatedMemory memory_;
    mutable EmulatedFocusMotor focus_;
    EmulatorOptions options_;
    uint64_t optionsVersion_ = 0;
};

} // namespace pelmora::emu
