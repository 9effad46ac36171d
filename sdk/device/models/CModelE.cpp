// CModelE: model E behind the 2630 bridge: exposure, gain, speed, window set-up, readout rebuild
// and frame read.
#include "sdk/device/models/CModelDEF.h"

#include "sdk/device/models/ModelFormulas.h"
#include "sdk/device/models/ModelTables.h"

namespace pelmora {

CModelE::CModelE(const ModelRecord* model, std::u16string_view id, Implcfg* settings)
    : ModelBase(*FindModelProfile('E'), model, id, settings)
{
}

const ModelResolutionEntry& CModelE::Full() const
{
    // Mode indexes above 2 fall back to the third resolution entry, the same limit WindowSetup
    // uses.
    return profile_.resolutions[std::min<uint32_t>(Mode(), 2)];
}

HRESULT CModelE::WriteExposure(uint32_t us)
{
    exposure_ = us;
    // The formula may return a different line length for the requested time. In that case the new
    // length goes to the sensor before the count that was computed with it; an unchanged length
    // costs no extra write.
    const CountAndLine c = EExposure(us, lineLength_);
    if (c.lineLength != lineLength_) {
        lineLength_ = c.lineLength;
        const HRESULT hr = WriteModelReg(0x300C, static_cast<uint16_t>(lineLength_));
        if (Failed(hr))
            return hr;
    }
    return WriteModelReg(0x3012, static_cast<uint16_t>(c.count));
}

HRESULT CModelE::WriteGain(uint16_t percent)
{
    gain_ = percent;
    return WriteModelReg(0x305E, EGainValue(percent));
}

HRESULT CModelE::WriteSpeed(uint16_t level)
{
    speed_ = level;
    // Before the first window set-up no base line length exists, so it is derived here from the
    // mode's full width. Later calls start from the stored base and not from lineLength_, so
    // changing the level repeatedly does not accumulate.
    if (modeLineLength_ == 0)
        modeLineLength_ = EModeLineLength(Mode(), Usb3Link(), Full().width);
    lineLength_ = ELineLength(level, Usb3Link(), modeLineLength_);
    return WriteModelReg(0x300C, static_cast<uint16_t>(lineLength_));
}

HRESULT CModelE::WindowSetup(uint32_t w, uint32_t h, uint32_t x, uint32_t y)
{
    const uint32_t mode = std::min<uint32_t>(Mode(), 2);
    // The bit is added in modes 1 and 2 only: mode 1 gives 16579 with skip and 18627 with binning,
    // mode 2 gives 16839 and 18887.
    const uint16_t binning = skip_ ? 0 : 2048;
    uint32_t x0, y0, x1, y1, ow, oh, readMode, frameLength, lanes;
    if (mode == 0) {
        // At full resolution the window gets a border: 2592 by 1944 at 0,0 spans columns 4 to
        // 2603, which is 2600 columns and equals the output width w + 8. The frame length is 1944
        // + 148 = 2092.
        x0 = x + 4, y0 = y + 4, x1 = w + x + 11, y1 = h + y + 11;
        ow = w + 8, oh = h + 8, readMode = 16449, frameLength = h + 148, lanes = 4;
    } else if (mode == 1) {
        // Output coordinates are doubled here. A width of 1280 at x = 10 gives x0 = 24 and x1 =
        // 2560 + 20 + 9 = 2589, with an output width of 1284.
        x0 = 2 * x + 4, y0 = 2 * y + 4, x1 = 2 * w + 2 * x + 9, y1 = 2 * h + 2 * y + 9;
        ow = w + 4, oh = h + 4, readMode = 16579u + binning, frameLength = h + 74, lanes = 2;
    } else {
        // Coordinates are scaled by four: a width of 640 at x = 0 runs from 4 to 2560 + 4 + 9 =
        // 2573, with an output width of 644.
        x0 = 4 * (x + 1), y0 = 4 * (y + 1), x1 = 4 * w + 4 * (x + 1) + 9,
        y1 = 4 * h + 4 * (y + 1) + 9;
        ow = w + 4, oh = h + 4, readMode = 16839u + binning, frameLength = h + 44, lanes = 2;
    }
    // The writes of 256 and 0 to 0x0104 bracket the window registers, so further geometry
    // registers belong between them.
    const RegisterPair sensor[] = {{0x0104, 256},
                                   {0x0344, static_cast<uint16_t>(x0)},
                                   {0x0348, static_cast<uint16_t>(x1)},
                                   {0x0346, static_cast<uint16_t>(y0)},
                                   {0x034A, static_cast<uint16_t>(y1)},
                                   {0x034C, static_cast<uint16_t>(ow)},
                                   {0x034E, static_cast<uint16_t>(oh)},
                                   {0x3040, static_cast<uint16_t>(readMode)},
                                   {0x300A, static_cast<uint16_t>(frameLength)},
                                   {0x0104, 0}};
    HRESULT hr = WriteModelTable(sensor);
    if (Failed(hr))
        return hr;
    // The bridge takes the plain window size, without the sensor's border, as separate bytes: 2592
    // is 0x0A20, so 10020 gets 0x20 and 10021 gets 0x0A.
    const RegisterPair bridge[] = {{10000, 115},
                                   {10016, static_cast<uint16_t>(lanes)},
                                   {10017, 0},
                                   {10018, static_cast<uint16_t>(lanes)},
                                   {10019, 0},
                                   {10020, static_cast<uint16_t>(w & 0xFF)},
                                   {10021, static_cast<uint16_t>(w >> 8)},
                                   {10022, static_cast<uint16_t>(h & 0xFF)},
                                   {10023, static_cast<uint16_t>(h >> 8)}};
    for (const RegisterPair& p : bridge) {
        hr = bWrite2630(p.reg, p.value);
        if (Failed(hr))
            return hr;
    }
    // The size changes only after both tables were accepted, so a failed set-up leaves frame reads
    // on the previous size. The line length base must be renewed before WriteSpeed, which derives
    // lineLength_ from it.
    frameWidth_ = w;
    frameHeight_ = h;
    modeLineLength_ = EModeLineLength(mode, Usb3Link(), w);
    return WriteSpeed(speed_);
}

HRESULT CModelE::Reprogram(uint32_t w, uint32_t h, uint32_t x, uint32_t y)
{
    for (const RegisterPair& p : tables::kEBridge) {
        const HRESULT hr = bWrite2630(p.reg, p.value);
        if (Failed(hr))
            return hr;
    }
    // Any failure of the poll is reported as HrDeviceLost, whatever its own code was.
    if (Failed(PollRegister(0, 0x0457, 100, 2000)))
        return HrDeviceLost;
    HRESULT hr = WriteModelReg(0x0103, 1);
    if (Failed(hr))
        return hr;
    // The wait separates the write to 0x0103 from the PLL and sensor tables, which have to be
    // written in full afterwards.
    Sleep(100);
    hr = WriteModelTable(tables::kEPll);
    if (Succeeded(hr))
        hr = WriteModelTable(tables::kESensor);
    if (Succeeded(hr))
        hr = WindowSetup(w, h, x, y);
    // Written last, once the tables and the window are in place.
    return Failed(hr) ? hr : WriteModelReg(0x301A, 540);
}

HRESULT CModelE::StartCamera(uint8_t resolutionIndex)
{
    SetResolutionIndex(resolutionIndex);
    const ModelResolutionEntry& full = Full();
    // The bridge is told the frame size before bLegacyInit(2) and the register rebuild, which then
    // uses the same full window at offset 0,0.
    HRESULT hr =
        Set2630Format(static_cast<uint16_t>(full.width), static_cast<uint16_t>(full.height));
    if (Succeeded(hr))
        hr = bLegacyInit(2);
    return Failed(hr) ? hr : Reprogram(full.width, full.height, 0, 0);
}

HRESULT CModelE::StopCamera()
{
    return bLegacyInit(4);
}

HRESULT CModelE::SetStillMode(uint8_t resolutionIndex, bool)
{
    // The still flag has no influence: the camera goes through a complete stop and start at the
    // new resolution. The gain is reapplied after the sensor tables, and bLegacyInit(3) comes
    // last.
    HRESULT hr = bLegacyInit(4);
    if (Succeeded(hr))
        hr = StartCamera(resolutionIndex);
    if (Succeeded(hr))
        hr = ReapplyGain();
    return Failed(hr) ? hr : bLegacyInit(3);
}

void CModelE::AlignRoi(RoiRect& out, const RoiRect& in)
{
    out = EAlignRoi(in, Full().width, Full().height);
}

HRESULT CModelE::WriteRoiWindow(const RoiRect& rect)
{
    const ModelResolutionEntry& full = Full();
    RoiRect r = rect;
    // An empty region selects the full frame of the current mode.
    if (r.Empty())
        r = {0, 0, static_cast<int32_t>(full.width), static_cast<int32_t>(full.height)};
    // The right and bottom edges are exclusive, so x1 may equal the full width. Negative origins
    // are rejected first, which keeps the later casts to unsigned valid.
    if (r.x0 < 0 || r.y0 < 0 || r.Width() <= 0 || r.Height() <= 0 ||
        static_cast<uint32_t>(r.x1) > full.width || static_cast<uint32_t>(r.y1) > full.height)
        return HrInvalidArg;
    const auto w = static_cast<uint32_t>(r.Width());
    const auto h = static_cast<uint32_t>(r.Height());
    HRESULT hr = bLegacyInit(4);
    if (Succeeded(hr))
        hr = Set2630Format(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
    if (Succeeded(hr))
        hr = bLegacyInit(2);
    // The horizontal offset is counted from the right edge: with a full width of 2592, a region
    // from 100 to 740 starts at 2592 - 740 = 1852. The vertical offset is passed unchanged.
    if (Succeeded(hr))
        hr = Reprogram(w, h, full.width - static_cast<uint32_t>(r.x1), static_cast<uint32_t>(r.y0));
    if (Succeeded(hr))
        hr = ReapplyGain();
    // The sensor table reset the integration lines and the window's width set a new line
    // length: the exposure in force is written again for it, or a region would change the
    // brightness while the camera went on reporting the time it was given.
    if (Succeeded(hr))
        hr = ReapplyExposure();
    return Failed(hr) ? hr : bLegacyInit(3);
}

HRESULT CModelE::WriteSkip(bool skip)
{
    // The readout is rebuilt with the next frame, when the new ROI mark is seen.
    skip_ = skip;
    MarkNewRoi();
    return HrOk;
}

HRESULT CModelE::InitDevice()
{
    bool opened = false;
    // No further set-up follows opening, so the opened flag is not looked at.
    return OpenOnce(false, &opened);
}

GrabbedFrame CModelE::CurrentFrame()
{
    return {frameWidth_, frameHeight_, 1, frameWidth_ * frameHeight_, {}};
}

int CModelE::GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t,
                          GrabbedFrame* frame)
{
    // The frame is read with the same stored size that CurrentFrame reports, at one byte per pixel
    // and with no trailer.
    return ReadFrame(dest, destSize, stop, 0x80000, frameWidth_, frameHeight_, 1, 0, kNoTrailer,
                     frame);
}

} // namespace pelmora
