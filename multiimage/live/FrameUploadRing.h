// The ring through which a live view hands pictures made on another thread to its painting:
// four slots cycle free -> written (producer) -> ready (painter) -> retiring (a newer slot is
// ready) -> free (once the painter no longer uses the slot). The producer never waits: with no
// free slot the picture is dropped.
#pragma once

#include <QImage>

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// One slot: the producer writes into staging, the painter draws shown.
struct FrameUploadSlot {
    QImage staging;          // written by the producer (top row first)
    QImage shown;            // the copy the painter draws
    int32_t pending = 0;     // drawn, and not yet seen released by the painter
    uint8_t* mapped = nullptr; // staging's rows while the producer may write them
    uint32_t rowPitch = 0;
};

class FrameUploadRing {
public:
    // The picture size is fixed. traceLevel is the application log level (0 none, 1 every
    // 100th upload, 2 every upload); trace receives the trace lines.
    FrameUploadRing(int32_t width, int32_t height, uint32_t traceLevel = 0,
                    std::function<void(const char* line)> trace = {});

    // Producer side: height bottom-up rows of width 32-bit pixels (stride width x 4). False
    // when the picture was dropped (no free slot).
    bool Upload(const uint8_t* pixels);
    // Painter side, at the start of every paint: slots the painter released become free,
    // written slots become ready, and with two or more ready the oldest retires.
    void Reclaim();
    // The picture to draw (the oldest ready slot), null when none is ready.
    const QImage* Front() const;
    // The front slot was drawn: it counts as in use until a later Reclaim sees it released.
    void MarkDrawn();
    // Whether the painter still uses a drawn slot (by default never after the paint ended).
    std::function<bool(const FrameUploadSlot& slot)> inUse;

    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    size_t freeCount() const;
    size_t writtenCount() const;
    size_t readyCount() const { return m_ready.size(); }
    size_t retiringCount() const { return m_retiring.size(); }
    uint32_t uploadCount() const { return m_uploadCount; }

private:
    static void Map(FrameUploadSlot& slot);

    int32_t m_width;
    int32_t m_height;
    uint32_t m_traceLevel;
    std::function<void(const char*)> m_trace;
    mutable std::mutex m_lock; // guards m_free and m_written, the queues both threads touch
    std::deque<FrameUploadSlot> m_free;
    std::deque<FrameUploadSlot> m_written;
    std::deque<FrameUploadSlot> m_ready;    // painter only
    std::deque<FrameUploadSlot> m_retiring; // painter only
    uint32_t m_uploadCount = 0;
    uint64_t m_uploadMillis = 0;
};

// Formats a trace line "#:" + text into a bounded buffer (longer texts are cut) and hands it to
// the debug log.
void DebugTrace(const char* format, ...);
// The same into a caller's sink (tests).
void DebugTraceTo(const std::function<void(const char*)>& sink, const char* format, ...);
