// VarnestCamera: opening an address through libavformat, the push thread, parameters and stills.
#include "platform/varnest/VarnestCamera.h"
#include "platform/varnest/VarnestJpeg.h"
#include "platform/videodecode/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

// Opens a network or file stream through libavformat, decodes it on a push thread and hands each
// picture to a callback as bottom-up 24-bit rows. Open prepares the decoder and the parameter
// record, StartPush starts Run, and Run calls DeliverOne for each picture, paced by the clock or
// by Step. DeliverOne keeps the decoded picture in m_latest and corrects a copy for the callback;
// Capture takes its still from m_latest and encodes it on a second thread. Separate mutexes guard
// starting and stopping, the waiting flags, the parameters, the latest picture and the still
// thread. Close ends both threads before the object goes away.
void SetEntry(NetworkDeviceRecord& r, uint32_t id, int32_t minimum, int32_t maximum,
              int32_t defaultValue)
{
    r.params[id] = NetworkParamEntry{0, minimum, maximum, defaultValue};
}

// Copies at most capacity - 1 characters and then the terminator, so capacity must be at least 1;
// a field of 64 holds 63 characters. Each byte outside ASCII becomes its own '?', so a two-byte
// UTF-8 letter gives two.
void PutText(char16_t* out, size_t capacity, const std::string& text)
{
    size_t n = 0;
    for (char c : text) {
        if (n + 1 >= capacity)
            break;
        out[n++] = char16_t(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    }
    out[n] = 0;
}

// A short serial number made from the address (FNV-1a), so one address keeps its number.
std::string SerialOf(const std::string& address)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : address)
        h = (h ^ c) * 16777619u;
    char text[16];
    // "NS" and eight hex digits take 11 bytes with the terminator, which fits the 16.
    std::snprintf(text, sizeof text, "NS%08X", h);
    return text;
}

} // namespace

// The open input and its decoder, with the flag that interrupts a blocked read.
struct VarnestDecoder : VideoDecoder {
    bool paced = false; // a file or file-like stream: delivered at its frame rate
    // Atomic because Close sets it from the caller's thread while libavformat polls it on the push
    // thread.
    std::atomic<bool> abort{false};

    // A non-zero result makes libavformat abandon the blocking call. Static, since the C callback
    // carries the object as a plain pointer.
    static int Interrupt(void* self)
    {
        return static_cast<VarnestDecoder*>(self)->abort.load() ? 1 : 0;
    }
};

std::shared_ptr<VarnestCamera> VarnestCamera::Open(const std::string& address, bool rtspOverTcp)
{
    if (address.empty())
        return nullptr;
    std::shared_ptr<VarnestCamera> camera(new VarnestCamera());
    auto d = std::make_unique<VarnestDecoder>();
    d->format = avformat_alloc_context();
    if (!d->format)
        return nullptr;
    // The raw pointer stays good after the unique_ptr moves into the camera below, because the
    // decoder object itself does not move.
    d->format->interrupt_callback = AVIOInterruptCB{&VarnestDecoder::Interrupt, d.get()};
    AVDictionary* options = nullptr;
    // An unreachable camera gives up after five seconds instead of hanging the caller.
    av_dict_set(&options, "rw_timeout", "5000000", 0);
    av_dict_set(&options, "timeout", "5000000", 0);
    if (rtspOverTcp)
        av_dict_set(&options, "rtsp_transport", "tcp", 0);
    const int opened = avformat_open_input(&d->format, address.c_str(), nullptr, &options);
    // Options that the opened protocol did not recognise are still in the dictionary, so it is
    // freed on success and failure alike.
    av_dict_free(&options);
    if (opened < 0)
        return nullptr; // the context is freed on failure
    if (!d->OpenVideoStream())
        return nullptr;
    AVStream* stream = d->format->streams[d->stream];
    const AVCodecParameters* par = stream->codecpar;
    const AVCodec* codec = d->codec->codec;
    // Real-time protocols deliver at their own pace; files and file-like streams are paced.
    d->paced = !(d->format->iformat->flags & AVFMT_NOFILE);
    // The inverse of the rate is the time per picture: 25/1 gives 0.04 s. An unknown rate leaves
    // m_frameSeconds at its initial value.
    const AVRational rate = av_guess_frame_rate(d->format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0)
        camera->m_frameSeconds = std::clamp(av_q2d(av_inv_q(rate)), 0.001, 10.0);
    // libavformat counts the duration in microseconds: 90,000,000 becomes 90,000 ms. An unknown
    // duration is negative and is skipped.
    if (d->format->duration > 0)
        camera->m_durationMs = int32_t(std::min<int64_t>(d->format->duration / 1000, INT32_MAX));
    camera->m_codecName = codec->name ? codec->name : "";
    camera->m_width = par->width;
    camera->m_height = par->height;
    camera->m_decoder = std::move(d);

    NetworkDeviceRecord& r = camera->m_record;
    PutText(r.serial, 64, SerialOf(address));
    PutText(r.model, 64, "Network stream (" + camera->m_codecName + ")");
    r.flags = NetworkFlagStillByCallback;
    // Every entry starts disabled, and SetEntry then enables the few that follow; PutPara refuses
    // the rest.
    for (NetworkParamEntry& e : r.params)
        e = NetworkParamEntry{1, 0, 0, 0};
    SetEntry(r, NetworkParam::Exposure, 100, 1000000, 33333);
    SetEntry(r, NetworkParam::Gain, 100, 1600, 100);
    SetEntry(r, NetworkParam::AutoExposure, 0, 1, 1);
    SetEntry(r, NetworkParam::VFlip, 0, 1, 0);
    SetEntry(r, NetworkParam::HFlip, 0, 1, 0);
    SetEntry(r, NetworkParam::Grey, 0, 1, 0);
    for (uint32_t id = 0; id < NetworkParamCount; ++id)
        camera->m_params[id] = r.params[id].defaultValue;
    return camera;
}

VarnestCamera::~VarnestCamera()
{
    Close();
}

// Any running push ends first, so a second call replaces the callback and a null callback only
// stops. It joins the push thread, so it must not be called from the push callback.
bool VarnestCamera::StartPush(VarnestPushCallback callback, void* context)
{
    std::lock_guard run(m_runMutex);
    if (!m_decoder)
        return false;
    // The thread is also joinable after Run has returned at the end of the stream; assigning a new
    // thread over it without this join would terminate the program.
    if (m_thread.joinable()) {
        {
            // Set under the lock so that the change cannot fall between Run's test of the flag and
            // its going to sleep, which would lose the wake-up.
            std::lock_guard lock(m_waitMutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    if (!callback)
        return true;
    {
        std::lock_guard lock(m_waitMutex);
        m_quit = false;
        m_stepped = false;
        m_steps = 0;
    }
    m_callback = callback;
    m_context = context;
    m_thread = std::thread([this] { Run(); });
    return true;
}

// Switches the current push to stepping, which lasts until the next StartPush. Requests are
// counted, so three calls made during one delivery still bring three more pictures.
bool VarnestCamera::Step()
{
    std::lock_guard run(m_runMutex);
    if (!m_thread.joinable())
        return false;
    {
        std::lock_guard lock(m_waitMutex);
        m_stepped = true;
        ++m_steps;
    }
    m_wake.notify_all();
    return true;
}

void VarnestCamera::StopPush()
{
    StartPush(nullptr, nullptr);
}

void VarnestCamera::Close()
{
    // Must come before StopPush, which joins a thread that may be waiting inside a network read.
    if (m_decoder)
        m_decoder->abort = true; // a blocked read gives up
    StopPush();
    // The still thread uses this object until its last statement, so it has to end before
    // destruction.
    std::lock_guard still(m_stillMutex);
    if (m_stillThread.joinable())
        m_stillThread.join();
}

bool VarnestCamera::GetPara(uint32_t id, int32_t& value) const
{
    if (id >= NetworkParam::Count)
        return false;
    std::lock_guard lock(m_paramMutex);
    value = m_params[id];
    return true;
}

// Ids in the record are held to their range: Gain accepts 1600 and refuses 1601. The value is only
// stored here; DeliverOne picks up HFlip, VFlip and Grey with the next picture.
bool VarnestCamera::PutPara(uint32_t id, int32_t value)
{
    if (id >= NetworkParam::Count)
        return false;
    if (const NetworkParamEntry* e = NetworkParamEntryOf(m_record, id)) {
        if (e->disabled || value < e->minimum || value > e->maximum)
            return false;
    } else if (value < 0 || value > 1) {
        return false; // the still switches above the record are on/off
    }
    std::lock_guard lock(m_paramMutex);
    m_params[id] = value;
    return true;
}

int32_t VarnestCamera::Negative() const
{
    std::lock_guard lock(m_paramMutex);
    return m_negative;
}

void VarnestCamera::SetNegative(int32_t value)
{
    std::lock_guard lock(m_paramMutex);
    m_negative = value != 0 ? 1 : 0;
}

// Gives the size the stream declared until a picture is decoded, then that of the latest picture.
void VarnestCamera::Size(int32_t& width, int32_t& height) const
{
    width = m_width;
    height = m_height;
}

void VarnestCamera::Run()
{
    using Clock = std::chrono::steady_clock;
    auto due = Clock::now();
    std::vector<uint8_t> converted;
    for (;;) {
        if (!DeliverOne(converted)) {
            // Null pixels and header tell the receiver that the stream ended or failed; a
            // requested stop returns without this call.
            m_callback(nullptr, nullptr, m_context);
            return;
        }
        std::unique_lock lock(m_waitMutex);
        if (!m_stepped) {
            if (m_decoder->paced) {
                // The deadline advances from the previous deadline, not from now, so decoding time
                // does not add up: at 0.04 s a picture that took 15 ms is followed by a wait of 25
                // ms.
                due += std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(m_frameSeconds));
                const auto now = Clock::now();
                if (due + std::chrono::seconds(1) < now)
                    due = now; // fell far behind: keep the rate, drop the backlog
            } else {
                // A deadline of now makes the wait below return at once, yet it still checks for a
                // stop.
                due = Clock::now();
            }
            m_wake.wait_until(lock, due, [this] { return m_quit || m_stepped; });
            if (m_quit)
                return;
        }
        // Tested again and not as an else branch, because Step may have cut the timed wait short.
        if (m_stepped) {
            // Stepping: the next picture only on request, as fast as the caller asks.
            m_wake.wait(lock, [this] { return m_quit || m_steps > 0; });
            if (m_quit)
                return;
            --m_steps;
        }
    }
}

// Returns false at the end of the stream, on a read error, or for a picture of unusable size or
// format; Run then ends the push.
bool VarnestCamera::DeliverOne(std::vector<uint8_t>& converted)
{
    VarnestDecoder& d = *m_decoder;
    if (d.Next() != VarnestDecoder::Result::Frame)
        return false;
    const AVFrame* f = d.frame;
    if (!VideoSizeAcceptable(f->width, f->height) || f->format < 0)
        return false;
    const int64_t stride = VarnestStride24(f->width);
    const size_t bytes = size_t(stride) * size_t(f->height);
    {
        // Held through the conversion so that Capture cannot copy a half-written picture.
        std::lock_guard lock(m_latestMutex);
        m_latest.resize(bytes);
        // Bottom-up rows: the last stored row is the picture's top.
        if (!d.ConvertToBgr24(m_latest.data() + (f->height - 1) * stride, -int(stride)))
            return false;
        m_latestWidth = f->width;
        m_latestHeight = f->height;
        // Corrections go to this copy only, so stills taken from m_latest carry no flip, grey or
        // negative.
        converted = m_latest;
    }
    m_width = f->width;
    m_height = f->height;
    const AVStream* s = d.format->streams[d.stream];
    if (f->best_effort_timestamp != AV_NOPTS_VALUE && s->time_base.den > 0) {
        // Positions count from the stream's own start: with a 1/90000 time base, start 90000 and
        // timestamp 180000 give 1000 ms. Without a timestamp the last position stays.
        const int64_t start = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
        m_positionMs = int32_t(std::clamp<int64_t>(
            av_rescale_q(f->best_effort_timestamp - start, s->time_base, AVRational{1, 1000}), 0,
            INT32_MAX));
    }
    int32_t hflip = 0, vflip = 0, grey = 0, negative = 0;
    {
        // The switches are read together under one lock, and the slow pixel work runs after it is
        // released.
        std::lock_guard lock(m_paramMutex);
        hflip = m_params[NetworkParam::HFlip];
        vflip = m_params[NetworkParam::VFlip];
        grey = m_params[NetworkParam::Grey];
        negative = m_negative;
    }
    VarnestApplyCorrections(converted.data(), f->width, f->height, hflip != 0, vflip != 0,
                            grey != 0, negative != 0);
    VarnestBitmapHeader header{};
    header.biSize = sizeof header;
    header.biWidth = f->width;
    header.biHeight = f->height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = uint32_t(bytes);
    // Runs on the push thread with none of the camera's mutexes held by it. The buffer is reused
    // for the next picture, so the receiver must copy what it wants to keep.
    m_callback(converted.data(), &header, m_context);
    return true;
}

bool VarnestCamera::Capture(VarnestStillCallback callback, void* context)
{
    // One still at a time: the exchange refuses a second request until StillWorker clears the
    // flag. The callback is tested first so that a null one does not set it.
    if (!callback || m_stillBusy.exchange(true))
        return false;
    std::vector<uint8_t> rows;
    int32_t width = 0, height = 0;
    {
        std::lock_guard lock(m_latestMutex);
        rows = m_latest;
        width = m_latestWidth;
        height = m_latestHeight;
    }
    // No picture has been decoded yet; the flag is released so that a later request can succeed.
    if (rows.empty()) {
        m_stillBusy = false;
        return false;
    }
    std::lock_guard still(m_stillMutex);
    // The previous worker has already cleared m_stillBusy, so this join is short, but it is needed
    // before the thread object is assigned again.
    if (m_stillThread.joinable())
        m_stillThread.join();
    m_stillThread =
        std::thread([this, rows = std::move(rows), width, height, callback, context]() mutable {
            StillWorker(std::move(rows), width, height, callback, context);
        });
    return true;
}

void VarnestCamera::StillWorker(std::vector<uint8_t> rows, int32_t width, int32_t height,
                                VarnestStillCallback callback, void* context)
{
    // An empty result selects the raw rows below, whose header keeps biCompression at 0; the
    // receiver tells the two apart by that field.
    const std::vector<uint8_t> jpeg = VarnestEncodeJpeg(rows.data(), width, height);
    VarnestBitmapHeader header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    if (!jpeg.empty()) {
        header.biCompression = VarnestJpegCompression;
        header.biSizeImage = uint32_t(jpeg.size());
        callback(jpeg.data(), int32_t(jpeg.size()), &header, context);
    } else {
        // Without a JPEG encoder the rows go out as they are.
        header.biSizeImage = uint32_t(rows.size());
        callback(rows.data(), int32_t(rows.size()), &header, context);
    }
    // Cleared after the callback returns, so a Capture made from inside it is refused.
    m_stillBusy = false;
}

void VarnestApplyCorrections(uint8_t* rows, int32_t width, int32_t height, bool hflip, bool vflip,
                             bool grey, bool negative)
{
    const int64_t stride = VarnestStride24(width);
    // Rows swap in pairs from the outside in; with a height of 5, rows 0-4 and 1-3 change places
    // and row 2 stays. Only width * 3 bytes move, not the padding.
    if (vflip)
        for (int32_t y = 0; y < height / 2; ++y)
            std::swap_ranges(rows + y * stride, rows + y * stride + width * 3,
                             rows + (height - 1 - y) * stride);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rows + y * stride;
        // Swaps whole three-byte pixels, which keeps the blue, green, red order within each.
        if (hflip)
            for (int32_t x = 0; x < width / 2; ++x)
                std::swap_ranges(row + x * 3, row + x * 3 + 3, row + (width - 1 - x) * 3);
        if (grey)
            for (int32_t x = 0; x < width; ++x) {
                uint8_t* p = row + x * 3;
                // The weights add up to 1000 and the 500 rounds: pure red (0, 0, 255) gives (76245
                // + 500) / 1000 = 76, and white stays 255.
                const uint8_t luma = uint8_t((p[0] * 114 + p[1] * 587 + p[2] * 299 + 500) / 1000);
                p[0] = p[1] = p[2] = luma;
            }
        // Comes after grey, so with both on that red ends as 255 - 76 = 179.
        if (negative)
            for (int32_t x = 0; x < width * 3; ++x)
                row[x] = uint8_t(255 - row[x]);
    }
}
