// Recorder: the bounded queue between the capture thread and the file writer, and the limits.
#include "platform/tesvik/Recorder.h"

#include "platform/tesvik/TesvikRecording.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace {

// Frames waiting for the writer may hold this much memory; later frames are dropped.
constexpr uint64_t MaxQueuedBytes = uint64_t(512) << 20;
constexpr size_t MaxQueuedFrames = 64;

int64_t NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

// A name beside path that no file has: a recording replacing path is written there first.
std::string UnusedSibling(const std::string& path)
{
    std::error_code ec;
    for (int n = 0;; ++n) {
        std::string candidate = path + (n == 0 ? std::string(".part") : ".part" + std::to_string(n));
        if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec)))
            return candidate;
    }
}

} // namespace

Recorder::Recorder(RecordRequest request, Ended ended)
    : m_request(std::move(request)), m_container(RecordContainerOf(m_request.path)),
      m_ended(std::move(ended)), m_startUs(NowUs())
{
    std::error_code ec;
    m_writePath = m_request.replace && std::filesystem::exists(m_request.path, ec)
                      ? UnusedSibling(m_request.path)
                      : m_request.path;
    m_startTime = m_startUs / 1000000;
    m_thread = std::thread([this] { Run(); });
}

Recorder::~Recorder()
{
    Stop();
}

bool Recorder::TimeUp() const
{
    return m_request.seconds > 0 && NowUs() - m_startUs >= int64_t(m_request.seconds) * 1000000;
}

void Recorder::End()
{
    // Told once the file is complete (by the writer thread, as it finishes).
    m_recording = false;
    m_endPending = true;
    m_wake.notify_one();
}

void Recorder::OfferRaw(const TesvikFramePtr& raw)
{
    if (!raw || raw->fourcc == 0 || !WantsRaw() || !m_recording.load())
        return;
    m_rawSeen = true;
    Offer(raw);
}

void Recorder::Offer(const TesvikFramePtr& frame)
{
    if (!frame || !m_recording.load())
        return;
    // Once raw frames come, the pictures made from them are not recorded a second time.
    if (frame->fourcc == 0 && (m_rawSeen.load() || m_request.rawOnly))
        return;
    if (TimeUp()) {
        End();
        return;
    }
    const uint64_t bytes = frame->pixels.size();
    bool limitReached = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_quit)
            return;
        if (m_queue.size() >= MaxQueuedFrames || m_queuedBytes + bytes > MaxQueuedBytes) {
            ++m_dropped;
            return;
        }
        m_queue.push_back(Queued{frame, NowUs()});
        m_queuedBytes += bytes;
        const uint32_t taken = ++m_taken;
        limitReached = m_request.frames > 0 && taken >= m_request.frames;
    }
    m_wake.notify_one();
    if (limitReached)
        End();
}

void Recorder::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The time limit ends a recording even when no frame comes any more.
        m_wake.wait_for(lock, std::chrono::milliseconds(200),
                        [this] { return m_quit || !m_queue.empty(); });
        if (m_queue.empty()) {
            if (m_quit || !m_recording.load())
                break;
            if (TimeUp()) {
                m_recording = false;
                m_endPending = true;
            }
            continue;
        }
        Queued next = std::move(m_queue.front());
        m_queue.pop_front();
        m_queuedBytes -= next.frame->pixels.size();
        lock.unlock();
        const auto t0 = std::chrono::steady_clock::now();
        bool ok = true;
        if (!m_writer && !m_failed) {
            // The first frame decides the size of the file.
            const TesvikFrame& f = *next.frame;
            int openError = 0;
            m_writer = m_container == RecordContainer::Ser
                           ? OpenSerWriter(m_writePath, f.width, f.height, &openError)
                           : OpenVideoWriter(m_writePath, m_container, f.width, f.height,
                                             m_request.aviQuality, 0, &openError);
            ok = m_writer != nullptr;
            if (!ok)
                NoteError(openError);
            m_width = f.width;
            m_height = f.height;
            m_bitCount = uint32_t(f.bitCount);
            m_bitDepth = f.bitDepth;
            m_fourcc = f.fourcc;
        }
        if (ok && m_writer) {
            // A new size, region, binning or bit depth: the file keeps what it has and the
            // recording ends saying why, rather than as an unexplained write failure.
            const TesvikFrame& f = *next.frame;
            if (f.width != m_width || f.height != m_height || uint32_t(f.bitCount) != m_bitCount ||
                f.bitDepth != m_bitDepth || f.fourcc != m_fourcc) {
                ok = false;
                NoteError(TesvikRecordShapeChanged);
            }
        }
        if (ok && m_writer) {
            ok = m_writer->Write(*next.frame, next.wallClockUs);
            if (!ok)
                NoteError(m_writer->Error());
        }
        m_writeNs += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - t0)
                                  .count());
        next.frame.reset();
        if (ok) {
            ++m_written;
            m_bytes = m_writer->BytesWritten();
        } else if (!m_failed.exchange(true)) {
            End();
        }
        lock.lock();
        if (m_failed) {
            m_queue.clear();
            m_queuedBytes = 0;
        }
        if (m_quit && m_queue.empty())
            break;
    }
    lock.unlock();
    if (m_writer) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!m_writer->Finish()) {
            m_failed = true;
            NoteError(m_writer->Error());
        }
        m_writeNs += uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now() - t0)
                                  .count());
        m_bytes = m_writer->BytesWritten();
        m_writer.reset();
        // A file that got no frame (the disk was full from the start) is of no use to anyone.
        if (m_written.load() == 0) {
            ::unlink(m_writePath.c_str());
            m_bytes = 0;
        } else if (m_writePath != m_request.path &&
                   ::rename(m_writePath.c_str(), m_request.path.c_str()) != 0) {
            // The frames stay in the file written beside the old one.
            m_failed = true;
            NoteError(errno);
        }
    }
    if (m_endPending.load() && !m_endedOnce.exchange(true) && m_ended)
        m_ended(m_error.load());
}

void Recorder::NoteError(int error)
{
    int none = 0;
    m_error.compare_exchange_strong(none, error != 0 ? error : -1);
}

void Recorder::Stop()
{
    m_recording = false;
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool RecordingSlot::Start(RecordRequest request, Recorder::Ended ended)
{
    std::shared_ptr<Recorder> old;
    {
        std::lock_guard lock(m_mutex);
        if (m_recorder && m_recorder->Recording())
            return false;
        old = std::move(m_recorder);
    }
    if (old)
        old->Stop(); // a recording that ended by itself completes its file first
    auto recorder = std::make_shared<Recorder>(std::move(request), std::move(ended));
    std::lock_guard lock(m_mutex);
    m_recorder = std::move(recorder);
    return true;
}

void RecordingSlot::Stop()
{
    std::shared_ptr<Recorder> recorder = current();
    if (recorder)
        recorder->Stop();
}

void RecordingSlot::Offer(const TesvikFramePtr& frame)
{
    std::shared_ptr<Recorder> recorder;
    {
        std::lock_guard lock(m_mutex);
        if (!m_recorder || !m_recorder->Recording())
            return;
        recorder = m_recorder;
    }
    recorder->Offer(frame);
}

void RecordingSlot::OfferRaw(const TesvikFramePtr& raw)
{
    std::shared_ptr<Recorder> recorder;
    {
        std::lock_guard lock(m_mutex);
        if (!m_recorder || !m_recorder->Recording())
            return;
        recorder = m_recorder;
    }
    recorder->OfferRaw(raw);
}

bool RecordingSlot::WantsRaw() const
{
    std::lock_guard lock(m_mutex);
    return m_recorder && m_recorder->Recording() && m_recorder->WantsRaw();
}

bool RecordingSlot::Recording() const
{
    std::lock_guard lock(m_mutex);
    return m_recorder && m_recorder->Recording();
}

std::shared_ptr<Recorder> RecordingSlot::current() const
{
    std::lock_guard lock(m_mutex);
    return m_recorder;
}
