// The recording calls on an open source, and the time-lapse AVI files.
#include "platform/tesvik/RecordFileWriter.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/tesvik/Utf8Path.h"
#include "platform/win/FileNameBytes.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {

std::atomic<TesvikRecordChooser> Chooser{nullptr};
std::atomic<TesvikRecordWizard> Wizard{nullptr};

constexpr int32_t EInvalidArg = int32_t(0x80070057u);
constexpr int32_t EFail = int32_t(0x80004005u);
constexpr int32_t EAbort = int32_t(0x80004004u);

size_t Length(const char16_t* text, size_t capacity)
{
    size_t n = 0;
    while (n < capacity && text[n])
        ++n;
    return n;
}

std::shared_ptr<Recorder> Current(TesvikHandle handle)
{
    auto source = TesvikFindSource(handle);
    return source ? source->recording().current() : nullptr;
}

} // namespace

void tesvik_put_record_chooser(TesvikRecordChooser chooser)
{
    Chooser = chooser;
}

void tesvik_put_record_wizard(TesvikRecordWizard wizard)
{
    Wizard = wizard;
}

namespace {

int32_t StartRecording(TesvikHandle handle, const char16_t* path, uint32_t seconds,
                       uint32_t frames, bool replace)
{
    auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    if (!path || !path[0])
        return EInvalidArg;
    if (source->State() != TesvikSourceState::Running)
        return TesvikUnexpected;
    RecordRequest request;
    request.path = TesvikUtf8(std::u16string(path, Length(path, 32768)));
    request.seconds = seconds;
    request.frames = frames;
    request.replace = replace;
    const TesvikNotify notify = TesvikNotifierOf(handle);
    const uint32_t stateMessage = TesvikContext().messages.captureState;
    // The end of a recording tells, in lParam, why it failed: the system's error number
    // (ENOSPC for a full disk), -1 for a failure without one, 0 for none.
    auto ended = [notify, stateMessage](int error) {
        if (notify)
            notify(stateMessage, TesvikSourceState::Running, error);
    };
    // A SER file keeps the camera's raw samples at their depth where the source has them.
    const bool ser = RecordContainerOf(request.path) == RecordContainer::Ser;
    // Where raw frames come, the pictures made for the window are not recorded as well.
    request.rawOnly = source->RecordRaw(ser) && ser;
    if (!source->recording().Start(std::move(request), ended)) {
        source->RecordRaw(false);
        return EFail;
    }
    // Every frame the window shows from now on is one of the file.
    source->BeginRecordedFrames();
    // The program follows the recording state by this message.
    ended(0);
    return 0;
}

} // namespace

int32_t tesvik_start_capture_astro(TesvikHandle handle, const char16_t* path, uint32_t seconds,
                                   uint32_t frames)
{
    return StartRecording(handle, path, seconds, frames, false);
}

void tesvik_put_mp4_options(const TesvikMp4Options& options)
{
    SetMp4EncoderOptions(options.quality, options.speed);
}

int32_t tesvik_start_capture_micro(TesvikHandle handle, int32_t quick, int32_t* showRename)
{
    if (!TesvikFindSource(handle))
        return TesvikUnexpected;
    TesvikRecordSetup setup;
    setup.showRename = showRename ? *showRename : 0;
    GetMp4EncoderOptions(setup.mp4.quality, setup.mp4.speed);
    const TesvikRecordWizard wizard = Wizard.load();
    const TesvikRecordChooser chooser = Chooser.load();
    if (!quick && wizard) {
        if (!wizard(&setup))
            return EAbort;
        // The wizard's encoder options are those of this recording and the ones after it.
        SetMp4EncoderOptions(setup.mp4.quality, setup.mp4.speed);
    } else if (chooser) {
        if (!chooser(quick, &setup.showRename, setup.path, int32_t(std::size(setup.path)),
                     &setup.seconds, &setup.frames))
            return EAbort;
    } else {
        return EFail;
    }
    setup.path[std::size(setup.path) - 1] = 0;
    const int32_t hr =
        StartRecording(handle, setup.path, setup.seconds, setup.frames, setup.replace != 0);
    if (hr >= 0 && showRename)
        *showRename = setup.showRename;
    return hr;
}

int32_t tesvik_stop_capture(TesvikHandle handle)
{
    auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    auto recorder = source->recording().current();
    const bool was = recorder && recorder->Recording();
    source->recording().Stop();
    source->RecordRaw(false);
    if (was) {
        // The file was completed by the stop; a failure to do so is told as well.
        if (const TesvikNotify notify = TesvikNotifierOf(handle))
            notify(TesvikContext().messages.captureState, TesvikSourceState::Running,
                   recorder->error());
    }
    return 0;
}

int32_t tesvik_fcapturing(TesvikHandle handle)
{
    auto source = TesvikFindSource(handle);
    return source && source->recording().Recording() ? 1 : 0;
}

int64_t tesvik_get_capstarttime(TesvikHandle handle)
{
    auto r = Current(handle);
    return r ? r->startTime() : 0;
}

uint32_t tesvik_get_timelimit(TesvikHandle handle)
{
    auto r = Current(handle);
    return r ? r->request().seconds : 0;
}

uint32_t tesvik_get_framelimit(TesvikHandle handle)
{
    auto r = Current(handle);
    return r ? r->request().frames : 0;
}

uint32_t tesvik_get_framecount(TesvikHandle handle)
{
    auto r = Current(handle);
    return r ? r->framesTaken() : 0;
}

uint64_t tesvik_filesize(TesvikHandle handle)
{
    auto r = Current(handle);
    return r ? r->bytesWritten() / 1024 : 0;
}

int32_t tesvik_filepath(TesvikHandle handle, char16_t* path, int32_t capacity)
{
    auto r = Current(handle);
    if (!path || capacity <= 0)
        return 0;
    path[0] = 0;
    if (!r)
        return 0;
    // The file's own name: bytes that are not text come back as the program keeps them, so the
    // size and the free space are asked of this file's folder and not of another spelling.
    const std::u16string out = DecodeFileName(r->request().path);
    if (out.size() >= size_t(capacity))
        return 0;
    std::memcpy(path, out.c_str(), (out.size() + 1) * sizeof(char16_t));
    return 1;
}

TesvikRecordStats tesvik_record_stats(TesvikHandle handle)
{
    TesvikRecordStats stats;
    if (auto r = Current(handle)) {
        stats.taken = r->framesTaken();
        stats.written = r->framesWritten();
        stats.dropped = r->framesDropped();
        stats.writeNanoseconds = r->writeNanoseconds();
        stats.bytes = r->bytesWritten();
    }
    return stats;
}

int32_t tesvik_control_framerate(TesvikHandle handle, int32_t on)
{
    // The frame message tells of the newest frame only; an every-frame series keeps them all.
    auto source = TesvikFindSource(handle);
    if (!source)
        return TesvikUnexpected;
    source->SetSeries(on != 0);
    return 0;
}

int32_t tesvik_series_next(TesvikHandle handle)
{
    auto source = TesvikFindSource(handle);
    return source && source->NextSeriesFrame() ? 1 : 0;
}

namespace {

struct AviFile {
    std::unique_ptr<RecordFileWriter> writer;
    TesvikFrame frame; // rows of one picture, reused
};

// Open AVI files by the handle handed out (a number, never an address).
struct AviTable {
    std::mutex mutex;
    std::map<uintptr_t, std::unique_ptr<AviFile>> files;
    uintptr_t next = 1;
};

AviTable& Avis()
{
    static AviTable table;
    return table;
}

} // namespace

TesvikAvi tesvik_avi_open(const char16_t* path, int32_t width, int32_t height, int32_t quality,
                          int32_t frameRate)
{
    if (!path || !path[0] || frameRate < 1 || frameRate > 30 ||
        (quality != -1 && (quality < 25 || quality > 100)))
        return nullptr;
    auto writer = OpenVideoWriter(TesvikUtf8(std::u16string(path, Length(path, 32768))),
                                  RecordContainer::Avi, width, height, quality, frameRate);
    if (!writer)
        return nullptr;
    auto avi = std::make_unique<AviFile>();
    avi->writer = std::move(writer);
    avi->frame.width = width;
    avi->frame.height = height;
    avi->frame.stride = TesvikStride24(width);
    avi->frame.topDown = false;
    AviTable& t = Avis();
    std::lock_guard lock(t.mutex);
    const uintptr_t id = t.next++;
    t.files.emplace(id, std::move(avi));
    return reinterpret_cast<TesvikAvi>(id);
}

int32_t tesvik_avi_write(TesvikAvi handle, const void* rows)
{
    if (!rows)
        return 0;
    AviTable& t = Avis();
    // One writer thread uses a file; the table's lock only guards finding it.
    AviFile* avi = nullptr;
    {
        std::lock_guard lock(t.mutex);
        auto it = t.files.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.files.end())
            return 0;
        avi = it->second.get();
    }
    // The caller's rows are a bitmap of the opened size: stride times height bytes.
    const size_t bytes = size_t(avi->frame.stride) * size_t(avi->frame.height);
    avi->frame.pixels.assign(static_cast<const uint8_t*>(rows),
                             static_cast<const uint8_t*>(rows) + bytes);
    return avi->writer->Write(avi->frame, 0) ? 1 : 0;
}

int32_t tesvik_avi_failure(TesvikAvi handle)
{
    AviTable& t = Avis();
    std::lock_guard lock(t.mutex);
    auto it = t.files.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.files.end() ? 0 : it->second->writer->Error();
}

void tesvik_avi_close(TesvikAvi handle)
{
    std::unique_ptr<AviFile> avi;
    {
        AviTable& t = Avis();
        std::lock_guard lock(t.mutex);
        auto it = t.files.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.files.end())
            return;
        avi = std::move(it->second);
        t.files.erase(it);
    }
    avi->writer->Finish();
}
