// EmulatedGigeCamera: description, command answers and frame rendering of an emulated GigE camera.
#include "sdk/platform/emulator/EmulatedGigeCamera.h"

#include "sdk/device/ModelRecord.h"
#include "sdk/device/gige/DiscoveryRules.h"
#include "sdk/device/gige/WireBytes.h"
#include "sdk/device/models/ModelProfile.h"
#include "sdk/platform/emulator/Scene.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pelmora::emu {
namespace {

using gige::BlockPayload;
using gige::GigeCapability;
using gige::GigeResolution;

// Plays the camera's side of the GigE link without touching a socket: OnCommand() takes one host
// datagram and returns the datagrams to send back, and Execute() changes the settings behind it.
// For the picture, TakeFrame() decides whether a frame is due, Geometry() gives its size, and
// RenderFrame() fills in pixels and trailer. The settings are shared by these calls under one
// mutex, while the spec and the resolution list stay as constructed. A letter with no profile
// falls back to that of 'G'.
const ModelProfile& ProfileOf(char letter)
{
    const ModelProfile* p = FindModelProfile(letter);
    return p != nullptr ? *p : *FindModelProfile('G');
}

// A list in the spec wins over the profile, of which at most the first three resolutions are
// taken. The result needs at least one entry, since Geometry() and RenderFrame() index it.
std::vector<GigeResolution> ResolutionsOf(const GigeCameraSpec& spec)
{
    if (!spec.resolutions.empty())
        return spec.resolutions;
    const ModelProfile& p = ProfileOf(spec.letter);
    std::vector<GigeResolution> out;
    for (uint32_t i = 0; i < p.resolutionCount && i < 3; ++i)
        out.push_back({p.resolutions[i].width, p.resolutions[i].height, p.resolutions[i].ratio, 1,
                       static_cast<uint16_t>(p.maxFrameRate[i])});
    return out;
}

// The value fills the first four of 16 bytes and the rest stay zero.
std::vector<uint8_t> ValueData(uint32_t value)
{
    std::vector<uint8_t> d(16, 0);
    gige::StoreU32(d.data(), value);
    return d;
}

// A UART read is a command with no data; a write carries its bytes.
bool IsEmptyPayload(std::span<const uint8_t> p)
{
    // No bytes at all count as empty too, as all_of holds for an empty range.
    return p.size() <= 18 && std::all_of(p.begin(), p.end(), [](uint8_t b) { return b == 0; });
}

} // namespace

EmulatedGigeCamera::EmulatedGigeCamera(const GigeCameraSpec& spec)
    : spec_(spec), resolutions_(ResolutionsOf(spec)),
      exposure_(ProfileOf(spec.letter).exposureDefault), gain_(ProfileOf(spec.letter).gainDefault)
{
}

// Exposure and gain are described by their profile defaults, not by what the host has set since;
// of the changing state only the resolution goes in.
gige::GCamInfo EmulatedGigeCamera::Describe(uint16_t commandPort, uint16_t streamPort) const
{
    const ModelProfile& p = ProfileOf(spec_.letter);
    gige::GCamInfo d;
    // The monochrome camera goes by its own letter, so that it is told apart from its colour
    // twin in lists and ids.
    const char tag = spec_.mono ? 'M' : spec_.letter;
    d.kind = 1;
    char text[32];
    // The widths are minimums: serial 7 of a colour 'G' gives EMUG-0007 here and GEG00000007
    // below, and longer serials are not cut.
    std::snprintf(text, sizeof text, "EMU%c-%04u", tag, spec_.serial);
    d.id = text;
    std::snprintf(text, sizeof text, "GE%c%08u", tag, spec_.serial);
    d.serial = text;
    d.productionDate = "20240315";
    // The leading 0x02 marks a locally administered address. Only the low 16 bits of the serial go
    // in, so 258 ends the address in 01 02, and serials 65536 apart share one.
    d.mac = {0x02,
             0x00,
             0x5E,
             static_cast<uint8_t>(tag),
             static_cast<uint8_t>(spec_.serial >> 8),
             static_cast<uint8_t>(spec_.serial)};
    d.ip = "127.0.0.1";
    d.mask = "255.0.0.0";
    // RenderFrame() makes the same test, so description and pixels agree; change both together.
    const bool mono = spec_.mono || p.bayer > 3;
    // A deep camera sends 12-bit samples in two bytes whatever it is told, so its flags make
    // that (format code 10) the SDK's default raw format.
    d.flags = ModelFlag::Cmos | ModelFlag::Roi | ModelFlag::Temperature | ModelFlag::Fan |
              ModelFlag::TriggerSoftware | ModelFlag::TriggerExternal | ModelFlag::BlackLevel |
              gige::kGigeModelBit |
              (spec_.deep ? ModelFlag::Raw12 | ModelFlag::OutputFormat10 : 0) |
              (mono ? ModelFlag::Mono : 0) |
              (spec_.lightSourceSteps > 0 ? ModelFlag::LightSource : 0);
    d.features = gige::GigeFeature::IoFeature;
    d.pixelSizeX = d.pixelSizeY = 2.9f;
    d.ioCount = EmulatedIoLines::kLineCount;
    d.bayer = mono ? gige::kBayerMono : p.bayer;
    d.headerKind = spec_.headerKind;
    d.balance = {static_cast<uint16_t>(p.whiteBalance[0]), static_cast<uint16_t>(p.whiteBalance[1]),
                 static_cast<uint16_t>(p.whiteBalance[2])};
    std::copy(std::begin(p.colorMatrix), std::end(p.colorMatrix), d.colorMatrix.begin());
    d.commandPort = commandPort;
    d.streamPort = streamPort;
    std::snprintf(text, sizeof text, "GIGE%c", tag);
    d.model = text;
    std::snprintf(text, sizeof text, "GigE %c", tag);
    d.displayModel = text;
    d.fwVersion = "1.4.2";
    d.hwVersion = "2.0";
    d.fpgaVersion = "0.9.7";
    d.roiStep = {2, 2, 8, 2};
    d.roiMin = {64, 16};
    d.vblank = 24;
    d.clock = 74250000;
    d.modelInts = {p.bitDepth, 4095, 0};
    d.trailerSize = kEmulatedGigeTrailer;
    // The second numbers match how far before the trailer's end RenderFrame() puts each field:
    // exposure 20, time 16, frame number 8, then the two 16-bit values at 4 and 2. A change of
    // layout there has to be made here as well.
    d.trailerItems = {{4, 20}, {0, 16}, {1, 8}, {2, 4}, {3, 2}};
    d.resolutions = resolutions_;
    const uint32_t expoMax = std::min<uint32_t>(p.exposureMax, 60000000);
    // The resolution is the camera's state, not a default: a program that opens the camera
    // again after another one changed it must learn which frames it sends.
    uint32_t current = 0;
    {
        std::lock_guard lock(mutex_);
        current = resolution_;
    }
    // Each entry is an id, minimum, maximum and default. Ids such as 11, 12 and 13 are the command
    // ids that Execute() acts on; three resolutions give 13 a range of 0 to 2.
    d.capabilities = {
        {11, p.exposureMin, expoMax, p.exposureDefault},
        {12, p.gainMin, p.gainMax, p.gainDefault},
        {13, 0, static_cast<uint32_t>(resolutions_.size() - 1), current},
        {15, 0, 3, 2},
        {18, 0, 255, 16},
        {23, 0, 1, 0},
        {27, 0, 8, 0},
        {28, 0, 2, 1},
        {38, 0, 3, 0},
        {53, 0, 255, 0},
        {55, 0, 1, 0},
        {56, 1, 16, 1},
        {57, 0, 15, 0},
        {58, 0, 15, 0},
        {59, 0, 0, 0},
    };
    if (spec_.lightSourceSteps > 0)
        d.capabilities.push_back({33, 0, spec_.lightSourceSteps, 0});
    return d;
}

// Replaces the faults still pending. Each one is used up by the first new command that carries its
// sequence number.
void EmulatedGigeCamera::SetCommandFaults(std::vector<GigeCommandFault> faults)
{
    std::lock_guard lock(mutex_);
    faults_ = std::move(faults);
}

std::vector<std::vector<uint8_t>> EmulatedGigeCamera::OnCommand(std::span<const uint8_t> d)
{
    const gige::HostCommand c = gige::DecodeHostCommand(d);
    std::lock_guard lock(mutex_);
    switch (c.kind) {
    case gige::HostCommandKind::OpenRequest:
        opened_ = true;
        // A repeated open request gets the same two datagrams again, and from here on Periodic()
        // has something to send.
        return {gige::EncodeOpenResponse(), gige::EncodeNotification(35, temperature_)};
    case gige::HostCommandKind::Ack:
        ++acks_;
        return {};
    case gige::HostCommandKind::Ignored:
        return {};
    case gige::HostCommandKind::Command:
        break;
    }
    // A resent command is answered again, not executed twice.
    if (haveLast_ && c.sequence == lastSequence_)
        return {lastAnswer_};
    // Resends have returned above, so the log holds one entry for each command executed.
    log_.push_back({c.id, c.sequence, c.block, {c.payload.begin(), c.payload.end()}});
    const std::vector<uint8_t> data = Execute(c);
    haveLast_ = true;
    lastSequence_ = c.sequence;
    // The correct answer is kept before any fault is applied, so a host that resends after a
    // dropped or misnumbered answer gets the right one.
    lastAnswer_ = gige::EncodeResponse(c.sequence, c.id, data);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->sequence != c.sequence)
            continue;
        // Copied first, because erase() invalidates the iterator.
        const GigeCommandFaultKind kind = it->kind;
        faults_.erase(it);
        if (kind == GigeCommandFaultKind::DropAnswer)
            return {};
        // Command 5 is answered as 1005, which does not match what the host sent.
        return {gige::EncodeResponse(c.sequence + 1000, c.id, data)};
    }
    return {lastAnswer_};
}

// The caller holds mutex_. The first word and the payload are recorded before the switch, so
// Value() and Bytes() show what the host sent even where the setting was not taken over.
std::vector<uint8_t> EmulatedGigeCamera::Execute(const gige::HostCommand& c)
{
    const BlockPayload& b = c.block;
    values_[c.id] = b[0];
    bytes_[c.id].assign(c.payload.begin(), c.payload.end());
    switch (c.id) {
    case 2: {
        // The name ends at the first zero byte, or with the payload if there is none.
        const auto end = std::find(c.payload.begin(), c.payload.end(), uint8_t{0});
        name_.assign(c.payload.begin(), end);
        break;
    }
    case 8:
        paused_ = b[0] != 0;
        break;
    case 11:
        exposure_ = b[0];
        break;
    case 12:
        gain_ = b[0];
        break;
    case 13:
        // An index past the list leaves the resolution alone, though the answer still echoes it.
        if (b[0] < resolutions_.size())
            resolution_ = b[0];
        break;
    case 39:
        roi_ = b;
        break;
    case 40:
        triggerMode_ = b[0];
        // Triggers left over from the previous mode must not release frames in the new one.
        triggerCount_ = 0;
        break;
    case 41:
        triggerCount_ += b[0];
        break;
    case 47:
        exposure_ = b[0];
        gain_ = b[1];
        break;
    case 54:
        // The low bit of the second word asks for a read, whose answer carries the line's value
        // instead of an echo.
        if (b[1] & 1)
            return ValueData(ioLines_.Read(b[0], b[1]));
        ioLines_.Write(b[0], b[1], b[2]);
        break;
    case 59:
        if (IsEmptyPayload(c.payload)) {
            std::vector<uint8_t> out;
            // The swap empties the queue, so queued bytes are handed out once and the next read
            // returns none.
            out.swap(uartOut_);
            return out;
        }
        break;
    default:
        break;
    }
    return ValueData(b[0]);
}

std::vector<std::vector<uint8_t>> EmulatedGigeCamera::Periodic()
{
    std::lock_guard lock(mutex_);
    if (!opened_)
        return {};
    return {gige::EncodeNotification(35, temperature_)};
}

bool EmulatedGigeCamera::Opened() const
{
    std::lock_guard lock(mutex_);
    return opened_;
}

bool EmulatedGigeCamera::Paused() const
{
    std::lock_guard lock(mutex_);
    return paused_;
}

// True grants one frame. Pause is tested first so that it uses up no trigger; in a triggered mode,
// command 41 with a value of 3 allows three frames.
bool EmulatedGigeCamera::TakeFrame()
{
    std::lock_guard lock(mutex_);
    if (paused_)
        return false;
    if (triggerMode_ == 0)
        return true;
    if (triggerCount_ == 0)
        return false;
    --triggerCount_;
    return true;
}

GigeFrameGeometry EmulatedGigeCamera::Geometry() const
{
    std::lock_guard lock(mutex_);
    // The index is clamped to the last entry.
    const GigeResolution& r = resolutions_[std::min<size_t>(resolution_, resolutions_.size() - 1)];
    GigeFrameGeometry g;
    g.width = r.width;
    g.height = r.height;
    g.bin = std::max<uint32_t>(r.bin, 1);
    g.bytesPerPixel = spec_.deep ? 2 : 1;
    g.bitDepth = spec_.deep ? 12 : 8;
    const auto [x0, y0, x1, y1] = roi_;
    // Right and bottom are exclusive: {64, 16, 704, 496} gives 640 x 480 at (64, 16). An empty
    // region, or one that does not fit the current resolution, leaves the full frame.
    if (x1 > x0 && y1 > y0 && x1 <= r.width && y1 <= r.height &&
        !(x0 == 0 && y0 == 0 && x1 == r.width && y1 == r.height)) {
        g.left = x0;
        g.top = y0;
        g.width = x1 - x0;
        g.height = y1 - y0;
    }
    return g;
}

void EmulatedGigeCamera::RenderFrame(const GigeFrameGeometry& g, uint32_t fno, uint64_t timeUs,
                                     std::vector<uint8_t>& out) const
{
    const ModelProfile& p = ProfileOf(spec_.letter);
    SceneView view;
    uint32_t exposure = 0;
    {
        // Settings are copied under the lock and the scene is drawn without it, so commands need
        // not wait for a frame.
        std::lock_guard lock(mutex_);
        exposure = exposure_;
        // 30000 us at 100 percent gain is a signal of 1.0; 15000 us at 200 percent gives the same.
        view.signal = exposure_ / 30000.0 * gain_ / 100.0;
        view.gain = gain_ / 100.0;
    }
    view.sensorWidth = resolutions_[0].width;
    view.sensorHeight = resolutions_[0].height;
    view.left = g.left;
    view.top = g.top;
    view.bin = g.bin;
    view.width = g.width;
    view.height = g.height;
    view.bytesPerPixel = g.bytesPerPixel;
    view.bitDepth = g.bitDepth;
    view.bayer = p.bayer & 3;
    view.mono = spec_.mono || p.bayer > 3;
    if (!view.mono)
        SetBalancedResponse(view, p.whiteBalance);
    // A static scene draws frame 0 each time, while the trailer still counts on.
    view.frame = spec_.staticScene ? 0 : fno;
    // Sized before t is taken, as growing the vector can move its bytes. 20 bytes are written
    // after the pixels.
    out.resize(static_cast<size_t>(FrameBytes(g)));
    RenderScene(view, out);
    uint8_t* t = out.data() + g.PixelBytes();
    // Frames already on the way when a new exposure arrives were taken with the old one: the
    // trailer says which, so automatic exposure judges each frame by its own setting.
    gige::StoreU32(t, exposure);
    t += 4;
    // Least significant byte first, whatever the host's byte order.
    for (int i = 0; i < 8; ++i)
        t[i] = static_cast<uint8_t>(timeUs >> (8 * i));
    gige::StoreU32(t + 8, fno);
    const uint32_t ms = static_cast<uint32_t>(view.signal * 30);
    t[12] = static_cast<uint8_t>(ms);
    t[13] = static_cast<uint8_t>(ms >> 8);
    const uint32_t gain = static_cast<uint32_t>(view.gain * 100);
    t[14] = static_cast<uint8_t>(gain);
    t[15] = static_cast<uint8_t>(gain >> 8);
}

uint32_t EmulatedGigeCamera::ExposureUs() const
{
    std::lock_guard lock(mutex_);
    return exposure_;
}

uint32_t EmulatedGigeCamera::GainPercent() const
{
    std::lock_guard lock(mutex_);
    return gain_;
}

// An id never received reads as 0, just like one that was sent 0.
uint32_t EmulatedGigeCamera::Value(uint32_t id) const
{
    std::lock_guard lock(mutex_);
    const auto it = values_.find(id);
    return it == values_.end() ? 0 : it->second;
}

std::vector<uint8_t> EmulatedGigeCamera::Bytes(uint32_t id) const
{
    std::lock_guard lock(mutex_);
    const auto it = bytes_.find(id);
    return it == bytes_.end() ? std::vector<uint8_t>{} : it->second;
}

std::string EmulatedGigeCamera::Name() const
{
    std::lock_guard lock(mutex_);
    return name_;
}

std::vector<GigeReceivedCommand> EmulatedGigeCamera::Commands() const
{
    std::lock_guard lock(mutex_);
    return log_;
}

uint32_t EmulatedGigeCamera::Acks() const
{
    std::lock_guard lock(mutex_);
    return acks_;
}

// Replaces bytes the host has not read yet rather than adding to them.
void EmulatedGigeCamera::QueueUart(std::vector<uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    uartOut_ = std::move(bytes);
}

// The host learns of it with the next notification, from Periodic() or an open request.
void EmulatedGigeCamera::SetTemperature(int32_t tenths)
{
    std::lock_guard lock(mutex_);
    temperature_ = tenths;
}

} // namespace pelmora::emu
