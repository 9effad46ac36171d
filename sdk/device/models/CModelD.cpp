// CModelD: model D's exposure, gain and PLL speed, readout modes with bin or skip, start-up and
// frame read.
#include "sdk/device/models/CModelDEF.h"

#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelTables.h"

namespace pelmora {

// The profile lookup is dereferenced at once, so the profile table must hold an entry for 'D'.
CModelD::CModelD(const ModelRecord* model, std::u16string_view id, Implcfg* settings)
    : ModelBase(*FindModelProfile('D'), model, id, settings)
{
}

HRESULT CModelD::WriteExposure(uint32_t us)
{
    exposure_ = us;
    // The line count depends on speed, mode, link and skip, so a change to one of them calls for a
    // new exposure write. The count is sent as 20 bits: 70000 lines is 0x11170, which puts 1 in
    // register 8 and 0x1170 in register 9.
    const uint32_t lines = DExposureLines(us, speed_, Mode(), Usb3Link(), skip_);
    const HRESULT hr = WriteModelReg(8, static_cast<uint16_t>((lines >> 16) & 0xF));
    return Failed(hr) ? hr : WriteModelReg(9, static_cast<uint16_t>(lines & 0xFFFF));
}

HRESULT CModelD::WriteGain(uint16_t percent)
{
    gain_ = percent;
    const DGainCodes g = DGain(percent);
    const RegisterPair pairs[] = {{43, g.r43}, {44, g.r44}, {45, g.r45}, {46, g.r46}};
    return WriteModelTable(pairs);
}

HRESULT CModelD::WriteSpeed(uint16_t level)
{
    speed_ = level;
    // The multiplier sits in the high byte above a low byte of 1: 64 gives 64 * 256 + 1 = 16385,
    // the value StartCamera's reset table puts in register 17. Register 16 takes 81 before the
    // change and 83 after it.
    const RegisterPair pairs[] = {{16, 81},
                                  {17, static_cast<uint16_t>(DPllMultiplier(level) * 256 + 1)},
                                  {18, 7},
                                  {0xFFFF, 30},
                                  {16, 83}};
    return WriteModelTable(pairs);
}

HRESULT CModelD::ModeSetup()
{
    const uint32_t mode = Mode();
    const DModeSetup m = DMode(mode, Usb3Link(), skip_);
    HRESULT hr;
    // Mode 0 has a fixed table, while the other modes use the values from DMode. Register 5 gets
    // DMode's blanking in both cases.
    if (mode == 0) {
        hr = WriteModelTable(tables::kDMode0);
    } else {
        const RegisterPair pairs[] = {{4, m.reg4}, {3, m.reg3}, {34, m.reg34}, {35, m.reg34}};
        hr = WriteModelTable(pairs);
    }
    if (Succeeded(hr))
        hr = WriteModelReg(5, m.hblank);
    return Failed(hr) ? hr : WriteModelReg(6, 34);
}

HRESULT CModelD::WriteSkip(bool skip)
{
    // Both the mode registers and the exposure line count are computed from skip_, so it is stored
    // first and the exposure is reapplied after the mode set-up.
    skip_ = skip;
    const HRESULT hr = ModeSetup();
    return Failed(hr) ? hr : ReapplyExposure();
}

HRESULT CModelD::InitDevice()
{
    bool opened = false;
    const HRESULT hr = OpenOnce(false, &opened);
    // The port reset and its wait run only when OpenOnce reports that it opened the device.
    if (!opened)
        return hr;
    ResetPort();
    Sleep(50);
    hrOpen = HrOk;
    return hrOpen;
}

HRESULT CModelD::StartCamera(uint8_t resolutionIndex)
{
    // ModeSetup reads Mode(), so the resolution is selected before the tables are written.
    SetResolutionIndex(resolutionIndex);
    const RegisterPair reset[] = {{13, 1},  {0xFFFF, 30}, {13, 0}, {0xFFFF, 30},
                                  {16, 81}, {17, 16385},  {18, 7}, {0xFFFF, 30},
                                  {16, 83}, {0xFFFF, 10}, {73, 0}};
    HRESULT hr = WriteModelTable(reset);
    // The model's third product ids are a sensor variant without this switch.
    const uint16_t pid = ProductId();
    if (Succeeded(hr) && pid != 0x3511 && pid != 0x4511)
        hr = WriteModelReg(10, 0x8000);
    if (Succeeded(hr))
        hr = WriteModelReg(32, 16448);
    if (Succeeded(hr))
        hr = ModeSetup();
    if (Succeeded(hr))
        hr = WriteSpeed(speed_);
    // CurrentFrame and GrabOneFrame both use this flag, which keeps the announced size and the
    // bytes read in step.
    extraByte_ = GetRevision() > 2;
    return hr;
}

HRESULT CModelD::StopCamera()
{
    bLegacyInit(0);
    Sleep(10);
    const RegisterPair pairs[] = {{13, 1}, {0xFFFF, 30}, {13, 0}};
    return WriteModelTable(pairs);
}

HRESULT CModelD::SetStillMode(uint8_t resolutionIndex, bool still)
{
    SetResolutionIndex(resolutionIndex);
    Sleep(10);
    HRESULT hr;
    if (still) {
        // WriteSpeed stores level 0 in speed_, so the exposure that follows is computed for that
        // level.
        hr = WriteSpeed(0);
        if (Succeeded(hr))
            hr = WriteExposure(exposure_);
    } else {
        hr = ReapplySpeed();
    }
    if (Succeeded(hr))
        hr = ModeSetup();
    return Failed(hr) ? hr : WriteModelReg(11, 1);
}

GrabbedFrame CModelD::CurrentFrame()
{
    const ModelResolutionEntry& r = profile_.resolutions[std::min<uint32_t>(Mode(), 2)];
    return {r.width, r.height, 1, r.width * r.height + (extraByte_ ? 1u : 0u), {}};
}

int CModelD::GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t,
                          GrabbedFrame* frame)
{
    const GrabbedFrame f = CurrentFrame();
    // The block is 128 rows at one byte per pixel.
    return ReadFrame(dest, destSize, stop, f.width * 128, f.width, f.height, 1, extraByte_ ? 1 : 0,
                     kNoTrailer, frame);
}

} // namespace pelmora
