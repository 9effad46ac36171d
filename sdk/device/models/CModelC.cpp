// CModelC: model C's exposure, gain and speed over the relay registers, start-up, sharpening and
// frame read.
#include "sdk/device/models/CModelBC.h"

#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelTables.h"

namespace pelmora {

// Operates the model C camera, whose sensor writes are packed into camera registers by Relay.
// InitDevice reads the FPGA version into fpga_, and that value then decides the trailer, some mode
// registers, sharpening support and the last start-up writes. StartCamera loads the tables, mode
// and speed with 0x0A00 at 0, then writes 0xFFFF there and sets the image processing registers.
// SetStillMode repeats the mode part between a similar stop and start. WriteExposure relies on the
// line length left by WriteSpeed.
CModelC::CModelC(const ModelRecord* model, std::u16string_view id, Implcfg* settings)
    : ModelBase(*FindModelProfile('C'), model, id, settings)
{
}

TrailerLayout CModelC::TrailerFor(int32_t fpga)
{
    // Inside the range the last field changes at 1280: version 1279 gets 85.092 and 1280 gets
    // 98.18. Versions 512 and 4096 both fall to the 52-byte trailer.
    if (fpga >= 513 && fpga <= 4095)
        return {60, true, 4, 12, fpga < 1280 ? 85.092 : 98.18};
    return {52, false, 0, 0, 1.0};
}

HRESULT CModelC::Relay(uint16_t reg, uint8_t value)
{
    // Register 0x0B with value 0x34 becomes a write of 0x0B34 to 0x1000. A register above 0xFF
    // moves the target: 0x0123 goes to 0x1001 with 0x23 in the high byte.
    return Cam(static_cast<uint16_t>(0x1000 | (reg >> 8)),
               static_cast<uint16_t>((reg & 0xFF) << 8 | value));
}

HRESULT CModelC::WriteExposure(uint32_t us)
{
    exposure_ = us;
    const ExposureTiming t = CExposure(us, lineLength_, Mode());
    // Only the low 16 bits of the shutter are sent, low byte first, before the two halves of the
    // frame length.
    HRESULT hr = Relay(0x0B, static_cast<uint8_t>(t.shutter & 0xFF));
    if (Succeeded(hr))
        hr = Relay(0x0C, static_cast<uint8_t>((t.shutter >> 8) & 0xFF));
    if (Succeeded(hr))
        hr = Cam(0x4000, static_cast<uint16_t>(t.frameLength >> 16));
    if (Succeeded(hr))
        hr = Cam(0x5000, static_cast<uint16_t>(t.frameLength & 0xFFFF));
    return hr;
}

HRESULT CModelC::WriteGain(uint16_t percent)
{
    gain_ = percent;
    // Shares model B's gain code: the low byte goes to register 9 and the next three bits to
    // register 10.
    const uint16_t v = BGainCode(percent);
    const HRESULT hr = Relay(9, static_cast<uint8_t>(v & 0xFF));
    return Failed(hr) ? hr : Relay(10, static_cast<uint8_t>((v >> 8) & 0x7));
}

HRESULT CModelC::WriteSpeed(uint16_t level)
{
    speed_ = level;
    lineLength_ = CLineLength(level, Usb3Link(), Mode(), deep_);
    return Cam(0x8000, static_cast<uint16_t>(lineLength_));
}

HRESULT CModelC::SetPixelDepth(bool deep)
{
    // Must precede WriteSpeed, whose line length takes the depth into account.
    deep_ = deep;
    const HRESULT hr = Cam(0x0200, deep ? 1 : 0);
    return Failed(hr) ? hr : WriteSpeed(speed_);
}

bool CModelC::HasCameraUsm()
{
    // 0x600 is 1536, the same lower bound at which StartCamera writes 0xBE00.
    return static_cast<uint16_t>(fpga_) >= 0x600;
}

HRESULT CModelC::WriteUsm(uint16_t amount)
{
    // Integer division scales the amount down, so 100 is sent as 33 and anything below 3 as 0.
    // Both registers get the same value.
    const HRESULT hr = Cam(0xBC00, amount / 3);
    return Failed(hr) ? hr : Cam(0xBD00, amount / 3);
}

HRESULT CModelC::ReadCameraRevision(uint16_t* revision)
{
    // Nothing is read from the camera here: the answer is the version InitDevice stored. A null
    // pointer is accepted and still gives HrOk.
    if (revision != nullptr)
        *revision = static_cast<uint16_t>(fpga_);
    return HrOk;
}

HRESULT CModelC::ModeTable()
{
    // Clamped because the tables stop at index 2; a higher mode uses the last one.
    const uint32_t mode = std::min<uint32_t>(Mode(), 2);
    HRESULT hr = Table(tables::kCMode[mode]);
    // Mode 2 is complete with its table and has no version-dependent values.
    if (Failed(hr) || mode == 2)
        return hr;
    // Picks between two value sets: in mode 0, version 600 writes 1360 and 37, while version 515
    // writes 544 and 15.
    const bool newer = FpgaIn(516, 4095);
    if (mode == 0) {
        const RegisterPair pairs[] = {{0xA200, static_cast<uint16_t>(newer ? 1360 : 544)},
                                      {0xA600, static_cast<uint16_t>(newer ? 37 : 15)},
                                      {0xA400, 3648},
                                      {0xA800, 41},
                                      {0x2000, 0}};
        return Table(pairs);
    }
    const RegisterPair pairs[] = {{0xA200, static_cast<uint16_t>(newer ? 684 : 456)},
                                  {0xA600, static_cast<uint16_t>(newer ? 16 : 11)},
                                  {0xA800, static_cast<uint16_t>(newer ? 15 : 16)},
                                  {0xA400, 1824},
                                  {0x2000, 1}};
    return Table(pairs);
}

HRESULT CModelC::InitDevice()
{
    bool opened = false;
    const HRESULT hr = OpenOnce(true, &opened);
    if (!opened)
        return hr;
    if (Failed(PollRegister(0xFFFF, 0x183A, 100, 2000))) {
        hrOpen = HrDeviceLost;
        return hrOpen;
    }
    ReadIspVersion();
    uint16_t fpga = 0;
    // A failed read is not an error: fpga_ keeps its earlier value and the open result stands.
    if (Succeeded(Registers().ReadReg(0xFEFF, &fpga)))
        fpga_ = fpga;
    return hrOpen;
}

HRESULT CModelC::StartCamera(uint8_t resolutionIndex)
{
    SetResolutionIndex(resolutionIndex);
    Sleep(30);
    HRESULT hr = Table(tables::kCRelay);
    if (Succeeded(hr))
        hr = Cam(0x0200, deep_ ? 1 : 0);
    if (Succeeded(hr))
        hr = Cam(0x1000, 0x200);
    if (Succeeded(hr))
        hr = ModeTable();
    if (Succeeded(hr))
        hr = WriteSpeed(speed_);
    if (Succeeded(hr))
        hr = Table(tables::kCClosing);
    if (Succeeded(hr))
        hr = Cam(0x0A00, 0);
    if (Failed(hr))
        return hr;
    // Gives the camera 10 ms with 0x0A00 at 0 before 0xFFFF is written to it.
    Sleep(10);
    hr = Cam(0x0A00, 0xFFFF);
    const struct {
        const char* name;
        uint16_t reg, value;
    } isp[] = {{"IspEn", 0xF200, 1},
               {"IspEnGamma", 0xFA00, 1},
               {"IspSetDebayer", 0xF600, 2},
               {"IspSetBayer", 0xF400, 8}};
    // The check at the top of the loop also covers the 0xFFFF write above, so no processing
    // register is set if that one failed.
    for (const auto& s : isp) {
        if (Failed(hr))
            return hr;
        if (DevTraceOn())
            DevLog("%s = %d", s.name, static_cast<int>(s.value));
        hr = Cam(s.reg, s.value);
    }
    // The two ranges overlap: version 600 gets only the first write, and 1536 to 4095 get both.
    if (Succeeded(hr) && FpgaIn(513, 4095))
        hr = Cam(0xEE00, 1);
    if (Succeeded(hr) && FpgaIn(1536, 4095))
        hr = Cam(0xBE00, 14);
    return hr;
}

HRESULT CModelC::StopCamera()
{
    const HRESULT hr = Cam(0x0A00, 0);
    if (Failed(hr))
        return hr;
    // The zero is written a second time after the pause, and that write's result is returned.
    Sleep(10);
    return Cam(0x0A00, 0);
}

// The still flag is ignored, so entering and leaving still mode run the same steps.
HRESULT CModelC::SetStillMode(uint8_t resolutionIndex, bool)
{
    SetResolutionIndex(resolutionIndex);
    HRESULT hr = Cam(0x0A00, 0);
    if (Failed(hr))
        return hr;
    Sleep(10);
    hr = Cam(0x0A00, 0);
    if (Succeeded(hr))
        hr = Cam(0x1000, 3);
    if (Succeeded(hr))
        hr = ModeTable();
    // Gain is sent again once the mode table is loaded; this method does not call WriteSpeed or
    // WriteExposure.
    if (Succeeded(hr))
        hr = ReapplyGain();
    if (Succeeded(hr))
        hr = Cam(0x1000, 2);
    if (Failed(hr))
        return hr;
    // Register 0x1000 goes through 3, 2, 0 and 0x111 with pauses around the 0. An error on the way
    // returns early, without the closing 0xFFFF write to 0x0A00.
    Sleep(10);
    hr = Cam(0x1000, 0);
    if (Failed(hr))
        return hr;
    Sleep(30);
    hr = Cam(0x1000, 0x111);
    if (Succeeded(hr))
        hr = Cam(0x0A00, 0);
    if (Failed(hr))
        return hr;
    Sleep(10);
    return Cam(0x0A00, 0xFFFF);
}

GrabbedFrame CModelC::CurrentFrame()
{
    // Uses the same clamp as ModeTable, so the reported size belongs to the table that was loaded.
    const ModelResolutionEntry& r = profile_.resolutions[std::min<uint32_t>(Mode(), 2)];
    const uint32_t bpp = deep_ ? 2 : 1;
    return {r.width, r.height, bpp, r.width * r.height * bpp + TrailerFor(fpga_).size, {}};
}

int CModelC::GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t,
                          GrabbedFrame* frame)
{
    const GrabbedFrame f = CurrentFrame();
    // The fourth argument is fixed at 0x80000 rather than scaled by width. TrailerFor gets the
    // same fpga_ as in CurrentFrame, which keeps the trailer and the frame size in step.
    return ReadFrame(dest, destSize, stop, 0x80000, f.width, f.height, f.bytesPerPixel, 0,
                     TrailerFor(fpga_), frame);
}

} // namespace pelmora
