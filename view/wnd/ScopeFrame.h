// CScopeFrame: the MDI child of every image window, holding the view, its rulers and the SER
// slider.
#pragma once

#include "image/CaptureMetadata.h"
#include "image/PackedDib.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/varnest/VarnestDeviceRecord.h"
#include "platform/win/CommandTarget.h"
#include "platform/win/WindowMessage.h"
#include "video/CameraOpenSettings.h"
#include "video/LiveScale.h"
#include "video/NetworkStill.h"
#include "video/SequencerPlan.h"
#include "video/StreamRecord.h"
#include "video/TimeLapseSettings.h"
#include "view/FitZoom.h"

#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class CScopeRuler;
class CScopeView;
class MessageWindow;
class CSt4Dlg;
struct TriggerSheetContext;
class QAction;
class QSlider;
class QTimer;
class QToolBar;

// The bitmap format of a grabbed live frame: 24-bit RGB.
inline constexpr int32_t LiveGrabFormatRgb24 = 0;

// Milliseconds of the steady clock, wrapping at 32 bits like a tick count.
uint32_t SteadyTickMs();

class CScopeFrame : public QWidget, public CommandTarget {
public:
    // kind: the ViewKind of the view made with the frame (0 image, 3 SER, ...).
    explicit CScopeFrame(int32_t kind, QWidget* parent = nullptr);
    // A frame whose view is a derived view that makeView builds (with the frame as parent).
    using ViewFactory = std::function<CScopeView*(CScopeFrame* frame)>;
    CScopeFrame(int32_t kind, const ViewFactory& makeView, QWidget* parent = nullptr);
    ~CScopeFrame() override;

    int32_t kind() const { return m_kind; }
    CScopeView* view() const { return m_view; }
    WindowHandle handle() const;
    CScopeRuler* horizontalRuler() const { return m_hRuler; }
    CScopeRuler* verticalRuler() const { return m_vRuler; }
    void RepaintRulers();
    QSlider* slider() const { return m_slider; }

    // The seek slider of a SER window: range 1..count, shown.
    void SetSliderRange(int32_t count);
    void SetSliderPosition(int32_t position);
    // The rulers' pixel scale (pixels per metre; the rulers draw it).
    void SetRulerScale(double scale) { m_rulerScale = scale; }
    double rulerScale() const { return m_rulerScale; }
    // What the view last told the rulers: the image origin in frame pixels and the zoom.
    QPoint imageOrigin() const { return m_origin; }
    ZoomRatio rulerZoom() const { return m_rulerZoom; }

    // The close question: a locked file refuses, else the view decides.
    bool QueryClose();
    // Closes the window as its close box does (the close question first).
    void CloseFrame();
    // Closes without asking (message 1147).
    void CloseWithoutAsking();
    // The window accepted its close and is on its way out (its camera is freed when it goes).
    bool isClosing() const { return m_closing; }

    // The live source (live and playback windows).
    TesvikHandle captureHandle() const { return m_captureHandle; }
    const StreamRecord& source() const { return m_source; }
    void* cameraInterface() const { return m_cameraInterface; }
    // The camera now delivers another size (a new resolution or ROI): the live geometry and
    // the zoom follow.
    void OnLiveSizeChanged();
    // Lays out rulers, view, slider and toolbar in the frame's client area.
    void RecalcLayout();
    // The ROI, rotation and binning the camera reports, into the live geometry.
    void ReadCameraGeometry();
    // Turns the camera picture (0, 90, 180, 270); without force nothing happens when the
    // camera already has that angle.
    void SetLiveRotation(int32_t angle, bool force);
    // Bins the SDK camera's picture (the BINNING value, factor in its low four bits); without
    // force nothing happens when the camera already has that value.
    void SetLiveBinning(int32_t value, bool force);
    // The ROI panel's apply (the drawn box becomes the camera's ROI; a box too small is
    // refused with a message) and clear (back to the whole picture while an ROI is active).
    void SetLiveRoi(bool apply);
    // After the live geometry changed: the capture library delivers the new live image size
    // when it differs from the one before.
    void PutLiveSizeIfChanged(int32_t widthBefore, int32_t heightBefore);
    // The autofocus grid and zone of an SDK camera that just opened, shown on the view.
    void ReadAutofocusZone();
    const QString& sourceTitle() const { return m_sourceTitle; }
    bool stillPending() const { return m_stillPending; }
    // What the open SDK camera supports (sequencer, global reset, ROI ...) and the UART
    // settings kept for it; all false for other sources.
    const CameraOpenResult& cameraFeatures() const { return m_cameraFeatures; }
    // The current sequencer plan and who runs it; a camera with trigger support brings the
    // plan stored for its model.
    const SequencerPlan& sequencerList() const { return m_sequencerList; }
    int32_t sequencerMode() const { return m_sequencerMode; }
    // Triggered frames received while a plan or sequence runs (the plan-mode status count).
    uint32_t framesReceived() const { return m_framesReceived; }
    void CountTriggeredFrame() { ++m_framesReceived; }
    // A Sequence of target frames starts: the received count restarts.
    void StartTriggerSequence(uint32_t target)
    {
        m_sequenceTarget = target;
        m_framesReceived = 0;
    }
    // The trigger sheet of the live SDK camera (modal); false without one.
    bool OpenTriggerSheet(TriggerSheetContext context);
    // The device record of an open network camera (all zero otherwise) and whether its stills
    // come through the network library's capture callback.
    const NetworkDeviceRecord& networkDevice() const { return m_networkDevice; }
    bool stillByCallback() const { return m_stillByCallback; }
    // The live scale: the length unit and calibration with the live geometry.
    LiveScaleInput LiveScale() const;
    // The length-unit status pane's text: the active unit with the power of ten of the ruler's
    // step when the picture is calibrated, else the first unit's abbreviation alone.
    QString UnitScaleStatusText() const;
    // Hands the scale bar and tick spacing to the capture library (after every change of size,
    // binning, zoom or calibration).
    void UpdateScaleOverlay();
    // The live scale from the active calibration; then the rulers and the overlay follow.
    void ApplyLiveCalibration();
    // Shapes on a live or playback picture measure in the active calibration, scaled to the
    // picture's ratio to the full sensor and its binning (microscope edition).
    void ApplyLiveMeasureResolution();
    // The resolution a capture of the live picture carries (a video frame's or a still's), 0
    // without an active calibration and in the astronomy edition.
    double CaptureResolution(bool still) const;
    // Tells the capture library the trigger mode the camera opens in (kept between runs only in
    // hidden mode).
    void PutOpeningTriggerMode();
    // An overlay page applied (1 marker geometry, 2 marker text): the capture takes the
    // library's current record.
    void OnOverlayChanged(uintptr_t what);
    // A network still handed over on the UI thread: decoded, corrected, then shown or saved by
    // its mode; the pending still ends.
    void FinishNetworkStill(const NetworkStillMessage& still, int32_t mode);
    // The capture command: a still through the camera's still path when it has one, else the
    // current video frame; either opens in a new image window.
    void Capture();
    bool CanGrabImage() const;
    // The current frame (still false) or the delivered still as a bitmap, metadata filled;
    // crop takes the view's selection. Null when there is nothing to grab.
    PackedDibPtr GrabImage(bool still, int32_t format, CaptureMetadata* metadata, bool crop);
    // Burns the capture library's marker, texts and watermark into a grabbed picture when the
    // capture preferences ask for it.
    void BurnOverlayIntoCapture(PackedDib* image) const;
    // Save As and the external program on a live window: a capture of the picture (a still of
    // a camera that delivers them separately, which arrives later) saved through the dialog,
    // or quick-saved and handed to the program.
    bool OnLiveSaveCommand(uint32_t id);
    std::optional<bool> OnUpdateLiveSaveCommand(uint32_t id) const;
    // A captured picture saved by still mode: 1 through the Save As dialog, 2 and 3 quick-saved
    // into the quick-save folder (3 then opened with the external program); it carries the live
    // calibration of a video frame or of a still.
    void SaveCapturedFrame(PackedDibPtr image, const CaptureMetadata& metadata, int32_t mode,
                           bool still);
    // The writer has closed the time-lapse AVI: the series is over (timer, every-frame delivery
    // and the camera state bit). failure: the write failure that ended the file (a system error
    // number, -1 without one), 0 when the series ended it; written: the frames the file keeps.
    void OnTimeLapseAviClosed(int failure = 0, uint32_t written = 0);
    // The current video frame in the capture format, shown in a new image window (a raw mosaic
    // goes to the Save As dialog); ShowCapturedImage does the same for a delivered still.
    void CaptureImage();
    void ShowCapturedImage(PackedDibPtr image, const CaptureMetadata& metadata, bool still);
    // The format captures of this source take: the camera pane's for an SDK camera (0 RGB24,
    // 1 RAW, 2 RGB48), RGB24 for every other source.
    int32_t CaptureFormatOfSource() const;
    // The current video frame in that format, metadata filled; a RAW or RGB48 frame the source
    // cannot give is told to the user. Null when there is nothing to grab.
    PackedDibPtr GrabFrameInCaptureFormat(CaptureMetadata* metadata);
    // Quick save of the live picture: the still (or the current frame) in the capture format
    // is saved into the quick-save folder under an automatic name (a raw mosaic as DNG, or FITS
    // in the astronomy edition), and the status bar shows where.
    void QuickCapture();
    // Asks the source for a still; completion arrives as message 2125 with the mode (or 2137
    // from a network camera). A refused request ends at once and says so.
    bool SnapStill(int32_t mode);
    // Message 2125: the still of that mode came (reason 0) or could not be taken (the camera's
    // reason); nothing happens for a request that already ended.
    void OnStillDone(int32_t mode, uint32_t reason = 0);
    // The end of every still request: the window waits no more (the camera pane's 0x4 bit goes
    // too) and a failure is told. Nothing happens when no still is asked for.
    void EndStillRequest(const QString& failure = QString());
    // The capture ended by a camera event: the source is stopped, the main frame told.
    void OnCaptureEnded(int32_t code);

    // Recording: starts or stops a recording of the live source (forceQuick: without the
    // record dialog); batch recording; whether a recording may start now.
    void ToggleVideoRecording(bool forceQuick);
    void ToggleBatchRecord();
    // failure: for a recording that ended, the library's reason (a system error number, -1
    // without one, 0 when none).
    void OnRecordingStateChanged(int32_t state, int64_t failure = 0);
    bool CanRecord() const;
    bool batchActive() const { return m_batchActive; }
    // A recording ran whose end the window has not handled yet.
    bool recordingEndPending() const { return m_recordingOpen; }
    uint32_t batchDone() const { return m_batchDone; }
    uint32_t batchNumber() const { return m_batchNumber; }

    // Time-lapse: starts or stops a series; one step of it (timer 3, or a delivered frame in
    // every-frame mode).
    void ToggleTimeLapse();
    void TimeLapseTick();
    bool timeLapseRunning() const { return m_timeLapseRunning; }
    // The number of the newest time-lapse run (each start counts one), 0 before the first.
    uint32_t timeLapseRun() const { return m_timeLapseRun; }
    // A still of the time-lapse run could not be saved: a run still going stops, and the user
    // is told once why and how many of its stills were saved.
    void OnSeriesSaveFailed(uint32_t run, const QString& path, const QString& reason,
                            uint32_t saved);
    // Tells once that a series of saved frames stopped: why (the disk is full, or the reason)
    // and how many of them were saved where.
    void ShowSeriesSaveFailed(const QString& path, const QString& reason, uint32_t saved);
    int32_t timeLapseRemaining() const { return m_timeLapseRemaining; }
    TimeLapseSettings& timeLapseSettings() { return m_timeLapse; }
    // The live view's frame message: a delivered frame drives an every-frame series.
    void OnFrameDelivered();

    // The status panes (140 capture status, 173 frame rate, 31261 offsets).
    void UpdateCaptureStatus();
    void UpdateFrameRateStatus();
    // Panes 147 (live size) and 31262 (active calibration).
    void UpdateGeometryStatus();
    // Pane 31260: the camera's temperature (timer 65).
    void UpdateTemperatureStatus();
    void UpdateMarkerStatus();
    const QString& frameRateText() const { return m_frameRateText; }
    // The quick-save text shown in the capture status pane for ten seconds.
    void SetQuickSaveStatus(const QString& text);
    // "Quick Save: <path>" for a quick-saved capture.
    void ShowQuickSavePath(const QString& path);
    // Freeze / resume the video (commands 31246 and 31597).
    void OnFreeze();
    // The long-exposure countdown in status pane 31263: length in tenths of a second; mode 1
    // exposure (restarted by every frame), 2 trigger, 3 delay; length 0 ends it.
    void StartExposureProgress(uint32_t lengthTenths, int32_t mode);
    void UpdateExposureProgress();
    // A frame arrived: a mode-1 countdown starts again.
    void OnProgressFrame();
    int32_t progressMode() const { return m_progressMode; }

    // Playback: the seek slider follows the file (timer 63); the toolbar's speed and single
    // steps; the source ran, paused or stopped (message 1126): slider, buttons and commands
    // follow.
    void UpdateSeekSlider();
    void OnSourceStateChanged();
    QToolBar* playbackToolbar() const { return m_playbar; }

    bool OnCommand(uint32_t id) override;
    std::optional<bool> OnUpdateCommand(uint32_t id) const override;
    std::optional<bool> OnCheckCommand(uint32_t id) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void registerLiveMessages();
    void OnDeviceSelected(StreamRecord record);
    // A video file or URL handed to a new window: it becomes the source to open.
    void OnVideoFile(QString path, bool url);
    void OnOpenSource();
    // The rest of opening once the capture library made the source (0: it could not).
    void OnSourceCreated(TesvikHandle created);
    void OpenUrlSourceOnWorker();
    void SetSourceOpen(bool open);
    void CloseSource();
    // Copies the open network camera's device record and its still road.
    void TakeNetworkDevice();
    void UpdateVideoGeometry();
    // Takes over the plan stored for the SDK camera's model (cameras with trigger support).
    void LoadSequencerPlan();
    void registerMessages();
    void OnSliderMoved(int position);
    void CreatePlaybackControls();
    void ShowPlaybackControls();
    void UpdatePlaybackControls();
    std::optional<bool> OnPlaybackUpdate(uint32_t id) const;
    bool OnPlaybackCommand(uint32_t id);
    void OnTimer(uint32_t id);
    void StartLiveTimers();
    void StopLiveTimers();
    // The live window may start a recording, batch step or time-lapse: a source is open and
    // previews, no still, time-lapse, batch (when asked) or broadcast runs.
    bool LiveWindowFree() const;
    bool StartAstroRecording(bool allowRename);
    void FollowRecordingState();
    void BatchStep();
    void OnBatchTimer();
    void StopTimeLapse();
    void OnTimeLapseMessage(uint64_t wParam);
    void KeepAwake();
    bool OnLiveCommand(uint32_t id);
    std::optional<bool> OnUpdateLiveCommand(uint32_t id) const;
    void OpenSourceFolder();
    // The ST4 guiding window: opened for an SDK camera with a guide port, closed by the same
    // command unless it shows a message.
    bool HasSt4Port() const;
    void ToggleSt4Dialog();
    void SetCameraStateFlag(uint32_t bit, bool on);
    // A still request begins: the window waits, at most as long as the still's exposure allows.
    void BeginStillRequest(int32_t format);
    // The wait for a still ran out: the request is given up and the user told.
    void OnStillWaitOver();

    int32_t m_kind;
    CScopeView* m_view = nullptr;
    CScopeRuler* m_hRuler = nullptr;
    CScopeRuler* m_vRuler = nullptr;
    QSlider* m_slider = nullptr;
    MessageWindow* m_window = nullptr;
    bool m_created = false;
    bool m_closing = false;
    bool m_forceClose = false;
    double m_rulerScale = 0;
    QPoint m_origin;
    ZoomRatio m_rulerZoom{1, 1};

    StreamRecord m_source;
    TesvikHandle m_captureHandle = 0;
    // A stream address is being opened on a worker.
    bool m_openPending = false;
    int32_t m_progressMode = 0;
    uint32_t m_progressLength = 0;
    int32_t m_progressFrames = 0;
    int64_t m_progressStart = 0; // milliseconds of a monotonic clock
    QTimer* m_progressTimer = nullptr;
    void* m_cameraInterface = nullptr;
    QPointer<CSt4Dlg> m_st4;
    bool m_st4MessageShown = false;
    mutable void* m_st4Probed = nullptr;
    mutable bool m_st4Answers = false;
    QString m_sourceTitle;
    bool m_stillPending = false;
    // The format the still asked for comes in, and how long it is waited for.
    int32_t m_stillFormat = 0;
    uint32_t m_stillWaitMs = 0;
    QToolBar* m_playbar = nullptr;
    QAction* m_playPause = nullptr;
    CameraOpenResult m_cameraFeatures;
    SequencerPlan m_sequencerList;
    int32_t m_sequencerMode = 0; // a SequencerMode
    uint32_t m_sequenceTarget = 0;
    // The UART settings of the trigger sheet's advanced page, one byte each.
    uint8_t m_uartEnable = 0, m_uartLinemode = 0, m_uartBaudrate = 0;
    uint32_t m_framesReceived = 0;

    // Batch recording.
    bool m_batchActive = false;
    uint32_t m_batchDone = 0;
    uint32_t m_batchNumber = 0;
    int32_t m_batchInterval = 0;
    uint32_t m_batchEndTick = 0;
    bool m_batchRecordingOpen = false; // a recording of the batch runs and is not counted yet
    uint32_t m_timeLapseRun = 0;       // counts the time-lapse runs
    // A recording was seen running since its end was last handled: its end is told once.
    bool m_recordingOpen = false;
    // Free space of the recording's folder in MiB (-1: read again) and its refresh count.
    double m_freeSpaceMiB = -1;
    uint32_t m_freeSpaceCalls = 0;

    // Time-lapse.
    TimeLapseSettings m_timeLapse;
    bool m_timeLapseRunning = false;
    int32_t m_timeLapseRemaining = 0;

    QString m_frameRateText;
    QString m_quickSaveText;
    uint32_t m_quickSaveTick = 0;
    bool m_awake = false;
    NetworkDeviceRecord m_networkDevice{};
    bool m_stillByCallback = false;
};

// The single live window (the newest live or playback window), or null.
CScopeFrame* LiveFrame();
// Waits for stream addresses still being opened on workers (before the capture library ends).
void WaitForPendingSourceOpens();

// The frame that holds a widget (its own or an ancestor), or null.
CScopeFrame* FrameOfWidget(QWidget* widget);

// What the user is told of a recording or time-lapse video that a write failure ended: the
// disk is full (ENOSPC, EDQUOT) or the system's reason with the folder or file it concerns (a
// folder that could not be made is named with the reason it could not), and which file keeps
// how many frames.
QString RecordingStoppedText(int failure, const QString& path, uint32_t frames);
