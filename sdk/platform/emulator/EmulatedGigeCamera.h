// EmulatedGigeCamera: the pure model of one emulated GigE camera: its description, its answers to
// commands and its frames.
#pragma once

#include "sdk/device/gige/CommandWire.h"
#include "sdk/device/gige/GCamInfo.h"
#include "sdk/platform/emulator/EmulatedIoLines.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace pelmora::emu {

struct GigeCameraSpec {
    char letter = 'G';                             // the model profile behind picture and ranges
    uint32_t serial = 1;                           // makes the id and MAC unique
    std::vector<gige::GigeResolution> resolutions; // empty: the profile's
    uint8_t headerKind = 0;
    bool deep = true;  // 12-bit samples in two bytes; false: 8-bit samples
    bool mono = false; // a monochrome sensor of the profile's size (no colour filter)
    double fps = 0;    // frame pacing; 0: as fast as the host acknowledges
    // The link's rate in bytes per second (0: as fast as loopback goes); a
    // 10 Gb/s camera sends about 1.2e9.
    double linkBytesPerSecond = 0;
    bool staticScene = false; // draw the picture once and send it again (benchmarks)
    // The camera leaves the network once it has sent this many frames (0: never).
    uint32_t leaveAfterFrames = 0;
    // Steps of the camera's own light source above off (0: it has none).
    uint32_t lightSourceSteps = 0;
};

// Faults of the command channel, by command sequence number.
enum class GigeCommandFaultKind {
    DropAnswer,    // the first answer is lost; a resend is answered
    WrongSequence, // the first answer carries another sequence number
};
struct GigeCommandFault {
    uint32_t sequence = 0;
    GigeCommandFaultKind kind = GigeCommandFaultKind::DropAnswer;
};

// What one frame on the stream holds: pixels of the readout, then the trailer.
struct GigeFrameGeometry {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t left = 0; // readout origin, output pixels
    uint32_t top = 0;
    uint32_t bin = 1;
    uint32_t bytesPerPixel = 2;
    uint32_t bitDepth = 12;
    uint64_t PixelBytes() const { return uint64_t{width} * height * bytesPerPixel; }
};

// The camera's frame trailer: the exposure time the frame was taken with (us), time stamp (us),
// frame number, exposure times gain (ms) and gain.
constexpr uint32_t kEmulatedGigeTrailer = 20;

// A command as the camera received it.
struct GigeReceivedCommand {
    uint32_t id = 0;
    uint32_t sequence = 0;
    gige::BlockPayload block{};
    std::vector<uint8_t> payload;
};

class EmulatedGigeCamera {
public:
    explicit EmulatedGigeCamera(const GigeCameraSpec& spec);

    const GigeCameraSpec& Spec() const { return spec_; }
    // The discovery answer's description, with the camera's ports.
    gige::GCamInfo Describe(uint16_t commandPort, uint16_t streamPort) const;

    // One datagram from the host on the command port; the datagrams answered.
    std::vector<std::vector<uint8_t>> OnCommand(std::span<const uint8_t> datagram);
    // Notifications the camera sends on its own while open (temperature).
    std::vector<std::vector<uint8_t>> Periodic();
    void SetCommandFaults(std::vector<GigeCommandFault> faults);

    // Stream state.
    bool Opened() const;
    bool Paused() const;
    // Takes one frame: always while free-running, one trigger unit in trigger mode.
    bool TakeFrame();
    GigeFrameGeometry Geometry() const;
    uint64_t FrameBytes(const GigeFrameGeometry& g) const
    {
        return g.PixelBytes() + kEmulatedGigeTrailer;
    }
    // Pixels and trailer of frame fno into out (resized to FrameBytes).
    void RenderFrame(const GigeFrameGeometry& g, uint32_t fno, uint64_t timeUs,
                     std::vector<uint8_t>& out) const;

    // What the host has written.
    uint32_t ExposureUs() const;
    uint32_t GainPercent() const;
    uint32_t Value(uint32_t id) const;
    std::vector<uint8_t> Bytes(uint32_t id) const;
    std::string Name() const;
    std::vector<GigeReceivedCommand> Commands() const;
    uint32_t Acks() const;
    // Bytes the camera answers the next UART read with.
    void QueueUart(std::vector<uint8_t> bytes);
    void SetTemperature(int32_t tenths);

private:
    std::vector<uint8_t> Execute(const gige::HostCommand& c);

    const GigeCameraSpec spec_;
    std::vector<gige::GigeResolution> resolutions_;
    mutable std::mutex mutex_;
    bool opened_ = false;
    bool paused_ = false;
    uint32_t triggerMode_ = 0;
    uint32_t triggerCount_ = 0;
    uint32_t exposure_;
    uint32_t gain_;
    uint32_t resolution_ = 0;
    gige::BlockPayload roi_{};
    int32_t temperature_ = 215;
    std::string name_;
    std::map<uint32_t, uint32_t> values_;
    std::map<uint32_t, std::vector<uint8_t>> bytes_;
    EmulatedIoLines ioLines_;
    std::vector<uint8_t> uartOut_;
    std::vector<GigeReceivedCommand> log_;
    std::vector<GigeCommandFault> faults_;
    bool haveLast_ = false;
    uint32_t lastSequence_ = 0;
    std::vector<uint8_t> lastAnswer_;
    uint32_t acks_ = 0;
};

} // namespace pelmora::emu
