// CScopeView: the view of every image window: the image, its zoom and scrolling, display, loading
// and saving.
#pragma once

#include "analysis/GraphData.h"
#include "count/CountRecords.h"
#include "count/ManualCount.h"
#include "image/CaptureMetadata.h"
#include "image/ImageSaveInfo.h"
#include "image/PackedDib.h"
#include "image/SaveState.h"
#include "platform/tesvik/TesvikFrame.h"
#include "platform/win/CommandTarget.h"
#include "platform/win/WindowMessage.h"
#include "video/CameraRegions.h"
#include "video/LiveRoiMapping.h"
#include "video/SerFile.h"
#include "view/CalibrationLine.h"
#include "view/CountDialogLink.h"
#include "view/DisplayRender.h"
#include "view/FitZoom.h"
#include "view/GridLines.h"
#include "view/ManualCountLink.h"
#include "view/MeasurementLink.h"
#include "view/ReticleShapes.h"
#include "view/UndoHistory.h"
#include "view/ViewGeometry.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class CScopeFrame;
class MessageWindow;
class QNativeGestureEvent;
class QGestureEvent;
struct DbImageBlob;
struct FitsUnsupported;

// The kind of a view, fixed for its life.
enum ViewKind : int32_t {
    ViewStill = 0,
    ViewLive = 1,
    ViewPlayback = 2,
    ViewSer = 3,
    ViewLiveStitch = 4,
    ViewLiveEdf = 5,
};

// The kinds handled as still pictures: still images, SER files and live stitch and EDF results.
inline bool IsStillKind(int32_t kind)
{
    return kind == ViewStill || kind == ViewSer || kind == ViewLiveStitch || kind == ViewLiveEdf;
}

// MouseMode: what the left button does in the view.
enum MouseMode : int32_t {
    MouseTrack = 0,
    MouseImageSelect = 1,
    MouseTools = 2,
    // Reticle point modes of live views (the crosshairs, circle and circle-with-hole commands).
    MouseReticleCrosshairs = 3,
    MouseReticleCircle = 4,
    MouseReticleCircleHole = 5,
    MousePipette = 6,
};

// ViewFlags.
namespace ViewFlag {
inline constexpr uint32_t SelectionShown = 0x1;
inline constexpr uint32_t SelectionDragging = 0x2;
inline constexpr uint32_t LoadedFromFile = 0x4;
// The file's measurements could not be read (wholly or at all) when it was opened: a save over
// that file asks first, since it would replace them with the ones shown.
inline constexpr uint32_t MeasurementsUnread = 0x8;
inline constexpr uint32_t ImageModified = 0x10000000;
inline constexpr uint32_t MeasurementsModified = 0x20000000;
} // namespace ViewFlag

// Change bits of OnImageChanged.
namespace ImageChange {
inline constexpr uint32_t Geometry = 0x1;
inline constexpr uint32_t Calibration = 0x2;
inline constexpr uint32_t All = 255;
} // namespace ImageChange

// Smallest calibration resolution that counts as calibrated.
inline constexpr double CalibrationEpsilon = 2.220446049250313e-16;

// True while a live view is shown full screen.
bool LiveFullScreenActive();

class CScopeView : public QAbstractScrollArea, public CommandTarget {
public:
    CScopeView(CScopeFrame* frame, int32_t kind, QWidget* parent = nullptr);
    ~CScopeView() override;

    // Identity.
    int32_t kind() const { return m_kind; }
    CScopeFrame* frame() const { return m_frame; }
    WindowHandle handle() const;
    const QString& documentPath() const { return m_path; }
    bool isUrl() const { return m_isUrl; }
    bool hasFile() const { return m_hasFile; }
    bool userNamed() const { return m_userNamed; }
    bool captured() const { return m_captured; }
    uint32_t autoNameNumber() const { return m_autoName; }
    const QDateTime& creationTime() const { return m_created; }
    bool fileLocked() const { return m_fileLocked; }
    void setFileLocked(bool locked) { m_fileLocked = locked; }
    int32_t tftVariant() const { return m_tftVariant; }

    // The image: the view owns it. Null when there is none.
    const PackedDib* image() const { return m_image.get(); }
    PackedDib* mutableImage() { return m_image.get(); }
    ImageSaveInfo& saveInfo() { return m_info; }
    const ImageSaveInfo& saveInfo() const { return m_info; }
    double calibrationResolution() const { return m_info.resolution; }
    // A measurement blob read with the image and not yet taken by a controller.
    const std::vector<uint8_t>& loadedMeasureBlob() const { return m_loadedBlob; }
    std::vector<uint8_t> takeLoadedMeasureBlob();

    // Replaces the image (the old block is freed unless it is the same); undoMode -1 leaves
    // the undo history alone, 0 starts it with the image, other values push a step of that
    // kind. Then OnImageChanged(changeBits), the modified flag (kinds 0, 4, 5) and a repaint.
    void SetImage(PackedDibPtr image, int32_t undoMode, uint32_t changeBits);
    // The road of every new image window: name, metadata, zoom, image, undo start, blob.
    // path: empty for an automatic name, "*name" for a display-only name. zoomA and zoomB
    // both non-zero set the zoom to zoomB / zoomA, else the fit zoom. Returns the image.
    const PackedDib* ShowImage(PackedDibPtr image, std::vector<uint8_t> measurementBlob,
                               int32_t zoomA, int32_t zoomB, const QString& path,
                               const CaptureMetadata* metadata, bool captured, double resolution);
    void OnImageChanged(uint32_t changeBits);
    void OnPixelsEdited(bool endSegmentation);
    void InvalidateDisplayCache();
    // Releases the image, its record and a SER file.
    void ReleaseImageState();

    // Flags.
    uint32_t flags() const { return m_flags; }
    bool hasFlag(uint32_t bit) const { return (m_flags & bit) != 0; }
    void SetFlag(uint32_t bit, bool on);
    // Clears or sets both modified flags (document commands, saves).
    void SetModified(bool image, bool measurements);
    bool HasUnsavedMeasurements() const;
    ViewSaveState saveState() const;
    bool NeedsSaving() const;
    // An unsaved camera capture without a name of its own.
    bool HoldsTemporaryImage() const;
    void UpdateTitle();
    void OnMeasurementsChanged();

    // Zoom and geometry.
    ZoomRatio zoom() const { return m_zoom; }
    void SetZoom(ZoomRatio ratio);
    void ZoomToFit(int32_t mode);
    void ZoomTo(int32_t value);
    void ZoomStep(bool zoomIn);
    QSize imageSize() const;
    QSize displayedSize() const;
    // The image rectangle in view coordinates.
    QRect GetImageRect() const;
    QPoint scrollPosition() const;
    ViewTransform transform() const;
    bool ClientToImage(QPoint& point) const;
    bool IsPointOnImage(const QPoint& client) const;
    bool IsPointNearImage(const QPoint& client) const;
    bool GetCentreImagePoint(QPoint& point) const;
    void CentreOnImagePoint(const QPoint& point);
    // The panning step of the scroll interface.
    void ScrollBy(const QPoint& delta);
    void UpdateScrollSteps();
    void NotifyFrameOfImageOrigin();

    // Virtual operations of derived views (live stitching and EDF).
    virtual bool CanEditImage() const;
    virtual bool HasImage() const { return m_image != nullptr || m_liveFrame != nullptr; }
    virtual bool DrawsImage() const { return true; }
    virtual void OnZoomChanged() {}
    virtual void UpdateLayout(bool force);
    virtual int32_t GetProcessingRect(QRect& rect) const
    {
        rect = QRect();
        return 0;
    }
    virtual void DrawGdi(QPainter& painter, const QRect& area);
    virtual bool IsLiveProcessing() const { return false; }

    // Draws, in place of the image, a picture a live fusion makes on another thread (live EDF
    // hands its pictures over through an upload ring). The painter is clipped to the part being
    // painted; false when there is nothing to show yet, and the image is drawn instead.
    using PictureSource = std::function<bool(QPainter& painter, const QRect& imageRect)>;
    void SetPictureSource(PictureSource source);
    bool hasPictureSource() const { return bool(m_pictureSource); }

    // Overlays drawn over the image, in the order added (grids, tools, shapes).
    using OverlayPainter = std::function<void(QPainter& painter, const ViewTransform& transform)>;
    int AddOverlay(OverlayPainter painter);
    void RemoveOverlay(int id);
    // The image-space selection rectangle (image pixels), shown with handles.
    void SetSelection(const QRectF& rect);
    void ClearSelection();
    QRectF selection() const { return m_selection; }
    // The measurement controller's services.
    MeasurementLink& measurements() { return m_measure; }

    // The Calibrate command: places the calibration line and opens the modeless calibration
    // dialog, which then follows every change of the line.
    void OnCalibrate();
    // A live picture at reduced resolution or binned is refused, one shown below 100 % asked.
    bool LiveCalibrationAllowed();
    bool CanCalibrate() const;
    void ResetCalibrationLine();
    // Grey calibration: the mean grey value inside the grey box (region 4), shown on the box.
    // False when there is nothing to measure.
    bool FormatGreyCalibration(QString& out) const;
    void OnGreyCalibration();
    bool CanGreyCalibrate() const;
    bool greyCalibrationOn() const { return m_greyCalibration; }
    const CalibrationLine& calibrationLine() const { return m_calibLine; }
    QWidget* calibrationDialog() const { return m_calibrationDlg; }
    // Set while the calibration dialog shows a message box.
    void SetCalibrationBusy(bool busy) { m_calibBusy = busy; }
    bool calibrationBusy() const { return m_calibBusy; }
    // Closes the view's tool windows (the calibration dialog); one busy with a modal window
    // of its own stays, since that window is what took the mouse.
    void CloseToolWindows();
    // Message 1144, the main window lost the mouse to a modal window: tool windows close, a
    // shape being drawn is abandoned and the current gesture ends without being applied.
    void OnCancelMode();

    // Automatic counting: the view owns the segmentation, its categories and the objects
    // selected in the result list; the counting dialog edits them in place.
    ZivaSegmHandle segmHandle() const { return m_segm; }
    std::vector<CountAutoCategory>& autoCountCategories() { return m_autoCountCategories; }
    const std::vector<int32_t>& selectedObjects() const { return m_selectedObjects; }
    bool toolWindowsClosable() const { return m_toolWindowsClosable; }
    void SetToolWindowsClosable(bool closable) { m_toolWindowsClosable = closable; }
    bool colorSamplingArmed() const { return m_colorSamplingArmed; }
    void SetColorSamplingArmed(bool armed) { m_colorSamplingArmed = armed; }
    int32_t colorAverageIndex() const { return m_colorAverageIndex; }
    void SetColorAverageIndex(int32_t index) { m_colorAverageIndex = index; }
    bool countRoiEnabled() const { return m_countRoiEnabled; }
    QWidget* countAutoDialog() const { return m_countAutoDlg; }
    // The dialog reports its window gone.
    void OnCountAutoDialogGone()
    {
        m_countAutoDlg = nullptr;
        m_countLink = nullptr;
    }
    // Manual counting: the view keeps its categories and marks; an attached dialog edits them
    // and draws them.
    std::vector<CountManualCategory>& manualCountCategories() { return m_manualCountCategories; }
    QWidget* countManualDialog() const { return m_countManualDlg; }
    // The dialog attaches (null: it leaves); the view repaints.
    void SetCountManualDialog(QWidget* dialog);
    // Command "&Manual...": opens the manual counting dialog on this view.
    void OnManualCount();
    bool CanCountManually() const;
    bool CanCountObjects() const;
    // Command "&Auto...": the automatic counting dialog for this view.
    void OnObjectCount();
    void StartSegmentation();
    void EndSegmentation();
    // Before the pixels are edited: a running count gives the counted picture back (its
    // objects are painted over the view's image) and ends, then the first undo step keeps the
    // unedited image.
    void PrepareImageEdit();
    // Preview of one category (colour cube without samples: the plain image).
    void RunSegmentation(const CountAutoParam& param, const SegmParams& params);
    // After the library changed its output: labels stamped, caches dropped, repaint.
    void RefreshCountOutput();
    // The segmentation's objects changed: selection emptied, labels, repaint, result list.
    void OnSegmentationChanged();
    void RenderCountLabels();
    void OutputSegmentedObjects(const std::vector<int32_t>& ids);
    // The current length unit changed: the result list refills and, unless only selected
    // objects carry their numbers, the labels are stamped again in the new unit.
    void OnCountUnitChanged();
    // The counting region: the selection while countRoiEnabled is set.
    void ApplyCountRoi();
    void ToggleCountRoi();
    // The colour under a client point for the counting tool windows (all -1 without one).
    std::array<int32_t, 3> GetCountColorAt(const QPoint& client);
    // The library's reading at a client point as the open counting tool window asks it (all -1
    // without an automatic counting dialog or its tool window).
    std::array<int32_t, 3> HitTestSegmentedObject(const QPoint& client);
    // Split lines: while splitMode is set, a drag over the image draws a line along which the
    // counted objects are cut; each finished line is one undo step.
    bool splitMode() const { return m_splitMode; }
    // Toggles split mode; only a view with an image and a segmentation can enter it.
    void ToggleSplitMode();
    // The drawn points of the line under way (x, y pairs, image pixels, rows from the top).
    const std::vector<int32_t>& splitPoints() const { return m_splitPoints; }

    // Loading (message 1125) and saving.
    int32_t LoadFile(const QString& path);
    bool Save();
    bool SaveAs();
    void OnQuickSave();
    bool QuickSaveImage(const PackedDib* image, double resolution, const CaptureMetadata* metadata,
                        bool captured, QString* outPath, bool noBlob, const QDateTime& time);
    // A captured frame through the Save As dialog, with its scale and metadata; true when saved.
    bool SaveFrameAs(PackedDib* image, double resolution, const CaptureMetadata* metadata);
    bool NeedsSave() const;
    // Batch save of an unnamed image: an automatic name in folder with that number; the
    // view takes the path when it has no file.
    bool SaveCopyTo(const QString& folder, uint32_t number);
    // The image as a file in a temporary folder, read into the blob (its file name: the
    // document's when it has one); false when it could not be written or read.
    bool SaveToTempFile(DbImageBlob& blob);
    // Insert into Database: the image with a new record; an unnamed image then counts as saved.
    void OnInsertIntoDatabase();
    // Binds the view to a stored image of the database (its TBIMGTX id and file name): Save
    // then writes the picture back into that record instead of into a file.
    void SetDatabaseKey(const QString& blobId, const QString& fileName);
    const QString& DatabaseBlobId() const { return m_dbBlobId; }
    const QString& DatabaseFileName() const { return m_dbFileName; }
    // Save of a view bound to the database: the picture in its format into its TBIMGTX row.
    bool SaveToDatabase();
    // The close question of the frame: true when the window may close.
    bool PromptSaveOnClose();
    // The measurement blob to embed (empty: none), and its size.
    // Empty when there is nothing to store; no value when the shapes could not be written.
    std::optional<std::vector<uint8_t>> MeasurementBlob() const;
    uint32_t GetMeasurementBlobSize() const;

    // Line profile: the samples along the selected line or polyline (the largest level of the
    // source, 0 without samples, -1 without such a shape), and the refresh of a profile window
    // that follows this view.
    bool HasProfileLineSelected() const;
    int GetProfileSamples(std::vector<COLORREF16>& samples) const;
    void RefreshFollowingProfile();
    // The analysis windows' commands: Line Profile, Histogram, Surface Plot.
    std::optional<bool> AnalysisCommandState(uint32_t id) const;
    bool OnAnalysisCommand(uint32_t id);

    // Undo history: the view's side of its steps.
    // Starts the history with the view's image (mode 0) or records a step of that kind.
    void StartUndoHistory(int32_t mode);
    bool ApplyUndoStep(const UndoStep& step);
    bool RestoreUndoImage(const PackedDib* data, uint64_t size);
    // A step left the middle of the history (reason 1: a split line, which the segmentation
    // drops).
    void OnUndoStepRemoved(int32_t reason, int32_t serial);
    // Records the view's image as an edit step; tells the user when it could not be kept.
    bool RecordEdit(const QString& label);
    // Position of the shown image within the image first opened (crop moves it).
    QPoint cropOrigin() const { return m_cropOrigin; }

    // Image edit commands (Image menu): enabled state and the edit protocol.
    std::optional<bool> EditCommandState(uint32_t id) const;
    bool OnEditCommand(uint32_t id);
    void OnCrop();
    // The Image menu's commands that open a dialog (adjustments, channels, colour reduction,
    // rotation, size, the filter sheet, the analysis dialogs, white balance).
    std::optional<bool> DialogCommandState(uint32_t id) const;
    bool OnDialogCommand(uint32_t id);
    // The processing library's filters (dialogs with a live preview, and direct filters).
    std::optional<bool> FilterCommandState(uint32_t id) const;
    bool OnFilterCommand(uint32_t id);
    // Colour composite (31409) and Dyeing (31663).
    std::optional<bool> CompositeCommandState(uint32_t id) const;
    bool OnCompositeCommand(uint32_t id);
    // The image is a channel of the open composite: no further composite or dyeing.
    bool compositeChannel() const { return m_compositeChannel; }
    void SetCompositeChannel(bool on) { m_compositeChannel = on; }
    // The live tint's colour (COLORREF), -1 while no tint is active.
    int64_t dyeColour() const { return m_dyeColour.load(); }

    // Grid overlay (style and user lines), the rulers' side of dragging lines.
    int32_t gridStyle() const { return m_gridStyle; }
    const std::vector<GridLine>& gridLines() const { return m_gridLines; }
    void SetGridStyle(int32_t style);
    void SetGridLines(std::vector<GridLine> lines);
    void SaveGridLines() const;
    // Screen coordinates along the axis of the user lines' ruler marks.
    std::vector<int> GetGridLineMarks(bool vertical) const;
    int GridLineIndexFromMark(int mark, bool vertical) const;
    void BeginGridLineDrag(int screen, bool vertical);
    void TrackGridLineDrag(int screen, bool vertical);
    void EndGridLineDrag(int screen, int index, bool vertical);
    // Burns the view's grid into a 24-bit image (captures with the grid).
    void DrawGrid(PackedDib* image, int32_t divisor, int32_t multiplier) const;
    // Export rendering: a 24-bit copy with the measurement overlays drawn at image scale.
    // With markScale above 0 the attached manual count's marks go in too, at that scale percent.
    // Draws the measurement overlays (and with markScale above 0 the manual count's marks) into
    // a canvas of the image's size.
    void DrawExportOverlays(QImage& canvas, int32_t fontSize, int32_t fontWeight,
                            int32_t markScale) const;
    PackedDibPtr RenderOverlaysIntoDib(const PackedDib* image, int32_t fontSize, int32_t fontWeight,
                                       int32_t markScale = 0) const;
    // The same picture for a report, made later by the report's worker: the copy of image (of
    // the view's own image when image is null) and the measurements drawn into it are taken on
    // this window's thread, the conversion of the picture runs on the worker. Empty without a
    // picture.
    ReportPictureMaker OverlaysPictureLater(PackedDibPtr image, int32_t fontSize,
                                            int32_t fontWeight);
    // The manual count's image export: the image (or a grabbed frame) with the overlays and
    // the marks, after the export options dialog; null when cancelled or without a picture.
    PackedDibPtr GetCountExportImage(CaptureMetadata* metadata, bool* captured, double* scale);
    // Still views render their image; live and playback views a grabbed frame (captured, its
    // metadata from the grab, the pixel scale left alone). Outputs may be null.
    PackedDibPtr RenderExportImage(double* pixelScale, bool askOptions,
                                   CaptureMetadata* metadata = nullptr, bool* captured = nullptr);
    // RenderExportImage's picture for a report (see OverlaysPictureLater): empty when the
    // options were cancelled or there is no picture.
    ReportPictureMaker ExportPictureLater(bool askOptions);
    // Reports of several views: whether the view's measurement layers hold a shape, and its
    // measurement table as a report takes it.
    bool HasMeasurementShapes() const;
    ReportTable CollectMeasurements() const;

    // The file the document commands act on: the document path of still kinds, the video file
    // a live or playback window plays (empty otherwise).
    QString DocumentFilePath() const;
    QString VideoFilePath() const;
    // Gives an unsaved image a name of the user's (the document path text).
    void RenameDocument(const QString& name);

    // Activation of the view: the undo pane, the measurement panes, the zoom box and the
    // histogram follow it.
    void OnActivateView(bool activate);
    // Feeds the histogram pane: a still image's counts, or the live camera attached (show
    // false or the pane hidden: cleared or detached).
    void UpdateHistogramPane(bool show);
    // Whether the view's window is the active child of its MDI area (true outside one).
    bool IsActiveView() const;
    // The image's pixel scale (pixels per metre): the measurements and rulers take it, the
    // image counts as modified. A change below the calibration epsilon does nothing.
    void SetPixelScale(double scale);
    // A worker's new version of the shown image: copied over the view's block when it has the
    // same width, height and bit count; false (nothing copied) otherwise.
    bool ReplacePixels(const PackedDib* image);
    // The text of a status-bar indicator the view fills (149, 152, 154, 156, 158, 283), empty
    // without an image; nullopt for other indicators.
    std::optional<QString> StatusPaneText(uint32_t indicator) const;

    // Measurement tools: the kind for every view and the tool mode (2) for this one; object
    // select (kind 1) needs a layer. Nothing without content.
    void SelectMeasureTool(int32_t kind);
    // Copies the image, or its selection rounded to whole pixels, to the clipboard.
    void CopyImageToClipboard();

    // Mouse modes and the selection.
    int32_t mouseMode() const { return m_mouseMode; }
    void SetMouseMode(int32_t mode);
    // The measurement module changed its layers: the current layer (event 8) or a layer removed
    // (event 6). Modes that need, or conflict with, a current layer end.
    void OnToolChanged(int32_t event, bool hasCurrentLayer);
    bool HasContent() const;
    // The normalised rectangle of two client points within the shown image rectangle.
    bool SelectionRectFromPoints(const QPoint& a, const QPoint& b, QRect& out) const;
    void ClampSelectionToImage();
    // The rubber band of a selection being drawn (client coordinates), empty when none.
    QRect rubberBand() const;
    // The pipette read-out of an image pixel ("RGB: r, g, b"), empty outside the image.
    QString PixelText(const QPoint& imagePoint) const;

    // The live reticle: its style (ReticleStyle), its point in live image pixels ((-1, -1)
    // unset) and the drawing routines of each style, given the image rectangle on screen.
    int32_t reticleStyle() const { return m_reticleStyle; }
    QPoint reticlePosition() const { return m_reticlePos; }
    void DrawCrosshairsGdi(QPainter& painter, const QRect& imageRect) const;
    void DrawCircleReticleGdi(QPainter& painter, const QRect& imageRect) const;
    void DrawHoleReticleGdi(QPainter& painter, const QRect& imageRect) const;

    // SER views: the open file and its frame stepping.
    const SerFile& serFile() const { return m_ser; }
    bool SerShowFrame(int32_t move);
    void SerDeleteFrame();

    // The display conversion (tests read how much a paint converted).
    const CDisplayCache& displayCache() const { return m_cache; }

    // Live views: the newest frame shown (message 2124 takes it from the capture library), the
    // live zoom and the library's notifications.
    const TesvikFramePtr& liveFrame() const { return m_liveFrame; }
    uint64_t framesShown() const { return m_framesShown; }
    uint64_t framesPainted() const { return m_framesPainted; }
    void OnFrameArrived();
    // The zoom of the live picture (denominator first), centred on the picture or kept at
    // the client's middle; remembered as the user's ratio and in the live geometry.
    void SetZoomRatio(int32_t den, int32_t num, bool centred);
    void RefitLiveZoom();
    void ClearLiveView();
    // After a change of ROI, binning or rotation: the selection goes, the grey box returns to
    // the middle third, the scroll sizes follow the new picture.
    void CancelLiveSelection();
    void RelayoutLiveView();
    // The measurement tools draw in the live picture's pixels: their bounds follow its size.
    void SyncLiveMeasureBounds();
    // The ROI box drawn on the live picture as the camera's ROI (preview pixels, sensor
    // orientation); false when it is too small for the source.
    bool MapSelectionToSensor(SensorRect& out) const;
    // Makes the rectangle (preview pixels) the camera's ROI; nothing happens when the camera
    // already has it. The geometry, the capture size and the regions follow.
    void ApplyLiveRoi(const SensorRect& asked);
    // The ROI box set from numbers (unbinned pixels as displayed): shown, and the camera pane
    // told as after a drag.
    void SetLiveRoiBox(const RegionRect& box);
    // Tells the camera pane where the ROI box is (on the camera).
    void NotifyRoiBox() const;

    // Camera regions (exposure, white balance, ROI, black balance, grey calibration) and the
    // autofocus zone on the live picture.
    void LoadCameraRegions();
    void ShowCameraRegion(int32_t region, bool show);
    bool GetRegionRect(int32_t region, RegionRect& out) const;
    bool CameraRegionShown(int32_t region) const
    {
        return region >= 0 && region < 4 && (m_regionsShown & (1u << region)) != 0;
    }
    // Sending an edited region to the camera (the white balance of a network camera only on
    // commit, at the end of a drag).
    void ApplyWhiteBalanceRegion(bool commit);
    void ApplyBlackBalanceRegion();
    void ApplyExposureRegion();
    // The region being dragged (-1 none) and its handle code.
    int32_t grabbedRegion() const { return m_regionGrabbed; }
    void SetAfZone(int32_t zone);
    void SetAfGrid(int32_t cols, int32_t rows);
    int32_t afZone() const { return m_afZone; }

    // Full screen: the live view alone over the monitor of the main window.
    void ToggleFullScreen();
    bool IsFullScreen() const { return m_fullScreen; }

    // Commands that whatever runs the window answers before the view does (live EDF's Freeze):
    // run returns true when it took the command; the other two answer nullopt for the rest.
    struct CommandHook {
        std::function<bool(uint32_t id)> run;
        std::function<std::optional<bool>(uint32_t id)> enabled;
        std::function<std::optional<bool>(uint32_t id)> checked;
    };
    void SetCommandHook(CommandHook hook) { m_commandHook = std::move(hook); }

    // CommandTarget.
    bool OnCommand(uint32_t id) override;
    std::optional<bool> OnUpdateCommand(uint32_t id) const override;
    std::optional<bool> OnCheckCommand(uint32_t id) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Lets the image take its place for the client size again once no tool draws.
    void ReleaseHeldImage();
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void registerMessages();
    void registerLiveMessages();
    void OnCaptureEvent(int32_t code, intptr_t value);
    void OnVideoSize(bool sized);
    void DrawLiveFrame(QPainter& painter, const QRect& imageRect, const QRect& drawn);
    bool IsLiveCameraView() const;
    void DrawCameraRegions(QPainter& painter, const QPoint& origin);
    void DrawRegion(QPainter& painter, const QRect& rect, const QColor& colour,
                    const QString& caption);
    void DrawAfZone(QPainter& painter, const QPoint& origin);
    // Mouse editing of the camera regions: the region's box in client pixels, the handle under
    // a point, a grab at button down, one drag step (release: the last step of the gesture)
    // and the hover cursor; each true when it took the event.
    QRectF RegionClientRect(int32_t region) const;
    int32_t RegionHandleAt(int32_t region, const QPoint& client) const;
    // What a region is held inside and a mouse step in its pixels (the grey box: the picture
    // as shown, zoom only; the camera regions: unbinned video pixels).
    QSizeF RegionEditBounds(int32_t region) const;
    QPointF RegionEditDelta(int32_t region, const QPoint& step) const;
    // The grey box is shown and may be moved.
    bool GreyBoxEditable() const;
    bool GrabCameraRegion(const QPoint& client);
    void DragCameraRegion(const QPoint& client, bool release);
    bool SetRegionHoverCursor(const QPoint& client);
    SensorOrientation CameraOrientation() const;
    bool IsLiveOrPlaybackView() const;
    bool HasGreyCalibrationImage() const;
    QRect GreyCalibrationRectInView() const;
    // The grey box back to the middle third of the live picture (after every size change).
    void ResetGreyCalibrationRegion();
    void DrawGreyCalibration(QPainter& painter, const QPoint& origin);
    // Tool mode: the keys go to the measurement tools; true when they took the event.
    bool ForwardToolKey(QKeyEvent* event);
    // Whether the key ends a shape being drawn before anything else: Esc, the arrows, Ctrl+A.
    static bool FinishesDrawing(const QKeyEvent& event);
    // Mouse gestures.
    bool OnLButtonDown(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void EndMouseTracking(const QPoint& point, bool commit);
    void OnRButtonDown(const QPoint& point);
    int SelectionHandleAt(const QPoint& client) const;
    QRectF SelectionClientRect() const;
    void UpdateModeCursor(const QPoint& client);
    bool OnModeCommand(uint32_t id);
    bool OnToolCommand(uint32_t id);
    std::optional<bool> ToolCommandState(uint32_t id) const;
    std::optional<bool> ToolCheckState(uint32_t id) const;
    void OnImageDpi();
    void DrawCrosshair(QPainter& painter) const;
    bool OnReticleCommand(uint32_t id);
    std::optional<bool> ReticleCommandState(uint32_t id) const;
    void ToggleReticle(int32_t mode, int32_t style);
    QPoint LiveImagePointAtClientCentre() const;
    bool ReticlePlacementFor(const QRect& imageRect, ReticlePlacement& out) const;
    void DrawReticle(QPainter& painter, const QRect& imageRect) const;
    bool IsReticleMode() const;
    // Moves the reticle to the live image point under a client point; false outside the image.
    bool MoveReticleTo(const QPoint& client);
    bool OnGridCommand(uint32_t id);
    void OnDivideGrid();
    // The edit protocol around a dialog or filter: may edit (and, with refuseDeep, no deep
    // colour), then the unedited image kept in the first undo step. False: the command ends.
    bool BeginImageEdit(bool refuseDeep);
    // After a change: the undo step, the refresh of a new size, the pixels-edited refresh.
    void FinishImageEdit(const QString& label, bool resized);
    // The view's image pointer, for the dialogs that preview on it or replace the block.
    PackedDibPtr& imageSlot() { return m_image; }
    void OnWhiteBalance();
    void OnFilterSheet();
    void RunDirectFilter(uint32_t id);
    void OnDecolorize();
    bool OnExportCommand(uint32_t id);
    bool OnDocumentCommand(uint32_t id);
    std::optional<bool> DocumentCommandState(uint32_t id) const;
    bool OnReportCommand(uint32_t id);
    std::optional<bool> ReportCommandState(uint32_t id) const;
    void MakeReport(const QString& templateName);
    std::optional<bool> ExportCommandState(uint32_t id) const;
    std::optional<bool> GridCommandState(uint32_t id) const;
    void DrawGridOverlay(QPainter& painter);
    // The live picture's regular grid in the displayed image rectangle (client pixels).
    void DrawLiveGrid(QPainter& painter, const QRect& rect);
    int GridAxisToClient(int screen, bool vertical) const;
    void LoadGridSettings();
    // The grid's pen from the profile (the grid page changes it for every view).
    void LoadGridPen();
    static int32_t InitialMouseMode();
    void MiddleButtonZoom(Qt::KeyboardModifiers modifiers);
    std::optional<bool> ModeCommandState(uint32_t id) const;
    std::optional<bool> ModeCheckState(uint32_t id) const;
    std::optional<bool> GridCheckState(uint32_t id) const;
    void UpdateScrollSizes();
    void DrawSelection(QPainter& painter, const QPoint& offset);
    void paintTrace(qint64 drawMs);
    bool OnGesture(QGestureEvent* event);
    bool OnNativeGesture(QNativeGestureEvent* event);
    // Load roads.
    int32_t LoadThroughLibrary(const QString& path);
    int32_t LoadSer(const QString& path);
    int32_t LoadTft(const QString& path);
    bool LoadFits(const QString& path, FitsUnsupported* unsupported);
    void InstallLoadedImage(PackedDibPtr image);
    int32_t LoadSucceeded(const QString& path);
    int32_t LoadFailed();
    void ShowLoadError(const QString& text);
    // Save roads.
    // The dialog for image, or for the view's own image when none is given.
    // chosenBefore: path is what the user chose in an earlier round (Reselect), whose folder
    // the chooser opens in whatever the document's own file is.
    bool ShowSaveAsDialog(QString& path, ImageSaveInfo& info, const PackedDib* image = nullptr,
                          bool chosenBefore = false);
    // No value (and the user told) when the measurements could not be written: a save then
    // stops rather than write the image without its shapes.
    std::optional<ImageSaveInfo> RecordForSave(bool withBlob, std::vector<uint8_t>& blob);
    // The blob into blob; false (and the user told) when the shapes could not be written.
    bool TakeMeasurementBlob(std::vector<uint8_t>& blob);
    void ApplySaveResult(int result);
    // A save over the file whose measurements could not be read asks first (it replaces them
    // with the ones shown); true to go on.
    bool MayReplaceUnreadMeasurements(const QString& path);
    void SerFrameShown();

    int32_t m_kind;
    CScopeFrame* m_frame;
    MessageWindow* m_window = nullptr;
    QDateTime m_created;
    uint32_t m_autoName = 0;
    QString m_path;
    bool m_isUrl = false;
    bool m_hasFile = false;
    // The stored image this view shows (SetDatabaseKey); empty for a file or a new image.
    QString m_dbBlobId;
    QString m_dbFileName;
    bool m_userNamed = false;
    bool m_captured = false;
    bool m_fileLocked = false;
    bool m_compositeChannel = false;
    // Read by the capture thread's tint hook without a lock.
    std::atomic<int64_t> m_dyeColour{-1};
    uint32_t m_flags = 0;

    PackedDibPtr m_image;
    CDisplayCache m_cache;
    int32_t m_tftVariant = 1;
    ImageSaveInfo m_info{};
    std::vector<uint8_t> m_loadedBlob;
    MeasurementLink m_measure;
    CommandHook m_commandHook;

    ZoomRatio m_zoom{1, 1};
    ScrollSteps m_hSteps;
    ScrollSteps m_vSteps;
    QPoint m_lastLayoutScroll{-1, -1};
    // While a tool builds a shape the image keeps its place in the client area (a pane that
    // opens beside the view must not move it under the pointer): the client position of its
    // top-left corner, until the shape is done.
    std::optional<QPoint> m_heldImageOrigin;
    QSize m_settledViewport; // the client size the image was last placed in
    QRectF m_thirds;
    QRectF m_selection;
    std::map<int, OverlayPainter> m_overlays;
    PictureSource m_pictureSource;
    int m_nextOverlay = 1;

    SerFile m_ser;

    // Calibration line and its dialog.
    void DrawCalibrationLine(QPainter& painter);
    bool CalibrationMouse(int step, const QPoint& point); // 0 press, 1 move, 2 release
    bool CalibrationKey(QKeyEvent* event);
    void SendCalibrationLine();
    void OnCalibrationDialogGone();
    QPointer<QWidget> m_calibrationDlg;
    CalibrationLine m_calibLine;
    QSize m_calibImageSize;
    int32_t m_calibDrag = -1;
    bool m_calibBusy = false;

    // Live picture.
    TesvikFramePtr m_liveFrame;
    uint64_t m_framesShown = 0;
    uint64_t m_framesPainted = 0;
    uint64_t m_lastPaintedSequence = ~uint64_t(0);
    bool m_userZoom = false;
    std::array<RegionRect, CameraRegion::Count> m_regions{};
    uint32_t m_regionsShown = 0;
    int32_t m_regionGrabbed = -1;
    int32_t m_regionHandle = -1;
    QPoint m_regionLast;
    bool m_greyCalibration = false;
    int32_t m_afZone = -1;
    qint64 m_afZoneTick = 0;
    int32_t m_afCols = 0, m_afRows = 0;
    // Full screen: the saved zoom and scroll position.
    bool m_fullScreen = false;
    ZoomRatio m_savedZoom{1, 1};
    bool m_savedUserZoom = false;
    QPoint m_savedScroll;
    // Undo and edits.
    QPoint m_cropOrigin;
    // Grid overlay.
    int32_t m_gridStyle = 0;
    std::vector<GridLine> m_gridLines;
    uint32_t m_gridColour = 255;
    int32_t m_gridPenStyle = 0;
    int32_t m_gridPenWidth = 0;
    bool m_gridDragging = false;
    bool m_gridDragVertical = false;
    int m_gridDragClient = 0;
    // Mouse gestures.
    int32_t m_mouseMode = InitialMouseMode();
    bool m_selecting = false;
    bool m_panning = false;
    int m_grabbedHandle = -1;
    QPoint m_gestureStart;
    QPoint m_gestureLast;
    QRectF m_grabStartSelection;
    // The crosshair of the tool mode: where the cursor was last, and whether it is drawn.
    QPoint m_crosshair;
    bool m_crosshairShown = false;
    // Live reticle.
    int32_t m_reticleStyle = ReticleNone;
    QPoint m_reticlePos{-1, -1};
    bool m_reticleDragging = false;

    // Automatic counting.
    bool CountMouseDown(const QPoint& client);
    void CountMouseMove(const QPoint& client);
    ZivaSegmHandle m_segm = nullptr;
    std::vector<CountAutoCategory> m_autoCountCategories;
    std::vector<int32_t> m_selectedObjects;
    QPointer<QWidget> m_countAutoDlg;
    CountDialogLink* m_countLink = nullptr;
    // Split lines.
    bool SplitMouseDown(const QPoint& client);
    bool SplitMouseMove(const QPoint& client, bool held);
    bool SplitMouseUp(const QPoint& client, bool commit);
    bool AddSplitPoint(const QPoint& client);
    bool m_splitMode = false;
    bool m_splitDrawing = false;
    std::vector<int32_t> m_splitPoints;
    // Manual counting.
    bool ManualCountMouseDown(const QPoint& client);
    bool ManualCountMouseMove(const QPoint& client);
    void FollowManualCount();
    std::vector<CountManualCategory> m_manualCountCategories;
    QPointer<QWidget> m_countManualDlg;
    ManualCountLink* m_manualLink = nullptr;
    bool m_toolWindowsClosable = true;
    bool m_colorSamplingArmed = false;
    int32_t m_colorAverageIndex = 1;
    bool m_countRoiEnabled = false;

    // Drawing trace.
    qint64 m_lastPaintMs = 0;
    qint64 m_totalSpanMs = 0;
    qint64 m_totalDrawMs = 0;
    uint32_t m_paintCount = 0;
};

// ShowImageInView: the image road of a freshly created view.
const PackedDib* ShowImageInView(CScopeView* view, PackedDibPtr image,
                                 std::vector<uint8_t> measurementBlob, int32_t zoomA, int32_t zoomB,
                                 const QString& path, const CaptureMetadata* metadata,
                                 bool captured, double resolution);

// Starts the external program with the image file as its one argument (never a command line).
bool StartExternalProgram(const QString& program, const QString& imagePath);

// Installs the undo history's default operations and notices (once; every view does it).
void InstallViewUndoWiring();
void ForgetUndoNotices(const void* view);

// The refresh that preview dialogs install: the view redraws its image (a null view is ignored).
void RefreshViewAfterPreview(CScopeView* view);

// Bit counts whose images grey calibration can measure: 8, 24, 32 and deep colour 30 to 48.
bool GreyCalibrationBitCount(int bitCount);
// Closes the tool windows (the calibration dialog) of every image view.
void CloseAllViewToolWindows();
