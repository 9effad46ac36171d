// The main frame's document side: open roads, drop target, command routing, zoom box and closing
// image windows.
#include "app/DroppedStreams.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

#include "app/FrameMenus.h"
#include "app/MessageIds.h"
#include "image/SaveState.h"
#include "imageops/wnd/AutoClippingDlg.h"
#include "imagesave/ImageSaveRoad.h"
#include "measure/layers/LengthUnit.h"
#include "measure/panes/LayerPane.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/propgrid/PropertyPane.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/CommandTarget.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/ScreenDpi.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DragSource.h"
#include "ui/widgets/FieldRefusal.h"
#include "video/LiveVideoGeometry.h"
#include "view/DocumentTitle.h"
#include "view/MetafileRender.h"
#include "view/ViewGeometry.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/SaveViews.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QApplication>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QPainter>
#include <QPicture>
#include <QPointer>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWidgetAction>

#include <set>

namespace {

QString MainFrameDocumentsText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

// The program's private drag format: a capture request from one of its own windows.
const QString PrivateFormat = QStringLiteral("{C78DE6ED-FB98-41ee-B8B9-6B88E12B65FD}");

const char* const VideoPatterns[] = {"wmv", "asf",  "avi",  "mp4",  "m4v", "3gp",
                                     "3g2", "3gp2", "3gpp", "mov",  "mkv", "flv",
                                     "rm",  "rmvb", "264",  "h264", "265", "h265"};

bool IsVideoFile(const QString& path)
{
    for (const char* ext : VideoPatterns)
        if (PathMatchesExtension(path, QString::fromLatin1(ext)))
            return true;
    return false;
}

// A dropped file the edition opens as an image document.
bool IsImageDocument(const QString& path, bool astronomy)
{
    // The edition decides which extra extensions count: ser, fit and fits with astronomy, tft
    // without. A name that matches none of them still gets the library's own test below.
    if (astronomy) {
        for (const char* ext : {"ser", "fit", "fits"})
            if (PathMatchesExtension(path, QString::fromLatin1(ext)))
                return true;
    } else if (PathMatchesExtension(path, QStringLiteral("tft"))) {
        return true;
    }
    // The string is held in a variable because c_str() points into it and must stay valid during
    // the call.
    const std::u16string wide = path.toStdU16String();
    return Imgora_GetExtFmt(wide.c_str()) != ImgoraNoFormat;
}

// A link on the file system stands for its target. The disk is asked by the name's bytes.
QString ResolveLink(const QString& path)
{
    // OnOpenPath looks for an open view by the resolved name, so a file opened directly and again
    // through a link is found as the same one. If the target has no name, the link's own absolute
    // path is used.
    if (IsSymLinkPath(path)) {
        const QString target = CanonicalFilePath(path);
        if (!target.isEmpty())
            return target;
    }
    return AbsoluteFilePath(path);
}

// The dropped files by their bytes (QUrl would replace those that are not text).
QStringList DroppedFiles(const QMimeData* data)
{
    // An empty list means "no files here" to the callers, which then try stream addresses and
    // pictures.
    if (!data || !data->hasFormat(QStringLiteral("text/uri-list")))
        return {};
    return LocalFilesOfUriList(data->data(QStringLiteral("text/uri-list")));
}

} // namespace

CScopeFrame* CMainFrame::OpenImageFrame(int32_t kind, bool activate)
{
    auto* content = new CScopeFrame(kind);
    QMdiSubWindow* sub = OpenChildFrame(content, Msg::KindImage, activate);
    // When no child window was made, the content still belongs to this method and has to be
    // deleted here.
    if (!sub) {
        delete content;
        return nullptr;
    }
    sub->setWindowIcon(windowIcon());
    return content;
}

CScopeFrame* CMainFrame::OnOpenPath(const QString& given, bool* loaded)
{
    // Set first, so that each early return below reports a failed load. A null frame and a false
    // result can also come apart: the frame may still exist when the load has failed.
    if (loaded)
        *loaded = false;
    if (given.isEmpty())
        return nullptr;
    // An address is neither resolved as a link nor checked on the disk, as both apply only to file
    // names.
    const bool url = IsUrlPath(given);
    const QString path = url ? given : ResolveLink(given);
    // A path that is already open is not loaded again: its window is brought to the front and
    // counts as loaded.
    if (CScopeView* open = FindImageViewByPath(path)) {
        for (QMdiSubWindow* sub : m_mdi->subWindowList())
            if (FrameOfWidget(sub->widget()) == open->frame())
                m_mdi->setActiveSubWindow(sub);
        if (loaded)
            *loaded = true;
        return open->frame();
    }
    if (!url && !IsRegularFilePath(path)) {
        if (m_cfg.messages)
            m_cfg.messages(MessageIcon::Information,
                           QStringLiteral("%1\n%2").arg(MainFrameDocumentsText("ids_filenofound"),
                                                        ShownFileName(path)));
        return nullptr;
    }
    // The separate view kind is for ser files on disk in the astronomy edition. In other cases the
    // frame is an ordinary still view.
    const bool ser = !url && m_cfg.astronomy && PathMatchesExtension(path, QStringLiteral("ser"));
    CScopeFrame* frame = OpenImageFrame(ser ? ViewSer : ViewStill, true);
    if (!frame)
        return nullptr;
    // Loading can end in the window being closed. The guarded pointer turns null if the frame is
    // destroyed, so the caller gets null and not a dangling frame.
    const QPointer<CScopeFrame> alive = frame;
    // The view loads the path now; a failed load closes the window once this road is done.
    const bool took = frame->view()->LoadFile(path) != 0;
    if (loaded)
        *loaded = took;
    return alive.data();
}

CScopeView* CMainFrame::OpenImageDocument(PackedDibPtr image, const CaptureMetadata* metadata,
                                          const QString& name, bool activate, double resolution)
{
    if (!image)
        return nullptr;
    // Palette images state their colour count.
    const int bits = image->header.biBitCount;
    // In a DIB header a colour count of 0 stands for the full palette, 2 to the power of the bit
    // count, which is 256 at 8 bits. Writing the number out spares later readers that special
    // case.
    if (IsPaletteBitCount(bits) && image->header.biClrUsed == 0)
        image->header.biClrUsed = uint32_t(DibFullPaletteEntries(bits));
    CScopeFrame* frame = OpenImageFrame(ViewStill, activate);
    if (!frame)
        return nullptr; // the image is freed with its holder
    ShowImageInView(frame->view(), std::move(image), {}, 0, 0, name, metadata, false, resolution);
    return frame->view();
}

CScopeFrame* CMainFrame::activeScopeFrame() const
{
    // The active window need not hold a scope frame, so callers have to check for null even while
    // a window is open.
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    return sub ? FrameOfWidget(sub->widget()) : nullptr;
}

const CommandTarget* CMainFrame::activeCommandTarget() const
{
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    return sub ? dynamic_cast<const CommandTarget*>(sub->widget()) : nullptr;
}

std::optional<bool> CMainFrame::frameUpdateCommand(uint32_t id) const
{
    // The helpers answer only for their own ids and give an empty optional otherwise, so the first
    // one with a value settles the matter, even when that value is false.
    if (const std::optional<bool> composite = compositeUpdateCommand(id))
        return composite;
    if (const std::optional<bool> browse = browseUpdateCommand(id))
        return browse;
    if (const std::optional<bool> compare = compareUpdateCommand(id))
        return compare;
    if (const std::optional<bool> multi = multiImageUpdateCommand(id))
        return multi;
    // The same condition as in RouteCommand, so an enabled command does find a live window that
    // can grab. The two have to be changed together.
    if (id == Cmd::CaptureImage) {
        const CScopeFrame* live = LiveFrame();
        return live && live->CanGrabImage();
    }
    // These ids go to the live window whichever window is active. A live frame that does not know
    // the id counts as disabled, as does having no live frame.
    if (IsLiveWindowCommand(id)) {
        const CScopeFrame* live = LiveFrame();
        return live && live->OnUpdateCommand(id).value_or(false);
    }
    if (id == Cmd::BatchSave)
        return AnyImageViewNeedsSaving();
    if (id == Cmd::VideoWatermark) {
        // While the live window previews or records.
        const CScopeFrame* live = LiveFrame();
        // The handle is tested before the two library calls, which are made only with one that is
        // not null.
        return live && live->captureHandle() &&
               (tesvik_fpreviewing(live->captureHandle()) ||
                tesvik_fcapturing(live->captureHandle()));
    }
    // Both commands open a live window and there is one at a time, so they are offered only while
    // none exists. RouteCommand repeats the test before it acts.
    if (id == Cmd::OpenVideo || id == Cmd::OpenBroadcast)
        return LiveFrame() == nullptr;
    if (id == Cmd::PaneMeasureProperties)
        return pane(CPropertyPane::kPaneId) != nullptr;
    if (id == Cmd::PaneMeasureSheet)
        return pane(CMeasurementPane::kPaneId) != nullptr;
    if (id == Cmd::PaneLayers)
        return pane(CLayerPane::kPaneId) != nullptr;
    if (id == Cmd::ActivateVideo)
        return LiveFrame() != nullptr;
    if (Cmd::IsTabGroupCommand(id))
        return tabGroupCommandAllowed(id);
    if (id == Cmd::Broadcast) {
        const CScopeFrame* live = LiveFrame();
        return live && live->CanRecord();
    }
    if (id == Cmd::Close)
        return m_mdi->activeSubWindow() != nullptr;
    if (id == Cmd::CloseTemporary) {
        for (const CScopeView* view : ImageViews())
            if (view->HoldsTemporaryImage())
                return true;
        return false;
    }
    // No part of the main frame knows this id. That differs from false, which would say the
    // command is known but not available now.
    return std::nullopt;
}

bool CMainFrame::AnyImageViewNeedsSaving() const
{
    for (const CScopeView* view : ImageViews())
        if (view->NeedsSaving())
            return true;
    return false;
}

void CMainFrame::RouteCommand(uint32_t id)
{
    // The capture command acts on the live window, whichever window is active.
    if (id == Cmd::CaptureImage) {
        if (CScopeFrame* live = LiveFrame(); live && live->CanGrabImage())
            live->Capture();
        RequestCommandUpdate();
        return;
    }
    // This comes before the active window is asked, so that commands for the live window reach it
    // while another window is in front.
    if (measureListCommand(id) || RouteLiveWindowCommand(id)) {
        RequestCommandUpdate();
        return;
    }
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    // The active window has the first say on the remaining ids. If it reports the id as disabled,
    // routing ends here and no later handler sees it. An empty answer does not stop anything:
    // OnCommand is still tried, and if it declines, the id moves on.
    if (auto* target = sub ? dynamic_cast<CommandTarget*>(sub->widget()) : nullptr) {
        const std::optional<bool> enabled = target->OnUpdateCommand(id);
        if (enabled && !*enabled)
            return;
        if (target->OnCommand(id)) {
            RequestCommandUpdate();
            return;
        }
    }
    // The application's handler is optional. When it is set and returns true, none of the main
    // frame's own handlers below run.
    if (m_cfg.appCommand && m_cfg.appCommand(id)) {
        RequestCommandUpdate();
        return;
    }
    if (browseCommand(id) || compareCommand(id)) {
        RequestCommandUpdate();
        return;
    }
    // The empty statement is deliberate: a command taken by the multi-image side skips the rest of
    // the chain but still gets the update at the end. Below, a length unit id is turned into its
    // offset from LengthUnitFirst, so the first id selects unit 0 and the third unit 2.
    if (RouteMultiImageCommand(id))
        ;
    else if (id == Cmd::OpenVideo && !LiveFrame())
        OnOpenVideo();
    else if (id == Cmd::CloseTemporary)
        CloseTemporaryImages();
    else if (id == Cmd::OpenUrl)
        OnOpenUrl();
    else if (id == Cmd::VideoOverlay)
        OnVideoOverlay();
    else if (id == Cmd::AutoCorrection)
        CAutoClippingDlg(this).exec();
    else if (id == Cmd::VideoWatermark)
        OnVideoWatermark();
    else if (id == Cmd::BatchSave)
        BatchSaveViews(ImageViews());
    else if (id == Cmd::ActivateVideo)
        ActivateLiveWindow();
    else if (Cmd::IsTabGroupCommand(id))
        OnTabGroupCommand(id);
    else if (id == Cmd::RecordFolder)
        OpenRecordFolder();
    else if (id == Cmd::ImageFolder)
        OpenImageFolder();
    else if (id == Cmd::GoToFolder)
        OnGoToFolder();
    else if (id == Cmd::Broadcast)
        ToggleBroadcast();
    else if (id == Cmd::OpenBroadcast && !LiveFrame())
        OnOpenBroadcast();
    else if (id >= Cmd::LengthUnitFirst && id <= Cmd::LengthUnitLast && !m_cfg.astronomy)
        SetCurrentUnit(int32_t(id - Cmd::LengthUnitFirst));
    else if (id == Cmd::Close) {
        // As the tab's Close: the active window closes (it may ask to save first).
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            active->close();
    }
    RequestCommandUpdate();
}

void CMainFrame::RequestCommandUpdate()
{
    // Requests are merged: five calls within one event handler queue a single UpdateCommandUi. The
    // flag is not cleared in this method, so new requests are dropped until it is cleared
    // elsewhere.
    if (m_updatePending)
        return;
    m_updatePending = true;
    // A delay of 0 runs the update after control has returned to the event loop, when the command
    // has finished. With this as context, the call is dropped if the main frame is destroyed
    // first.
    QTimer::singleShot(0, this, [this] { UpdateCommandUi(); });
}

QAction* CMainFrame::buildZoomBox()
{
    m_zoomBox = new QComboBox(m_toolbar);
    m_zoomBox->setObjectName(QStringLiteral("ZoomBox"));
    m_zoomBox->setEditable(true);
    // Typed zooms are applied but not added to the list, so the presets and the fit modes keep
    // their places.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setToolTip(MainFrameDocumentsText("ids_zoom"));
    // The presets, then the three fit modes.
    const QStringList fits = {MainFrameDocumentsText("ids_zoom0"),
                              MainFrameDocumentsText("ids_zoom1"),
                              MainFrameDocumentsText("ids_zoom2")};
    for (int percent : {10, 20, 25, 33, 50, 67, 75, 100, 150, 200, 300, 400})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(percent));
    m_zoomBox->addItems(fits);
    const QFontMetrics metrics(m_zoomBox->font());
    // The width fits the longest translated fit text. At a scale of one, a text of 100 pixels
    // gives max(80, 108) = 108, and the 24 added below make it 132.
    int width = ScaleDpiX(80);
    for (const QString& text : fits)
        width = std::max(width, metrics.horizontalAdvance(text) + ScaleDpiX(8));
    m_zoomBox->setMinimumWidth(width + ScaleDpiX(24));
    // m_zoomText mirrors what the box shows. The two must start out equal, because ShowZoomPercent
    // compares with the string and not with the box.
    m_zoomText = QStringLiteral("100%");
    m_zoomBox->setEditText(m_zoomText);
    auto* placed = new QWidgetAction(this);
    placed->setDefaultWidget(m_zoomBox);
    // The action carries its command id and is entered in m_actions, so the box can be found by id
    // like the other commands.
    placed->setData(Cmd::ZoomBox);
    m_actions[Cmd::ZoomBox] = placed;
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        // The text is read by index, so it is the picked entry whatever the edit field holds. The
        // focus then goes back to the active window, so that further keys reach the image and not
        // the box.
        OnZoomText(m_zoomBox->itemText(index));
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            active->setFocus();
    });
    connect(m_zoomBox->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        OnZoomText(m_zoomBox->currentText());
        if (QMdiSubWindow* active = m_mdi->activeSubWindow())
            active->setFocus();
    });
    return placed;
}

void CMainFrame::OnZoomText(const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    // Stored before it is parsed, since this is what the box now shows. If the view settles on
    // another percentage, ShowZoomPercent sees a different text and corrects the box.
    m_zoomText = text;
    const std::optional<int32_t> zoom =
        ParseZoomText(text, MainFrameDocumentsText("ids_zoom0"),
                      MainFrameDocumentsText("ids_zoom1"), MainFrameDocumentsText("ids_zoom2"));
    // Only a number with two possible readings is reported. Other text that cannot be read is
    // passed over and the zoom stays as it is.
    if (!zoom) {
        // A zoom whose point could be a thousands mark ("1.234 %" under a decimal comma) is not
        // passed over in silence: the user is told the two readings.
        QString number = text.trimmed();
        if (number.endsWith(u'%'))
            number.chop(1);
        if (IsAmbiguousDecimal(number))
            SayFieldRefusal(m_zoomBox, RefusedNumberText(number, QString()));
        return;
    }
    CScopeFrame* frame = activeScopeFrame();
    if (!frame)
        return;
    CScopeView* view = frame->view();
    const bool live = view->kind() == ViewLive || view->kind() == ViewPlayback;
    // Negative results are the fit modes and go to ZoomTo for every kind of view. Other results
    // count thousandths, so 1500 means 1500 over 1000. Mind the order of the arguments: the live
    // road passes 1000 first and the zoom second, the still road the reverse.
    if (*zoom < 0) {
        view->ZoomTo(*zoom);
    } else if (live) {
        const LiveVideoGeometry& g = TheLiveGeometry();
        // Until the live picture has a size of at least 1 by 1, a numeric zoom has nothing to act
        // on and is skipped.
        if (GetLiveImageWidth(g) >= 1 && GetLiveImageHeight(g) >= 1)
            view->SetZoomRatio(1000, *zoom, false);
    } else if (view->image()) {
        view->SetZoom({*zoom, 1000});
    }
}

void CMainFrame::ShowZoomPercent(int32_t numerator, int32_t denominator)
{
    const QString text = ZoomPercentText(numerator, denominator);
    // An unchanged text is not written again, which leaves the cursor and selection in the edit
    // field alone.
    if (text == m_zoomText)
        return;
    m_zoomText = text;
    // The box may not have been built yet; the text is remembered all the same.
    if (m_zoomBox)
        m_zoomBox->setEditText(text);
}

// Asks once about the windows held back for saving and closes what the answer allows; true
// when the caller should gather the windows again and ask anew.
bool CMainFrame::CloseAfterSavePrompt(const std::vector<CScopeView*>& views,
                                      const std::vector<QPointer<QMdiSubWindow>>& held)
{
    // Both lists must be non-empty and run in parallel, held[i] being the window of views[i]. The
    // windows are held by guarded pointers because one may be destroyed while the prompt is up or
    // while another closes. The decision uses the return value together with the shared
    // PromptSaveAnswer.
    const bool result = PromptSaveViews(views);
    switch (DecideAfterPrompt(result, PromptSaveAnswer)) {
    case AfterPrompt::CloseFirstAndRepeat:
        // With three windows held, the first closes and the caller's next pass asks about the
        // other two.
        if (held.front())
            held.front()->close();
        return true;
    case AfterPrompt::CloseAll:
        for (const auto& sub : held)
            if (sub)
                sub->close();
        return false;
    case AfterPrompt::CloseSaved:
        for (const auto& sub : held) {
            CScopeFrame* frame = sub ? FrameOfWidget(sub->widget()) : nullptr;
            // Asked anew after the saving: a view that still needs it, because its save did not go
            // through, keeps its window. A window without a scope frame has nothing to save and
            // closes.
            if (sub && (!frame || !frame->view()->NeedsSaving()))
                sub->close();
        }
        return false;
    case AfterPrompt::Repeat:
        return true;
    case AfterPrompt::Stop:
        break;
    }
    return false;
}

void CMainFrame::CloseImageFrames(QMdiSubWindow* spare)
{
    // Each pass closes the windows with nothing to save and gathers the others for one common
    // prompt. The lists are rebuilt every time, as a pass can close windows and saving changes
    // which views need it.
    for (;;) {
        std::vector<QPointer<QMdiSubWindow>> held;
        std::vector<CScopeView*> views;
        for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
            // close() hides a window, but it may stay in the list until it is deleted. Without the
            // test for hidden ones, a repeated pass could ask again about a window that was just
            // closed.
            if (sub == spare || sub->isHidden())
                continue;
            CScopeFrame* frame = FrameOfWidget(sub->widget());
            if (frame && frame->view()->NeedsSaving()) {
                held.emplace_back(sub);
                views.push_back(frame->view());
            } else {
                // This takes in windows that hold no scope frame at all, such as a compare window,
                // not just image windows. Only the spare one and hidden ones are left alone.
                sub->close();
            }
        }
        if (held.empty() || !CloseAfterSavePrompt(views, held))
            break;
    }
    // The answer is shared between prompts and has to last through the passes of one run. It is
    // reset here so that the next run starts without it.
    PromptSaveAnswer = 0;
}

void CMainFrame::CloseTemporaryImages()
{
    for (;;) {
        std::vector<CScopeView*> views;
        std::vector<QPointer<QMdiSubWindow>> held;
        // A copy is walked, because closing a window in the loop can change the list of open
        // views.
        const std::vector<CScopeView*> all = ImageViews();
        for (CScopeView* view : all) {
            if (!view->HoldsTemporaryImage())
                continue;
            // The window is reached as the frame's parent. A view whose frame has no such parent,
            // or whose window is already hidden, is skipped as in CloseImageFrames.
            auto* sub = qobject_cast<QMdiSubWindow*>(view->frame()->parentWidget());
            if (!sub || sub->isHidden())
                continue;
            if (view->NeedsSaving()) {
                views.push_back(view);
                held.emplace_back(sub);
            } else {
                sub->close();
            }
        }
        if (views.empty() || !CloseAfterSavePrompt(views, held))
            break;
    }
    PromptSaveAnswer = 0;
}

Qt::DropAction CMainFrame::DragAction(const QMimeData* data, bool fromInside) const
{
    // Enter, move and drop all ask this method, so what the cursor promises and what a drop does
    // follow one rule. While a modal dialog is open, nothing is accepted.
    if (!data || QApplication::activeModalWidget())
        return Qt::IgnoreAction;
    const QStringList files = DroppedFiles(data);
    if (!files.isEmpty()) {
        // A missing callback counts as no live window, and so videos are accepted.
        const bool live = m_cfg.liveWindowExists && m_cfg.liveWindowExists();
        // One usable file is enough for the whole list: an unknown file together with clip.mp4 is
        // accepted while no live window exists. With files in the data the answer is final, and
        // the picture formats below are not tried.
        for (const QString& file : files)
            if (IsImageDocument(file, m_cfg.astronomy) || (!live && IsVideoFile(file)))
                return Qt::MoveAction;
        return Qt::IgnoreAction;
    }
    // A stream's address opens a live window while none exists.
    if (!DroppedStreamUrls(data).isEmpty())
        return m_cfg.liveWindowExists && m_cfg.liveWindowExists() ? Qt::IgnoreAction
                                                                  : Qt::CopyAction;
    if (data->hasFormat(QString::fromLatin1(DibMimeType)) || data->hasImage())
        return Qt::CopyAction;
    if (data->hasFormat(QStringLiteral("image/svg+xml")))
        return Qt::CopyAction;
    // The capture request only counts from the program's own windows.
    if (fromInside && data->hasFormat(PrivateFormat))
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt gives a drag source only when the drag began in this application, which is how the
    // program's own requests are told from foreign ones.
    const Qt::DropAction action = DragAction(event->mimeData(), event->source() != nullptr);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    // The wanted action is set only if the source offers it. Otherwise the drag is still accepted
    // with the action it proposed.
    if (event->possibleActions() & action)
        event->setDropAction(action);
    event->accept();
}

void CMainFrame::dragMoveEvent(QDragMoveEvent* event)
{
    // Judged again on every move, since the answer depends on state that can change during a drag,
    // such as a live window opening.
    const Qt::DropAction action = DragAction(event->mimeData(), event->source() != nullptr);
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    if (event->possibleActions() & action)
        event->setDropAction(action);
    event->accept();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (DragAction(data, event->source() != nullptr) == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    const QStringList files = DroppedFiles(data);
    if (!files.isEmpty()) {
        // Opened after the drop has returned, in the order of the list, each file once.
        std::set<QString> posted;
        bool any = false;
        for (const QString& file : files) {
            // insert() reports false for a path already in the set, so the list a, b, a posts a
            // and b once each.
            if (!posted.insert(file).second)
                continue;
            if (IsImageDocument(file, m_cfg.astronomy)) {
                // The message is handled after this method has returned, so the path travels in a
                // block of its own and not as a reference to the local list. The image test comes
                // first and wins for a name that both tests would take.
                PostMessage(handle(), Msg::OpenPath, 0, MakeMessageBlock<QString>(file));
                any = true;
            } else if (IsVideoFile(file)) {
                // The 0 goes with a file path, while a stream's address is posted below with 1
                // under the same message.
                PostMessage(handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(file));
                any = true;
            }
        }
        if (any)
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    if (const QStringList urls = DroppedStreamUrls(data); !urls.isEmpty()) {
        // One live window: the first address is opened.
        PostMessage(handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(urls.front()));
        event->acceptProposedAction();
        return;
    }
    QString refusal;
    // Three outcomes: an image is opened, a refusal text is reported, and with neither the data
    // goes on to the vector picture and the capture request.
    if (PackedDibPtr image = DibFromMimeData(data, &refusal)) {
        OpenImageDocument(std::move(image), nullptr, QString(), true, 0);
        event->acceptProposedAction();
        return;
    }
    if (!refusal.isEmpty()) {
        // Told after the drop has returned, as a refused file is told.
        event->acceptProposedAction();
        // Sink and text are copied into the timer's function, because the locals are gone by the
        // time it runs.
        const MessageSink messages = m_cfg.messages;
        const QString text = MainFrameDocumentsText("ids_erropenfile") + u'\n' + refusal;
        QTimer::singleShot(0, this, [messages, text] {
            if (messages)
                messages(MessageIcon::Exclamation, text);
        });
        return;
    }
    if (data->hasFormat(QStringLiteral("image/svg+xml"))) {
        // A vector picture: recorded and played into a 24-bit image at the screen's DPI.
        QSvgRenderer renderer(data->data(QStringLiteral("image/svg+xml")));
        if (renderer.isValid()) {
            const QSize size = renderer.defaultSize();
            QPicture picture;
            {
                // The inner block ends the painter's life, which completes the recording. The
                // picture must not be played while a painter is still active on it.
                QPainter painter(&picture);
                renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
            }
            // This only points to the picture, so it may be used no longer than the picture lives,
            // here until the end of the block.
            const MetafilePicture meta{MM_TEXT, size.width(), size.height(), &picture};
            if (PackedDibPtr image =
                    RenderMetafileToDib(&meta, ScreenDpi.horizontalDpi, ScreenDpi.verticalDpi))
                OpenImageDocument(std::move(image), nullptr, QString(), true, 0);
        }
        // Accepted even when the picture could not be read or rendered; in that case no window
        // opens.
        event->acceptProposedAction();
        return;
    }
    // The source is checked as in DragAction, so private data from another program does not start
    // a capture.
    if (event->source() && data->hasFormat(PrivateFormat) && m_cfg.captureFromLiveWindow)
        m_cfg.captureFromLiveWindow();
    // The capture request is not a drop.
    event->ignore();
}
