// What the image windows ask of the application: settings, message boxes and the services they
// cannot link.
#pragma once

#include "image/CaptureMetadata.h"
#include "image/ImageServices.h"
#include "view/FitZoom.h"
#include "view/ImageHistogram.h"
#include "image/PackedDib.h"
#include "view/StatusTexts.h"
#include "browser/reports/ReportData.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

struct CompositeLiveSource;

class RegistryProfile;
class QWidget;


// A length unit as the image views offer it in their dialogs (the pixel unit first).
struct ViewLengthUnit {
    QString name;
    QString abbreviation;
    double ratio = -1; // units per metre; the pixel unit has none
};

// Installed once by the application at start-up (tests install their own). Every member has
// a working default, so a view also works without an application. The members the code below
// the windows needs too (edition, profile, message box, main frame) are in ImageServices.
struct ViewServices : ImageServices {
    // The live reticle's colour (COLORREF); the astronomy edition reads it from its settings.
    uint32_t reticleColour = 255;
    // The largest display conversion and wait-cursor threshold budget, in bytes.
    int64_t memoryBudget = int64_t(512) << 20;
    // Settings\CtrlZoom as read at start-up: the wheel zooms only with Ctrl held.
    bool ctrlZoom = true;
    // Drawing traces: 0 none, 1 every 100th paint, 2 every paint.
    uint32_t traceLevel = 0;
    // The hidden drawing switch: views fed by another thread (live EDF) hand their pictures to
    // the painting through an upload ring instead of rewriting their image for every picture.
    bool ringDrawing = false;
    // The next number of the program-wide auto-name sequence (shared with capture names).
    std::function<uint32_t()> nextAutoNameNumber;
    // A path opened or saved goes to the front of the recent-file list.
    std::function<void(const QString& path)> addRecentFile;
    // The zoom that fits an image of that size into the MDI client area.
    std::function<ZoomRatio(int32_t width, int32_t height)> fitZoom;
    // The main toolbar's zoom text.
    std::function<void(int32_t numerator, int32_t denominator)> showZoomPercent;
    // Command states changed (image, flags or the active view).
    std::function<void()> updateCommandUi;
    // A live view showed a new frame: windows that mirror the live video draw it again.
    std::function<void(QWidget* liveView)> liveFrameShown;
    // The live picture goes full screen (true) or comes back (false): the main window's docked
    // menu bar and toolbar hide and show with it.
    std::function<void(bool fullScreen)> showSidePanes;
    // Quick save: the path for a new capture file of an unnamed image (folder, name source,
    // capture time, blob size, deep colour, auto-name number, a raw mosaic); empty when no
    // folder.
    std::function<QString(const QString& folder, const QString& nameSource, qint64 msecsSinceEpoch,
                          uint32_t blobSize, bool deepColour, uint32_t number, bool raw)>
        buildAutoSavePath;
    // A view installed an image: undoKind 0 starts the view's undo history with an "ids_open"
    // step holding a copy of the image, another kind a step of that kind without data.
    std::function<void(QWidget* view, int32_t undoKind)> imageInstalled;
    // The measurement blob that carries only a calibration (pixels per metre); empty when it
    // cannot be written.
    std::function<std::vector<uint8_t>(double resolution)> calibrationBlob;
    // Units per metre of the active length unit; 0 or below for pixels.
    std::function<double()> lengthUnitRatio;
    // A status-bar indicator's text (149 path, 152 zoom, 154 size, 156 selection, 179 pixel).
    std::function<void(uint32_t indicator, const QString& text)> setStatusText;
    // A progress bar across a status pane (total 0 removes it).
    std::function<void(uint32_t indicator, int64_t total, int64_t value)> setStatusProgress;
    // Opens a copy of an image block in a new image window (the caller keeps its block).
    std::function<void(const PackedDib* block)> openImageAsNew;
    // Fills the exposure calls of a live colour composite for the window's camera (nothing:
    // the composite does not touch the camera's exposure).
    std::function<void(void* camera, CompositeLiveSource& source)> compositeCameraExposure;
    // A rendered image opens in a new unnamed image window with its metadata, captured flag
    // and pixel scale (pixels per metre, 0 none).
    std::function<void(PackedDibPtr image, const CaptureMetadata& metadata, bool captured,
                       double scale)>
        openRenderedImage;
    // A view was made: the measurement side attaches its controller to it.
    std::function<void(QWidget* view)> viewCreated;
    // Gives a command of the main menu as if chosen (after the current message).
    std::function<void(uint32_t command)> postCommand;
    // The report templates of the report folder, Word ones first, for the template commands.
    std::function<QStringList()> reportTemplates;
    // Makes a report of the images and their tables from the named template (empty: the
    // default one) and shows it; the service reports its own failures.
    std::function<void(ReportData data, const QString& templateName, QWidget* owner)>
        createReport;
    // The histogram pane: whether it is shown, a still image's histogram (bit depth 0
    // clears it) and a live camera attached to it (kind 0 detaches; -1: that camera closes, the
    // pane lets go of it when it follows it and empties its graph).
    std::function<bool()> histogramPaneShown;
    std::function<void(const ImageHistogram& histogram)> showImageHistogram;
    std::function<void(void* camera, int32_t kind)> attachHistogramCamera;
    // The pixel-scale dialog: true and the chosen scale (pixels per metre) on OK.
    std::function<bool(double current, double& chosen, QWidget* owner)> askPixelScale;
    // The length unit, decimals and magnification table of the pixel-scale pane's text.
    std::function<PixelScaleTextSetup()> pixelScaleTextSetup;
    // The length units in use (the pixel unit first) and the index of the current one.
    std::function<std::vector<ViewLengthUnit>()> lengthUnits;
    std::function<int32_t()> currentLengthUnit;
    std::function<void(int32_t index)> setCurrentLengthUnit;
    // The modeless calibration dialog of a view (owned by the view as its Qt parent); the
    // widget also implements CalibrationDialogLink.
    std::function<QWidget*(QWidget* view)> createCalibrationDialog;
    // The modeless automatic counting dialog of a view (a child of the view; the widget also
    // implements CountDialogLink). Empty: counting is not offered.
    std::function<QWidget*(QWidget* view)> createCountAutoDialog;
    // The modeless manual counting dialog attached to a view (the widget also implements
    // ManualCountLink). Empty: manual counting is not offered.
    std::function<QWidget*(QWidget* view)> createCountManualDialog;
    // The objects of a view's segmentation changed (the count result list follows).
    std::function<void(QWidget* view)> countResultsChanged;
    // The analysis dialogs of the Image menu, on the view's image pointer: Curve, Range and
    // Binary record their own undo step and answer whether they changed the image; Pseudo
    // Color previews through the refresh and leaves the step to the view. While one is not
    // installed its command stays disabled.
    std::function<bool(PackedDibPtr& image, QWidget* view)> runCurvesDialog;
    std::function<bool(PackedDibPtr& image, QWidget* view)> runRangeDialog;
    std::function<bool(PackedDibPtr& image, QWidget* view)> runThresholdDialog;
    std::function<bool(PackedDibPtr& image, std::function<void()> refresh, QWidget* view)>
        runPseudoColorDialog;
    // The camera SDK's one-shot white balance of a rectangle (pixels of the bottom row first,
    // width, height, left, top, right, bottom inclusive, bits per channel): 0 when balanced.
    // Empty when the SDK has none.
    std::function<int(void* pixels, int32_t width, int32_t height, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, int32_t bitsPerChannel)>
        awbOnce;
};

ViewServices& TheViewServices();

// Shortcuts with the defaults applied.
int ViewMessageBox(const QString& text, uint32_t flags, QWidget* owner = nullptr);
uint32_t ViewNextAutoName();
void ViewAddRecentFile(const QString& path);
ZoomRatio ViewFitZoom(int32_t width, int32_t height);
// A profile integer (the default when there is no profile).
int32_t ViewProfileInt(const QString& section, const QString& entry, int32_t fallback);
QString ViewProfileString(const QString& section, const QString& entry, const QString& fallback);
void ViewWriteProfileInt(const QString& section, const QString& entry, int32_t value);
void ViewWriteProfileString(const QString& section, const QString& entry, const QString& value);
