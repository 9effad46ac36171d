// CUsbOps: the request-level operations of the USB device classes: EEPROM and name, versions, ROI,
// ISP, UART, ST4.
#include "sdk/device/CUsb.h"

#include "sdk/device/IspOperations.h"
#include "sdk/device/NameRecord.h"
#include "sdk/device/VendorRequests.h"
#include "sdk/platform/DeviceLog.h"

#include <algorithm>
#include <cstring>

namespace pelmora {
namespace {

// Blob chunks are read at most this long each.
constexpr uint32_t kBlobChunk = 4096;

// A null model counts as colour, so the methods below can pass their model on without checking it
// first.
bool IsMono(const ModelRecord* model)
{
    return model != nullptr && (model->flags & ModelFlag::Mono) != 0;
}

} // namespace

// A handle alone is not enough: hrOpen must hold a non-negative result too, so a device whose open
// failed halfway still counts as closed.
bool CUsb::IsOpen()
{
    return HasHandle() && hrOpen >= 0;
}

HRESULT CUsb::DeviceReset()
{
    return VenReq({kHostToDevice, Req::DeviceReset, 0, 0}, nullptr, 0, nullptr, true);
}

// Reads in two stages: a 4-byte request at offset 0 gives the blob's length, then the loop fetches
// from offset 0 into the caller's buffer. The result is the number of bytes stored. Zero stands
// for failure, but an empty buffer gives it too.
uint32_t CUsb::bEEPROMRead(std::span<uint8_t> buffer)
{
    uint8_t head[4] = {};
    uint32_t got = 0;
    HRESULT hr = VenReq({kDeviceToHost, Req::SettingsBlob, 0, 0}, head, sizeof head, &got, true);
    if (DevTraceOn())
        DevLog("%s: addr = %u, size = %u, return = %u", "bEEPROMRead", 0u, 4u, got);
    if (Failed(hr) || got != sizeof head)
        return 0;
    // The length arrives low byte first: 10 27 00 00 means 0x2710, or 10000 bytes. The casts come
    // before the shifts so that a high bit in head[3] is not shifted into the sign of an int.
    const uint32_t length = static_cast<uint32_t>(head[0]) | static_cast<uint32_t>(head[1]) << 8 |
                            static_cast<uint32_t>(head[2]) << 16 |
                            static_cast<uint32_t>(head[3]) << 24;
    // A length outside the range is taken as no blob at all and ends the read before the buffer is
    // touched.
    if (length < 1 || length > kSettingsBlobLimit)
        return 0;
    // The serial stamp follows the blob; the length limit applies to the blob
    // alone, so that a blob of the greatest length keeps its stamp. A smaller
    // buffer takes what fits.
    const uint32_t total = static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{length} + kSerialStampBytes, buffer.size()));
    uint32_t offset = 0;
    while (offset < total) {
        // A total of 10000 is asked for as 4096, 4096 and 1808 bytes, provided that no chunk comes
        // back short.
        const uint32_t ask = std::min(kBlobChunk, total - offset);
        got = 0;
        // The 32-bit offset is split over the two 16-bit request fields, low half in the value and
        // high half in the index: 0x11000 travels as 0x1000 and 1.
        hr = VenReq({kDeviceToHost, Req::SettingsBlob, static_cast<uint16_t>(offset & 0xFFFF),
                     static_cast<uint16_t>(offset >> 16)},
                    buffer.data() + offset, ask, &got, true);
        if (DevTraceOn())
            DevLog("%s: addr = %u, size = %u, return = %u", "bEEPROMRead", offset, ask, got);
        // An empty chunk would keep the loop at the same offset for good, and a count above the
        // request would push the offset past the total. Either one fails the whole read, although
        // earlier chunks are already in the buffer.
        if (Failed(hr) || got == 0 || got > ask)
            return 0;
        // A short chunk moves on by what arrived: the rest is asked for again
        // instead of being left as a hole in the blob.
        offset += got;
    }
    return total;
}

// The caller may pass null when it wants only the bad packet count, which is also the return
// value.
uint32_t CUsb::GetStatistics(DeviceStatistics* out)
{
    if (out != nullptr) {
        out->retries = Retries();
        out->badPackets = BadPackets();
    }
    return BadPackets();
}

// Takes over the requested region, aligns it and writes it. The mutex is held only around the
// shared fields; alignment and the device requests work on local copies, so a slow transfer does
// not block a thread that sets a new region.
HRESULT CUsb::ApplyRoi(uint32_t width, uint32_t height)
{
    RoiRect applied;
    {
        std::lock_guard lock(roiMutex_);
        appliedRoi_ = requestedRoi_;
        // Cleared under the same lock that copies the request, so a region set after this point
        // raises the flag again and is not lost.
        newRoi_ = false;
        applied = appliedRoi_;
    }
    RoiRect aligned;
    AlignRoi(aligned, applied);
    {
        std::lock_guard lock(roiMutex_);
        alignedRoi_ = aligned;
    }
    // Behind the bridge a window of the size it already reads is not written again; one that
    // only matches the resolution (a region cleared while streaming) still must be.
    if (Bridge2630() && static_cast<uint32_t>(aligned.Width()) == width &&
        static_cast<uint32_t>(aligned.Height()) == height && bridgeWidth_ == width &&
        bridgeHeight_ == height)
        return HrOk;
    return bWriteRoi(aligned);
}

// The level range is switched off before the window changes, then its registers are written again
// and it is switched back on. A failure on the way skips the remaining steps, so the level range
// can stay off.
HRESULT CUsb::bWriteRoi(const RoiRect& r)
{
    if (DevTraceOn())
        DevLog("%s: %d, %d, %d, %d", "bWriteRoi", r.x0, r.y0, r.x1, r.y1);
    const bool levelRange = model != nullptr && (model->flags & ModelFlag::LevelRange) != 0;
    HRESULT hr = HrOk;
    if (levelRange)
        hr = bEnableLevelRange(0);
    if (Succeeded(hr))
        hr = WriteRoiWindow(r);
    if (Succeeded(hr) && levelRange) {
        // With no rectangle given, bWriteLevelRange takes the one from RequestedRoi(), not the
        // aligned window r.
        hr = bWriteLevelRange(0xFFFF, nullptr, nullptr, nullptr);
        if (Succeeded(hr))
            hr = bEnableLevelRange(1);
    }
    // Sent whatever the outcome; a listener can't read success from the event, only the caller
    // gets hr.
    EvtCallback(kEventRoiWritten);
    return hr;
}

// Rounds the region outwards to even coordinates, so that it still covers all that was asked for:
// x from 101 to 201 becomes 100 to 202, while even values stay as they are. A model that is
// unknown or has no ROI support gets the default rectangle.
void CUsb::AlignRoi(RoiRect& out, const RoiRect& in)
{
    if (model == nullptr || (model->flags & ModelFlag::Roi) == 0) {
        out = RoiRect{};
        return;
    }
    out.x0 = in.x0 & ~1;
    out.y0 = in.y0 & ~1;
    out.x1 = (in.x1 + 1) & ~1;
    out.y1 = (in.y1 + 1) & ~1;
}

// Sends nothing here; the success result lets bWriteRoi carry on with the level range steps.
HRESULT CUsb::WriteRoiWindow(const RoiRect&)
{
    return HrOk;
}

HRESULT CUsb::SetLedState(uint16_t led, uint16_t state, uint16_t period)
{
    const EncodedRequest r = LedRequest(led, state, period);
    return VenReq(r.req, nullptr, 0, nullptr, true);
}

// Returns the byte count, which may be less than asked for, or a negative result on failure. A
// null buffer is accepted only with length 0.
int32_t CUsb::ReadEeprom(uint32_t address, uint8_t* buffer, uint32_t length)
{
    // The address travels in a 16-bit field; a larger one would silently
    // name another place in the EEPROM.
    if (address > 0xFFFF || (buffer == nullptr && length > 0))
        return HrInvalidArg;
    return DataRequest(GetEepromReadRequest(), true, static_cast<uint16_t>(address), 0, buffer,
                       length, false);
}

int32_t CUsb::WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length)
{
    if (address > 0xFFFF || (data == nullptr && length > 0))
        return HrInvalidArg;
    // DataRequest takes one mutable pointer for both directions; the false before the address
    // marks this as a write, hence the cast.
    return DataRequest(GetEepromWriteRequest(), false, static_cast<uint16_t>(address), 0,
                       const_cast<uint8_t*>(data), length, false);
}

// Fetches a version string with the given request code. A negative count is passed on as the
// error, and an empty reply counts as a failure instead of an empty version.
HRESULT CUsb::VersionText(uint8_t request, char out[16])
{
    char text[kVersionTextSize] = {};
    const int32_t n = DataRequest(request, true, 0, 0, text, sizeof text, true);
    if (n < 0)
        return n;
    if (n == 0)
        return HrFail;
    std::memcpy(out, text, sizeof text);
    // Ends the text right after the bytes that arrived: a 5-byte reply gets its terminator at
    // out[5].
    if (n < static_cast<int32_t>(sizeof text))
        out[n] = '\0';
    return HrOk;
}

HRESULT CUsb::get_FwVersion(char out[16])
{
    return VersionText(Req::FwVersion, out);
}

HRESULT CUsb::get_HwVersion(char out[16])
{
    return VersionText(Req::HwVersion, out);
}

// Builds a temporary IspOperations from the current register access, ISP version and mono flag, as
// the other ISP methods do. Nothing is kept in that object between calls, so a changed ispVersion_
// takes effect on the next call.
HRESULT CUsb::IspSetWB(const int32_t gains[3])
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).IspSetWB(gains);
}

// No request goes to the device: the offsets are read only for the trace, and the result is
// success in either case.
HRESULT CUsb::IspSetBB(const uint16_t offsets[3])
{
    if (DevTraceOn())
        DevLog("%s: %hu, %hu, %hu", "IspSetBB", offsets[0], offsets[1], offsets[2]);
    return HrOk;
}

HRESULT CUsb::IspSetMatrix(const double m[9])
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).IspSetMatrix(m);
}

HRESULT CUsb::IspSetAWBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).IspSetAWBRect(a, b, c, d);
}

HRESULT CUsb::IspSetAERect(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).IspSetAERect(a, b, c, d);
}

HRESULT CUsb::IspSetABBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    if (DevTraceOn())
        DevLog("%s: %hu, %hu, %hu, %hu", "IspSetABBRect", a, b, c, d);
    return HrOk;
}

HRESULT CUsb::IspSetGamma(std::span<const uint16_t> table, uint32_t bitDepth)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).IspSetGamma(table, bitDepth);
}

HRESULT CUsb::Pause(bool on)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).Pause(on);
}

HRESULT CUsb::DdrFlush()
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).DdrFlush();
}

HRESULT CUsb::DdrRealtime(bool on)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).DdrRealtime(on);
}

HRESULT CUsb::Reload()
{
    // The current trigger mode is handed over because IspOperations is built afresh and has no
    // memory of it.
    return IspOperations(Registers(), ispVersion_, IsMono(model)).Reload(triggerMode);
}

HRESULT CUsb::ReadSequencerOnOff(bool* on)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).ReadSequencerOnOff(on);
}

// The base class receives the number even when the register write failed; the returned result is
// that of the register write alone.
HRESULT CUsb::WriteSequencerNumber(uint16_t n)
{
    const HRESULT hr =
        IspOperations(Registers(), ispVersion_, IsMono(model)).WriteSequencerNumber(n);
    ICam::WriteSequencerNumber(n);
    return hr;
}

HRESULT CUsb::WriteTestPattern(uint16_t pattern)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).WriteTestPattern(pattern);
}

HRESULT CUsb::bEnableLevelRange(uint16_t on)
{
    return IspOperations(Registers(), ispVersion_, IsMono(model)).EnableLevelRange(on);
}

// The caller must provide room for all 17 values; mono and colour models may get different sets.
void CUsb::GetLevelRangeDefaults(uint16_t registers[17])
{
    const std::array<uint16_t, 17> r = LevelRangeRegisters(IsMono(model));
    std::copy(r.begin(), r.end(), registers);
}

// Collects what the register write needs from the model and the current settings. A null rect
// means the requested region, and null low and high pointers are passed on as they are.
HRESULT CUsb::bWriteLevelRange(uint16_t mode, const RoiRect* rect, const uint16_t* low,
                               const uint16_t* high)
{
    const RoiRect r = rect != nullptr ? *rect : RequestedRoi();
    const uint32_t index = ResolutionIndex();
    uint32_t width = 0, height = 0;
    // Without a model, or with an index outside its table, width and height stay 0 and the write
    // still goes ahead.
    if (model != nullptr && index < kModelResolutionSlots) {
        width = model->resolutions[index].width;
        height = model->resolutions[index].height;
    }
    uint64_t extra = 0;
    GetLevelRangeExtra(&extra);
    const LevelRangeRect lr{static_cast<uint16_t>(r.x0), static_cast<uint16_t>(r.y0),
                            static_cast<uint16_t>(r.x1), static_cast<uint16_t>(r.y1)};
    return IspOperations(Registers(), ispVersion_, IsMono(model))
        .WriteLevelRange(mode, lr, low, high, width, height, GetLevelRangeAlign(), extra);
}

HRESULT CUsb::ReadHeartbeat(uint16_t* value)
{
    uint8_t b[2] = {};
    const int32_t n = DataRequest(Req::HeartbeatRead, true, 0, 0, b, sizeof b, true);
    if (n < 0)
        return n;
    // The high byte comes first, unlike the blob length: 01 2C reads as 300. Callers that only
    // want to know whether the device answers may pass null.
    if (value != nullptr)
        *value = static_cast<uint16_t>(b[0] * 256 + b[1]);
    return HrOk;
}

HRESULT CUsb::WriteHeartbeat(uint16_t value)
{
    return VenReq({kHostToDevice, Req::Heartbeat, value, 0}, nullptr, 0, nullptr, true);
}

HRESULT CUsb::ReadHardwareEvent(uint16_t type, bool* on)
{
    // The event type travels XORed with the session's register mask, and WriteHardwareEvent must
    // use the same mask for the device to see the same type.
    const uint16_t mask = Registers().Mask();
    uint8_t b = 0;
    const int32_t n = DataRequest(Req::HardwareEventRead, true, 0,
                                  static_cast<uint16_t>(type ^ mask), &b, 1, true);
    if (n < 0)
        return n;
    if (on != nullptr)
        *on = b != 0;
    return HrOk;
}

HRESULT CUsb::WriteHardwareEvent(uint16_t type, uint16_t enable)
{
    // Both fields are masked, after enable is cut to its low byte. With mask 0x1234, enable 1 and
    // type 2 go out as 0x1235 and 0x1236.
    const uint16_t mask = Registers().Mask();
    return VenReq({kHostToDevice, Req::HardwareEvent, static_cast<uint16_t>((enable & 0xFF) ^ mask),
                   static_cast<uint16_t>(type ^ mask)},
                  nullptr, 0, nullptr, true);
}

// Stores the name record at EEPROM address 0, where ReadName looks for it. The result is the byte
// count, so a caller must compare it with kNameRecordSize to notice a partial write, as
// WriteCameraName does.
int32_t CUsb::WriteName(const char* name)
{
    // strnlen stops at the field size, so a name without a terminator is not read beyond it. A
    // null name is encoded as an empty one.
    const auto record =
        EncodeNameRecord(name != nullptr ? std::string_view(name, strnlen(name, kNameFieldSize))
                                         : std::string_view());
    return WriteEeprom(0, record.data(), kNameRecordSize);
}

HRESULT CUsb::ReadName(char name[64])
{
    uint8_t record[kNameRecordSize] = {};
    const int32_t n = ReadEeprom(0, record, sizeof record);
    if (n < 0)
        return n;
    // Only the bytes that arrived are passed on, so that the decoder can tell a short record from
    // a whole one.
    return DecodeNameRecord(std::span<const uint8_t>(record, static_cast<size_t>(n)), name);
}

int32_t CUsb::WriteUart(const uint8_t* data, uint32_t length)
{
    return DataRequest(Req::UartWrite, false, 0, 0, const_cast<uint8_t*>(data), length, true);
}

int32_t CUsb::ReadUart(uint8_t* buffer, uint32_t length)
{
    return DataRequest(Req::UartRead, true, 0, 0, buffer, length, true);
}

HRESULT CUsb::ST4PlusGuide(uint32_t direction, uint32_t duration)
{
    const EncodedRequest r = St4GuideRequest(direction, duration);
    return VenReq(r.req, nullptr, 0, nullptr, true);
}

// Returns 1 or 0 for the state, or a negative error; any non-zero byte from the device becomes 1.
int32_t CUsb::ST4PlusGuideState()
{
    uint8_t b = 0;
    const int32_t n = DataRequest(Req::St4State, true, 0, 0, &b, 1, true);
    if (n < 0)
        return n;
    return b != 0 ? 1 : 0;
}

HRESULT CUsb::ReadCameraRevision(uint16_t*)
{
    return HrNotImpl;
}

} // namespace pelmora
