// CScopeFrame: creation, layout, the frame's messages and commands, and the close question.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/ScreenDpi.h"
#include "video/PlaybackSeek.h"
#include "view/FrameLayout.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/ScopeRuler.h"
#include "view/wnd/ScopeView.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QSlider>
#include <QToolBar>

#include <algorithm>

// Holds one image view with its two rulers and, for files that play, a seek slider or a playback
// bar. Messages sent to the window behind handle() move the ruler marks, repaint or close the
// frame, while RecalcLayout places the children after each change of size or of the slider.
// Commands are offered to the view first and then to the frame's own handlers, until one takes
// them. Closing runs through closeEvent, which asks QueryClose unless the close is forced.
CScopeFrame::CScopeFrame(int32_t kind, QWidget* parent) : CScopeFrame(kind, ViewFactory(), parent) {}

// An empty factory means a plain CScopeView. The view and the rulers are made before the messages
// are registered, because the handlers use all three without checking them.
CScopeFrame::CScopeFrame(int32_t kind, const ViewFactory& makeView, QWidget* parent)
    : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("ScopeFrame"));
    // Closing the frame does not delete it; that is left to its owner.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_window = new MessageWindow(this);
    m_view = makeView ? makeView(this) : new CScopeView(this, kind, this);
    m_hRuler = new CScopeRuler(this, false);
    m_vRuler = new CScopeRuler(this, true);
    if (kind == ViewPlayback || kind == ViewSer) {
        m_slider = new QSlider(Qt::Horizontal, this);
        m_slider->setObjectName(QStringLiteral("SeekSlider"));
        m_slider->setTickPosition(QSlider::TicksBothSides);
        // This range is the percentage of a video's length. SetSliderRange replaces it with frame
        // numbers and shows the slider, which stays hidden until then.
        m_slider->setRange(0, 100);
        m_slider->setPageStep(10);
        m_slider->hide();
        connect(m_slider, &QSlider::valueChanged, this, &CScopeFrame::OnSliderMoved);
    }
    if (kind == ViewPlayback)
        CreatePlaybackControls();
    registerMessages();
    if (kind == ViewLive || kind == ViewPlayback)
        registerLiveMessages();
    // RecalcLayout does nothing before this point, so a resize during construction cannot reach
    // children that do not exist yet.
    m_created = true;
    RecalcLayout();
    m_view->setFocus();
}

CScopeFrame::~CScopeFrame()
{
    if (m_kind == ViewLive || m_kind == ViewPlayback)
        CloseSource();
}

WindowHandle CScopeFrame::handle() const
{
    return m_window->handle();
}

void CScopeFrame::registerMessages()
{
    m_window->onMessage(ViewMsg::ImageOrigin, [this](WindowMessage& m) -> intptr_t {
        // wParam is unsigned; going through intptr_t keeps a negative origin negative.
        m_origin = QPoint(int(intptr_t(m.wParam)), int(m.lParam));
        m_hRuler->update();
        m_vRuler->update();
        return 0;
    });
    m_window->onMessage(ViewMsg::ZoomRatio, [this](WindowMessage& m) -> intptr_t {
        m_rulerZoom = ZoomRatio{int32_t(m.wParam), int32_t(m.lParam)};
        m_hRuler->update();
        m_vRuler->update();
        if (TheViewServices().showZoomPercent)
            TheViewServices().showZoomPercent(m_rulerZoom.numerator, m_rulerZoom.denominator);
        return 0;
    });
    // The cursor's screen position over the image; x 0 or y <= 0 hides the marks.
    m_window->onMessage(ViewMsg::CursorPosition, [this](WindowMessage& m) -> intptr_t {
        const int sx = int(intptr_t(m.wParam));
        const int sy = int(m.lParam);
        const bool visible = sx != 0 && sy > 0;
        // Mapped to the frame and not to each ruler, so SetCursorMark receives frame coordinates.
        const QPoint local = mapFromGlobal(QPoint(sx, sy));
        m_hRuler->SetCursorMark(local.x(), visible);
        m_vRuler->SetCursorMark(local.y(), visible);
        return 0;
    });
    m_window->onMessage(ViewMsg::Repaint, [this](WindowMessage&) -> intptr_t {
        m_hRuler->update();
        m_vRuler->update();
        m_view->viewport()->update();
        return 0;
    });
    m_window->onMessage(ViewMsg::CloseWithoutAsking, [this](WindowMessage&) -> intptr_t {
        CloseWithoutAsking();
        return 0;
    });
    m_window->onMessage(ViewMsg::UnitListChanged, [this](WindowMessage& m) -> intptr_t {
        // The rulers, the picture's lengths and the live scale bar are in the current unit.
        RepaintRulers();
        m_view->viewport()->update();
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            UpdateScaleOverlay();
        // The count results and labels are shown in the current unit.
        if (m.wParam == ViewMsg::CurrentUnitChangedEvent)
            m_view->OnCountUnitChanged();
        // So are the rulers and the measurements' labels.
        RepaintRulers();
        m_view->viewport()->update();
        return 0;
    });
}

void CScopeFrame::RepaintRulers()
{
    m_hRuler->update();
    m_vRuler->update();
}

void CScopeFrame::RecalcLayout()
{
    if (!m_created)
        return;
    FrameLayoutInput in;
    in.client = size();
    in.ruler = ScaleDpiY(20);
    in.bandHeight = ScaleDpiY(20);
    // isHidden instead of isVisible: before the window is first shown its children are not
    // visible, yet those not hidden still need their space.
    in.slider = m_slider && !m_slider->isHidden();
    in.toolbar = m_playbar && !m_playbar->isHidden();
    if (in.toolbar)
        in.toolbarSize = m_playbar->sizeHint();
    const FrameLayout layout = ComputeFrameLayout(in);
    m_hRuler->setGeometry(layout.horizontalRuler);
    m_vRuler->setGeometry(layout.verticalRuler);
    m_view->setGeometry(layout.view);
    // An empty rectangle means the layout gave no place, and the slider keeps its old geometry.
    if (m_slider && !layout.slider.isEmpty())
        m_slider->setGeometry(layout.slider);
    if (m_playbar && !layout.toolbar.isEmpty())
        m_playbar->setGeometry(layout.toolbar);
}

void CScopeFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RecalcLayout();
}

void CScopeFrame::SetSliderRange(int32_t count)
{
    if (!m_slider)
        return;
    // Without the blocker, setRange and setValue would call OnSliderMoved and seek.
    const QSignalBlocker quiet(m_slider);
    m_slider->setRange(1, std::max(1, count));
    // Frames count from 0 and the slider from 1: with 200 frames the range is 1 to 200 and frame 0
    // stands at 1. A count of 0 still gives the range 1 to 1.
    m_slider->setValue(m_view->serFile().currentFrame + 1);
    m_slider->show();
    RecalcLayout();
}

void CScopeFrame::SetSliderPosition(int32_t position)
{
    if (!m_slider)
        return;
    // A position reported to the slider must not come back as a seek.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(position);
}

void CScopeFrame::OnSliderMoved(int position)
{
    // A SER window: the slider's position p selects frame p - 1.
    if (m_kind == ViewSer && position >= 1)
        m_view->SerShowFrame(SerMoveTo(position - 1));
    // A video file: the slider is the percentage of its length (steps stay inside 0..100).
    int64_t duration = 0;
    // The order matters: tesvik_get_seek fills duration, which must be above 0 before a percentage
    // of it makes sense, and the state is asked only after the seek has worked. A file in state 1
    // needs no step and goes on from the new place.
    if (m_kind == ViewPlayback && m_captureHandle &&
        tesvik_get_seek(m_captureHandle, &duration, 0) >= 0 && duration > 0 &&
        tesvik_put_pos(m_captureHandle, SeekFilePosition(position, duration)) == 0 &&
        tesvik_get_state(m_captureHandle) != 1) {
        // A file that stands (paused or at its end) shows the picture at the new place and
        // then stands paused there.
        tesvik_step(m_captureHandle);
        UpdatePlaybackControls();
    }
}

bool CScopeFrame::QueryClose()
{
    // A locked file refuses the close before any question about saving is asked.
    if (m_view->fileLocked()) {
        ViewMessageBox(i18n_string(QStringLiteral("ids_filelock")), MsgBox::IconStop, this);
        return false;
    }
    return m_view->PromptSaveOnClose();
}

void CScopeFrame::CloseFrame()
{
    // Inside an MDI area the sub-window has to be closed, or it would stay behind empty. Its close
    // then reaches this frame's closeEvent.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void CScopeFrame::CloseWithoutAsking()
{
    // close() delivers the close event before it returns, so the flag is needed just for this
    // call; cleared afterwards, it lets a later ordinary close ask again.
    m_forceClose = true;
    CloseFrame();
    m_forceClose = false;
}

void CScopeFrame::closeEvent(QCloseEvent* event)
{
    // The MDI child asks its content first; a refusal keeps the whole window.
    if (m_closing) {
        // The close was already agreed to, so a further close event neither asks nor unregisters
        // the view a second time.
        event->accept();
        return;
    }
    if (!m_forceClose && !QueryClose()) {
        event->ignore();
        return;
    }
    // Set only after consent, so a refused close leaves the next one free to ask again.
    m_closing = true;
    // A window on its way out no longer counts among the open image views.
    UnregisterImageView(m_view);
    event->accept();
}

bool CScopeFrame::OnCommand(uint32_t id)
{
    // The view first, then the frame.
    if (m_view->OnCommand(id))
        return true;
    if (id == ViewCmd::FileClose) {
        CloseFrame();
        // The command counts as handled even when the user refuses the close.
        return true;
    }
    if (id == ViewCmd::QuickSave && (m_kind == ViewLive || m_kind == ViewPlayback)) {
        // Reached only if the view did not take the command itself; these two kinds capture a
        // picture from their source.
        QuickCapture();
        return true;
    }
    if (OnLiveSaveCommand(id))
        return true;
    if (OnLiveCommand(id))
        return true;
    return OnPlaybackCommand(id);
}

std::optional<bool> CScopeFrame::OnCheckCommand(uint32_t id) const
{
    return m_view ? m_view->OnCheckCommand(id) : std::nullopt;
}

std::optional<bool> CScopeFrame::OnUpdateCommand(uint32_t id) const
{
    // The test is whether there is an answer, not what it is: false means known but disabled and
    // ends the search, while nullopt passes the command on.
    if (std::optional<bool> state = m_view->OnUpdateCommand(id))
        return state;
    if (id == ViewCmd::FileClose)
        return true;
    if (id == ViewCmd::QuickSave && (m_kind == ViewLive || m_kind == ViewPlayback))
        return CanGrabImage();
    if (const std::optional<bool> save = OnUpdateLiveSaveCommand(id))
        return save;
    if (const std::optional<bool> live = OnUpdateLiveCommand(id))
        return live;
    return OnPlaybackUpdate(id);
}

CScopeFrame* FrameOfWidget(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CScopeFrame*>(w))
            return frame;
    // A sub-window is the frame's parent, so the walk upwards cannot find the frame from it. A
    // null widget skips both steps and gives nullptr.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(widget))
        return dynamic_cast<CScopeFrame*>(sub->widget());
    return nullptr;
}
