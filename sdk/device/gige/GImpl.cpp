// GImpl: device operations over the command channel, transport start and stop, and onframe.
#include "sdk/device/gige/GImpl.h"

#include "sdk/device/gige/WireBytes.h"
#include "sdk/platform/DeviceLog.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pelmora::gige {
namespace {

// Command ids of the device operations.
namespace Cmd {
// These numbers do double duty: they go to the camera as command ids, and most of them are also
// looked up as capability ids in GCamInfo, so a gate passed to Command, Block or Notified is
// usually the same constant as the id.
constexpr uint32_t Name = 2;
constexpr uint32_t Reset = 3;
constexpr uint32_t Pause = 8;
constexpr uint32_t Exposure = 11;
constexpr uint32_t Gain = 12;
constexpr uint32_t Speed = 15;
constexpr uint32_t Bandwidth = 16;
constexpr uint32_t PreciseFrameRate = 17;
constexpr uint32_t BlackLevel = 18;
constexpr uint32_t ConversionGain = 19;
constexpr uint32_t Usm = 20;
constexpr uint32_t Denoise = 21;
constexpr uint32_t LowNoise = 22;
constexpr uint32_t GlobalReset = 23;
constexpr uint32_t AutoExpoPercent = 24;
constexpr uint32_t Skip = 25;
constexpr uint32_t AntiShutter = 26;
constexpr uint32_t Led = 27;
constexpr uint32_t Fan = 28;
constexpr uint32_t TecOnOff = 29;
constexpr uint32_t TecTarget = 30;
constexpr uint32_t TecVoltage = 31;
constexpr uint32_t Heat = 32;
constexpr uint32_t LightSource = 33;
constexpr uint32_t Option57 = 34;
constexpr uint32_t Temperature = 35;
constexpr uint32_t Option76 = 36;
constexpr uint32_t Option77 = 37;
constexpr uint32_t TestPattern = 38;
constexpr uint32_t Roi = 39;
constexpr uint32_t TriggerMode = 40;
constexpr uint32_t Trigger = 41;
constexpr uint32_t DdrFlush = 42;
constexpr uint32_t DdrRealtime = 43;
constexpr uint32_t AwbRect = 44;
constexpr uint32_t AeRect = 45;
constexpr uint32_t AbbRect = 46;
constexpr uint32_t ExposureGain = 47;
constexpr uint32_t WhiteBalance = 48;
constexpr uint32_t BlackBalance = 49;
constexpr uint32_t Matrix = 50;
constexpr uint32_t ExposurePostDelay = 51;
constexpr uint32_t ExposurePreDelay = 52;
constexpr uint32_t HardwareEvent = 53;
constexpr uint32_t Io = 54;
constexpr uint32_t Sequencer = 55;
constexpr uint32_t SequencerNumber = 56;
constexpr uint32_t SequencerTime = 57;
constexpr uint32_t SequencerGain = 58;
constexpr uint32_t Uart = 59;
constexpr uint32_t LinePostDelay = 61;
constexpr uint32_t IspRegions = 49;
constexpr uint32_t StatusRegister = 31;
} // namespace Cmd

// The type is even, so under the rule in IoControl it is a write that expects no value back.
constexpr uint32_t kIoType14 = 14;

// Deep raw pixel-format codes take two bytes per sample.
bool DeepFormat(uint8_t code)
{
    // Codes outside this set count as one byte per sample. onframe builds its expected frame size
    // on this answer, so a wrong entry here makes it drop each frame of that format.
    return (code >= 1 && code <= 4) || code == 10;
}

// Puts a little-endian number together byte by byte, so neither the host's byte order nor the
// alignment of p matters: the bytes 0x34 0x12 give 0x1234. At most 8 bytes fit, since a shift by
// 64 or more is undefined.
uint64_t LoadLe(const uint8_t* p, int bytes)
{
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64_t{p[i]} << (8 * i);
    return v;
}

} // namespace

// The values are built from the member camera_, not from the parameter, which has been moved from
// by then; camera_ must therefore stay declared before values_. A null camera is accepted: the
// object then has default values and no model, and operations that need the camera answer
// HrUnexpected.
GImpl::GImpl(std::shared_ptr<GCam> camera, Implcfg* settingsStore)
    : camera_(std::move(camera)),
      values_(camera_ ? MakeGigeCameraValues(camera_->Info()) : GigeCameraValues{})
{
    model = camera_ ? camera_->Record().model : nullptr;
    settings = settingsStore;
    hrOpen = HrOk;
    SetResolutionIndex(values_.initialResolution);
}

// The callbacks handed to the camera in StartCamera capture this, so the camera is stopped before
// any member goes away.
GImpl::~GImpl()
{
    StopCamera();
    Close();
}

// Hands out a shared copy taken under the lock. A caller keeps the camera alive for the length of
// its operation even when Close runs meanwhile, and does not hold mutex_ during a slow command.
std::shared_ptr<GCam> GImpl::Cam()
{
    std::lock_guard lock(mutex_);
    return camera_;
}

// Stores the callbacks that onframe, LendFrontBuffer and ReturnFrontBuffer copy out later. An
// empty giveBack is allowed and turns lending off, so buffers are then requested once a frame is
// complete.
HRESULT GImpl::Open(FrontBufferProvider provider, FrameDoneNotice notice,
                    FrontBufferReturn giveBack)
{
    std::lock_guard lock(mutex_);
    provider_ = std::move(provider);
    notice_ = std::move(notice);
    giveBack_ = std::move(giveBack);
    return HrOk;
}

// Takes the camera out for good: Open does not bring it back, and later operations find a null
// camera. A second call does nothing.
void GImpl::Close()
{
    std::shared_ptr<GCam> cam;
    {
        std::lock_guard lock(mutex_);
        cam = std::move(camera_);
    }
    // Stopped after the lock is released. The stream's callbacks take mutex_ themselves, so a stop
    // that waits for the stream thread while holding it would wait forever.
    if (cam)
        cam->Stop();
}

HRESULT GImpl::StartCamera(uint8_t resolutionIndex)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    // Set before the start because onframe derives the expected frame size from this index, and
    // frames may arrive as soon as the stream runs.
    SetResolutionIndex(resolutionIndex);
    const HRESULT hr = cam->Start(
        [this](uint32_t fno, std::span<GigePacket* const> p, GigeFrameBuffer* lent) {
            onframe(fno, p, lent);
        },
        [this](uint32_t event, uint32_t value) { EvtCallback(event, value); },
        {[this](GigeFrameBuffer& b) { return LendFrontBuffer(b); },
         [this](GigeFrameBuffer& b) { ReturnFrontBuffer(b); }});
    if (Failed(hr))
        return hr;
    // The camera keeps the window it was last given, also from an earlier session or another
    // program; frames of another size than this start expects would all be dropped. The
    // window (the region, or the whole resolution) goes out with every start.
    ApplyRoi(0, 0);
    // This is the result of the start itself; a failed region command in ApplyRoi does not make
    // the start fail.
    return hr;
}

void GImpl::StopCamera()
{
    if (const auto cam = Cam())
        cam->Stop();
}

void GImpl::DropFramesInAssembly()
{
    if (const auto cam = Cam())
        cam->Put(kParamFlush, 1);
}

// Only a camera object that takes unused buffers back lends them for frames still arriving.
bool GImpl::LendFrontBuffer(GigeFrameBuffer& buffer)
{
    FrontBufferProvider provider;
    {
        std::lock_guard lock(mutex_);
        // Without a way to return unused buffers, or after Close, nothing is lent. The frame is
        // then collected without a front buffer, and onframe asks the provider for one when it is
        // complete.
        if (!giveBack_ || !camera_)
            return false;
        provider = provider_;
    }
    // Called on a copy and outside the lock, so a provider that takes its time or calls back into
    // this object does not block on mutex_.
    return provider && provider(buffer);
}

void GImpl::ReturnFrontBuffer(GigeFrameBuffer& buffer)
{
    FrontBufferReturn giveBack;
    FrameDoneNotice notice;
    {
        std::lock_guard lock(mutex_);
        giveBack = giveBack_;
        notice = notice_;
    }
    // A buffer must never stay out: without its return, the notice takes it back as not filled.
    if (giveBack)
        giveBack(buffer);
    else if (notice)
        notice(false, buffer);
}

void GImpl::EvtCallback(uint32_t event, uint32_t value)
{
    (void)value;
    if (DevTraceOn())
        DevLog("%s: 0x%x", "EvtCallback", event);
    // Without a sink the event is dropped. The sink gets the event code alone; the value that came
    // with it goes no further.
    if (eventSink.fn != nullptr)
        eventSink.fn(eventSink.ctx, DeviceEventRecord{event});
}

// Turns the packets of one complete frame into a filled front buffer. It gets a buffer (the lent
// one or a new one), checks the byte count against the size in force, closes up the payloads,
// reads the trailer values into the frame info and reports the result through notice. A refused
// frame is reported with false, which hands the buffer back unfilled.
void GImpl::onframe(uint32_t fno, std::span<GigePacket* const> packets, GigeFrameBuffer* lent)
{
    FrontBufferProvider provider;
    FrameDoneNotice notice;
    std::shared_ptr<GCam> cam;
    {
        // One snapshot serves the whole frame, so a Close or Open in between cannot swap the
        // camera or callbacks halfway through.
        std::lock_guard lock(mutex_);
        provider = provider_;
        notice = notice_;
        cam = camera_;
    }
    GigeFrameBuffer buffer;
    if (lent != nullptr) {
        buffer = *lent;
        if (!cam) {
            ReturnFrontBuffer(buffer);
            return;
        }
    } else if (!cam || !provider || !provider(buffer)) {
        // No buffer was obtained on this path, so there is nothing to give back and no notice is
        // due.
        return;
    }
    const GCamInfo& info = cam->Info();
    uint64_t got = 0;
    for (const GigePacket* p : packets)
        got += p->length;
    uint64_t pixels = 0;
    // The provider decides which size applies: the buffer's own rectangle when it carries a
    // region, else the current resolution. A rectangle with negative sides counts as 0 pixels
    // instead of wrapping to a huge number.
    if (buffer.roi) {
        pixels = uint64_t(std::max(0, buffer.rect.Width())) *
                 uint64_t(std::max(0, buffer.rect.Height()));
    } else {
        // An index past the end falls back to the last resolution. With an empty list, size() - 1
        // wraps, but the index is then not used and pixels stays 0.
        const uint32_t index =
            std::min<uint32_t>(ResolutionIndex(), values_.resolutions.size() - 1);
        if (!values_.resolutions.empty())
            pixels = uint64_t{values_.resolutions[index].width} * values_.resolutions[index].height;
    }
    // For 1920 x 1080 with a 16-byte trailer this is 2073600 + 16 = 2073616 bytes at one byte per
    // sample, and 4147200 + 16 = 4147216 for a deep format.
    const uint64_t want = pixels * (DeepFormat(buffer.pixelFormat) ? 2 : 1) + info.trailerSize;
    // Two cases share this exit: a frame with too few bytes and a buffer too small for the frame.
    // The log shows the smaller of the two limits.
    if (want > got || want > buffer.capacity) {
        if (DevErrorOn())
            DevLog("%s: bad length, want(%d) > get(%d)", "onframe", static_cast<int>(want),
                   static_cast<int>(std::min(got, buffer.capacity)));
        if (notice)
            notice(false, buffer);
        return;
    }
    // Only a frame of exactly the size in force is delivered. Frames the camera sent (or sends
    // again) from before a new region or resolution reach the stream that restarted for it;
    // cut to the new size, even one only a few bytes longer shows a sheared picture. The
    // camera sends a frame's bytes and no more: its last packet is as short as the frame's end.
    if (got != want) {
        if (DevErrorOn())
            DevLog("%s: bad length, want(%d) < get(%d)", "onframe", static_cast<int>(want),
                   static_cast<int>(std::min<uint64_t>(got, INT32_MAX)));
        if (notice)
            notice(false, buffer);
        return;
    }
    // The payloads one after the other, never more than the buffer holds. Payloads received
    // into a lent buffer mostly lie in their place already; one that does not (a short packet
    // before it) moves down within the buffer.
    const uint64_t copied = std::min(got, buffer.capacity);
    uint64_t at = 0;
    for (const GigePacket* p : packets) {
        const uint64_t n = std::min<uint64_t>(p->length, copied - at);
        // The ranges may overlap when source and target lie in the same lent buffer, hence
        // memmove. If packets have places 1400 bytes apart and the first brought 1000, the second
        // moves from 1400 down to 1000 and overlaps itself. Going in packet order keeps payloads
        // further up intact until their turn.
        if (p->payload != buffer.data + at)
            std::memmove(buffer.data + at, p->payload, n);
        at += n;
        if (at == copied)
            break;
    }
    // Added to the flags the buffer came with, as are the trailer flags below; a reader must test
    // the flag before using the matching field.
    buffer.info.flag |= GigeFrameFlag::Sequence;
    buffer.info.sequence = fno;
    buffer.trailerLength = info.trailerSize;
    for (const GigeTrailerItem& item : info.trailerItems) {
        // Bytes per item, indexed by kind. The check below must keep kinds above 4 away from this
        // table, and a new kind needs an entry here as well as a case in the switch.
        static const int kWidth[5] = {8, 4, 2, 2, 4};
        if (item.kind > 4)
            continue;
        const int width = kWidth[item.kind];
        // An item must lie wholly inside the copied data.
        if (item.offsetFromEnd < width || uint64_t(item.offsetFromEnd) > copied)
            continue;
        const uint64_t v = LoadLe(buffer.data + copied - item.offsetFromEnd, width);
        uint8_t* t = buffer.info.transport;
        // The kinds do not follow the order of the transport bytes: kind 4 fills bytes 0 to 3,
        // kind 1 bytes 4 to 7, kind 2 bytes 8 and 9, kind 3 bytes 10 and 11. Each has its own
        // flag, so a missing item can be told from a value of 0.
        switch (item.kind) {
        case 0:
            buffer.info.timestamp = v;
            buffer.info.flag |= GigeFrameFlag::Timestamp;
            break;
        case 1:
            StoreU32(t + 4, static_cast<uint32_t>(v));
            buffer.info.flag |= GigeFrameFlag::Value28;
            break;
        case 2:
            t[8] = static_cast<uint8_t>(v);
            t[9] = static_cast<uint8_t>(v >> 8);
            buffer.info.flag |= GigeFrameFlag::Value32;
            break;
        case 3:
            t[10] = static_cast<uint8_t>(v);
            t[11] = static_cast<uint8_t>(v >> 8);
            buffer.info.flag |= GigeFrameFlag::Value34;
            break;
        case 4:
            StoreU32(t, static_cast<uint32_t>(v));
            buffer.info.flag |= GigeFrameFlag::Value24;
            break;
        }
    }
    if (notice)
        notice(true, buffer);
}

// --- Helpers ---

bool GImpl::Has(uint32_t capability)
{
    const auto cam = Cam();
    return cam && cam->Info().Has(capability);
}

bool GImpl::Feature(uint32_t bit)
{
    const auto cam = Cam();
    return cam && (cam->Info().features & bit) != 0;
}

// The common path of the single-value writes. Gate 0 means no capability check; any other gate
// must be among the camera's capabilities, or nothing is sent and HrNotImpl comes back. A closed
// camera is reported first, as HrUnexpected, so the two cases stay distinct.
HRESULT GImpl::Command(uint32_t gate, uint32_t id, uint32_t value)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    if (gate != 0 && !cam->Info().Has(gate))
        return HrNotImpl;
    return cam->Put(id, value);
}

// Same gate rule as Command, for operations whose arguments travel together in one four-word
// payload; unused words are sent as 0.
HRESULT GImpl::Block(uint32_t gate, uint32_t id, const BlockPayload& payload)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    if (gate != 0 && !cam->Info().Has(gate))
        return HrNotImpl;
    return cam->PutBlock(id, payload);
}

// The reading counterpart of Command, with the same gate rule; the value comes from GetValue.
HRESULT GImpl::Notified(uint32_t gate, uint32_t id, int32_t* out)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    if (gate != 0 && !cam->Info().Has(gate))
        return HrNotImpl;
    return cam->GetValue(id, out);
}

// Serves the short text getters, which differ only in the GCamInfo member they name. Text beyond
// 15 characters is cut so that the terminator fits into the 16 bytes.
HRESULT GImpl::CopyText(const std::string GCamInfo::*field, char out[16])
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    if (out == nullptr)
        return HrPointer;
    const std::string& text = cam->Info().*field;
    const size_t n = std::min<size_t>(text.size(), 15);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return HrOk;
}

// --- Pipeline-binding answers ---

GigePresetDefaults GImpl::PresetDefaults()
{
    const auto cam = Cam();
    return cam ? MakeGigePresetDefaults(cam->Info()) : GigePresetDefaults{};
}

std::string GImpl::GetSerialNumberText()
{
    const auto cam = Cam();
    return cam ? cam->Info().serial : std::string();
}

// Cuts the text to size - 1 characters and terminates it: a buffer of 8 keeps 7. A closed camera
// gives an empty string with HrOk, not an error.
HRESULT GImpl::CopySerialNumber(char* out, size_t size)
{
    if (out == nullptr || size == 0)
        return HrPointer;
    const std::string serial = GetSerialNumberText();
    const size_t n = std::min(serial.size(), size - 1);
    std::memcpy(out, serial.data(), n);
    out[n] = 0;
    return HrOk;
}

std::array<uint32_t, 3> GImpl::GetModelIntegers()
{
    const auto cam = Cam();
    return cam ? cam->Info().modelInts : std::array<uint32_t, 3>{};
}

uint32_t GImpl::GetMaxHeat()
{
    const auto cam = Cam();
    return cam ? cam->Info().MaxOf(Cmd::Heat) : 0;
}

uint32_t GImpl::GetMaxLightSource()
{
    const auto cam = Cam();
    return cam ? cam->Info().MaxOf(Cmd::LightSource) : 0;
}

// Packs two 16-bit limits of one capability into a word, the maximum above and the minimum below:
// a maximum of 5 and a minimum of 1 give 0x00050001. Bits beyond 16 are lost from either. 0 is the
// answer without the capability.
uint32_t GImpl::GetPackedModelPair()
{
    const auto cam = Cam();
    if (!cam || !cam->Info().Has(Cmd::TecVoltage))
        return 0;
    return cam->Info().MaxOf(Cmd::TecVoltage) << 16 | (cam->Info().MinOf(Cmd::TecVoltage) & 0xFFFF);
}

// Reads values_, which was built in the constructor, so this and GetColorBalanceFactors still
// answer after Close.
HRESULT GImpl::GetColorMatrix(double out[9])
{
    if (out == nullptr)
        return HrPointer;
    std::copy(values_.colorMatrix.begin(), values_.colorMatrix.end(), out);
    return HrOk;
}

HRESULT GImpl::GetColorBalanceFactors(int32_t out[3])
{
    if (out == nullptr)
        return HrPointer;
    std::copy(values_.balance.begin(), values_.balance.end(), out);
    return HrOk;
}

// The record is cleared before the stream is looked up, so a camera that is closed or not
// streaming reads as all zeros with HrOk.
HRESULT GImpl::GetTransportStatistics(GigeStreamStatistics* out)
{
    if (out == nullptr)
        return HrPointer;
    *out = {};
    const auto cam = Cam();
    const auto stream = cam ? cam->Stream() : nullptr;
    if (stream)
        *out = stream->Statistics();
    return HrOk;
}

uint32_t GImpl::GetStatistics(DeviceStatistics* out)
{
    GigeStreamStatistics s;
    GetTransportStatistics(&s);
    if (out != nullptr) {
        // The lost count has 64 bits and the record's field 32, so it stops at the largest value
        // instead of wrapping round to a small one.
        out->retries = static_cast<uint32_t>(std::min<uint64_t>(s.lost, UINT32_MAX));
        out->badPackets = s.discarded;
    }
    return s.discarded;
}

// The rate goes out only once the bandwidth was accepted. On a model without the Precise flag
// WriteBandwidth answers HrNotImpl, so the rate is not sent there either.
HRESULT GImpl::WriteBandwidthAndRate(uint16_t value, uint32_t preciseFrameRate)
{
    HRESULT hr = WriteBandwidth(value);
    if (Succeeded(hr))
        hr = Command(0, Cmd::PreciseFrameRate, preciseFrameRate);
    return hr;
}

// --- ICam ---

HRESULT GImpl::DeviceReset()
{
    return Command(0, Cmd::Reset, 1);
}
HRESULT GImpl::WriteExposure(uint32_t microseconds)
{
    return Command(0, Cmd::Exposure, microseconds);
}
HRESULT GImpl::WriteGain(uint16_t percent)
{
    return Command(0, Cmd::Gain, percent);
}
HRESULT GImpl::WriteExposureGain(uint32_t microseconds, uint16_t percent)
{
    // Exposure and gain travel in one command instead of two, so there is no moment with one sent
    // and the other still to come.
    return Block(0, Cmd::ExposureGain, {microseconds, percent, 0, 0});
}
HRESULT GImpl::WriteSpeed(uint16_t level)
{
    return Command(0, Cmd::Speed, level);
}

HRESULT GImpl::RestartTrigger()
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    // Any trigger mode other than 0 sets the wait percentage to 100, free running to 1. Its result
    // is ignored; the caller gets the answer to the trigger mode command. DdrRealtime writes the
    // same parameter, so whichever ran last decides it.
    cam->Put(kParamWaitPercent, triggerMode != 0 ? 100 : 1);
    return cam->Put(Cmd::TriggerMode, triggerMode);
}

HRESULT GImpl::WriteTrigger(uint16_t count)
{
    return Command(0, Cmd::Trigger, count);
}

// Makes the requested region the applied one, aligns it to the camera's grid and sends it. Both
// arguments are ignored: the region comes from requestedRoi_.
HRESULT GImpl::ApplyRoi(uint32_t, uint32_t)
{
    RoiRect applied;
    {
        std::lock_guard lock(roiMutex_);
        appliedRoi_ = requestedRoi_;
        newRoi_ = false;
        applied = appliedRoi_;
    }
    RoiRect aligned;
    // Runs between the two lock scopes because AlignRoi takes mutex_ through Cam; this way
    // roiMutex_ is not held while waiting for the other lock.
    AlignRoi(aligned, applied);
    {
        std::lock_guard lock(roiMutex_);
        alignedRoi_ = aligned;
    }
    return bWriteRoi(aligned);
}

// Sends edges, not a size: the right and bottom values lie one past the last column and row, as
// the width is x1 - x0.
HRESULT GImpl::bWriteRoi(const RoiRect& r)
{
    return Block(0, Cmd::Roi,
                 {static_cast<uint32_t>(r.x0), static_cast<uint32_t>(r.y0),
                  static_cast<uint32_t>(r.x1), static_cast<uint32_t>(r.y1)});
}

// Fits a region to what the camera can send: edges go outward to the step grid, an empty region
// becomes the whole resolution, edges are cut at the picture, and a region below the minimum is
// widened. The order matters, since the widening compares margins that hold only for edges already
// cut.
void GImpl::AlignRoi(RoiRect& out, const RoiRect& in)
{
    const auto cam = Cam();
    // These defaults apply when the camera is closed: no alignment and no minimum size.
    std::array<uint16_t, 4> step{1, 1, 1, 1};
    std::array<uint16_t, 2> minimum{};
    if (cam) {
        step = cam->Info().roiStep;
        minimum = cam->Info().roiMin;
    }
    // A step of 0 would divide by zero; it means no alignment.
    const auto s = [&](int i) { return int32_t{std::max<uint16_t>(step[i], 1)}; };
    const auto down = [](int32_t v, int32_t m) { return v / m * m; };
    const auto up = [](int32_t v, int32_t m) {
        // The sum is taken in 64 bits because adding m - 1 to an edge near the 32-bit limit would
        // overflow.
        return static_cast<int32_t>((int64_t{v} + m - 1) / m * m);
    };
    // Left and top round down, right and bottom round up, so the result still covers the region
    // asked for. With steps of 16, edges 100 and 505 become 96 and 512.
    out.x0 = down(in.x0, s(0));
    out.y0 = down(in.y0, s(1));
    out.x1 = up(in.x1, s(2));
    out.y1 = up(in.y1, s(3));
    int32_t width = 0, height = 0;
    if (!values_.resolutions.empty()) {
        const uint32_t i = std::min<uint32_t>(ResolutionIndex(), values_.resolutions.size() - 1);
        width = static_cast<int32_t>(values_.resolutions[i].width);
        height = static_cast<int32_t>(values_.resolutions[i].height);
    }
    if (out.Empty()) {
        out = {0, 0, width, height};
        return;
    }
    // A right or bottom edge rounded up never passes the picture's own edge: a resolution that
    // is no multiple of the step ends there, and a region past it is one the camera cannot send
    // (it sends the whole picture, which is shorter than the region asked, and no frame comes).
    if (width > 0)
        out.x1 = std::min(out.x1, width);
    if (height > 0)
        out.y1 = std::min(out.y1, height);
    // A region that is too narrow grows toward the side with more room. In a picture 1920 wide
    // with a minimum of 64, the region 1888 to 1920 has no room on its right, so its left edge
    // moves to 1856. A minimum of 0 means there is none.
    if (minimum[0] != 0 && out.x1 - out.x0 < minimum[0]) {
        if (out.x0 < width - out.x1)
            out.x1 = out.x0 + minimum[0];
        else
            out.x0 = out.x1 - minimum[0];
    }
    if (minimum[1] != 0 && out.y1 - out.y0 < minimum[1]) {
        if (out.y0 < height - out.y1)
            out.y1 = out.y0 + minimum[1];
        else
            out.y0 = out.y1 - minimum[1];
    }
}

HRESULT GImpl::SetLedState(uint16_t led, uint16_t state, uint16_t period)
{
    return Block(Cmd::Led, Cmd::Led, {led, state, period, 0});
}

uint16_t GImpl::get_Revision()
{
    const auto cam = Cam();
    return cam ? cam->Info().kind : 0;
}

HRESULT GImpl::get_ProductionDate(char out[16])
{
    return CopyText(&GCamInfo::productionDate, out);
}
HRESULT GImpl::get_FwVersion(char out[16])
{
    return CopyText(&GCamInfo::fwVersion, out);
}
HRESULT GImpl::get_HwVersion(char out[16])
{
    return CopyText(&GCamInfo::hwVersion, out);
}
HRESULT GImpl::get_FpgaVersion(char out[16])
{
    return CopyText(&GCamInfo::fpgaVersion, out);
}

HRESULT GImpl::WriteSkip(bool skip)
{
    return Command(0, Cmd::Skip, skip ? 1 : 0);
}
HRESULT GImpl::WriteHeat(uint16_t level)
{
    return Command(Cmd::Heat, Cmd::Heat, level);
}
HRESULT GImpl::WriteTecOnOff(bool on)
{
    return Command(Cmd::TecOnOff, Cmd::TecOnOff, on ? 1 : 0);
}
HRESULT GImpl::WriteTecTarget(int16_t tenths)
{
    // The cast to 16 bits keeps a negative target from being sign-extended over the whole word:
    // -100 goes out as 0xFF9C, not 0xFFFFFF9C.
    return Command(Cmd::TecTarget, Cmd::TecTarget, static_cast<uint16_t>(tenths));
}
HRESULT GImpl::WriteFan(uint16_t speed)
{
    return Command(Cmd::Fan, Cmd::Fan, speed);
}

HRESULT GImpl::WriteConversionGain(bool on)
{
    // Two gates apply: the model table must carry one of the two conversion gain flags, and the
    // camera itself must list the capability. An unknown model counts as lacking the flags.
    if (model == nullptr ||
        (model->flags & (ModelFlag::ConversionGain | ModelFlag::CgExtended)) == 0)
        return HrNotImpl;
    return Command(Cmd::ConversionGain, Cmd::ConversionGain, on ? 1 : 0);
}

HRESULT GImpl::WriteBlackLevel(uint16_t level)
{
    return Command(Cmd::BlackLevel, Cmd::BlackLevel, level);
}

HRESULT GImpl::ReadTemperature(int16_t* tenths)
{
    int32_t v = 0;
    const HRESULT hr = Notified(0, Cmd::Temperature, &v);
    if (Failed(hr))
        return hr;
    // Values this low are refused as no usable reading. The output is written only after this
    // test, so it keeps its old content on failure; a null pointer is accepted and just checks
    // that the read works.
    if (v <= -2730)
        return HrFail;
    if (tenths != nullptr)
        *tenths = static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
    return HrOk;
}

HRESULT GImpl::WriteLowNoise(bool on)
{
    return Command(Cmd::LowNoise, Cmd::LowNoise, on ? 1 : 0);
}

HRESULT GImpl::IspSetWB(const int32_t gains[3])
{
    // Tested before the camera, so a null array gives HrInvalidArg even when the camera is closed.
    if (gains == nullptr)
        return HrInvalidArg;
    return Block(0, Cmd::WhiteBalance,
                 {static_cast<uint32_t>(gains[0]), static_cast<uint32_t>(gains[1]),
                  static_cast<uint32_t>(gains[2]), 0});
}

HRESULT GImpl::IspSetBB(const uint16_t offsets[3])
{
    if (offsets == nullptr)
        return HrInvalidArg;
    return Block(0, Cmd::BlackBalance, {offsets[0], offsets[1], offsets[2], 0});
}

HRESULT GImpl::IspSetMatrix(const double m[9])
{
    if (m == nullptr)
        return HrInvalidArg;
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    // Nine doubles do not fit the four words of a block payload, so they are serialised in the
    // order given and sent as raw bytes.
    std::vector<uint8_t> bytes;
    WireWriter w(bytes);
    for (int i = 0; i < 9; ++i)
        w.F64(m[i]);
    return cam->PutBytes(Cmd::Matrix, bytes);
}

HRESULT GImpl::IspSetAWBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return Block(0, Cmd::AwbRect, {a, b, c, d});
}
HRESULT GImpl::IspSetAERect(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return Block(0, Cmd::AeRect, {a, b, c, d});
}
HRESULT GImpl::IspSetABBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    return Block(0, Cmd::AbbRect, {a, b, c, d});
}

bool GImpl::HasIspRegions()
{
    return Has(Cmd::IspRegions);
}

// Sets the pause parameter first and then sends the pause command. The caller sees only the second
// result; DdrFlush and DdrRealtime follow the same pattern.
HRESULT GImpl::Pause(bool on)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    cam->Put(kParamPause, on ? 1 : 0);
    return cam->Put(Cmd::Pause, on ? 1 : 0);
}

HRESULT GImpl::DdrFlush()
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    cam->Put(kParamFlush, 1);
    return cam->Put(Cmd::DdrFlush, 1);
}

HRESULT GImpl::DdrRealtime(bool on)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    cam->Put(kParamWaitPercent, on ? 0 : 1);
    return cam->Put(Cmd::DdrRealtime, on ? 1 : 0);
}

// Errors share the return value with the level. A level has 16 bits and so stays at or below
// 65535, while a failure code has its top bit set, which lets a caller tell them apart.
uint32_t GImpl::MaxFrameRate(uint32_t resolutionIndex)
{
    const auto cam = Cam();
    if (!cam)
        return static_cast<uint32_t>(HrUnexpected);
    const auto& r = cam->Info().resolutions;
    if (resolutionIndex >= r.size())
        return static_cast<uint32_t>(HrInvalidArg);
    return r[resolutionIndex].maxFrameRate;
}

// Needs both the model's Precise flag and the camera's own capability.
HRESULT GImpl::WriteBandwidth(uint16_t percent)
{
    if (model == nullptr || (model->flags & ModelFlag::Precise) == 0)
        return HrNotImpl;
    return Command(Cmd::Bandwidth, Cmd::Bandwidth, percent);
}

bool GImpl::NoIspGamma()
{
    return Feature(GigeFeature::NoIspGamma);
}
bool GImpl::HasCameraUsm()
{
    return Has(Cmd::Usm);
}
HRESULT GImpl::WriteUsm(uint16_t amount)
{
    return Command(Cmd::Usm, Cmd::Usm, amount);
}
bool GImpl::HasDenoise()
{
    return Has(Cmd::Denoise);
}
HRESULT GImpl::WriteDenoise(uint16_t level)
{
    return Command(Cmd::Denoise, Cmd::Denoise, level);
}
// Goes by the number of lines the camera reports, whereas HasIoFeature tests a feature bit; the
// two can differ.
bool GImpl::HasIoControl()
{
    const auto cam = Cam();
    return cam && cam->Info().ioCount != 0;
}
bool GImpl::QueryCapabilityA()
{
    return Feature(GigeFeature::CapabilityA);
}
bool GImpl::HasAutoExpoPercent()
{
    return Has(Cmd::AutoExpoPercent);
}
HRESULT GImpl::WriteAutoExpoPercent(uint16_t percent)
{
    return Command(Cmd::AutoExpoPercent, Cmd::AutoExpoPercent, percent);
}
bool GImpl::HasAntiShutterEffect()
{
    return Has(Cmd::AntiShutter);
}
HRESULT GImpl::WriteAntiShutterEffect(bool on)
{
    return Command(Cmd::AntiShutter, Cmd::AntiShutter, on ? 1 : 0);
}
// Any one of the three delays is enough. The exposure post and pre delay writes share this test,
// while the line post delay is gated on its own capability.
bool GImpl::HasExposureDelays()
{
    return Has(Cmd::ExposurePostDelay) || Has(Cmd::ExposurePreDelay) || Has(Cmd::LinePostDelay);
}
HRESULT GImpl::WriteExposurePostDelay(uint32_t us)
{
    // A closed camera also makes HasExposureDelays false, so without this test it would be
    // reported as HrNotImpl instead of HrUnexpected.
    if (!Cam())
        return HrUnexpected;
    return HasExposureDelays() ? Command(0, Cmd::ExposurePostDelay, us) : HrNotImpl;
}
HRESULT GImpl::WriteExposurePreDelay(uint32_t us)
{
    if (!Cam())
        return HrUnexpected;
    return HasExposureDelays() ? Command(0, Cmd::ExposurePreDelay, us) : HrNotImpl;
}
HRESULT GImpl::WriteLinePostDelay(uint32_t us)
{
    return Command(Cmd::LinePostDelay, Cmd::LinePostDelay, us);
}
HRESULT GImpl::WriteLinePreDelay(uint32_t)
{
    // The camera's command for it is not known.
    return Cam() ? HrNotImpl : HrUnexpected;
}
bool GImpl::HasDeviceIsp()
{
    return Feature(GigeFeature::DeviceIsp);
}
HRESULT GImpl::ReadOption57(int32_t* value)
{
    return Notified(0, Cmd::Option57, value);
}
HRESULT GImpl::WriteGlobalResetMode(bool on)
{
    return Command(Cmd::GlobalReset, Cmd::GlobalReset, on ? 1 : 0);
}
HRESULT GImpl::ReadGlobalResetMode(int32_t* value)
{
    return Notified(Cmd::GlobalReset, Cmd::GlobalReset, value);
}

HRESULT GImpl::ReadSequencerOnOff(bool* on)
{
    int32_t v = 0;
    const HRESULT hr = Notified(Cmd::Sequencer, Cmd::Sequencer, &v);
    // On failure the caller's variable is left as it was.
    if (Succeeded(hr) && on != nullptr)
        *on = v != 0;
    return hr;
}

HRESULT GImpl::WriteSequencerOnOff(bool on)
{
    return Command(Cmd::Sequencer, Cmd::Sequencer, on ? 1 : 0);
}

HRESULT GImpl::WriteSequencerNumber(uint16_t n)
{
    const HRESULT hr = Command(Cmd::SequencerNumber, Cmd::SequencerNumber, n);
    if (Failed(hr))
        return hr;
    // The base class hears of the number only after the camera accepted it, so a refused number
    // leaves its state alone.
    return ICam::WriteSequencerNumber(n);
}

HRESULT GImpl::WriteSequencerExpoTime(uint32_t index, uint32_t us)
{
    return Block(Cmd::SequencerTime, Cmd::SequencerTime, {index, us, 0, 0});
}
HRESULT GImpl::WriteSequencerExpoGain(uint32_t index, uint16_t percent)
{
    return Block(Cmd::SequencerGain, Cmd::SequencerGain, {index, percent, 0, 0});
}
HRESULT GImpl::WriteHardwareEvent(uint16_t type, uint16_t enable)
{
    return Block(Cmd::HardwareEvent, Cmd::HardwareEvent,
                 {type, static_cast<uint8_t>(enable), 0, 0});
}
HRESULT GImpl::WriteTestPattern(uint16_t pattern)
{
    return Command(Cmd::TestPattern, Cmd::TestPattern, pattern);
}
HRESULT GImpl::ReadOption76(int32_t* value)
{
    return Notified(0, Cmd::Option76, value);
}
HRESULT GImpl::ReadOption77(int32_t* value)
{
    return Notified(0, Cmd::Option77, value);
}

int32_t GImpl::ReadStatusRegister()
{
    int32_t v = 0;
    // A failed read and a negative value both come back as 0, so a caller cannot tell them from a
    // register that really holds 0.
    if (Failed(Notified(0, Cmd::StatusRegister, &v)) || v < 0)
        return 0;
    return v;
}

HRESULT GImpl::WriteTecVoltageMax(uint16_t value)
{
    return Command(Cmd::TecVoltage, Cmd::TecVoltage, value);
}

HRESULT GImpl::WriteLightSource(uint16_t index)
{
    if (model == nullptr || (model->flags & ModelFlag::LightSource) == 0)
        return HrNotImpl;
    return Command(Cmd::LightSource, Cmd::LightSource, index);
}

int32_t GImpl::WriteName(const char* name)
{
    if (name == nullptr || name[0] == 0)
        return HrInvalidArg;
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    // At most 63 bytes are sent, without a terminator, which matches the 64-byte buffer of
    // ReadName. A longer name is cut without an error.
    const size_t n = strnlen(name, 63);
    return cam->PutBytes(Cmd::Name, {reinterpret_cast<const uint8_t*>(name), n});
}

HRESULT GImpl::ReadName(char name[64])
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    if (name == nullptr)
        return HrPointer;
    // Comes from the camera's description, so no command is sent for it.
    const std::string& text = cam->Info().name;
    const size_t n = std::min<size_t>(text.size(), 63);
    std::memcpy(name, text.data(), n);
    name[n] = 0;
    return HrOk;
}

int32_t GImpl::WriteUart(const uint8_t* data, uint32_t length)
{
    return UartWrite(data, static_cast<uint16_t>(length));
}

int32_t GImpl::ReadUart(uint8_t* buffer, uint32_t length)
{
    return UartRead(buffer, static_cast<uint16_t>(length));
}

// --- CIo ---

HRESULT GImpl::IoControl(uint32_t line, uint32_t type, int32_t value, int32_t* out)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    const BlockPayload payload{line, type, static_cast<uint32_t>(value), 0};
    // The lowest bit of the type gives the direction: even types write and return the command's
    // result, odd types read and wait for an answer. A new type must follow this rule or it takes
    // the wrong path.
    if ((type & 1) == 0)
        return cam->PutBlock(Cmd::Io, payload);
    std::vector<uint8_t> answer;
    const HRESULT hr = cam->Get(Cmd::Io, payload, answer);
    if (Failed(hr))
        return hr;
    // The value is the response data's first four bytes.
    if (answer.size() < 4)
        return HrFail;
    if (out != nullptr)
        *out = static_cast<int32_t>(LoadU32(answer.data()));
    return HrOk;
}

HRESULT GImpl::IoControl14(uint8_t value)
{
    const auto cam = Cam();
    if (cam)
        cam->PutBlock(Cmd::Io, {0, kIoType14, value, 0});
    return HrOk;
}

int32_t GImpl::UartWrite(const uint8_t* bytes, uint16_t length)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    if (!cam->Info().Has(Cmd::Uart))
        return HrNotImpl;
    if (bytes == nullptr || length == 0)
        return HrInvalidArg;
    return cam->PutBytes(Cmd::Uart, {bytes, length});
}

int32_t GImpl::UartRead(uint8_t* buffer, uint16_t length)
{
    const auto cam = Cam();
    if (!cam)
        return HrUnexpected;
    if (!cam->Info().Has(Cmd::Uart))
        return HrNotImpl;
    if (buffer == nullptr || length == 0)
        return HrInvalidArg;
    std::vector<uint8_t> answer;
    // A failed exchange gives 0 rather than an error code, so it looks like a read that found
    // nothing. The errors above are negative codes and stay distinguishable.
    if (Failed(cam->Get(Cmd::Uart, {}, answer)))
        return 0;
    std::memcpy(buffer, answer.data(), std::min<size_t>(length, answer.size()));
    return static_cast<int32_t>(answer.size());
}

bool GImpl::HasIoFeature()
{
    return Feature(GigeFeature::IoFeature);
}

} // namespace pelmora::gige
