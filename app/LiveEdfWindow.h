// The live EDF window: fuses the running camera's frames into one extended-depth-of-field
// picture while the user turns the focus, with the live picture in a corner inset. When it
// stops, the last fused picture stays as an ordinary still image of the window.
#pragma once

#include "image/PackedDib.h"
#include "platform/win/WindowMessage.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>

class CScopeFrame;
class FrameUploadRing;
class CScopeView;
class MessageWindow;
class QTimer;
class LiveEdfInset;
struct TesvikFrame;

// Inset width in percent of the window for the profile's "Size" code.
int EdfInsetPercent(int32_t sizeCode);
// The inset's corner from the profile's "Pos": 1 bottom-left, 2 bottom-right, 3 top-left,
// 4 top-right; 0 and below count as 1, above 4 as 4.
int EdfInsetCorner(int32_t pos);

class CLiveEdfController : public QObject {
public:
    // Starts live EDF in edfFrame (a window of the EDF kind) over the live window's camera.
    // Null when the camera gives no picture or the fusion object cannot be made.
    static CLiveEdfController* Start(CScopeFrame* edfFrame, CScopeFrame* liveFrame,
                                     WindowHandle mainFrame);
    ~CLiveEdfController() override;

    // Stops feeding and fusing; the picture reached so far stays the window's image. keep is
    // false when the window itself goes away.
    void StopEdf(bool keep);
    bool live() const { return m_edf != nullptr; }
    bool frozen() const { return !m_running.load(); }
    void setFrozen(bool frozen) { m_running = !frozen; }
    uint64_t captureHandle() const { return m_capture; }
    CScopeFrame* frame() const { return m_frame; }
    // Stops, keeping their pictures, the live EDF windows over a camera that closes.
    static void SourceClosing(uint64_t captureHandle);
    // Frames fed and fused since the start.
    void counts(uint64_t& fed, uint64_t& fused) const;
    // A camera frame is on its way into the fusion (one that came before a Freeze may still
    // be fed).
    bool frameOnItsWay() const { return m_busy.load() > 0; }
    // The ring through which fused pictures reach the view's painting when the program draws
    // through the hidden drawing switch; null otherwise and after the stop.
    const FrameUploadRing* uploadRing() const { return m_ring.get(); }

private:
    CLiveEdfController(CScopeFrame* edfFrame, CScopeFrame* liveFrame, WindowHandle mainFrame);
    static void OnCameraFrame(void* context, TesvikFrame* frame); // capture thread
    static void OnEdfData(void* context);                         // library thread
    static void OnEdfError(void* context, int32_t code);          // library thread
    void OnEdfUpdate();
    void OnEdfFailed(int32_t code);
    // Reads the fused picture into the view's own image (UI thread).
    void ReadFusedIntoImage();

    QPointer<CScopeFrame> m_frame;
    QPointer<CScopeView> m_view;
    uint64_t m_capture = 0;
    WindowHandle m_mainFrame;
    void* m_edf = nullptr;
    std::atomic<void*> m_edfForCallbacks{nullptr};
    std::atomic<int32_t> m_busy{0};
    std::atomic<uint64_t> m_delivered{0};
    std::atomic<bool> m_accept{true};
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_updatePending{false};
    int32_t m_width = 0, m_height = 0;
    PackedDibPtr m_readBuffer;
    // Ring drawing: the library thread reads each picture into m_ringRows (32-bit) and uploads
    // it; the view's painting draws the ring's front picture.
    std::unique_ptr<FrameUploadRing> m_ring;
    PackedDibPtr m_ringRows;
    MessageWindow* m_hub = nullptr;
    QPointer<LiveEdfInset> m_inset;
    QTimer* m_insetTimer = nullptr;
    int m_corner = 1;
};
