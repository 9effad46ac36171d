// CModelB: model B's exposure, gain and speed over the relay, its start-up, still switch and frame
// read.
#include "sdk/device/models/CModelBC.h"

#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelTables.h"

namespace pelmora {

// Runs the model B camera through two paths: sensor registers are written with Relay, and camera
// registers with Cam. Exposure uses both, the shutter going to the sensor and the frame length to
// the camera, computed from the line length WriteSpeed last stored. StartCamera and SetStillMode
// set the resolution, load ModePart, settle speed and pixel depth, and finish with StreamOn. Each
// sequence stops at its first failure and does not undo earlier writes.
const TrailerLayout CModelB::kTrailer{4, false, 0, 0, 1.0};

CModelB::CModelB(const ModelRecord* model, std::u16string_view id, Implcfg* settings)
    : ModelBase(*FindModelProfile('B'), model, id, settings)
{
}

HRESULT CModelB::RelayTable(std::span<const RegisterPair> pairs)
{
    for (const RegisterPair& p : pairs) {
        // 0xFFFF marks a pause, not a register: the pair {0xFFFF, 10} sleeps 10 ms and writes
        // nothing.
        if (p.reg == 0xFFFF) {
            Sleep(p.value);
            continue;
        }
        const HRESULT hr = Relay(p.reg, p.value);
        if (Failed(hr))
            return hr;
    }
    return HrOk;
}

HRESULT CModelB::WriteExposure(uint32_t us)
{
    exposure_ = us;
    const ExposureTiming t = BExposure(us, lineLength_, Mode());
    // The shutter's low 16 bits go out as two bytes. The frame length is split into 16-bit halves,
    // high half first: 0x12345 is sent as 1 and 0x2345.
    HRESULT hr = Relay(11, static_cast<uint16_t>(t.shutter & 0xFF));
    if (Succeeded(hr))
        hr = Relay(12, static_cast<uint16_t>((t.shutter >> 8) & 0xFF));
    if (Succeeded(hr))
        hr = Cam(0x4000, static_cast<uint16_t>(t.frameLength >> 16));
    if (Succeeded(hr))
        hr = Cam(0x5000, static_cast<uint16_t>(t.frameLength & 0xFFFF));
    return hr;
}

HRESULT CModelB::WriteGain(uint16_t percent)
{
    gain_ = percent;
    const uint16_t v = BGainCode(percent);
    // Eleven bits of the gain code are used: 0x4D2 goes out as 0xD2 in register 9 and 4 in
    // register 10.
    const HRESULT hr = Relay(9, v & 0xFF);
    return Failed(hr) ? hr : Relay(10, (v >> 8) & 0x7);
}

HRESULT CModelB::WriteSpeed(uint16_t level)
{
    speed_ = level;
    // Kept for WriteExposure, which must run again after a change here for the shutter to match.
    lineLength_ = BLineLength(level, Usb3Link(), Mode(), deep_);
    return Cam(0x8000, static_cast<uint16_t>(lineLength_));
}

HRESULT CModelB::SetPixelDepth(bool deep)
{
    // Stored first, since the line length worked out by WriteSpeed depends on it.
    deep_ = deep;
    const HRESULT hr = WriteReg0200(deep ? 1 : 0);
    return Failed(hr) ? hr : WriteSpeed(speed_);
}

HRESULT CModelB::ReadCameraRevision(uint16_t* revision)
{
    return Registers().ReadReg(0xFEFF, revision);
}

HRESULT CModelB::ModePart()
{
    // Mode 1 alone takes the first value of each pair; any other mode takes the second.
    const bool binned = Mode() == 1;
    const RegisterPair mode[] = {{3, static_cast<uint16_t>(binned ? 51 : 0)},
                                 {4, static_cast<uint16_t>(binned ? 137 : 0)},
                                 {5, static_cast<uint16_t>(binned ? 77 : 7)},
                                 {182, static_cast<uint16_t>(binned ? 103 : 71)},
                                 {69, 0},
                                 {850, 60},
                                 {851, 0},
                                 {854, 59},
                                 {855, 0}};
    HRESULT hr = RelayTable(mode);
    if (Succeeded(hr))
        hr = RelayTable(tables::kBSensor33);
    if (Succeeded(hr))
        hr = RelayTable(tables::kBSensor48);
    if (Succeeded(hr))
        hr = Registers().WriteReg2000(binned ? 1 : 0);
    // The pause is taken only when every write before it has succeeded.
    if (Succeeded(hr))
        Sleep(10);
    return hr;
}

HRESULT CModelB::StreamOn()
{
    // The order and the pauses are part of the sequence: register 0 takes 6, then 4 after 3 ms,
    // and register 1 is written 20 ms later. Callers load the mode and speed first.
    HRESULT hr = Cam(0x0A00, 1);
    if (Succeeded(hr))
        hr = Relay(0, 6);
    if (Failed(hr))
        return hr;
    Sleep(3);
    hr = Relay(0, 4);
    if (Failed(hr))
        return hr;
    Sleep(20);
    return Relay(1, 17);
}

HRESULT CModelB::InitDevice()
{
    bool opened = false;
    const HRESULT hr = OpenOnce(true, &opened);
    // Without a fresh open there is nothing to wait for, and the result of OpenOnce is passed on.
    if (!opened)
        return hr;
    if (Failed(PollRegister(0xFFFF, 0x1200, 30, 2000)))
        hrOpen = HrDeviceLost;
    return hrOpen;
}

HRESULT CModelB::StartCamera(uint8_t resolutionIndex)
{
    SetResolutionIndex(resolutionIndex);
    HRESULT hr = Relay(18, 0);
    if (Succeeded(hr))
        hr = ModePart();
    if (Succeeded(hr))
        hr = WriteSpeed(speed_);
    if (Succeeded(hr))
        hr = WriteReg0200(deep_ ? 1 : 0);
    return Failed(hr) ? hr : StreamOn();
}

HRESULT CModelB::StopCamera()
{
    const HRESULT hr = Cam(0x0A00, 0);
    return Failed(hr) ? hr : Relay(0, 3);
}

HRESULT CModelB::SetStillMode(uint8_t resolutionIndex, bool still)
{
    SetResolutionIndex(resolutionIndex);
    HRESULT hr = WriteReg0200(deep_ ? 1 : 0);
    if (Succeeded(hr))
        hr = ModePart();
    if (Failed(hr))
        return hr;
    if (still) {
        // The mode may have changed, so the line length is recomputed at the same speed level
        // before the exposure is converted from it.
        hr = WriteSpeed(speed_);
        if (Failed(hr))
            return hr;
        Sleep(5);
        hr = WriteExposure(exposure_);
    } else {
        hr = ReapplySpeed();
    }
    return Failed(hr) ? hr : StreamOn();
}

GrabbedFrame CModelB::CurrentFrame()
{
    // Mode 1 picks the second resolution entry and all other modes the first, matching the choice
    // in ModePart.
    const ModelResolutionEntry& r = profile_.resolutions[Mode() == 1 ? 1 : 0];
    const uint32_t bpp = deep_ ? 2 : 1;
    return {r.width, r.height, bpp, r.width * r.height * bpp + kTrailer.size, {}};
}

int CModelB::GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                          GrabbedFrame* frame)
{
    const GrabbedFrame f = CurrentFrame();
    int r = ReadFrame(dest, destSize, stop, f.width << 7, f.width, f.height, f.bytesPerPixel, 0,
                      kTrailer, frame);
    // The frame under way when the request came may predate it: keep the next.
    if (r == 1 && (requestFlags & kRequestSecondRead) != 0)
        r = ReadFrame(dest, destSize, stop, f.width << 7, f.width, f.height, f.bytesPerPixel, 0,
                      kTrailer, frame);
    return r;
}

} // namespace pelmora
