// CModelA: model A's exposure, gain and speed, its reset and start-up, still switch and frame read.
#include "sdk/device/models/CModelA.h"

#include "sdk/device/VendorRequests.h"
#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelTables.h"

namespace pelmora {

// Drives the model A camera by turning exposure, gain and speed into lists of sensor register
// pairs and sending each list through SensorTable. WriteSpeed computes the line length that
// WriteExposure needs, so speed has to be set before exposure. StartCamera stores the resolution
// index and runs ResetHW, which resets the sensor, waits for it to answer and loads its tables in
// a fixed order. SetStillMode changes resolution without that reset. CurrentFrame derives the
// frame geometry that GrabOneFrame passes on to the read.
const TrailerLayout CModelA::kTrailer{4, false, 0, 0, 1.0};

CModelA::CModelA(const ModelRecord* model, std::u16string_view id, Implcfg* settings)
    : ModelBase(*FindModelProfile('A'), model, id, settings)
{
}

HRESULT CModelA::WriteExposure(uint32_t us)
{
    // The request is kept before the write, so SetStillMode can convert it again after the line
    // length changes.
    exposure_ = us;
    const ExposureTiming t = AExposure(us, lineLength_, Mode());
    // Both 17-bit values go out low byte first with the top bit in a third register: a frame
    // length of 0x12345 becomes 0x45, 0x23 and 1. Higher bits are dropped.
    const RegisterPair pairs[] = {{0x3007, 1},
                                  {0x302C, static_cast<uint16_t>(t.frameLength & 0xFF)},
                                  {0x302D, static_cast<uint16_t>((t.frameLength >> 8) & 0xFF)},
                                  {0x302E, static_cast<uint16_t>((t.frameLength >> 16) & 1)},
                                  {0x3034, static_cast<uint16_t>(t.shutter & 0xFF)},
                                  {0x3035, static_cast<uint16_t>((t.shutter >> 8) & 0xFF)},
                                  {0x3036, static_cast<uint16_t>((t.shutter >> 16) & 1)},
                                  {0x3007, 0}};
    return SensorTable(pairs);
}

HRESULT CModelA::WriteGain(uint16_t percent)
{
    gain_ = percent;
    const uint16_t v = AGainCode(percent);
    // The gain code is sent as 9 bits, so 0x123 goes out as 0x23 and 1.
    const RegisterPair pairs[] = {{0x3007, 1},
                                  {0x301F, static_cast<uint16_t>(v & 0xFF)},
                                  {0x3020, static_cast<uint16_t>((v >> 8) & 1)},
                                  {0x3007, 0}};
    return SensorTable(pairs);
}

HRESULT CModelA::WriteSpeed(uint16_t level)
{
    speed_ = level;
    // The line length depends on level, link, mode and depth, so a change in any of them calls for
    // another WriteSpeed. An exposure written earlier was computed from the old length.
    lineLength_ = ALineLength(level, Usb3Link(), Mode(), deep_);
    const RegisterPair pairs[] = {{0x3007, 1},
                                  {0x302F, static_cast<uint16_t>(lineLength_ & 0xFF)},
                                  {0x3030, static_cast<uint16_t>((lineLength_ >> 8) & 0xFF)},
                                  {0x3007, 0}};
    return SensorTable(pairs);
}

HRESULT CModelA::SetPixelDepth(bool deep)
{
    // Set before WriteSpeed, which reads deep_ to work out the line length.
    deep_ = deep;
    const HRESULT hr = WriteReg0200(deep ? 1 : 0);
    return Failed(hr) ? hr : WriteSpeed(speed_);
}

HRESULT CModelA::ReadCameraRevision(uint16_t* revision)
{
    return Registers().ReadReg(0xFEFF, revision);
}

HRESULT CModelA::ReadSonyI2C(uint16_t reg, uint8_t reply[2])
{
    // MaskedRead prepares the register address and length; just the request code is replaced.
    EncodedRequest r = MaskedRead(reg, Registers().Mask());
    r.req.request = Req::SonyI2cRead;
    uint32_t got = 0;
    const HRESULT hr = VenReq(r.req, reply, r.length, &got, true);
    // A transfer that succeeds with fewer than the two expected bytes counts as a failure, so
    // callers don't use a half-filled reply.
    if (Succeeded(hr) && got != 2)
        return HrFail;
    return hr;
}

HRESULT CModelA::ReadoutSetup()
{
    const uint32_t mode = Mode();
    // The pair list below does not return 0x3007 to 0. SetStillMode does so itself, and ResetHW
    // gets it from the last pair of WriteSpeed.
    HRESULT hr = Sensor(0x3007, 1);
    if (Succeeded(hr))
        hr = Registers().WriteReg2000(static_cast<uint16_t>(mode));
    if (Succeeded(hr))
        hr = SensorTable(tables::kAMode[mode == 1 ? 1 : 0]);
    if (Succeeded(hr))
        hr = WriteReg0200(deep_ ? 1 : 0);
    if (Failed(hr))
        return hr;
    // Mode 1 has its own values and every other mode shares the second set. The last pair carries
    // the mode number itself: mode 1 writes 0x31.
    const RegisterPair pairs[] = {{0x3004, 1},  {0x300D, static_cast<uint16_t>(mode == 1 ? 5 : 2)},
                                  {0x3059, 18}, {0x300E, static_cast<uint16_t>(mode == 1 ? 35 : 0)},
                                  {0x300F, 2},  {0x3010, static_cast<uint16_t>(mode == 1 ? 1 : 0)},
                                  {0x3066, 6},  {0x3101, static_cast<uint16_t>(0x30 | mode)}};
    return SensorTable(pairs);
}

HRESULT CModelA::ResetHW()
{
    if (DevTraceOn())
        DevLog("%s", "ResetHW");
    HRESULT hr = Command(Req::SensorReset, 0, 0);
    if (Failed(hr))
        return hr;
    Sleep(30);
    bool ready = false;
    // 2000 / 30 + 1 gives 67 polls with 66 pauses of 30 ms between them, about two seconds besides
    // the time the reads take. A failed read uses up a poll but does not end the wait.
    for (int poll = 0; poll < 2000 / 30 + 1 && !ready; ++poll) {
        if (poll > 0)
            Sleep(30);
        uint8_t reply[2] = {};
        if (Failed(ReadSonyI2C(0x3037, reply)))
            continue;
        if (reply[1] != 8 && DevTraceOn())
            DevLog("%s: err, 0x%02hhx", "bReadSonyI2C", reply[0]);
        // Readiness rests on the first reply byte alone; the second only affects the trace.
        ready = reply[0] == 7;
    }
    if (!ready)
        return HrDeviceLost;
    hr = SensorTable(tables::kABase);
    if (Succeeded(hr))
        hr = SensorTable(tables::kASensor);
    if (Succeeded(hr))
        hr = ReadoutSetup();
    if (Succeeded(hr))
        hr = SensorTable(tables::kAModeTail);
    // WriteSpeed also refreshes lineLength_ for the mode just loaded, so a later WriteExposure
    // computes from the right length.
    if (Succeeded(hr))
        hr = WriteSpeed(speed_);
    if (Succeeded(hr))
        hr = SensorTable(tables::kAClosing);
    return hr;
}

HRESULT CModelA::InitDevice()
{
    bool opened = false;
    return OpenOnce(true, &opened);
}

HRESULT CModelA::StartCamera(uint8_t resolutionIndex)
{
    // The index goes first because the steps of ResetHW choose their tables and values by Mode().
    SetResolutionIndex(resolutionIndex);
    return ResetHW();
}

HRESULT CModelA::StopCamera()
{
    return SensorTable(tables::kABase);
}

HRESULT CModelA::SetStillMode(uint8_t resolutionIndex, bool still)
{
    SetResolutionIndex(resolutionIndex);
    HRESULT hr = ReadoutSetup();
    if (Succeeded(hr))
        hr = SensorTable(tables::kAModeTail);
    if (Succeeded(hr))
        hr = Sensor(0x3007, 0);
    if (Failed(hr))
        return hr;
    if (still) {
        hr = WriteSpeed(0);
        if (Failed(hr))
            return hr;
        Sleep(5);
        // Exposure follows speed because it is counted in the line length WriteSpeed has just
        // replaced.
        hr = WriteExposure(exposure_);
    } else {
        hr = ReapplySpeed();
    }
    if (Failed(hr))
        return hr;
    const RegisterPair closing[] = {{0x305E, 10}, {0x3000, 6},  {0xFFFF, 3},
                                    {0x3000, 0},  {0xFFFF, 25}, {0x3008, 0}};
    return SensorTable(closing);
}

GrabbedFrame CModelA::CurrentFrame()
{
    const ModelResolutionEntry& r = profile_.resolutions[Mode() == 1 ? 1 : 0];
    const uint32_t bpp = deep_ ? 2 : 1;
    // The byte count includes the trailer: 1000 by 1000 pixels at two bytes each would give
    // 2000004.
    return {r.width, r.height, bpp, r.width * r.height * bpp + kTrailer.size, {}};
}

int CModelA::GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t,
                          GrabbedFrame* frame)
{
    // The request flags play no part for this model: one read serves each request.
    const GrabbedFrame f = CurrentFrame();
    return ReadFrame(dest, destSize, stop, f.width << 8, f.width, f.height, f.bytesPerPixel, 0,
                     kTrailer, frame);
}

} // namespace pelmora
