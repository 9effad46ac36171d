// The upload ring of live fusion views.
#include "multiimage/live/FrameUploadRing.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdarg>
#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(lcUploadRing, "orbelund.multiimage.ring")

namespace {

constexpr int SlotCount = 4;
constexpr size_t TraceBuffer = 1024;

void FormatTrace(char (&buffer)[TraceBuffer], const char* format, va_list args)
{
    buffer[0] = '#';
    buffer[1] = ':';
    // vsnprintf cuts what does not fit and always terminates.
    std::vsnprintf(buffer + 2, TraceBuffer - 2, format, args);
}

} // namespace

void DebugTrace(const char* format, ...)
{
    char buffer[TraceBuffer];
    va_list args;
    va_start(args, format);
    FormatTrace(buffer, format, args);
    va_end(args);
    qCDebug(lcUploadRing, "%s", buffer);
}

void DebugTraceTo(const std::function<void(const char*)>& sink, const char* format, ...)
{
    char buffer[TraceBuffer];
    va_list args;
    va_start(args, format);
    FormatTrace(buffer, format, args);
    va_end(args);
    if (sink)
        sink(buffer);
}

FrameUploadRing::FrameUploadRing(int32_t width, int32_t height, uint32_t traceLevel,
                                 std::function<void(const char*)> trace)
    : m_width(width), m_height(height), m_traceLevel(traceLevel), m_trace(std::move(trace))
{
    for (int i = 0; i < SlotCount; ++i) {
        FrameUploadSlot slot;
        slot.staging = QImage(width, height, QImage::Format_RGB32);
        slot.shown = QImage(width, height, QImage::Format_RGB32);
        Map(slot);
        m_free.push_back(std::move(slot));
    }
}

void FrameUploadRing::Map(FrameUploadSlot& slot)
{
    // A picture that could not be allocated leaves the slot without rows: nothing is written.
    slot.mapped = slot.staging.isNull() ? nullptr : slot.staging.bits();
    slot.rowPitch = slot.mapped ? uint32_t(slot.staging.bytesPerLine()) : 0;
}

size_t FrameUploadRing::freeCount() const
{
    std::lock_guard guard(m_lock);
    return m_free.size();
}

size_t FrameUploadRing::writtenCount() const
{
    std::lock_guard guard(m_lock);
    return m_written.size();
}

bool FrameUploadRing::Upload(const uint8_t* pixels)
{
    if (!pixels)
        return false;
    uint8_t* target = nullptr;
    uint32_t pitch = 0;
    {
        std::lock_guard guard(m_lock);
        if (m_free.empty())
            return false; // the painter is behind: this picture is dropped
        target = m_free.front().mapped;
        pitch = m_free.front().rowPitch;
    }
    if (!target)
        return false;
    // The front free slot is the producer's during the copy: the painter only appends to the
    // free queue.
    QElapsedTimer timer;
    timer.start();
    const size_t rowBytes = size_t(m_width) * 4;
    for (int32_t i = 0; i < m_height; ++i)
        std::memcpy(target + size_t(i) * pitch, pixels + size_t(m_height - 1 - i) * rowBytes,
                    rowBytes);
    m_uploadMillis += uint64_t(timer.elapsed());
    ++m_uploadCount;
    if (m_traceLevel == 2 || (m_traceLevel == 1 && m_uploadCount % 100 == 0)) {
        const auto sink = m_trace ? m_trace : [](const char* line) {
            qCDebug(lcUploadRing, "%s", line);
        };
        DebugTraceTo(sink, "%s: %.1f, total = %u\n", "upload",
                     double(m_uploadMillis) / double(m_uploadCount), m_uploadCount);
    }
    std::lock_guard guard(m_lock);
    FrameUploadSlot slot = std::move(m_free.front());
    m_free.pop_front();
    slot.mapped = nullptr;
    slot.rowPitch = 0;
    m_written.push_back(std::move(slot));
    return true;
}

void FrameUploadRing::Reclaim()
{
    // Retiring slots go back to the producer once the painter no longer uses them; a slot
    // still in use keeps itself and every slot behind it.
    while (!m_retiring.empty()) {
        FrameUploadSlot& slot = m_retiring.front();
        if (slot.pending) {
            if (inUse && inUse(slot))
                break;
            slot.pending = 0;
        }
        FrameUploadSlot freed = std::move(slot);
        m_retiring.pop_front();
        Map(freed);
        std::lock_guard guard(m_lock);
        m_free.push_back(std::move(freed));
    }
    for (;;) {
        FrameUploadSlot slot;
        {
            std::lock_guard guard(m_lock);
            if (m_written.empty())
                break;
            slot = std::move(m_written.front());
            m_written.pop_front();
        }
        // The producer's rows become the picture the painter draws.
        if (!slot.staging.isNull() && !slot.shown.isNull())
            std::memcpy(slot.shown.bits(), slot.staging.constBits(),
                        size_t(slot.staging.sizeInBytes()));
        m_ready.push_back(std::move(slot));
    }
    if (m_ready.size() >= 2) {
        m_retiring.push_back(std::move(m_ready.front()));
        m_ready.pop_front();
    }
}

const QImage* FrameUploadRing::Front() const
{
    return m_ready.empty() ? nullptr : &m_ready.front().shown;
}

void FrameUploadRing::MarkDrawn()
{
    if (!m_ready.empty())
        ++m_ready.front().pending;
}
