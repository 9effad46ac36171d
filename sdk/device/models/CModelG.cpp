// CModelG: model G's exposure, gain, speed, window, start-up, trigger, cooler and frame read.
#include "sdk/device/models/CModelG.h"

#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelTables.h"

namespace pelmora {

// Used for both the announced frame size and the read itself, so the two cannot disagree about the
// 68 trailing bytes.
const TrailerLayout CModelG::kTrailer{68, true, 20, 12, 100.0};

CModelG::CModelG(const ModelRecord* model, std::u16string_view id, Implcfg* settings)
    : ModelBase(*FindModelProfile('G'), model, id, settings)
{
}

HRESULT CModelG::WriteExposure(uint32_t us)
{
    exposure_ = us;
    // The timing depends on line length, mode and window height, so it goes stale when the speed
    // or window changes and must be written again.
    const ExposureTiming t = GExposure(us, lineLength_, Mode(), windowHeight_);
    // The shutter is sent as 20 bits over three registers: 0x12345 becomes 0x45, 0x23 and 0x1. The
    // writes of 1 and 0 to 0x3001 enclose the group.
    const RegisterPair sensor[] = {{0x3001, 1},
                                   {0x3050, static_cast<uint16_t>(t.shutter & 0xFF)},
                                   {0x3051, static_cast<uint16_t>((t.shutter >> 8) & 0xFF)},
                                   {0x3052, static_cast<uint16_t>((t.shutter >> 16) & 0xF)},
                                   {0x3001, 0}};
    HRESULT hr = SensorTable(sensor);
    if (Failed(hr))
        return hr;
    // Frame length and clocks are 32-bit values split into a high and a low half. They are written
    // only after the sensor accepted the matching shutter.
    const RegisterPair camera[] = {{0x4000, static_cast<uint16_t>(t.frameLength >> 16)},
                                   {0x5000, static_cast<uint16_t>(t.frameLength & 0xFFFF)},
                                   {0xEC05, static_cast<uint16_t>(t.clocks >> 16)},
                                   {0xEC06, static_cast<uint16_t>(t.clocks & 0xFFFF)}};
    return Table(camera);
}

HRESULT CModelG::WriteGain(uint16_t percent)
{
    gain_ = percent;
    const uint16_t v = GGainCode(percent);
    // The code is sent as 11 bits: 0x2A5 puts 0xA5 in 0x3084 and 2 in 0x3085.
    const RegisterPair pairs[] = {{0x3001, 1},
                                  {0x3084, static_cast<uint16_t>(v & 0xFF)},
                                  {0x3085, static_cast<uint16_t>((v >> 8) & 0x7)},
                                  {0x3001, 0}};
    return SensorTable(pairs);
}

HRESULT CModelG::WriteTransferGeometry()
{
    // The transfer size follows the window and the pixel depth, so it has to be rewritten whenever
    // either changes; WriteSpeed does that.
    const TransferGeometry g = GTransferGeometry(windowWidth_, windowHeight_, deep_);
    const RegisterPair pairs[] = {{0x5A00, g.rowBlocks},
                                  {0x5C00, static_cast<uint16_t>(g.total & 0xFFFF)},
                                  {0x5E00, static_cast<uint16_t>(g.total >> 16)}};
    return Table(pairs);
}

HRESULT CModelG::WriteSpeed(uint16_t level)
{
    speed_ = level;
    HRESULT hr = WriteTransferGeometry();
    if (Failed(hr))
        return hr;
    // Exposure timing uses this line length, so the exposure in force needs reapplying after a
    // speed change.
    lineLength_ = GLineLength(level, Usb3Link(), Mode(), deep_);
    hr = Cam(0x8000, static_cast<uint16_t>(lineLength_));
    if (Failed(hr))
        return hr;
    return Cam(0x1D00, 3000);
}

void CModelG::AlignRoi(RoiRect& out, const RoiRect& in)
{
    // Alignment depends on the mode alone, not on the window in force.
    out = GAlignRoi(in, Mode());
}

HRESULT CModelG::WriteRoiWindow(const RoiRect& rect)
{
    const uint32_t mode = Mode();
    RoiRect r = rect;
    // An empty region stands for the full frame, which is 3840 by 2160 in mode 0 and 1920 by 1080
    // otherwise.
    if (r.Empty())
        r = mode == 0 ? RoiRect{0, 0, 3840, 2160} : RoiRect{0, 0, 1920, 1080};
    const auto w = static_cast<uint32_t>(r.Width());
    const auto h = static_cast<uint32_t>(r.Height());
    // The sensor reads out mirrored in full resolution.
    const auto hstart = static_cast<uint32_t>(mode == 0 ? 3840 - r.x1 : r.x0);
    const auto vstart = static_cast<uint32_t>(r.y0);
    HRESULT hr;
    if (mode == 0) {
        // The sensor window is 48 larger than the region in each direction: a width of 1920
        // becomes 1968, or 0x7B0, sent as 0xB0 and 7. The camera registers below take the plain
        // size.
        const RegisterPair sensor[] = {{0x303C, static_cast<uint16_t>(hstart & 0xFF)},
                                       {0x303D, static_cast<uint16_t>((hstart >> 8) & 0x1F)},
                                       {0x303E, static_cast<uint16_t>((w + 48) & 0xFF)},
                                       {0x303F, static_cast<uint16_t>(((w + 48) >> 8) & 0x1F)},
                                       {0x3044, static_cast<uint16_t>(vstart & 0xFF)},
                                       {0x3045, static_cast<uint16_t>((vstart >> 8) & 0x1F)},
                                       {0x3046, static_cast<uint16_t>((h + 48) & 0xFF)},
                                       {0x3047, static_cast<uint16_t>(((h + 48) >> 8) & 0x1F)}};
        hr = SensorTable(sensor);
        if (Failed(hr))
            return hr;
        // Devices below USB revision 2 use another pair of offsets in the camera.
        const bool oldUsb = get_Revision() < 2;
        const RegisterPair camera[] = {{0xA200, static_cast<uint16_t>(w / 4)},
                                       {0xA400, static_cast<uint16_t>(h)},
                                       {0xA600, static_cast<uint16_t>(oldUsb ? 1 : 8)},
                                       {0xA800, static_cast<uint16_t>(oldUsb ? 14 : 12)}};
        hr = Table(camera);
    } else {
        // Outside mode 0 the sensor window is left alone and the region is set through the
        // camera's offsets: a start at 100,40 gives (100 + 4) / 4 = 26 and 46.
        const RegisterPair camera[] = {{0xA200, static_cast<uint16_t>(w / 4)},
                                       {0xA400, static_cast<uint16_t>(h)},
                                       {0xA600, static_cast<uint16_t>((hstart + 4) / 4)},
                                       {0xA800, static_cast<uint16_t>(vstart + 6)}};
        hr = Table(camera);
    }
    if (Failed(hr))
        return hr;
    // Stored only after the registers were accepted, and before WriteSpeed, which computes the
    // transfer size from these two values.
    windowWidth_ = w;
    windowHeight_ = h;
    return WriteSpeed(speed_);
}

HRESULT CModelG::WriteModeTable()
{
    const uint32_t mode = Mode();
    HRESULT hr = SensorTable(tables::kGMode[mode == 1 ? 1 : 0]);
    if (Succeeded(hr))
        hr = Registers().WriteReg2000(mode == 1 ? 1 : 0);
    if (Failed(hr))
        return hr;
    // Sending the mode table is followed by the full-frame window of that mode, so a region set
    // earlier is dropped here, and the speed is rewritten along with the window.
    return WriteRoiWindow(mode == 1 ? RoiRect{0, 0, 1920, 1080} : RoiRect{0, 0, 3840, 2160});
}

HRESULT CModelG::StartCamera(uint8_t resolutionIndex)
{
    SetResolutionIndex(resolutionIndex);
    const uint32_t mode = Mode();
    Sleep(100);
    // Register 2000 is put at 0 for the start tables; WriteModeTable later sets it to the value
    // for the selected mode.
    HRESULT hr = Registers().WriteReg2000(0);
    if (Succeeded(hr))
        hr = SensorTable(tables::kGStart[mode == 1 ? 1 : 0]);
    if (Succeeded(hr))
        hr = SensorTable(tables::kGCommon);
    // The depth register is set before the mode table, whose window set-up computes transfer size
    // and line length from the same deep_ flag.
    if (Succeeded(hr))
        hr = Cam(0x0200, deep_ ? 1 : 0);
    if (Succeeded(hr))
        hr = WriteModeTable();
    if (Succeeded(hr)) {
        // Writing 0 to 0x3000 comes after the tables and the window; StopCamera writes 1 there.
        const RegisterPair standbyOff[] = {{0x30DC, 0}, {0x30DD, 0}, {0x3000, 0}};
        hr = SensorTable(standbyOff);
    }
    if (Failed(hr))
        return hr;
    Sleep(20);
    const struct {
        const char* name;
        uint16_t reg, value;
    } isp[] = {{"IspEn", 0xF200, 1},
               {"IspEnGamma", 0xFA00, 1},
               {"IspSetBayer", 0xF400, 2},
               {"IspSetDebayer", 0xF600, 2}};
    // Each switch is logged before it is written, and the first failure ends the start with its
    // code.
    for (const auto& s : isp) {
        if (DevTraceOn())
            DevLog("%s = %d", s.name, static_cast<int>(s.value));
        hr = Cam(s.reg, s.value);
        if (Failed(hr))
            return hr;
    }
    return HrOk;
}

HRESULT CModelG::StopCamera()
{
    const HRESULT hr = Sensor(0x3000, 1);
    Sleep(20);
    return hr;
}

HRESULT CModelG::SetStillMode(uint8_t resolutionIndex, bool)
{
    SetResolutionIndex(resolutionIndex);
    // Frame output and sensor are both halted before the mode table, and brought back in the
    // opposite order afterwards. The still flag makes no difference.
    HRESULT hr = Cam(0x0A00, 0);
    if (Succeeded(hr))
        hr = Sensor(0x3000, 1);
    if (Failed(hr))
        return hr;
    Sleep(20);
    hr = WriteModeTable();
    if (Succeeded(hr))
        hr = ReapplyGain();
    if (Failed(hr))
        return hr;
    Sleep(25);
    hr = Sensor(0x3000, 0);
    if (Failed(hr))
        return hr;
    Sleep(20);
    return Cam(0x0A00, 0xFFFF);
}

HRESULT CModelG::StartStream()
{
    HRESULT hr;
    if (triggerMode != 0) {
        // The shortest exposure only flushes the sensor while the trigger is armed; the frames
        // the caller triggers are taken with the time in force before it, which the short one
        // must not replace as the time to write again.
        const uint32_t kept = Exposure();
        hr = WriteExposure(100);
        // Writing 0, 1, 0 asks for a single frame at the short exposure and leaves the count at 0.
        for (uint16_t v : {0, 1, 0}) {
            if (Succeeded(hr))
                hr = Cam(0x0A00, v);
        }
        if (Succeeded(hr))
            hr = WriteExposure(kept);
        // A gain_ of 0 is not written back.
        if (Succeeded(hr) && gain_ != 0)
            hr = ReapplyGain();
        if (Failed(hr))
            return hr;
        Sleep(5);
        hr = DdrFlush();
    } else {
        // Without a trigger, 0xFFFF lets frames run continuously.
        hr = Cam(0x0A00, 0xFFFF);
    }
    if (Failed(hr))
        return hr;
    // Reached only when the chosen branch succeeded; in trigger mode that means after the flush.
    return Cam(0xEE00, 1);
}

HRESULT CModelG::WriteTrigger(uint16_t count)
{
    // The count register goes through 0 before each new count, even when the count repeats.
    const HRESULT hr = Cam(0x0A00, 0);
    return Failed(hr) ? hr : Cam(0x0A00, count);
}

HRESULT CModelG::RestartTrigger()
{
    // In trigger mode the count ends at 0, so nothing is taken until the next trigger; otherwise
    // continuous output resumes. The flush follows after a 20 ms wait.
    const HRESULT hr = WriteTrigger(triggerMode != 0 ? 0 : 0xFFFF);
    if (Failed(hr))
        return hr;
    Sleep(20);
    return DdrFlush();
}

HRESULT CModelG::SetPixelDepth(bool deep)
{
    // Stored first because WriteSpeed below reads it for both the transfer size and the line
    // length. The buffer is flushed after the change, before bLegacyInit(3).
    deep_ = deep;
    HRESULT hr = bLegacyInit(0);
    if (Failed(hr))
        return hr;
    Sleep(10);
    hr = Cam(0x0200, deep ? 1 : 0);
    if (Succeeded(hr))
        hr = WriteSpeed(speed_);
    if (Succeeded(hr))
        hr = DdrFlush();
    if (Failed(hr))
        return hr;
    Sleep(10);
    hr = bLegacyInit(3);
    Sleep(10);
    return hr;
}

HRESULT CModelG::WriteTecTarget(int16_t tenths)
{
    Sleep(20);
    // Negative targets are sent in two's complement: -100 goes out as 0xFF9C.
    return Cam(0x4800, static_cast<uint16_t>(tenths));
}

HRESULT CModelG::WriteTecOnOff(bool on)
{
    // The cooler registers are written with page 0 selected. Switching on ends by selecting page
    // 1; the off path returns after its single write.
    HRESULT hr = SelectPageG(0);
    if (Failed(hr))
        return hr;
    if (!on) {
        Sleep(20);
        return Cam(0xF000, 0);
    }
    hr = Table(tables::kGCoolerOn);
    return Failed(hr) ? hr : SelectPageG(1);
}

HRESULT CModelG::WriteFan(uint16_t speed)
{
    Sleep(20);
    // The speed acts as a switch: any value other than 0 writes the same register value, and 0
    // runs the fan-off table on page 0.
    if (speed != 0)
        return Cam(0xB000, 0);
    const HRESULT hr = SelectPageG(0);
    return Failed(hr) ? hr : Table(tables::kGFanOff);
}

HRESULT CModelG::WriteConversionGain(bool on)
{
    return Sensor(0x3034, on ? 1 : 0);
}

HRESULT CModelG::ReadTemperature(int16_t* tenths)
{
    // With page 0 in use the temperature table has to be written before the reading; on other
    // pages the register is read directly.
    if (Registers().Page() == 0 && Failed(Table(tables::kGTemperature)))
        return HrFail;
    uint16_t raw = 0;
    if (Failed(Registers().ReadReg(0x6100, &raw)))
        return HrFail;
    // The register is read as signed, so 0xFF9C becomes -100 and not 65436.
    const auto count = static_cast<int16_t>(raw);
    if (count / 10 <= -2730)
        return HrFail;
    if (tenths != nullptr)
        *tenths = count;
    return HrOk;
}

HRESULT CModelG::DdrRealtime(bool on)
{
    if (DevTraceOn())
        DevLog("%s: %s", "DdrRealtime", on ? "true" : "false");
    return Cam(0xB600, on ? 1 : 0);
}

int32_t CModelG::ReadStatusRegister()
{
    return ReadSonyReg(0x7300);
}

HRESULT CModelG::ReadCameraRevision(uint16_t* revision)
{
    // Unlike model F, the revision is reported for any FPGA version; a null pointer is accepted.
    if (revision != nullptr)
        *revision = static_cast<uint16_t>(fpga_);
    return HrOk;
}

HRESULT CModelG::InitDevice()
{
    bool opened = false;
    const HRESULT hr = OpenOnce(true, &opened);
    if (!opened)
        return hr;
    // A device that opens but fails this poll is recorded as lost in hrOpen, replacing the result
    // of the opening.
    if (Failed(PollRegister(0xFFFF, 0x485A, 100, 2000))) {
        hrOpen = HrDeviceLost;
        return hrOpen;
    }
    ReadIspVersion();
    uint16_t fpga = 0;
    // A failed version read leaves fpga_ as it was and does not fail the opening.
    if (Succeeded(Registers().ReadReg(0xFEFF, &fpga)))
        fpga_ = fpga;
    return hrOpen;
}

GrabbedFrame CModelG::CurrentFrame()
{
    const uint32_t bpp = deep_ ? 2 : 1;
    // Deep pixels take two bytes: 1920 by 1080 gives 4147200 bytes plus the 68-byte trailer,
    // 4147268 in all.
    return {
        windowWidth_, windowHeight_, bpp, windowWidth_ * windowHeight_ * bpp + kTrailer.size, {}};
}

int CModelG::GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t,
                          GrabbedFrame* frame)
{
    // Size and depth come from the window and flag last set, the same values CurrentFrame reports.
    return ReadFrame(dest, destSize, stop, 0x80000, windowWidth_, windowHeight_, deep_ ? 2 : 1, 0,
                     kTrailer, frame);
}

} // namespace pelmora
