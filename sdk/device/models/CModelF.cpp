// CModelF: model F's exposure, gain and speed for both FPGA generations, PLL and mode set-up,
// temperature, frame read.
#include "sdk/device/models/CModelDEF.h"

#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelTables.h"

namespace pelmora {

CModelF::CModelF(const ModelRecord* model, std::u16string_view id, Implcfg* settings)
    : ModelBase(*FindModelProfile('F'), model, id, settings)
{
}

bool CModelF::NewFpga() const
{
    // The version is read in InitDevice; register layouts, clocks and trailer size all hang on
    // this answer.
    return FNewFpga(fpga_);
}

const ModelResolutionEntry& CModelF::Resolution() const
{
    return profile_.resolutions[std::min<uint32_t>(Mode(), 2)];
}

HRESULT CModelF::WriteExposure(uint32_t us)
{
    exposure_ = us;
    const bool newer = NewFpga();
    if (newer) {
        // Newer FPGAs get the frame length back to the mode's height plus 100 before each
        // exposure; a height of 1000 gives 1100.
        const HRESULT hr = WriteModelReg(0x0340, static_cast<uint16_t>(Resolution().height + 100));
        if (Failed(hr))
            return hr;
    }
    // The clock depends on FPGA, link and half rate, so the count is right only for the state
    // found by the last start sequence. A changed line length is written before the count that
    // relies on it.
    const CountAndLine c = FExposure(us, lineLength_, FPixelClock(newer, Usb3Link(), halfRate_));
    if (c.lineLength != lineLength_) {
        lineLength_ = c.lineLength;
        const HRESULT hr = WriteModelReg(0x300C, static_cast<uint16_t>(lineLength_));
        if (Failed(hr))
            return hr;
    }
    return WriteModelReg(0x3012, static_cast<uint16_t>(c.count));
}

HRESULT CModelF::WriteGain(uint16_t percent)
{
    gain_ = percent;
    // The gain code depends on the mode as well as the percentage, so a mode change needs the gain
    // written again.
    const FGainCode g = FGain(percent, Mode());
    const RegisterPair pairs[] = {{0x0104, 256}, {0x305E, g.Register()}, {0x0104, 0}};
    return WriteModelTable(pairs);
}

HRESULT CModelF::WriteSpeed(uint16_t level)
{
    speed_ = level;
    // lineLength_ is the input of the next exposure calculation, so after a speed change the
    // exposure has to be reapplied to keep its time.
    lineLength_ = FLineLength(level, Mode(), Usb3Link(), NewFpga(), halfRate_);
    const RegisterPair pairs[] = {
        {0x0104, 256}, {0x0342, static_cast<uint16_t>(lineLength_)}, {0x0104, 0}};
    return WriteModelTable(pairs);
}

HRESULT CModelF::PllSetup()
{
    // 0x0104 stays at 256 from here until the PLL registers of either branch are written.
    const RegisterPair head[] = {{0x0100, 0}, {0x0104, 256}};
    HRESULT hr = WriteModelTable(head);
    if (Failed(hr))
        return hr;
    const bool usb3 = Usb3Link();
    if (NewFpga()) {
        hr = WriteModelReg(0x0304, usb3 ? 6 : 24);
        if (Succeeded(hr))
            hr = WriteModelTable(tables::kFPllNew);
    } else {
        // The divider is 1 on a USB 3 link or at half rate, and 2 otherwise. The newer FPGA branch
        // looks at the link only.
        const uint16_t div = halfRate_ || usb3 ? 1 : 2;
        const RegisterPair pairs[] = {{0x0304, 8},   {0x0306, 70}, {0x0302, div},
                                      {0x030A, div}, {0x0300, 4},  {0x0308, 12}};
        hr = WriteModelTable(pairs);
    }
    if (Succeeded(hr))
        hr = WriteModelReg(0x0104, 0);
    if (Failed(hr))
        return hr;
    // Gives the new clock settings 30 ms before the caller writes further tables.
    Sleep(30);
    return HrOk;
}

HRESULT CModelF::ModeSetup()
{
    const uint32_t mode = std::min<uint32_t>(Mode(), 2);
    const uint32_t w = Resolution().width, h = Resolution().height;
    const bool binning = !skip_;
    HRESULT hr;
    if (NewFpga()) {
        // Each row holds the addend and then the multiplier for one mode. In mode 1 a width of
        // 1228 ends at 2 * 1228 + 5 = 2461.
        static const uint32_t xEnd[3][2] = {{3, 1}, {5, 2}, {9, 4}};
        static const uint32_t yEnd[3][2] = {{7, 1}, {13, 2}, {25, 4}};
        const RegisterPair pairs[] = {
            {0x2000, static_cast<uint16_t>(mode)},
            {0xA200, static_cast<uint16_t>(w / 4)},
            {0xA400, static_cast<uint16_t>(h)},
            {0xA600, 1},
            {0xA800, static_cast<uint16_t>(mode < 2 ? 2 : 0)},
            {0x0104, 256},
            {0x0344, 0},
            {0x0348, static_cast<uint16_t>(xEnd[mode][1] * w + xEnd[mode][0])},
            {0x0346, 0},
            {0x034A, static_cast<uint16_t>(yEnd[mode][1] * h + yEnd[mode][0])},
            {0x034C, static_cast<uint16_t>(w + 4)},
            {0x034E, static_cast<uint16_t>(h + 8)},
            {0x0104, 0}};
        hr = WriteModelTable(pairs);
        // The newer branch writes the line length itself, between the window and the read mode.
        if (Succeeded(hr))
            hr = WriteSpeed(speed_);
        // Columns are skip and bin. In modes 1 and 2 they differ by 2048; mode 0 reads the same
        // either way.
        static const uint16_t readModes[3][2] = {{16449, 16449}, {24771, 26819}, {25031, 27079}};
        if (Succeeded(hr))
            hr = WriteModelReg(0x3040, readModes[mode][binning ? 1 : 0]);
        return hr;
    }
    static const uint32_t endMul[3] = {1, 2, 4};
    static const uint32_t endAdd[3] = {7, 5, 1};
    static const uint16_t readMul[3] = {1, 3, 7};
    // In mode 1 a width of 1228 gives 2 * 1228 + 5 = 2461; the table below adds 4 more for the
    // column end and 2 for the row end.
    const uint32_t endX = endMul[mode] * w + endAdd[mode];
    const uint32_t endY = endMul[mode] * h + endAdd[mode];
    // Mode 0 gives 65. Mode 1 gives 65 * 3 + 8192 = 8387 with skip and 10435 with binning; mode 2
    // gives 8647 and 10695.
    const uint16_t readMode = static_cast<uint16_t>(65 * readMul[mode] + (mode > 0 ? 8192 : 0) +
                                                    (mode > 0 && binning ? 2048 : 0));
    // Register 0 counts the width in groups of four: 2456 gives (2460 >> 2) - 3 = 612.
    const RegisterPair pairs[] = {{0, static_cast<uint16_t>(((w + 4) >> 2) - 3)},
                                  {1, static_cast<uint16_t>(h)},
                                  {0x0104, 256},
                                  {0x0344, 8},
                                  {0x0346, 8},
                                  {0x0348, static_cast<uint16_t>(endX + 4)},
                                  {0x034A, static_cast<uint16_t>(endY + 2)},
                                  {0x0400, 0},
                                  {0x0404, 16},
                                  {0x034C, static_cast<uint16_t>(w + 4)},
                                  {0x034E, static_cast<uint16_t>(h + 2)},
                                  {0x3040, readMode},
                                  {0x0340, static_cast<uint16_t>(h + 500)},
                                  {0x0104, 0}};
    return WriteModelTable(pairs);
}

HRESULT CModelF::WriteSkip(bool skip)
{
    skip_ = skip;
    // skip_ selects the read mode, so the whole mode table is sent again; on newer FPGAs this also
    // rewrites the speed.
    return ModeSetup();
}

HRESULT CModelF::StartSequence()
{
    bool ready = false;
    // The first poll is immediate and 60 more follow at 50 ms, so the waits add up to 3000 ms. A
    // failed read counts as not ready and is tried again.
    for (uint32_t poll = 0; poll < 3000 / 50 + 1 && !ready; ++poll) {
        if (poll > 0)
            Sleep(50);
        uint16_t v = 0;
        ready = Succeeded(Registers().ReadReg(0, &v)) && v == 0x0050;
    }
    if (!ready)
        return HrDeviceLost;
    HRESULT hr = HrOk;
    if (NewFpga())
        hr = WriteModelReg(0x4000, 1);
    uint16_t v = 0;
    if (Succeeded(hr))
        hr = Registers().ReadReg(0x3064, &v);
    if (Failed(hr))
        return hr;
    // Must be known before PllSetup picks its divider and before a line length or pixel clock is
    // computed.
    halfRate_ = (v & 0x20) != 0;
    hr = PllSetup();
    if (Succeeded(hr))
        hr = WriteModelTable(tables::kFStart);
    if (Succeeded(hr))
        hr = ModeSetup();
    // Streaming is switched on only after PLL, start table and mode have all been accepted.
    const RegisterPair stream[] = {{0x301A, 16}, {0x301E, 0}, {0x301A, 30}, {0xFFFF, 30}};
    if (Succeeded(hr))
        hr = WriteModelTable(stream);
    return hr;
}

HRESULT CModelF::StartCamera(uint8_t resolutionIndex)
{
    SetResolutionIndex(resolutionIndex);
    const HRESULT hr = StartSequence();
    // On older FPGAs ModeSetup leaves the line length alone, so the speed is written here, with
    // the half rate just read.
    return Failed(hr) ? hr : WriteSpeed(speed_);
}

HRESULT CModelF::StopCamera()
{
    // The waits and bLegacyInit run even when this write fails; its result is still the one
    // returned.
    const HRESULT hr = WriteModelReg(0x0100, 0);
    Sleep(20);
    bLegacyInit(0);
    Sleep(10);
    return hr;
}

HRESULT CModelF::SetStillMode(uint8_t resolutionIndex, bool still)
{
    SetResolutionIndex(resolutionIndex);
    Sleep(10);
    HRESULT hr = WriteModelReg(0x0103, 256);
    if (Failed(hr))
        return hr;
    Sleep(30);
    // After the write to 0x0103 the whole start sequence runs again. Speed comes before exposure
    // because the exposure count is computed from the line length.
    hr = StartSequence();
    if (Failed(hr))
        return hr;
    hr = still ? WriteSpeed(0) : ReapplySpeed();
    if (Succeeded(hr))
        hr = ReapplyExposure();
    if (Succeeded(hr))
        hr = ReapplyGain();
    Sleep(200);
    return hr;
}

HRESULT CModelF::ReadTemperature(int16_t* tenths)
{
    // This write has to precede the reading of 0x30B2. The conversion truncates: a raw value of
    // 360 gives 28.08 * 8.156, about 229.02, stored as 229 tenths. A null pointer skips only the
    // storing.
    HRESULT hr = WriteModelReg(0x30B4, 17);
    uint16_t raw = 0;
    if (Succeeded(hr))
        hr = Registers().ReadReg(0x30B2, &raw);
    if (Failed(hr))
        return hr;
    if (tenths != nullptr)
        *tenths = static_cast<int16_t>((raw - 331.92) * 8.15594160345812);
    return HrOk;
}

HRESULT CModelF::ReadCameraRevision(uint16_t* revision)
{
    // Older FPGAs report no revision, and the output is left untouched.
    if (!NewFpga())
        return HrNotImpl;
    if (revision != nullptr)
        *revision = static_cast<uint16_t>(fpga_);
    return HrOk;
}

HRESULT CModelF::InitDevice()
{
    bool opened = false;
    const HRESULT hr = OpenOnce(false, &opened);
    if (!opened)
        return hr;
    ResetPort();
    Sleep(50);
    bLegacyInit(3);
    Sleep(30);
    uint16_t fpga = 0;
    // A failed read keeps the previous fpga_ and does not fail the opening. The value decides
    // which register set later calls use.
    if (Succeeded(Registers().ReadReg(0xFEFF, &fpga)))
        fpga_ = fpga;
    return hrOpen;
}

GrabbedFrame CModelF::CurrentFrame()
{
    const ModelResolutionEntry& r = Resolution();
    // The extra bytes must match the trailer size GrabOneFrame passes to ReadFrame.
    return {r.width, r.height, 1, r.width * r.height + (NewFpga() ? 52u : 4u), {}};
}

int CModelF::GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                          GrabbedFrame* frame)
{
    const ModelResolutionEntry& r = Resolution();
    // 0x4CC00 is 314368 bytes, exactly 128 rows of 2456 or 256 rows of 1228 pixels. Other widths
    // use 64 rows.
    const uint32_t block = r.width == 2456 || r.width == 1228 ? 0x4CC00 : r.width << 6;
    const TrailerLayout trailer{NewFpga() ? 52u : 4u, false, 0, 0, 1.0};
    int result = ReadFrame(dest, destSize, stop, block, r.width, r.height, 1, 0, trailer, frame);
    // The second read happens only after a first result of 1. It fills the same buffer, so the
    // caller gets the later frame and its result.
    if (result == 1 && (requestFlags & kRequestSecondRead) != 0)
        result = ReadFrame(dest, destSize, stop, block, r.width, r.height, 1, 0, trailer, frame);
    return result;
}

} // namespace pelmora
