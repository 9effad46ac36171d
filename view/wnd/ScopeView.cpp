// CScopeView: construction, the image and its record, flags and title, and the refresh after an
// image change.
#include "view/wnd/ScopeView.h"

#include "analysis/widgets/ProfileDlg.h"
#include "db/Db.h"
#include "db/DbSession.h"
#include "image/MetadataCopy.h"
#include "imagesave/ImageSaveRoad.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "view/DocumentTitle.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"

#include <QScrollBar>

#include <algorithm>

// The kind decides the wiring: only live and playback views get the live messages, and only still,
// SER, stitch and EDF views enter the image view list. The message window must exist before the
// handlers are registered on it. The viewCreated hook comes last, so it receives a view with its
// grid settings, scroll sizes and handlers in place.
CScopeView::CScopeView(CScopeFrame* frame, int32_t kind, QWidget* parent)
    : QAbstractScrollArea(parent), m_kind(kind), m_frame(frame),
      m_created(QDateTime::currentDateTime())
{
    setObjectName(QStringLiteral("ScopeView"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Qt no longer clears the viewport before a paint, which avoids flicker but obliges paintEvent
    // to fill the area around the image as well.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    // Hover feeds the pipette, the cursor shapes and the rulers' cursor marks.
    viewport()->setMouseTracking(true);
    viewport()->grabGesture(Qt::PinchGesture);
    viewport()->grabGesture(Qt::PanGesture);
    m_window = new MessageWindow(this);
    registerMessages();
    if (m_kind == ViewLive || m_kind == ViewPlayback)
        registerLiveMessages();
    LoadGridSettings();

    // The ".tft" variant a save passes on: the astronomy edition keeps its own setting; the
    // microscope edition takes the variant of a loaded ".tft" file (1 until then).
    if (TheViewServices().astronomy)
        m_tftVariant = std::clamp(
            ViewProfileInt(QStringLiteral("Settings"), QStringLiteral("TftCompress"), 1), 0, 2);

    // The second test relies on the enum order: ViewSer, ViewLiveStitch and ViewLiveEdf are 3, 4
    // and 5, so together with ViewStill this is the set IsStillKind accepts. A new kind above 3
    // would be listed too.
    if (m_kind == ViewStill || m_kind >= ViewSer)
        RegisterImageView(this);
    UpdateScrollSizes();
    if (TheViewServices().viewCreated)
        TheViewServices().viewCreated(this);
}

// The order matters: windows that report to the view go while its members are intact, then the
// segmentation, then the undo history, and only then the image they work on. Moving
// ReleaseImageState up would leave the earlier steps without a picture.
CScopeView::~CScopeView()
{
    // A profile window following this view keeps its curves and follows nothing.
    ForgetProfileView(this);
    // The counting dialogs go first as well: they report to the view as they close (the
    // manual one gives its categories back).
    if (QWidget* dialog = m_countManualDlg)
        delete dialog;
    SetCountManualDialog(nullptr);
    if (QWidget* dialog = m_countAutoDlg) {
        // m_countLink is a plain pointer that deleting the dialog would leave dangling, so both
        // members are cleared first. The local pointer still holds the dialog for the delete.
        OnCountAutoDialogGone();
        delete dialog;
    }
    EndSegmentation();
    // The calibration dialog goes first, while the view it reports to is still whole.
    if (QWidget* dialog = m_calibrationDlg) {
        // Cuts the dialog's signals to the view, so nothing it emits while being destroyed runs a
        // slot of a view that is itself going away.
        disconnect(dialog, nullptr, this, nullptr);
        delete dialog;
    }
    ForgetUndoNotices(this);
    DestroyUndoHistory(this);
    ReleaseImageState();
    // Runs for every kind, including live and playback views, which the constructor did not put in
    // the list.
    UnregisterImageView(this);
}

WindowHandle CScopeView::handle() const
{
    return m_window->handle();
}

void CScopeView::registerMessages()
{
    // A path to load: the block is always freed here (by the message when not taken).
    m_window->onMessage(ViewMsg::LoadPath, [this](WindowMessage& m) -> intptr_t {
        const auto path = m.takeBlock<QString>();
        // A missing block and an empty path both answer 0 without reaching LoadFile, so the shown
        // image stays as it is.
        if (!path || path->isEmpty())
            return 0;
        return LoadFile(*path);
    });
    m_window->onMessage(ViewMsg::CancelMode, [this](WindowMessage&) -> intptr_t {
        OnCancelMode();
        return 0;
    });
    // The grid settings changed: the grid and the reticle are drawn with the new pens.
    m_window->onMessage(ViewMsg::Repaint, [this](WindowMessage&) -> intptr_t {
        LoadGridPen();
        viewport()->update();
        if (m_frame)
            m_frame->RepaintRulers();
        return 0;
    });
}

std::vector<uint8_t> CScopeView::takeLoadedMeasureBlob()
{
    // The swap hands the bytes over without a copy and leaves the member empty, so a second call
    // returns an empty blob and two controllers cannot both read the same shapes.
    std::vector<uint8_t> blob;
    blob.swap(m_loadedBlob);
    return blob;
}

// Returns the view to having no document. The flags are zeroed directly rather than through
// SetFlag, so neither the title nor the command states are refreshed here; a caller that keeps the
// window open has to do that.
void CScopeView::ReleaseImageState()
{
    EndSegmentation();
    m_path.clear();
    m_isUrl = false;
    m_hasFile = false;
    m_flags = 0;
    // The blob hangs on the record, so it is freed before the record is overwritten with a blank
    // one; the other way round its pointer would be lost.
    FreeSaveInfoBlob(&m_info);
    m_info = ImageSaveInfo{};
    m_image.reset();
    m_cache.Invalidate();
    m_loadedBlob.clear();
    m_ser = SerFile{};
}

void CScopeView::SetImage(PackedDibPtr image, int32_t undoMode, uint32_t changeBits)
{
    // A caller may pass back a pointer to the block the view already owns, for instance after
    // changing its pixels in place. Only a different block ends the count and replaces the old
    // image. For the same block the argument gives up its ownership, otherwise two owners would
    // free it.
    if (image.get() != m_image.get()) {
        EndSegmentation();
        m_image = std::move(image);
    }
    else
        (void)image.release(); // the view's own block: nothing to free
    // The undo step is taken after the swap, so it records the new image. A null image records
    // nothing whatever the mode.
    if (m_image && undoMode != -1)
        StartUndoHistory(undoMode);
    OnImageChanged(changeBits);
    if (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf)
        SetFlag(ViewFlag::ImageModified, true);
    viewport()->update();
}

// The record is filled before OnImageChanged, because that call passes m_info.resolution on to the
// measurements and the ruler. The measurement blob is read after it, when the controller already
// knows the image's bounds and scale. The returned pointer stays owned by the view and is null
// when no image was given.
const PackedDib* CScopeView::ShowImage(PackedDibPtr image, std::vector<uint8_t> measurementBlob,
                                       int32_t zoomA, int32_t zoomB, const QString& path,
                                       const CaptureMetadata* metadata, bool captured,
                                       double resolution)
{
    if (path.isEmpty()) {
        m_autoName = ViewNextAutoName();
        m_path = AutoDocumentName(m_autoName);
        m_hasFile = false;
    } else if (path.startsWith(u'*')) {
        // The star is only a marker and is cut off: "*Result" gives the name "Result" and no file
        // behind it.
        m_path = path.mid(1);
        m_hasFile = false;
    } else {
        m_path = path;
        // Takes the part after the last separator of either style, so a dot in a folder name does
        // not count. Without a separator both searches give -1, and adding 1 keeps the whole path.
        const QString name =
            path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
        const qsizetype dot = name.lastIndexOf(u'.');
        // A path counts as a file only when something follows the last dot of its name: "a.tif"
        // has its dot at 1 and 2 < 5 holds, while "scan." has it at 4 and 5 < 5 fails, as does a
        // name without a dot.
        m_hasFile = dot >= 0 && dot + 1 < name.size();
    }
    m_isUrl = false;
    UpdateTitle();

    m_captured = captured;
    // A resolution below the epsilon means uncalibrated, and the scale already in the record is
    // kept.
    if (resolution >= CalibrationEpsilon)
        m_info.resolution = resolution;
    if (metadata)
        CaptureMetadataToSaveInfoEx(&m_info, metadata);

    // The arguments come denominator first: zoomA 2 with zoomB 1 gives 1/2, or 50 %. A zero in
    // either one selects the fit zoom. This block reads the size through the image argument, so it
    // must stay ahead of the move below.
    if (zoomA != 0 && zoomB != 0)
        SetZoom({zoomB, zoomA});
    else if (image)
        SetZoom(ViewFitZoom(image->header.biWidth, image->header.biHeight));

    m_image = std::move(image);
    if (m_image)
        StartUndoHistory(0);
    OnImageChanged(ImageChange::All);
    if (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf)
        SetFlag(ViewFlag::ImageModified, true);
    viewport()->update();

    // With a controller attached the shapes are read at once; without one the blob waits in
    // m_loadedBlob until takeLoadedMeasureBlob. The astronomy edition drops it.
    if (!measurementBlob.empty() && !TheViewServices().astronomy) {
        if (m_measure.readBlob)
            m_measure.readBlob(measurementBlob.data(), measurementBlob.size(), QString(), false);
        else
            m_loadedBlob = std::move(measurementBlob);
    }
    // The middle third of the picture in both directions: 3000 by 1500 pixels give a box at (1000,
    // 500) of 1000 by 500.
    if (m_image)
        m_thirds = QRectF(m_image->header.biWidth / 3.0, m_image->header.biHeight / 3.0,
                          m_image->header.biWidth / 3.0, m_image->header.biHeight / 3.0);
    return m_image.get();
}

const PackedDib* ShowImageInView(CScopeView* view, PackedDibPtr image,
                                 std::vector<uint8_t> measurementBlob, int32_t zoomA, int32_t zoomB,
                                 const QString& path, const CaptureMetadata* metadata,
                                 bool captured, double resolution)
{
    // The image was passed by value, so with a null view it is freed on return and the caller has
    // nothing left to release.
    if (!view)
        return nullptr;
    return view->ShowImage(std::move(image), std::move(measurementBlob), zoomA, zoomB, path,
                           metadata, captured, resolution);
}

void RefreshViewAfterPreview(CScopeView* view)
{
    // Zero change bits mean that size and scale are unchanged: the cache is dropped and the pixels
    // are shown again, but bounds, scroll sizes and ruler scale are left alone.
    if (view)
        view->OnImageChanged(0);
}

void CScopeView::InvalidateDisplayCache()
{
    m_cache.Invalidate();
}

// The common refresh after the image or its scale changed. The cache, pixel source, repaint and
// command states are renewed on each call; the Geometry bit adds selection, bounds and scroll
// sizes, and the Calibration bit adds the scale. A caller that changes the size without passing
// Geometry leaves those at the old picture's values.
void CScopeView::OnImageChanged(uint32_t changeBits)
{
    InvalidateDisplayCache();
    // Clips the selection to the new picture: one from x 900 to 1100 ends at 1000 when the image
    // is now 1000 wide. One lying wholly outside becomes empty and is cleared.
    if ((changeBits & ImageChange::Geometry) && hasFlag(ViewFlag::SelectionShown) && m_image) {
        m_selection = m_selection.intersected(QRectF(QPointF(0, 0), QSizeF(imageSize())));
        if (m_selection.isEmpty())
            ClearSelection();
    }
    // Statistics read the pixels themselves: any change of them makes the old values stale.
    if (!TheViewServices().astronomy && m_measure.setPixelSource)
        m_measure.setPixelSource(m_image.get());
    if (m_image && !TheViewServices().astronomy) {
        if ((changeBits & ImageChange::Geometry) && m_measure.setImageBounds)
            m_measure.setImageBounds(m_image->header.biWidth, m_image->header.biHeight);
        if (changeBits & ImageChange::Calibration) {
            if (m_measure.setResolution)
                m_measure.setResolution(m_info.resolution);
            if (m_frame)
                m_frame->SetRulerScale(m_info.resolution);
        }
    }
    if (!(changeBits & ImageChange::Geometry)) {
        viewport()->update();
    } else {
        UpdateScrollSizes();
        UpdateScrollSteps();
        NotifyFrameOfImageOrigin();
        if (TheViewServices().showZoomPercent)
            TheViewServices().showZoomPercent(m_zoom.numerator, m_zoom.denominator);
        viewport()->update();
        if (m_image)
            m_thirds = QRectF(m_image->header.biWidth / 3.0, m_image->header.biHeight / 3.0,
                              m_image->header.biWidth / 3.0, m_image->header.biHeight / 3.0);
    }
    // The histogram pane is shared by the windows, so a view in the background must not overwrite
    // what the active one shows.
    if (IsActiveView())
        UpdateHistogramPane(true);
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

// The refresh for changed pixels in a picture of unchanged size. It leaves bounds, scroll sizes
// and zoom alone, so an edit that resizes the image also needs OnImageChanged with the Geometry
// bit. Passing false for endSegmentation keeps a running count alive.
void CScopeView::OnPixelsEdited(bool endSegmentation)
{
    // The shapes' intensities were measured on the pixels before the edit, and an edit that
    // made a new block (grey scale, a filter on a copy) left them pointing at freed memory:
    // they read the picture now shown, from its block.
    if (!TheViewServices().astronomy && m_measure.setPixelSource)
        m_measure.setPixelSource(m_image.get());
    // The edits end a count before they change the pixels (PrepareImageEdit); one still
    // running here would paint its objects over the edited picture later.
    if (endSegmentation && m_segm)
        EndSegmentation();
    InvalidateDisplayCache();
    if (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf)
        SetFlag(ViewFlag::ImageModified, true);
    viewport()->update();
    if (IsActiveView())
        UpdateHistogramPane(true);
    RefreshFollowingProfile();
}

void CScopeView::SetFlag(uint32_t bit, bool on)
{
    const uint32_t before = m_flags;
    if (on)
        m_flags |= bit;
    else
        m_flags &= ~bit;
    const uint32_t titleBits = ViewFlag::ImageModified | ViewFlag::MeasurementsModified;
    // The exclusive or leaves only the bits that really changed. Setting ImageModified twice
    // refreshes the title once, and showing or hiding the selection (0x1) does not touch it.
    if ((before ^ m_flags) & titleBits) {
        UpdateTitle();
        if (TheViewServices().updateCommandUi)
            TheViewServices().updateCommandUi();
    }
}

void CScopeView::SetModified(bool image, bool measurements)
{
    // For live, playback and SER views the image argument is ignored and the flag keeps its value;
    // the measurement flag is set for every kind.
    if (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf)
        SetFlag(ViewFlag::ImageModified, image);
    SetFlag(ViewFlag::MeasurementsModified, measurements);
}

bool CScopeView::HasUnsavedMeasurements() const
{
    if (TheViewServices().astronomy)
        return false;
    const int32_t layers = m_measure.layerCount ? m_measure.layerCount() : 0;
    // For a picture loaded from a file, changed measurements count only while a layer exists. For
    // one not loaded from a file the flag alone is enough, even with no layers. Without a
    // controller the layer count is 0.
    return hasFlag(ViewFlag::MeasurementsModified) &&
           (!hasFlag(ViewFlag::LoadedFromFile) || layers > 0);
}

ViewSaveState CScopeView::saveState() const
{
    ViewSaveState s;
    s.hasImage = m_image != nullptr;
    s.imageModified = hasFlag(ViewFlag::ImageModified);
    // This is the raw flag, not the result of HasUnsavedMeasurements; the layer count travels
    // beside it so that the free NeedsSaving function can weigh both.
    s.measurementsModified = hasFlag(ViewFlag::MeasurementsModified);
    s.loadedFromFile = hasFlag(ViewFlag::LoadedFromFile);
    s.layerCount = m_measure.layerCount ? m_measure.layerCount() : 0;
    return s;
}

bool CScopeView::NeedsSaving() const
{
    // The leading colons are needed: inside the class the plain name finds this member, which
    // takes no arguments.
    return ::NeedsSaving(saveState(), TheViewServices().astronomy);
}

bool CScopeView::HoldsTemporaryImage() const
{
    return m_captured && !m_userNamed && !m_hasFile;
}

void CScopeView::UpdateTitle()
{
    // Titles of live and playback windows are not set here, and a view without a frame has no
    // title bar to write to.
    if (m_kind == ViewLive || m_kind == ViewPlayback || !m_frame)
        return;
    const bool modified = hasFlag(ViewFlag::ImageModified) || HasUnsavedMeasurements();
    // A record's image is read from a private copy whose name means nothing to the user.
    const QString record =
        m_dbBlobId.isEmpty() ? QString() : DatabaseDocumentTitle(m_dbFileName, modified);
    m_frame->setWindowTitle(record.isEmpty() ? DocumentTitle(m_path, m_isUrl, modified) : record);
}

void CScopeView::OnMeasurementsChanged()
{
    SetFlag(ViewFlag::MeasurementsModified, true);
    // A profile line edited, deleted or cleared.
    RefreshProfileDialog(this);
}

bool CScopeView::CanEditImage() const
{
    return m_image != nullptr && m_kind != ViewSer;
}

int CScopeView::AddOverlay(OverlayPainter painter)
{
    // Ids start at 1 and are not reused after a removal. The map is sorted by id, so walking it
    // gives the overlays in the order they were added.
    const int id = m_nextOverlay++;
    m_overlays[id] = std::move(painter);
    viewport()->update();
    return id;
}

void CScopeView::RemoveOverlay(int id)
{
    m_overlays.erase(id);
    viewport()->update();
}

void CScopeView::SetSelection(const QRectF& rect)
{
    // Normalising lets a rectangle be drawn in any direction. One without width or height is
    // stored but clears SelectionShown, so it is not shown as a selection.
    m_selection = rect.normalized();
    SetFlag(ViewFlag::SelectionShown, !m_selection.isEmpty());
    viewport()->update();
    // A handle drag applies the region once, when it ends.
    if (m_grabbedHandle < 0)
        ApplyCountRoi();
}

void CScopeView::ClearSelection()
{
    m_selection = QRectF();
    SetFlag(ViewFlag::SelectionShown, false);
    viewport()->update();
    ApplyCountRoi();
}

// Handlers are asked in a fixed order and the first to return true ends the search, so the hook
// and then the measurement tools can take a command before the view does. False means the command
// was not taken here and may be answered elsewhere.
bool CScopeView::OnCommand(uint32_t id)
{
    if (m_commandHook.run && m_commandHook.run(id))
        return true;
    if (m_measure.command && m_measure.command(id))
        return true;
    if (OnCompositeCommand(id) || OnEditCommand(id) || OnDialogCommand(id) || OnAnalysisCommand(id) || OnFilterCommand(id) || OnModeCommand(id) ||
        OnToolCommand(id) || OnReticleCommand(id) || OnGridCommand(id) || OnExportCommand(id) ||
        OnDocumentCommand(id) || OnReportCommand(id))
        return true;
    // Zero means that the id is not a zoom command, so it falls through to the switch.
    if (const int32_t value = ZoomCommandValue(id)) {
        ZoomTo(value);
        return true;
    }
    switch (id) {
    case ViewCmd::CountAuto:
        OnObjectCount();
        return true;
    case ViewCmd::InsertIntoDatabase:
        OnInsertIntoDatabase();
        return true;
    case ViewCmd::CountManual:
        OnManualCount();
        return true;
    case ViewCmd::CountRoi:
        ToggleCountRoi();
        return true;
    case ViewCmd::FullScreen:
        // Leaving full screen is possible whatever the capture state; entering needs a live or
        // playback view whose frame has a capture handle. The command counts as handled even when
        // nothing happens.
        if (m_fullScreen ||
            ((m_kind == ViewLive || m_kind == ViewPlayback) && m_frame && m_frame->captureHandle()))
            ToggleFullScreen();
        return true;
    case ViewCmd::FileSave:
        // Live and playback views swallow this command without saving, unlike Save As and Quick
        // Save below, which they pass on by returning false.
        if (m_kind != ViewLive && m_kind != ViewPlayback)
            Save();
        return true;
    case ViewCmd::FileSaveAs:
        // The live window saves a capture of its picture (its frame answers).
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return false;
        if (m_image)
            SaveAs();
        return true;
    case ViewCmd::QuickSave:
        // The live window saves its picture through the capture queue.
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return false;
        OnQuickSave();
        return true;
    case ViewCmd::ZoomIn:
        ZoomStep(true);
        return true;
    case ViewCmd::ZoomOut:
        ZoomStep(false);
        return true;
    case ViewCmd::SerNextFrame:
        if (m_kind == ViewSer)
            SerShowFrame(SerMoveNext);
        // Views of other kinds return false, leaving the command to another handler.
        return m_kind == ViewSer;
    case ViewCmd::SerPreviousFrame:
        if (m_kind == ViewSer)
            SerShowFrame(SerMovePrevious);
        return m_kind == ViewSer;
    case ViewCmd::EditDelete:
        if (m_kind == ViewSer)
            SerDeleteFrame();
        return m_kind == ViewSer;
    default:
        return false;
    }
}

// Three answers are possible: true enables, false disables, and no value means the view has no
// opinion. Each test on an optional asks whether there is an answer, not whether it is true, so a
// group that answers false also ends the search. The order of the groups decides who wins when two
// know the same id.
std::optional<bool> CScopeView::OnUpdateCommand(uint32_t id) const
{
    if (m_commandHook.enabled)
        if (const std::optional<bool> state = m_commandHook.enabled(id))
            return state;
    if (id == ViewCmd::CountAuto)
        return m_kind != ViewLive && m_kind != ViewPlayback && CanCountObjects() &&
               TheViewServices().createCountAutoDialog != nullptr;
    if (id == ViewCmd::CountManual)
        return CanCountManually();
    if (id == ViewCmd::CountRoi)
        return m_image != nullptr;
    if (id == ViewCmd::InsertIntoDatabase) {
        const CDb* db = CurrentDb();
        return db && db->IsOpen() && m_image != nullptr &&
               (m_kind == ViewStill || m_kind == ViewSer || m_kind == ViewLiveStitch ||
                m_kind == ViewLiveEdf);
    }
    // The same condition as in OnCommand; the two must change together or the menu will offer a
    // command that does nothing.
    if (id == ViewCmd::FullScreen)
        return m_fullScreen || ((m_kind == ViewLive || m_kind == ViewPlayback) && m_frame &&
                                m_frame->captureHandle() != 0);
    if (m_measure.commandState)
        if (const std::optional<bool> measure = m_measure.commandState(id))
            return measure;
    if (const std::optional<bool> composite = CompositeCommandState(id))
        return composite;
    if (const std::optional<bool> edit = EditCommandState(id))
        return edit;
    if (const std::optional<bool> dialog = DialogCommandState(id))
        return dialog;
    if (const std::optional<bool> analysis = AnalysisCommandState(id))
        return analysis;
    if (const std::optional<bool> filter = FilterCommandState(id))
        return filter;
    if (const std::optional<bool> mode = ModeCommandState(id))
        return mode;
    if (const std::optional<bool> tool = ToolCommandState(id))
        return tool;
    if (const std::optional<bool> reticle = ReticleCommandState(id))
        return reticle;
    if (const std::optional<bool> grid = GridCommandState(id))
        return grid;
    if (const std::optional<bool> exported = ExportCommandState(id))
        return exported;
    if (const std::optional<bool> document = DocumentCommandState(id))
        return document;
    if (const std::optional<bool> report = ReportCommandState(id))
        return report;
    const bool still = m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf;
    const bool content = m_image != nullptr;
    // Greyed at 100 %, which is any ratio with equal parts, not just 1/1.
    if (id == ViewCmd::ActualSize)
        return content && m_zoom.numerator != m_zoom.denominator;
    if (ZoomCommandValue(id) != 0 || id == ViewCmd::ZoomIn || id == ViewCmd::ZoomOut)
        return content;
    switch (id) {
    case ViewCmd::FileSave: {
        if (!still || !content || m_info.formatId == 17)
            return false;
        if (TheViewServices().astronomy) {
            // In the astronomy edition a FITS document cannot be saved in place, whatever the case
            // of its extension. For other files only a changed image enables Save; measurements
            // play no part.
            const QString lower = m_path.toLower();
            if (lower.endsWith(QLatin1String(".fit")) || lower.endsWith(QLatin1String(".fits")))
                return false;
            return hasFlag(ViewFlag::ImageModified);
        }
        // Changed measurements enable Save only when the file's format can hold the blob at its
        // present size. Otherwise a change to the shapes alone leaves Save grey, and only a
        // changed image enables it.
        if (CanSaveInFormat(m_path, GetMeasurementBlobSize()))
            return hasFlag(ViewFlag::ImageModified) || HasUnsavedMeasurements();
        return hasFlag(ViewFlag::ImageModified);
    }
    case ViewCmd::FileSaveAs:
        // No value rather than false, matching OnCommand, which passes the live window's Save As
        // on to its frame.
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return std::nullopt;
        return still && content;
    case ViewCmd::QuickSave:
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return std::nullopt;
        return NeedsSave();
    case ViewCmd::SerNextFrame:
        // Frames count from 0: with 10 frames, frame 8 allows a step because 9 < 10, and frame 9
        // does not.
        return m_kind == ViewSer && m_ser.handle && m_ser.header.frameCount > 0 &&
               m_ser.currentFrame + 1 < m_ser.header.frameCount;
    case ViewCmd::SerPreviousFrame:
        return m_kind == ViewSer && m_ser.handle && m_ser.header.frameCount > 0 &&
               m_ser.currentFrame > 0;
    case ViewCmd::EditDelete:
        if (m_kind != ViewSer)
            return std::nullopt;
        // At least two frames are required, so the last remaining frame of a file cannot be
        // deleted.
        return m_ser.handle && m_ser.currentFrame >= 0 &&
               m_ser.currentFrame < m_ser.header.frameCount && m_ser.header.frameCount >= 2;
    default:
        return std::nullopt;
    }
}
