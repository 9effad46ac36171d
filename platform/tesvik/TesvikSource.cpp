// The capture library's per-source calls that no source answers yet (drawing into a window,
// vendor property sets), and broadcasting.
#include "platform/tesvik/TesvikSource.h"

#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/Utf8Path.h"

#include <atomic>
#include <mutex>
#include <string>

namespace {

// Answers handle-based calls by looking up the source with TesvikFindSource and passing the
// request to it or to its broadcast, dark-field or flat-field part. The shared pointer from the
// lookup is held until the call ends, so the source outlives the work done on it. An unknown
// handle yields E_UNEXPECTED from calls that change something and 0 from yes/no queries. Broadcast
// address, port, last error and chooser belong to the library as a whole and share one mutex.
// Calls for drawing, vendor properties and pixel reading give fixed answers without looking at the
// handle.
std::atomic<int32_t> FrameRate{0};
std::atomic<int32_t> FactoryMode{0};

// One set serves all sources. The mutex guards the other members, which are read and written from
// separate calls; address and port take effect at the next tesvik_start_broadcast, not on a
// broadcast already running.
struct BroadcastSettings {
    std::mutex mutex;
    std::string address = "0.0.0.0";
    int32_t port = 8554;
    std::string lastError;
    TesvikBroadcastChooser chooser = nullptr;
};

// Addresses and the texts made of them are ASCII; anything else shows as '?'.
std::u16string Utf16FromUtf8(const std::string& text)
{
    std::u16string out;
    for (const char c : text)
        out.push_back(static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'?');
    return out;
}

BroadcastSettings& Broadcast()
{
    // A function-local static is built on first use, and C++ makes that construction thread-safe,
    // so the mutex exists before a caller can lock it.
    static BroadcastSettings settings;
    return settings;
}

} // namespace

void tesvik_put_broadcast_address(const char16_t* address, int32_t port)
{
    BroadcastSettings& b = Broadcast();
    std::lock_guard lock(b.mutex);
    b.address = address ? TesvikUtf8(address) : std::string();
    b.port = port;
}

void tesvik_put_broadcast_chooser(TesvikBroadcastChooser chooser)
{
    BroadcastSettings& b = Broadcast();
    std::lock_guard lock(b.mutex);
    b.chooser = chooser;
}

int32_t tesvik_broadcast_url(TesvikHandle handle, char16_t* url, int32_t capacity)
{
    if (!url || capacity <= 0)
        return 0;
    // Cleared before the checks below, so a caller that ignores a 0 result still finds a
    // terminated, empty text.
    url[0] = 0;
    auto source = TesvikFindSource(handle);
    if (!source || !source->broadcast().Broadcasting())
        return 0;
    const std::u16string text = Utf16FromUtf8(source->broadcast().url());
    // The terminator needs a place too: a text of 27 characters needs a capacity of 28. A URL that
    // does not fit is refused whole, since a shortened one would lead elsewhere.
    if (text.size() >= size_t(capacity))
        return 0;
    std::copy(text.begin(), text.end(), url);
    url[text.size()] = 0;
    return 1;
}

int32_t tesvik_broadcast_error(char16_t* text, int32_t capacity)
{
    if (!text || capacity <= 0)
        return 0;
    BroadcastSettings& b = Broadcast();
    std::lock_guard lock(b.mutex);
    // Unlike the URL, an error text is cut to fit: capacity 8 keeps at most 7 characters plus the
    // terminator. The length returned is that of the copied part.
    const std::u16string why = Utf16FromUtf8(b.lastError).substr(0, size_t(capacity - 1));
    std::copy(why.begin(), why.end(), text);
    text[why.size()] = 0;
    return int32_t(why.size());
}

int32_t tesvik_fbroadcasting(TesvikHandle handle)
{
    auto source = TesvikFindSource(handle);
    return source && source->broadcast().Broadcasting() ? 1 : 0;
}

int32_t tesvik_draw_dx(TesvikHandle, int32_t, void*, const int32_t*, int32_t, int32_t)
{
    return TesvikUnexpected;
}

int32_t tesvik_draw_gdi(TesvikHandle, void*, const TesvikDrawRecord*)
{
    // 1 reports that nothing was drawn; here 0 would claim success.
    return 1;
}
int32_t tesvik_draw_buffered(TesvikHandle)
{
    return 0;
}
int32_t tesvik_init_dx(TesvikHandle, void* const[5])
{
    return TesvikUnexpected;
}
int32_t tesvik_fini_dx(TesvikHandle, int32_t)
{
    return 0;
}

int32_t tesvik_get_fbs(TesvikHandle, int32_t, int32_t*)
{
    // The caller's value stays unwritten, so only the result may be relied on.
    return TesvikUnexpected;
}
int32_t tesvik_get_his(TesvikHandle, int32_t, int32_t*)
{
    return TesvikUnexpected;
}
int32_t tesvik_get_sam(TesvikHandle, int32_t, int32_t*)
{
    return TesvikUnexpected;
}
int32_t tesvik_put_fbs(TesvikHandle, int32_t, int32_t)
{
    return TesvikUnexpected;
}
int32_t tesvik_put_his(TesvikHandle, int32_t, int32_t)
{
    return TesvikUnexpected;
}
int32_t tesvik_put_sam(TesvikHandle, int32_t, int32_t)
{
    return TesvikUnexpected;
}
namespace {

// The pointer leads into the source and is not owned; it is valid only while the caller keeps its
// shared pointer.
FieldCorrection* CorrectionOf(const std::shared_ptr<CaptureSource>& source, bool dark)
{
    if (!source)
        return nullptr;
    return dark ? &source->darkField() : &source->flatField();
}

int32_t CorrectionImport(TesvikHandle handle, bool dark, const char* path)
{
    const std::shared_ptr<CaptureSource> source = TesvikFindSource(handle);
    if (!source || !path)
        return TesvikUnexpected;
    int32_t width = 0, height = 0;
    // Import is given the live size along with the path, so while the source does not know its
    // size the call ends before the file is looked at.
    if (!source->VideoSize(width, height))
        return TesvikUnexpected;
    return CorrectionOf(source, dark)->Import(path, width, height);
}

int32_t CorrectionExport(TesvikHandle handle, bool dark, const char* path)
{
    const std::shared_ptr<CaptureSource> source = TesvikFindSource(handle);
    if (!source || !path)
        return TesvikUnexpected;
    return CorrectionOf(source, dark)->Export(path);
}

} // namespace

int32_t tesvik_is_dfc(TesvikHandle handle)
{
    const auto source = TesvikFindSource(handle);
    return source && source->darkField().Enabled() ? 1 : 0;
}
int32_t tesvik_has_dfc(TesvikHandle handle)
{
    const auto source = TesvikFindSource(handle);
    return source && source->darkField().Present() ? 1 : 0;
}
int32_t tesvik_get_negative(TesvikHandle handle)
{
    const auto source = TesvikFindSource(handle);
    return source && source->Negative() ? 1 : 0;
}
int32_t tesvik_put_negative(TesvikHandle handle, int32_t on)
{
    const auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    source->SetNegative(on != 0);
    return 0;
}
int32_t tesvik_dfc_enable(TesvikHandle handle, bool on)
{
    const auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    // The 0 returned below means only that the source was found; tesvik_is_dfc tells whether the
    // correction is really on.
    source->darkField().SetEnabled(on);
    return 0;
}
int32_t tesvik_dfc_once(TesvikHandle handle, int32_t frames)
{
    const auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    // Only hands over the request; whether a correction frame is present is asked with
    // tesvik_has_dfc.
    source->darkField().Capture(frames);
    return 0;
}
int32_t tesvik_dfc_import(TesvikHandle handle, const char* path)
{
    return CorrectionImport(handle, true, path);
}
int32_t tesvik_dfc_export(TesvikHandle handle, const char* path)
{
    return CorrectionExport(handle, true, path);
}
int32_t tesvik_is_ffc(TesvikHandle handle)
{
    const auto source = TesvikFindSource(handle);
    return source && source->flatField().Enabled() ? 1 : 0;
}
int32_t tesvik_has_ffc(TesvikHandle handle)
{
    const auto source = TesvikFindSource(handle);
    return source && source->flatField().Present() ? 1 : 0;
}
int32_t tesvik_ffc_enable(TesvikHandle handle, bool on)
{
    const auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    source->flatField().SetEnabled(on);
    return 0;
}
int32_t tesvik_ffc_once(TesvikHandle handle, int32_t frames)
{
    const auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    source->flatField().Capture(frames);
    return 0;
}
int32_t tesvik_ffc_import(TesvikHandle handle, const char* path)
{
    return CorrectionImport(handle, false, path);
}
int32_t tesvik_ffc_export(TesvikHandle handle, const char* path)
{
    return CorrectionExport(handle, false, path);
}

int32_t tesvik_get_pixel(TesvikHandle, const int32_t*, int32_t, uint16_t*, uint16_t*)
{
    return -1;
}

int32_t tesvik_frame_pre(TesvikHandle handle, int32_t flag, TesvikFrameCallback callback,
                         void* context)
{
    const std::shared_ptr<CaptureSource> source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    // With flag 0 the callback and context arguments are ignored and both are cleared together.
    if (flag)
        source->SetFrameHook(callback, context);
    else
        source->SetFrameHook(nullptr, nullptr);
    return 0;
}

namespace {

// The out function of frame in/out: the source is found again by its handle, so a late
// picture for a source already closed is dropped.
void ReturnHookedFrame(void* returnContext, const void*, int32_t width, int32_t height,
                       const void* result)
{
    // The context is the handle's number in pointer form, never an address to follow. The hooker
    // may therefore keep it after the source has gone.
    const auto handle = TesvikHandle(reinterpret_cast<uintptr_t>(returnContext));
    if (const std::shared_ptr<CaptureSource> source = TesvikFindSource(handle))
        source->ReturnFrame(result, width, height);
}

} // namespace

int32_t tesvik_frame_inout(TesvikHandle handle, TesvikFrameIn callback, void* context,
                           void** frameReturn)
{
    const std::shared_ptr<CaptureSource> source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    // Without a callback the context is dropped as well, so the source keeps no pointer the caller
    // may be about to free.
    source->SetFrameInOut(callback, callback ? context : nullptr);
    if (frameReturn) {
        // The function travels as a plain pointer; the receiver must cast it back to
        // TesvikFrameOut before calling it.
        frameReturn[0] = callback ? reinterpret_cast<void*>(&ReturnHookedFrame) : nullptr;
        frameReturn[1] = callback ? reinterpret_cast<void*>(uintptr_t(handle)) : nullptr;
    }
    return 0;
}

bool tesvik_open_broadcat(uint64_t window, char16_t* url, int32_t capacity)
{
    if (!url || capacity <= 0)
        return false;
    url[0] = 0;
    TesvikBroadcastChooser chooser = nullptr;
    {
        BroadcastSettings& b = Broadcast();
        // Only the pointer is copied under the lock. The chooser may wait long for the user, and
        // calling it with the lock held would block other broadcast calls, or deadlock if it set
        // the address itself.
        std::lock_guard lock(b.mutex);
        chooser = b.chooser;
    }
    // The program asks the user for the address; a broadcast is opened as the stream it is.
    if (!chooser || !chooser(window, url, capacity))
        return false;
    // Terminates the text whatever the chooser wrote; an empty text then counts as no choice, even
    // if the chooser returned true.
    url[capacity - 1] = 0;
    return url[0] != 0;
}

int32_t tesvik_start_broadcast(TesvikHandle handle)
{
    auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    BroadcastSettings& b = Broadcast();
    std::string address;
    int32_t port = 0;
    {
        // Address and port are copied together, so they form a matching pair, and Start then runs
        // without holding the lock.
        std::lock_guard lock(b.mutex);
        address = b.address;
        port = b.port;
    }
    std::string error;
    const bool ok = source->broadcast().Start(address, port, &error);
    // The earlier lock ended with its block; std::mutex is not recursive, so it could not be taken
    // again here otherwise.
    std::lock_guard lock(b.mutex);
    // Success clears an older error. The text is shared, so a start on another source replaces it
    // too.
    b.lastError = ok ? std::string() : error;
    return ok ? 0 : int32_t(0x80004005u); // E_FAIL
}
int32_t tesvik_stop_broadcast(TesvikHandle handle)
{
    auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    source->broadcast().Stop();
    return 0;
}
void tesvik_factorymode(int32_t flag)
{
    FactoryMode = flag;
}
int32_t tesvik_get_framerate()
{
    // Gives 0 until a value has been set. The number is merely stored here and is not passed to a
    // source.
    return FrameRate;
}
void tesvik_set_framerate(int32_t value)
{
    FrameRate = value;
}
