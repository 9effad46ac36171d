// The main frame's multi-image commands: EDF, stitching and HDR over the open images or over
// the image files of a folder, the contact sheet, and the results their jobs send back.
#include "app/MainFrame.h"

#include "app/FrameMenus.h"
#include "app/LiveEdfWindow.h"
#include "app/MdiTabGroups.h"
#include "app/MessageIds.h"
#include "multiimage/fusion/FileFusionJobs.h"
#include "multiimage/fusion/FusionRules.h"
#include "multiimage/wnd/EdfProgressDlg.h"
#include "multiimage/wnd/EdfPropertySheet.h"
#include "multiimage/wnd/MosaicSheet.h"
#include "multiimage/wnd/StitchFrame.h"
#include "multiimage/wnd/StitchPropertySheet.h"
#include "multiimage/wnd/StitchServices.h"
#include "multiimage/wnd/StitchView.h"
#include "platform/i18n/I18n.h"
#include "platform/pixolan/ZivaStitch.h"
#include "platform/win/FileByName.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DialogMessages.h"
#include "ui/widgets/ModalChoosers.h"
#include "ui/widgets/ProgressDlg.h"
#include "video/LiveServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <array>

namespace {

// An open image that may take part, with what the results carry over.
struct OpenSource {
    // Holds the image as a plain pointer into the view, not a copy, so it is good only while that
    // view keeps its image. Work that goes to a worker copies the pixels first, as StartStitchJob
    // does.
    PickImage pick;
    // Copied from the view. AllCaptured combines these flags into the one flag a result carries.
    bool captured = false;
};

QString DisplayName(const CScopeView* view)
{
    // A document path without a file name part is shown whole, so an image not yet stored under a
    // file name still gets a label.
    const QString path = view->documentPath();
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// Selects which index rule CollectSources applies. HDR has no entry of its own: its commands
// collect with Stitch.
enum class SourceKind { Edf, Stitch, Mosaic };

// The still images among candidates (every open image window by default) that take part.
std::vector<OpenSource> CollectSources(SourceKind kind,
                                       const std::vector<CScopeView*>& candidates = ImageViews())
{
    // The two lists grow together, so an index the rule returns for bits is also the index of the
    // view. Skipping a view must skip both.
    std::vector<CScopeView*> views;
    std::vector<int> bits;
    for (CScopeView* view : candidates) {
        if (view->kind() != ViewStill || !view->HasImage() || !view->image())
            continue;
        views.push_back(view);
        bits.push_back(view->image()->header.biBitCount);
    }
    // The rules see only bit depths. They return the indices that take part, and the order of
    // those indices becomes the order of the sources.
    const std::vector<int> chosen = kind == SourceKind::Edf      ? EdfSourceIndices(bits)
                                    : kind == SourceKind::Stitch ? StitchSourceIndices(bits)
                                                                 : MosaicSourceIndices(bits);
    std::vector<OpenSource> sources;
    for (int i : chosen) {
        const CScopeView* view = views[size_t(i)];
        sources.push_back(
            {{DisplayName(view), view->image(), view->calibrationResolution()}, view->captured()});
    }
    return sources;
}

std::vector<PickImage> Picks(const std::vector<OpenSource>& sources)
{
    std::vector<PickImage> picks;
    for (const OpenSource& s : sources)
        picks.push_back(s.pick);
    return picks;
}

// Gives a result one scale for several inputs. CommonPixelScale decides what images with differing
// scales come to.
double CommonScale(const std::vector<PickImage>& images)
{
    std::vector<double> scales;
    for (const PickImage& p : images)
        scales.push_back(p.pixelScale);
    return CommonPixelScale(scales);
}

bool AllCaptured(const std::vector<OpenSource>& sources)
{
    // all_of is true for an empty range, so without the first test an empty list would count as
    // captured.
    return !sources.empty() && std::all_of(sources.begin(), sources.end(),
                                           [](const OpenSource& s) { return s.captured; });
}

// The image files of a folder the user picks, in name order; empty when cancelled.
std::vector<std::u16string> AskForImageFiles(QWidget* parent, const QString& title)
{
    ChooserRequest request;
    request.kind = ChooserKind::Folder;
    request.title = title;
    const std::optional<ChooserAnswer> answer = RunChooser(parent, request);
    // Cancelling gives an empty list. The callers need no separate check, because the file jobs
    // end below two files anyway.
    if (!answer || answer->path.isEmpty())
        return {};
    const QStringList patterns = {QStringLiteral("*.bmp"),  QStringLiteral("*.png"),
                                  QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"),
                                  QStringLiteral("*.tif"),  QStringLiteral("*.tiff"),
                                  QStringLiteral("*.webp"), QStringLiteral("*.jp2"),
                                  QStringLiteral("*.ppm"),  QStringLiteral("*.pnm")};
    QStringList names;
    // Files that cannot be read are dropped here, so the count the callers test covers readable
    // files only.
    for (const QString& name : FolderFileNames(answer->path, patterns))
        if (IsReadablePath(QDir(answer->path).filePath(name)))
            names << name;
    QCollator collator;
    // Digits compare as numbers: shot2.png comes before shot10.png, where a plain text sort would
    // put shot10.png first. A numbered series thus reaches the job in sequence.
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(), collator);
    std::vector<std::u16string> files;
    for (const QString& name : names)
        files.push_back(QDir(answer->path).filePath(name).toStdU16String());
    return files;
}

QStringList ToStrings(const std::vector<std::u16string>& files)
{
    QStringList list;
    for (const std::u16string& f : files)
        list.push_back(QString::fromStdU16String(f));
    return list;
}

// Hands the worker's reference to the result handler when the job ends.
template <class Context>
void PostWhenDone(Context* context, WindowHandle mainFrame, uint32_t message)
{
    // Runs on the worker thread, so it posts instead of touching windows. A job may have no
    // progress window; the result message is posted either way.
    if (const WindowHandle progress = context->ProgressWindow())
        PostMessage(progress, MsgProgressPercent, 101, 0);
    // The block is typed on the base class, so one template serves stitch and HDR. The handler
    // must take the same block type and cast down to its own context.
    PostMessage(
        mainFrame, message, 0,
        MakeMessageBlock<usys_ref<ProcessContextBase>>(usys_ref<ProcessContextBase>(context)));
}

// Stitches copies of the images on a worker behind the progress dialog; the result comes back
// to the main frame with its stitch message. A copy that cannot be made stops it with a message.
void StartStitchJob(const std::array<int32_t, 10>& settings, const std::vector<PickImage>& images,
                    bool allCaptured, WindowHandle mainFrame, QWidget* parent)
{
    // The early return below drops this reference, and with it the copies made so far.
    usys_ref<StitchJobContext> context(new StitchJobContext);
    context->settings = settings;
    context->allCaptured = allCaptured;
    context->pixelScale = CommonScale(images);
    for (const PickImage& p : images) {
        // The worker reads only these copies, so it does not depend on the views keeping their
        // images while it runs.
        PackedDibPtr copy = CopyDib(p.image);
        if (!copy) {
            ShowDialogMessage(parent, MsgIcon::Stop, i18n_string(QStringLiteral("ids_stitchfail")));
            return;
        }
        context->copies.push_back(std::move(copy));
    }
    StitchJobContext* c = context.get();
    RunWorkerWithProgress(
        c,
        [c, mainFrame] {
            // On the worker thread. The result stays inside the context, and the main frame judges
            // it when the message arrives.
            RunStitchJob(*c);
            PostWhenDone(c, mainFrame, Msg::StitchImagesDone);
        },
        i18n_string(QStringLiteral("ids_stitchfail")), parent);
}

} // namespace

bool CMainFrame::LiveWindowActive() const
{
    // Asks about the active window, not whether a live window exists somewhere. A live EDF window
    // is opened as ViewLiveEdf and does not count.
    const CScopeFrame* frame = activeScopeFrame();
    return frame && frame->view() && frame->view()->kind() == ViewLive;
}

std::optional<bool> CMainFrame::multiImageUpdateCommand(uint32_t id) const
{
    // The tests follow the order of the Run commands below, so an item is enabled for the action
    // it would really take. Change both together.
    switch (id) {
    case Cmd::Edf:
        // A running live EDF keeps the command enabled whatever window is active, because the
        // command is then the way to stop it.
        if (m_liveEdf && m_liveEdf->live())
            return true;
        if (LiveWindowActive()) {
            const CScopeFrame* live = activeScopeFrame();
            return live->CanGrabImage();
        }
        return CollectSources(SourceKind::Edf).size() >= 2;
    case Cmd::Stitch:
        if (LiveStitchRunning())
            return true;
        // While live EDF runs, Stitch does not start over the live window. It falls through to the
        // open still images, just as RunStitchCommand does.
        if (LiveWindowActive() && !(m_liveEdf && m_liveEdf->live()))
            return activeScopeFrame()->CanGrabImage();
        return CollectSources(SourceKind::Stitch).size() >= 2;
    case Cmd::Hdr:
        // HDR takes the same images as stitching, so the two are enabled together except where a
        // live window or a running live stitch decides for Stitch.
        return CollectSources(SourceKind::Stitch).size() >= 2;
    case Cmd::Mosaic:
        // A contact sheet needs only one image, where the fusion commands need two.
        return !CollectSources(SourceKind::Mosaic).empty();
    case Cmd::EdfFiles:
    case Cmd::StitchFiles:
    case Cmd::HdrFiles:
        // Always enabled: the folder is asked for only when the command runs, and too few files
        // end it there.
        return true;
    default:
        return std::nullopt;
    }
}

bool CMainFrame::RouteMultiImageCommand(uint32_t id)
{
    // True means the id belongs to this group, not that anything was done: a command that finds
    // too few images still returns true. Only a foreign id gives false and may be offered
    // elsewhere.
    switch (id) {
    case Cmd::Edf:
        RunEdfCommand();
        return true;
    case Cmd::Stitch:
        RunStitchCommand();
        return true;
    case Cmd::Hdr:
        RunHdrCommand();
        return true;
    case Cmd::Mosaic:
        RunMosaicCommand();
        return true;
    case Cmd::EdfFiles:
        RunEdfFilesCommand();
        return true;
    case Cmd::StitchFiles:
        RunStitchFilesCommand();
        return true;
    case Cmd::HdrFiles:
        RunHdrFilesCommand();
        return true;
    default:
        return false;
    }
}

void CMainFrame::RunEdfCommand()
{
    // While live EDF runs the command stops it; over a live window it starts it.
    if (m_liveEdf && m_liveEdf->live()) {
        // The member is cleared before the stop, so whatever StopEdf sets off already finds no
        // live EDF here. The local pointer keeps the controller reachable for the call.
        QPointer<CLiveEdfController> running = m_liveEdf;
        m_liveEdf.clear();
        running->StopEdf(true);
        return;
    }
    if (LiveWindowActive()) {
        // Taken before the result window opens, because activeScopeFrame() could answer with the
        // new window afterwards.
        CScopeFrame* live = activeScopeFrame();
        CScopeFrame* frame = OpenImageFrame(ViewLiveEdf, true);
        if (!frame)
            return;
        m_liveEdf = CLiveEdfController::Start(frame, live, handle());
        // Without a controller the window just opened would stay empty, so it is closed after the
        // message. It is closed through the sub-window that holds the frame.
        if (!m_liveEdf) {
            ShowDialogMessage(this, MsgIcon::Exclamation,
                              i18n_string(QStringLiteral("ids_errgeneric")));
            if (QWidget* sub = frame->parentWidget())
                sub->close();
        }
        return;
    }
    const std::vector<OpenSource> sources = CollectSources(SourceKind::Edf);
    if (sources.size() < 2)
        return;
    CEdfPropertySheet sheet(EdfSheetOpenImages, Picks(sources), this);
    // Checked a second time because the user can take images out in the sheet: of three offered,
    // one left chosen ends the command.
    if (sheet.exec() != QDialog::Accepted || sheet.chosenImages().size() < 2)
        return;
    std::vector<const PackedDib*> images;
    for (const PickImage& p : sheet.chosenImages())
        images.push_back(p.image);
    CEDFProgessDlg progress(EdfSheetOpenImages, {}, std::move(images), sheet.method(),
                            sheet.alignment(), sheet.params(), AllCaptured(sources),
                            CommonScale(Picks(sources)), handle(), this);
    progress.exec();
}

void CMainFrame::RunEdfFilesCommand()
{
    // The choosing is kept apart from the job, so RunEdfFiles can also be called with a list that
    // is already known.
    RunEdfFiles(AskForImageFiles(this, i18n_string(QStringLiteral("ids_edf"))));
}

void CMainFrame::RunEdfFiles(const std::vector<std::u16string>& files)
{
    if (files.size() < 2)
        return;
    CEdfPropertySheet sheet(EdfSheetFiles, {}, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    // File input goes in as names with an empty image list, the reverse of the open-image call. No
    // view stands behind the files, so captured is false and the scale is 0.0.
    CEDFProgessDlg progress(EdfSheetFiles, ToStrings(files), {}, sheet.method(), sheet.alignment(),
                            sheet.params(), false, 0.0, handle(), this);
    progress.exec();
}

bool CMainFrame::LiveStitchRunning() const
{
    // Both tests are needed: the pointer is empty without a stitching window, and a window can
    // stay open with its picture after stitching has ended.
    return m_liveStitch && m_liveStitch->stitchView()->stitching();
}

void CMainFrame::StopLiveStitch()
{
    // Same order as for live EDF: the member is emptied first, so LiveStitchRunning() is already
    // false while StopStitching works.
    QPointer<CStitchFrame> running = m_liveStitch;
    m_liveStitch.clear();
    if (running)
        running->stitchView()->StopStitching(true);
}

void CMainFrame::StartLiveStitch()
{
    // Relies on the caller having found LiveWindowActive() true: the frame and its view are used
    // without a test.
    CScopeFrame* live = activeScopeFrame();
    // The stitching window takes its size from the current camera frame, so nothing starts until
    // one has arrived.
    const TesvikFramePtr current = live->view()->liveFrame();
    if (!current || current->width <= 0 || current->height <= 0)
        return;
    auto* frame = new CStitchFrame(live, current->width, current->height);
    QMdiSubWindow* sub = OpenChildFrame(frame, Msg::KindStitch, true);
    if (!sub) {
        // No sub-window took the frame over, so it is still owned here. After a successful
        // OpenChildFrame the failure path closes the sub-window instead.
        delete frame;
        return;
    }
    sub->setWindowIcon(windowIcon());
    if (!frame->stitchView()->stitching()) {
        ShowDialogMessage(this, MsgIcon::Exclamation, i18n_string(QStringLiteral("ids_errgeneric")));
        sub->close();
        return;
    }
    // Set only once stitching is known to run, so a failed start never leaves a window that the
    // next command would try to stop.
    m_liveStitch = frame;
    frame->stitchView()->OnInitialUpdate();
}

bool CMainFrame::ShowLiveStitchPanes()
{
    const CScopeFrame* active = activeScopeFrame();
    // True tells the caller that the panes are filled. With another window active, or with
    // stitching over, the caller has to show its own.
    if (!LiveStitchRunning() || active != m_liveStitch)
        return false;
    const CStitchView* view = m_liveStitch->stitchView();
    view->ShowStatusPanes();
    ShowStitchStateIcon(uint32_t(view->status().state));
    return true;
}

void CMainFrame::RunStitchCommand()
{
    // While live stitching runs the command stops it; over a live window it starts it.
    if (LiveStitchRunning()) {
        StopLiveStitch();
        return;
    }
    // Stopping was tested first, so a second press ends a running stitch even with the live window
    // active. Only then is a start over the live window considered.
    if (LiveWindowActive() && !(m_liveEdf && m_liveEdf->live())) {
        StartLiveStitch();
        return;
    }
    const std::vector<OpenSource> sources = CollectSources(SourceKind::Stitch);
    if (sources.size() < 2)
        return;
    CStitchPropertySheet sheet(Picks(sources), this);
    if (sheet.exec() != QDialog::Accepted || sheet.chosenImages().size() < 2)
        return;
    StartStitchJob(StitchOptionWords(sheet.options()), sheet.chosenImages(), AllCaptured(sources),
                   handle(), this);
}

void CMainFrame::RunStitchFilesCommand()
{
    RunStitchFiles(AskForImageFiles(this, i18n_string(QStringLiteral("ids_stitch"))));
}

void CMainFrame::RunStitchFiles(const std::vector<std::u16string>& files)
{
    if (files.size() < 2)
        return;
    CStitchPropertySheet sheet({}, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    // This context gets file names instead of copies. The scale and the captured flag keep their
    // defaults, as no view supplies them.
    usys_ref<StitchJobContext> context(new StitchJobContext);
    context->settings = StitchOptionWords(sheet.options());
    context->files = files;
    StitchJobContext* c = context.get();
    // Copied to a local so that the worker's lambda holds only the handle and not the frame
    // object.
    const WindowHandle frame = handle();
    RunWorkerWithProgress(
        c,
        [c, frame] {
            RunStitchJob(*c);
            PostWhenDone(c, frame, Msg::StitchFilesDone);
        },
        i18n_string(QStringLiteral("ids_stitchfail")), this);
}

void CMainFrame::RunHdrCommand()
{
    const std::vector<OpenSource> sources = CollectSources(SourceKind::Stitch);
    if (sources.size() < 2)
        return;
    CHdrDlg dialog(Picks(sources), this);
    if (dialog.exec() != QDialog::Accepted || dialog.chosenImages().size() < 2)
        return;
    std::vector<const PackedDib*> images;
    for (const PickImage& p : dialog.chosenImages())
        images.push_back(p.image);
    // The fusion runs right here on the interface thread, so the borrowed image pointers stay good
    // for the call. The cursor is restored before any message box, which would otherwise show
    // under the wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PackedDibPtr result(ziva_hdr(images.data(), int32_t(images.size())));
    QApplication::restoreOverrideCursor();
    if (!result) {
        ShowDialogMessage(this, MsgIcon::Stop, i18n_string(QStringLiteral("ids_hdrfail")));
        return;
    }
    OpenImageDocument(std::move(result), nullptr, QString(), true,
                      dialog.chosenImages().front().pixelScale);
}

void CMainFrame::RunStitchOfViews(const std::vector<CScopeView*>& views)
{
    // The images were chosen already: the sheet shows only its option pages.
    const std::vector<OpenSource> sources = CollectSources(SourceKind::Stitch, views);
    // The views passed in are filtered again, so fewer may remain: three views, two of them live,
    // leave one source and the command ends without a word.
    if (sources.size() < 2)
        return;
    CStitchPropertySheet sheet({}, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    // The sheet was given no images, so the job takes the collected sources and only the options
    // come from the sheet.
    StartStitchJob(StitchOptionWords(sheet.options()), Picks(sources), AllCaptured(sources),
                   handle(), this);
}

void CMainFrame::RunHdrOfViews(const std::vector<CScopeView*>& views)
{
    // No dialog on this road: every source that passes the filter goes into the fusion, in the
    // order collected.
    const std::vector<OpenSource> sources = CollectSources(SourceKind::Stitch, views);
    if (sources.size() < 2)
        return;
    std::vector<const PackedDib*> images;
    for (const OpenSource& s : sources)
        images.push_back(s.pick.image);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PackedDibPtr result(ziva_hdr(images.data(), int32_t(images.size())));
    QApplication::restoreOverrideCursor();
    if (!result) {
        ShowDialogMessage(this, MsgIcon::Stop, i18n_string(QStringLiteral("ids_hdrfail")));
        return;
    }
    // The scale of the last image taken, as the open-images road keeps the first.
    OpenImageDocument(std::move(result), nullptr, QString(), true, sources.back().pick.pixelScale);
}

void CMainFrame::RunEdfOfViews(const std::vector<CScopeView*>& views)
{
    const std::vector<OpenSource> sources = CollectSources(SourceKind::Edf, views);
    if (sources.size() < 2)
        return;
    CEdfPropertySheet sheet(EdfSheetChosenImages, Picks(sources), this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    std::vector<const PackedDib*> images;
    // Taken from the sources and not from the sheet, which here supplies only method, alignment
    // and parameters.
    for (const OpenSource& s : sources)
        images.push_back(s.pick.image);
    CEDFProgessDlg progress(EdfSheetChosenImages, {}, std::move(images), sheet.method(),
                            sheet.alignment(), sheet.params(), AllCaptured(sources),
                            CommonScale(Picks(sources)), handle(), this);
    progress.exec();
}

void CMainFrame::RunHdrFilesCommand()
{
    RunHdrFiles(AskForImageFiles(this, i18n_string(QStringLiteral("ids_hdr"))));
}

void CMainFrame::RunHdrFiles(const std::vector<std::u16string>& files)
{
    if (files.size() < 2)
        return;
    // This reference holds the context, and the thread inside it, until the modal dialog below has
    // returned.
    usys_ref<HdrJobContext> context(new HdrJobContext);
    context->files = files;
    HdrJobContext* c = context.get();
    const WindowHandle frame = handle();
    // Without a worker thread the command ends quietly.
    if (!c->thread.CreateSuspended([c, frame] {
            RunHdrJob(*c);
            PostWhenDone(c, frame, Msg::HdrDone);
        }))
        return;
    // The thread was created suspended and is not started in this function. The dialog receives
    // the context that holds it.
    CProgressDlg dialog(c, this);
    dialog.DoModal();
}

void CMainFrame::RunMosaicCommand()
{
    const std::vector<OpenSource> sources = CollectSources(SourceKind::Mosaic);
    if (sources.empty())
        return;
    CMosaicSheet sheet(Picks(sources), handle(), this);
    sheet.exec();
}

void CMainFrame::registerMultiImageMessages()
{
    // A live window whose camera closes ends live EDF and live stitching over it; the fused or
    // stitched picture stays.
    TheLiveServices().sourceClosing = [](uint64_t captureHandle) {
        // Both are told of each closing camera, with the capture handle to tell whether it is
        // their own source.
        CLiveEdfController::SourceClosing(captureHandle);
        CStitchView::SourceClosing(captureHandle);
    };
    // This hook and the next keep a pointer to the frame, so they must not be called once the
    // frame is gone.
    TheStitchServices().showStateIcon = [this](uint32_t state) { ShowStitchStateIcon(state); };
    // A stitching window whose result stays is an image window from now on.
    TheStitchServices().stitchingEnded = [this](CScopeFrame* frame) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(frame ? frame->parentWidget() : nullptr)) {
            // The recorded kind changes for an inactive window too. Only the active one also sends
            // the kind message at once, so that the frame switches without waiting for another
            // activation.
            sub->setProperty("orbKindMessage", Msg::KindImage);
            if (m_mdi->activeSubWindow() == sub)
                SendMessage(handle(), Msg::KindImage, 1, 0);
        }
        RequestCommandUpdate();
    };
    m_hub->onMessage(Msg::EdfResult, [this](WindowMessage& m) -> intptr_t {
        // Taking the block moves ownership here, so each early return frees the record.
        const auto record = m.takeBlock<EdfResultRecord>();
        if (!record || !record->image)
            return 0;
        CScopeFrame* frame = OpenImageFrame(ViewStill, true);
        if (!frame)
            return 0; // the image is freed with the record
        ShowImageInView(frame->view(), std::move(record->image), {}, 0, 0, QString(), nullptr,
                        record->captured != 0, record->pixelScale);
        return 0;
    });
    // Serves both stitch messages. Copies and files differ only in how the context was filled: for
    // files the scale and captured flag are still the defaults.
    const auto stitchDone = [this](WindowMessage& m) -> intptr_t {
        const auto held = m.takeBlock<usys_ref<ProcessContextBase>>();
        // A block of another context type gives null and is ignored. held must outlive the switch,
        // since context is only a plain pointer into it.
        auto* context = held ? dynamic_cast<StitchJobContext*>(held->get()) : nullptr;
        if (!context)
            return 0;
        switch (JudgeStitchJob(*context)) {
        case FusionOutcome::Result:
            // If no window can be opened, the picture stays in the context and goes with it.
            if (CScopeFrame* frame = OpenImageFrame(ViewStill, true))
                ShowImageInView(frame->view(), std::move(context->result), {}, 0, 0, QString(),
                                nullptr, context->allCaptured, context->pixelScale);
            break;
        case FusionOutcome::Cancelled:
            break;
        // Every outcome without a case of its own ends here, a size mismatch included. A cancelled
        // job stays silent.
        default:
            ShowDialogMessage(this, MsgIcon::Stop, i18n_string(QStringLiteral("ids_stitchfail")));
            break;
        }
        return 0;
    };
    m_hub->onMessage(Msg::StitchImagesDone, stitchDone);
    m_hub->onMessage(Msg::StitchFilesDone, stitchDone);
    m_hub->onMessage(Msg::HdrDone, [this](WindowMessage& m) -> intptr_t {
        const auto held = m.takeBlock<usys_ref<ProcessContextBase>>();
        auto* context = held ? dynamic_cast<HdrJobContext*>(held->get()) : nullptr;
        if (!context)
            return 0;
        switch (JudgeHdrJob(*context)) {
        case FusionOutcome::Result:
            // Images read from files bring no scale along, hence 0.0, where the open-image
            // commands pass on the scale of a source.
            OpenImageDocument(std::move(context->result), nullptr, QString(), true, 0.0);
            break;
        // Differing image sizes get their own text, so the user can tell this from a general HDR
        // failure.
        case FusionOutcome::SizeMismatch:
            ShowDialogMessage(this, MsgIcon::Stop,
                              i18n_string(QStringLiteral("ids_imagesizemismatch")));
            break;
        case FusionOutcome::Cancelled:
            break;
        default:
            ShowDialogMessage(this, MsgIcon::Stop, i18n_string(QStringLiteral("ids_hdrfail")));
            break;
        }
        return 0;
    });
}
