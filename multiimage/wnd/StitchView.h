// CStitchView: the view of the live stitching window. While stitching it shows the canvas read
// back from the processing library's live stitcher, the frame placed last outlined at its place
// in the colour of the stitcher's state; when stitching ends the stitched canvas becomes
// the view's still image.
#pragma once

#include "multiimage/live/StitchGeometry.h"
#include "platform/win/WindowMessage.h"
#include "view/wnd/ScopeView.h"

#include <QImage>

#include <atomic>
#include <cstdint>

class MessageWindow;
struct TesvikFrame;

// What the stitcher's data callback posts with message 1931 (a heap block the view takes).
struct StitchStatusRecord {
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t state = 0;
    float progress = 0; // percent
    uint8_t changed = 0;
    uint8_t resized = 0;
};

class CStitchView : public CScopeView {
public:
    // Starts stitching the live window's frames; w x h is the live image size.
    CStitchView(CScopeFrame* frame, CScopeFrame* liveFrame, int32_t w, int32_t h);
    ~CStitchView() override;

    // Hooks the live frames and shows the canvas (the window's first update).
    void OnInitialUpdate();
    // Ends stitching; with keepResult the stitched canvas becomes the view's image.
    void StopStitching(bool keepResult);
    // Stops, keeping their results, the stitching views over a camera that closes.
    static void SourceClosing(uint64_t captureHandle);
    bool stitching() const { return m_stitchLive.load() != nullptr; }
    bool frozen() const { return !m_following.load(); }
    uint64_t captureHandle() const { return m_capture; }
    // The frame's close question runs: no frames are fed meanwhile.
    void SetAccepting(bool accepting) { m_accepting = accepting; }
    // Copies the canvas stitched so far into the view's image, so that a save asked for by the
    // close question writes the stitched picture.
    void FillCanvasImage();
    const StitchStatusRecord& status() const { return m_status; }
    int32_t statusCode() const { return m_statusCode.load(); }
    QSize canvasSize() const;
    // The status bar texts of a stitching window (canvas size, zoom).
    void ShowStatusPanes() const;

    bool CanEditImage() const override;
    bool HasImage() const override;
    bool DrawsImage() const override { return !stitching(); }
    void OnZoomChanged() override;

    bool OnCommand(uint32_t id) override;
    std::optional<bool> OnUpdateCommand(uint32_t id) const override;
    std::optional<bool> OnCheckCommand(uint32_t id) const override;

    // Handlers of the posted messages (public for tests).
    void OnStatusRecord(std::unique_ptr<StitchStatusRecord> record);
    void OnStitchError(int32_t code);
    void Follow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static void FrameCallback(void* context, TesvikFrame* frame); // capture thread
    static void DataCallback(void* context, int32_t, int32_t, int32_t canvasWidth,
                             int32_t canvasHeight, int32_t, int32_t, int32_t, int32_t x, int32_t y,
                             int32_t state, float fraction, uint8_t changed,
                             uint8_t resized);              // stitcher thread
    static void StatusCallback(void* context, int32_t code); // stitcher thread
    void RequestRepaint();
    StitchZoom Zoom() const;
    // Step 10 of drawing: the read rectangle refreshed and the display cache read when dirty;
    // the read rectangle in zoomed view pixels.
    QRect PrepareCanvasCache();
    void SetCanvasImage(int32_t width, int32_t height);
    void ShowStateIcon() const;

    // Read by the callback threads.
    std::atomic<CScopeFrame*> m_stitchLive{nullptr};
    std::atomic<bool> m_accepting{true};
    std::atomic<bool> m_following{true};
    std::atomic<void*> m_stitcher{nullptr};
    std::atomic<int32_t> m_busy{0};
    std::atomic<int32_t> m_statusCode{0};
    std::atomic<bool> m_repaintPending{false};
    WindowHandle m_handle;

    uint64_t m_capture = 0;
    int32_t m_w = 0, m_h = 0;
    StitchStatusRecord m_status;
    bool m_readDirty = true;
    QPoint m_centred;
    QRect m_lastVisible, m_readRect;
    PackedDibPtr m_cache; // 24-bit canvas part at the zoom, bottom-up
    QImage m_cacheImage;  // the same as drawn, converted once per read
    MessageWindow* m_window = nullptr;
};
