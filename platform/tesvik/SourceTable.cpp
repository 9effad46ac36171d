// The open sources of the capture library by handle, and the calls that act on them.
#include "platform/tesvik/FileSource.h"
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/NetworkSource.h"
#include "platform/tesvik/RawMosaicCode.h"
#include "platform/tesvik/SdkSource.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikControls.h"
#include "platform/tesvik/TesvikGreyCalibration.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/tesvik/V4l2Source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// What the table keeps for one handle. The source is shared, so a call that has looked it up can
// go on using it while another thread frees the handle; the notifier is a second copy of the one
// passed to the source's Open, kept so it can be asked for by handle.
struct Entry {
    std::shared_ptr<CaptureSource> source;
    TesvikNotify notify; // reports to the source's view window
};

// One mutex guards both the map and the counter. Handles count up from 1, which leaves 0 free to
// mean that no source was opened.
struct Table {
    std::mutex mutex;
    std::map<TesvikHandle, Entry> entries;
    TesvikHandle next = 1;
};

// The table is built on first use, and the language makes that first construction safe between
// threads.
Table& Sources()
{
    static Table table;
    return table;
}

// Returns a shared reference copied under the lock, and the lock is gone before the caller uses
// it. Slow calls into a source therefore don't block the table, and a concurrent tesvik_free can't
// destroy the source in the middle of a call.
std::shared_ptr<CaptureSource> Find(TesvikHandle handle)
{
    Table& t = Sources();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    return it == t.entries.end() ? nullptr : it->second.source;
}

TesvikHandle Add(std::shared_ptr<CaptureSource> source, TesvikNotify notify)
{
    // A failed Open arrives here as a null source and becomes handle 0, so the opening calls can
    // pass its result straight on without a check of their own.
    if (!source)
        return 0;
    Table& t = Sources();
    std::lock_guard lock(t.mutex);
    const TesvikHandle handle = t.next++;
    t.entries.emplace(handle, Entry{std::move(source), std::move(notify)});
    return handle;
}

// The window and the poster are captured by value, so the notifier keeps the poster that was set
// when the source was opened. Without a window or a poster its messages are dropped silently.
TesvikNotify NotifierFor(uint64_t viewWindow, TesvikPoster poster)
{
    return [viewWindow, poster](uint32_t message, uint64_t wParam, int64_t lParam) {
        if (poster && viewWindow)
            poster(viewWindow, message, wParam, lParam);
    };
}

// DIB header fields as the program's bitmap blocks hold them.
struct DibHeader {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
// The header is copied byte for byte into the caller's buffer, so its layout must stay at 40
// bytes: eleven fields with no padding between them.
static_assert(sizeof(DibHeader) == 40);

struct GrabInfo {
    uint32_t width;
    uint32_t height;
    uint32_t flag;
    uint32_t sequence;
    uint64_t timestamp;
    uint64_t reserved[2];
};
// Four 32-bit fields take 16 bytes, which puts the timestamp on an 8-byte boundary without
// padding; with the two reserved words that makes 40. The block is copied whole to the caller, so
// a changed field changes what callers read.
static_assert(sizeof(GrabInfo) == 40);

} // namespace

TesvikHandle TesvikAddSource(std::shared_ptr<CaptureSource> source, TesvikNotify notify)
{
    return Add(std::move(source), std::move(notify));
}

std::shared_ptr<CaptureSource> TesvikFindSource(TesvikHandle handle)
{
    return Find(handle);
}

// Hands out a copy made under the lock, which stays usable after the handle is freed. An unknown
// handle gives an empty notifier, so callers must be ready for one.
TesvikNotify TesvikNotifierOf(TesvikHandle handle)
{
    Table& t = Sources();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    return it == t.entries.end() ? TesvikNotify{} : it->second.notify;
}

TesvikHandle tesvik_device(uint64_t, uint64_t viewWindow, const CaptureDevice* device)
{
    if (!device || !device->id)
        return 0;
    // The context is a copy taken under the library's own lock, which is released again before any
    // source is opened. The open calls below thus run without holding either that lock or the
    // table's.
    const TesvikLibraryContext ctx = TesvikContext();
    const std::u16string id(device->id);
    const TesvikNotify notify = NotifierFor(viewWindow, ctx.poster);
    // The kind picks the source class. For kind 1 an id without a semicolon gets the library's
    // options appended: "cam1" with the options ";registry" opens as "cam1;registry", while
    // "cam1;x" is passed on unchanged.
    switch (device->kind) {
    case 1:
        // An id that already names its options keeps them.
        return Add(
            SdkSource::Open(ctx.camera,
                            id.find(u';') == std::u16string::npos ? id + ctx.sdkOpenOptions : id,
                            notify, ctx.messages),
            notify);
    case 2:
        // Network cameras through the network-camera library.
        return Add(NetworkSource::Open(ctx.network, id, device->kind, notify, ctx.messages),
                   notify);
    // A kernel video device gets two notifiers: one for its view window, and one that posts to the
    // window the program named at tesvik_init.
    case 3:
        return Add(V4l2Source::Open(id, notify, ctx.messages, TesvikProgramNotifier(ctx)), notify);
    case 5:
    case 6:
        // Stream URLs play through the file reader.
        return Add(FileSource::OpenUrl(id, notify, ctx.messages), notify);
    default:
        return 0;
    }
}

TesvikHandle tesvik_file(uint64_t, uint64_t viewWindow, const char16_t* path)
{
    if (!path)
        return 0;
    const TesvikLibraryContext ctx = TesvikContext();
    const TesvikNotify notify = NotifierFor(viewWindow, ctx.poster);
    return Add(FileSource::Open(path, notify, ctx.messages), notify);
}

// An unknown handle is reported before a bad mode. Modes 0 to 2 pass; the last parameter is
// ignored.
int32_t tesvik_put_trigger(TesvikHandle handle, int32_t mode, int32_t)
{
    auto source = Find(handle);
    if (!source || mode < 0 || mode > 2)
        return source ? int32_t(0x80070057u) : TesvikUnexpected; // E_INVALIDARG
    // The trigger callback is read from the library context on each call, so the source gets the
    // one set by the latest tesvik_init.
    source->SetTrigger(mode, TesvikContext().triggerFrame);
    return 0;
}

int32_t tesvik_start(TesvikHandle handle, const void*)
{
    auto source = Find(handle);
    return source ? source->Start() : TesvikUnexpected;
}

int32_t tesvik_stop(TesvikHandle handle, int32_t code)
{
    auto source = Find(handle);
    if (!source)
        return TesvikUnexpected;
    source->Stop(code);
    return 0;
}

// The source keeps running and paused apart, and the two are folded into one value here: Paused is
// reported only while the source's state is Running. An unknown handle reads as Closed rather than
// as an error.
int32_t tesvik_get_state(TesvikHandle handle)
{
    auto source = Find(handle);
    if (!source)
        return TesvikSourceState::Closed;
    const int32_t state = source->State();
    return state == TesvikSourceState::Running && source->Paused() ? TesvikSourceState::Paused
                                                                   : state;
}

int32_t tesvik_put_state(TesvikHandle handle, int32_t state)
{
    auto source = Find(handle);
    if (!source)
        return TesvikUnexpected;
    // Only a switch between running and paused is accepted here; starting and stopping go through
    // tesvik_start and tesvik_stop.
    if (state != TesvikSourceState::Running && state != TesvikSourceState::Paused)
        return int32_t(0x80070057u); // E_INVALIDARG
    return source->SetPaused(state == TesvikSourceState::Paused) ? 0 : int32_t(0x80004005u);
}

int32_t tesvik_fsource(TesvikHandle handle)
{
    return Find(handle) ? 1 : 0;
}

int32_t tesvik_fpreviewing(TesvikHandle handle)
{
    // A frozen picture still previews: the source runs on behind it.
    const int32_t state = tesvik_get_state(handle);
    return state == TesvikSourceState::Running || state == TesvikSourceState::Paused ? 1 : 0;
}

// Returns 1 or 0, not an error code. The outputs are written only on success, and either pointer
// may be null when the caller needs just one dimension.
int32_t tesvik_video_size(TesvikHandle handle, int32_t* width, int32_t* height)
{
    auto source = Find(handle);
    int32_t w = 0, h = 0;
    if (!source || !source->VideoSize(w, h))
        return 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

int32_t tesvik_still_size(TesvikHandle handle, int32_t* width, int32_t* height)
{
    auto source = Find(handle);
    int32_t w = 0, h = 0;
    if (!source || !source->StillSize(w, h))
        return 0;
    if (width)
        *width = w;
    if (height)
        *height = h;
    return 1;
}

int32_t tesvik_put_size(TesvikHandle handle, int32_t, int32_t)
{
    // Frames are delivered in the source's own size; the view scales them.
    return Find(handle) ? 0 : TesvikUnexpected;
}

int32_t tesvik_get_roi(TesvikHandle handle, int32_t* x, int32_t* y, int32_t* width,
                       int32_t* height)
{
    auto source = Find(handle);
    if (!source)
        return TesvikUnexpected;
    int32_t rx = 0, ry = 0, rw = 0, rh = 0;
    const int32_t hr = source->GetRoi(rx, ry, rw, rh);
    // Negative codes are failures and leave the outputs untouched; a code of zero or above is
    // handed back as the source gave it.
    if (hr < 0)
        return hr;
    // Pairs each output pointer with its value so that one null test serves all four.
    for (auto [out, v] : {std::pair{x, rx}, {y, ry}, {width, rw}, {height, rh}})
        if (out)
            *out = v;
    return hr;
}

int32_t tesvik_put_roi(TesvikHandle handle, int32_t x, int32_t y, int32_t width, int32_t height)
{
    auto source = Find(handle);
    if (!source)
        return TesvikUnexpected;
    // Negative values are refused here, but zeros go through, so the source decides what an empty
    // region means.
    if (x < 0 || y < 0 || width < 0 || height < 0)
        return TesvikInvalidArg;
    return source->PutRoi(x, y, width, height);
}

int32_t tesvik_get_flip(TesvikHandle handle)
{
    auto source = Find(handle);
    return source ? source->Flip() : 0;
}

int32_t tesvik_get_greycalibration(TesvikHandle handle, const float rect[4])
{
    auto source = Find(handle);
    const TesvikFramePtr frame = source ? source->frames().Peek() : nullptr;
    // The rows are read directly, so the frame must really hold them: a width of 640 needs a
    // stride of at least 1920 bytes, and the pixels must cover stride times height. The sums are
    // done in 64 bits so that large sizes can't wrap.
    if (!frame || frame->width <= 0 || frame->height <= 0 ||
        frame->stride < int64_t(frame->width) * 3 ||
        frame->pixels.size() < uint64_t(frame->stride) * uint64_t(frame->height))
        return -1;
    // The mean is taken over the picture from its top line down. A bottom-up frame of 480 rows
    // starts at row 479 and walks back through memory with a negative stride, so the rectangle
    // refers to the same part of the picture in both layouts.
    const uint8_t* top = frame->topDown ? frame->row(0) : frame->row(frame->height - 1);
    return GreyMeanTenthsBgr24(top, frame->topDown ? frame->stride : -frame->stride, frame->width,
                               frame->height, rect);
}

int32_t tesvik_can_grab(TesvikHandle handle, int32_t format)
{
    auto source = Find(handle);
    if (!source)
        return 0;
    // Format 0 is the 24-bit preview picture, which needs only a frame to be present, whatever the
    // capture format is.
    if (format == 0)
        return source->frames().Peek() ? 1 : 0;
    // RAW and RGB48 frames exist once the source streams in that capture format.
    return (format == 1 || format == 2) && source->CaptureFormat() == format &&
                   source->CaptureFrame()
               ? 1
               : 0;
}

int32_t tesvik_put_capture(TesvikHandle handle, int32_t format)
{
    auto source = Find(handle);
    if (!source)
        return TesvikUnexpected;
    return source->PutCaptureFormat(format) ? 0 : int32_t(0x80004005u); // E_FAIL
}

int32_t tesvik_can_grab_still(TesvikHandle handle)
{
    auto source = Find(handle);
    return source && source->CanStill() ? 1 : 0;
}

namespace {

void PutGrabInfo(const TesvikFrame& frame, void* frameInfo)
{
    if (!frameInfo)
        return;
    GrabInfo info{};
    info.width = uint32_t(frame.width);
    info.height = uint32_t(frame.height);
    // Bit 0x2 is set on every grab, and of the frame's own flags only bit 0x8000 is passed on.
    info.flag = 0x2 | (frame.flag & 0x8000);
    info.sequence = frame.sequence;
    info.timestamp = frame.timestamp;
    // The caller's block is untyped, so the bytes are copied instead of written through a cast
    // pointer. It must have room for all 40 bytes, as no size is passed for it.
    std::memcpy(frameInfo, &info, sizeof info);
}

// A kept RAW or RGB48 frame as a bitmap: RGB48 as deep-colour rows (3 x its bit depth, the
// samples in the low bits), RAW as packed rows of one sample a site with the mosaic's code (of
// the stored rows) in the compression field; both bottom-up.
int32_t GrabCaptureFrame(const TesvikFrame& frame, int32_t format, void* buffer, void* frameInfo,
                         uint32_t bufferSize)
{
    const bool raw = format == 1;
    if (frame.width <= 0 || frame.height <= 0 || (raw ? frame.fourcc == 0 : frame.bitCount != 48))
        return 0;
    // Bytes per pixel as stored: a RAW sample takes its container size, so 16 bits give 2 bytes,
    // while RGB48 has three 16-bit samples, 6 bytes.
    const uint64_t sample = raw ? uint64_t(frame.bitCount / 8) : 6;
    const uint64_t used = uint64_t(frame.width) * sample;
    // RGB48 rows are padded to a multiple of 4 bytes, RAW rows are not. Five RGB48 pixels use 30
    // bytes and get a stride of 32; five 16-bit RAW samples use 10 and keep 10.
    const uint64_t stride = raw ? used : ((uint64_t(frame.width) * 48 + 31) / 32) * 4;
    const uint64_t need = sizeof(DibHeader) + stride * uint64_t(frame.height);
    // Everything is checked before the first write, so a refused grab leaves the buffer untouched.
    // The size needed includes the 40-byte header.
    if (need > bufferSize || uint64_t(frame.stride) < used ||
        frame.pixels.size() < uint64_t(frame.stride) * uint64_t(frame.height))
        return 0;
    DibHeader header{};
    header.biSize = sizeof header;
    header.biWidth = frame.width;
    header.biHeight = frame.height;
    header.biPlanes = 1;
    const uint32_t depth = frame.bitDepth;
    if (raw) {
        // RAW carries its significant depth here, not its container size: 12-bit samples kept in
        // 16 bits say 12 while each still takes 2 bytes. A reader must not work out the row length
        // from this field.
        header.biBitCount = uint16_t(depth);
        // The code names the rows in the order they are stored: bottom-up here.
        header.biCompression =
            frame.topDown ? RawCodeRowsReversed(frame.fourcc, frame.height) : frame.fourcc;
    } else {
        // Deep colour holds 10, 12, 14 or 16 significant bits; other depths are widened.
        const bool deepCount = depth == 10 || depth == 12 || depth == 14 || depth == 16;
        // A depth of 12 is written as 36 and its samples stay as they are. A depth of 8 is not in
        // the list, so it is written as 48 and its samples are scaled up below.
        header.biBitCount = uint16_t(deepCount ? 3 * depth : 48);
    }
    header.biSizeImage = uint32_t(stride * uint64_t(frame.height));
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, &header, sizeof header);
    uint8_t* rows = out + sizeof header;
    // The shift that lifts a sample to the top of its 16 bits: depth 8 shifts by 8, so 255 becomes
    // 65280. A depth of 16 also has a count of 48 but needs no shift.
    const int widen = !raw && header.biBitCount == 48 && depth < 16 ? int(16 - depth) : 0;
    for (int32_t y = 0; y < frame.height; ++y) {
        // Turns a top-down frame over: with 480 rows, row 0 lands at 479 and row 479 at 0. A
        // bottom-up frame keeps its order.
        const int32_t stored = frame.topDown ? frame.height - 1 - y : y;
        uint8_t* dst = rows + uint64_t(stored) * stride;
        std::memcpy(dst, frame.row(y), size_t(used));
        if (widen) {
            // Visits each 16-bit sample of the row, used / 2 of them. The two-byte copies avoid
            // any demand on the alignment of the caller's buffer.
            for (uint64_t i = 0; i < used / 2; ++i) {
                uint16_t v;
                std::memcpy(&v, dst + 2 * i, 2);
                v = uint16_t(v << widen);
                std::memcpy(dst + 2 * i, &v, 2);
            }
        }
        // Clears the row padding so that old buffer contents don't end up in the bitmap. For RAW
        // the length is zero.
        std::memset(dst + used, 0, size_t(stride - used));
    }
    PutGrabInfo(frame, frameInfo);
    return 1;
}

} // namespace

int32_t tesvik_grab(TesvikHandle handle, void* buffer, void* frameInfo, uint32_t bufferSize,
                    int32_t format, int32_t still, int32_t, int32_t, int32_t, int32_t)
{
    auto source = Find(handle);
    if (!source || !buffer || format < 0 || format > 2)
        return 0;
    // In an every-frame series, the frame the program stepped to.
    const TesvikFramePtr series24 = still ? nullptr : source->SeriesFrame24();
    // RAW and RGB48 are served only if the source is in that very capture format; a 24-bit frame
    // is not converted to stand in for them.
    if (format != 0) {
        // The video stream keeps RAW and RGB48 frames; a still taken while the camera streamed
        // in that format comes in it too.
        if (source->CaptureFormat() != format)
            return 0;
        // A still request comes first, then the stepped frame of a series, then the latest frame.
        // The 24-bit series frame found above also decides here that the series' capture frame is
        // wanted.
        TesvikFramePtr kept = still      ? source->TakeStillCapture()
                              : series24 ? source->SeriesCaptureFrame()
                                         : source->CaptureFrame();
        // A recording may have the camera stream raw frames in place of RGB48 ones.
        if (kept && format == 2 && kept->fourcc != 0)
            kept = source->DeepFrameOfRaw(*kept);
        return kept ? GrabCaptureFrame(*kept, format, buffer, frameInfo, bufferSize) : 0;
    }
    // The same order of choice for 24-bit pictures. Peek is used for the live frame, where
    // tesvik_take_frame calls Take.
    const TesvikFramePtr frame = still      ? source->TakeStill()
                                 : series24 ? series24
                                            : source->frames().Peek();
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return 0;
    // The bitmap's stride comes from the width alone and may differ from the frame's, which is why
    // rows are copied one at a time, each with its own padding cleared.
    const uint64_t stride = uint64_t(TesvikStride24(frame->width));
    const uint64_t need = sizeof(DibHeader) + stride * uint64_t(frame->height);
    if (need > bufferSize || uint64_t(frame->stride) < uint64_t(frame->width) * 3 ||
        frame->pixels.size() < uint64_t(frame->stride) * uint64_t(frame->height))
        return 0;
    DibHeader header{};
    header.biSize = sizeof header;
    header.biWidth = frame->width;
    header.biHeight = frame->height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biSizeImage = uint32_t(stride * uint64_t(frame->height));
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, &header, sizeof header);
    uint8_t* rows = out + sizeof header;
    // Bitmap rows are stored bottom-up.
    for (int32_t y = 0; y < frame->height; ++y) {
        const int32_t stored = frame->topDown ? frame->height - 1 - y : y;
        uint8_t* dst = rows + uint64_t(stored) * stride;
        std::memcpy(dst, frame->row(y), size_t(frame->width) * 3);
        std::memset(dst + size_t(frame->width) * 3, 0, stride - size_t(frame->width) * 3);
    }
    PutGrabInfo(*frame, frameInfo);
    return 1;
}

// Only asks for the still; the result tells whether the source accepted the request. The picture
// is fetched afterwards by tesvik_grab with its still argument set.
int32_t tesvik_grab_still(TesvikHandle handle, int32_t raw, int32_t mode)
{
    auto source = Find(handle);
    // A raw still needs a camera that streams its raw frames.
    if (!source || (raw && source->CaptureFormat() != 1))
        return 0;
    return source->RequestStill(mode) ? 1 : 0;
}

int32_t tesvik_cancel_still(TesvikHandle handle)
{
    auto source = Find(handle);
    return source && source->CancelStill() ? 1 : 0;
}

// The reference held here ends on return, so the pointer handed out does not itself keep the
// source alive.
void* tesvik_get_interface(TesvikHandle handle, int32_t)
{
    auto source = Find(handle);
    return source ? source->Interface() : nullptr;
}

int32_t tesvik_put_esize(TesvikHandle handle, uint32_t index, int32_t still, const void*)
{
    auto source = Find(handle);
    // Only the preview resolution can be set this way; a request for the still size returns 0.
    if (!source || still)
        return 0;
    return source->PutPreviewResolution(index) ? 1 : 0;
}

int32_t tesvik_has_still(TesvikHandle handle)
{
    auto source = Find(handle);
    return source && !source->Capabilities(true).empty() ? 1 : 0;
}

namespace {

// The list crosses the C boundary as a plain array the caller frees with the library's call.
int32_t HandOutCapabilities(TesvikHandle handle, bool still, TesvikCapability** list)
{
    // Once the pointer is known to be valid it is set to null before anything can fail, so a
    // return of 0 leaves the caller with a null list rather than an old one.
    if (!list)
        return 0;
    *list = nullptr;
    auto source = Find(handle);
    if (!source)
        return 0;
    const std::vector<TesvikCapability> caps = source->Capabilities(still);
    if (caps.empty())
        return 0;
    // Allocated with calloc because tesvik_free_capability releases it with std::free; the two
    // must be changed together.
    auto* out = static_cast<TesvikCapability*>(std::calloc(caps.size(), sizeof(TesvikCapability)));
    if (!out)
        return 0;
    std::copy(caps.begin(), caps.end(), out);
    *list = out;
    return int32_t(caps.size());
}

} // namespace

int32_t tesvik_get_capability(TesvikHandle handle, TesvikCapability** list)
{
    return HandOutCapabilities(handle, false, list);
}

int32_t tesvik_get_still_capability(TesvikHandle handle, TesvikCapability** list)
{
    return HandOutCapabilities(handle, true, list);
}

void tesvik_free_capability(TesvikCapability* list)
{
    std::free(list);
}

// This and the three calls after it check only the handle. Ids, values and pointers go to the
// source as they came, and its result is returned unchanged.
int32_t tesvik_query_control(TesvikHandle handle, uint32_t id, TesvikControlRange* range)
{
    auto source = Find(handle);
    return source ? source->QueryControl(id, range) : TesvikUnexpected;
}

int32_t tesvik_query_menu(TesvikHandle handle, uint32_t id, uint32_t index)
{
    auto source = Find(handle);
    return source ? source->QueryMenu(id, index) : TesvikUnexpected;
}

int32_t tesvik_get_control(TesvikHandle handle, uint32_t id, int32_t* value)
{
    auto source = Find(handle);
    return source ? source->GetControl(id, value) : TesvikUnexpected;
}

int32_t tesvik_put_control(TesvikHandle handle, uint32_t id, int32_t value)
{
    auto source = Find(handle);
    return source ? source->PutControl(id, value) : TesvikUnexpected;
}

void tesvik_free(TesvikHandle handle)
{
    // Declared outside the locked block so that the last reference can be dropped after the lock
    // is released.
    std::shared_ptr<CaptureSource> source;
    {
        Table& t = Sources();
        std::lock_guard lock(t.mutex);
        auto it = t.entries.find(handle);
        if (it == t.entries.end())
            return;
        // The source is moved out before the entry is erased, otherwise erasing could run its
        // destructor under the lock. That would hold up every other handle, and a lookup made from
        // the closing source on this thread would block on the mutex.
        source = std::move(it->second.source);
        t.entries.erase(it);
    }
    // Stopped and closed here, outside the table's lock.
    source.reset();
    // Reached only for a handle that was in the table, and after this call's reference is gone. If
    // another thread is still inside a call on the source, the source lives until that call lets
    // go of it.
    TesvikForgetOverlay(handle);
}

TesvikFramePtr tesvik_take_frame(TesvikHandle handle)
{
    auto source = Find(handle);
    return source ? source->frames().Take() : nullptr;
}

TesvikFrameCounts tesvik_frame_counts(TesvikHandle handle)
{
    auto source = Find(handle);
    if (!source)
        return {};
    // Two separate reads from the frame store, so the numbers may be a frame apart while the
    // source is delivering.
    return TesvikFrameCounts{source->frames().framesPut(), source->frames().noticesTaken()};
}
