// CScopeView: zoom, scrolling, keyboard, wheel, middle button and touch gestures.
#include "view/wnd/ScopeView.h"

#include "platform/win/WindowMessages.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/ZoomSteps.h"
#include "view/wnd/ScopeFrame.h"

#include <QGestureEvent>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPanGesture>
#include <QPinchGesture>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "video/LiveVideoGeometry.h"

#include <algorithm>

// Size in image pixels at 100 %. Live and playback views without an image of their own take it
// from the shared live geometry; other empty views give 0 x 0, which ZoomToFit() relies on to stop
// early.
QSize CScopeView::imageSize() const
{
    if (!m_image) {
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return QSize(GetLiveImageWidth(TheLiveGeometry()),
                         GetLiveImageHeight(TheLiveGeometry()));
        return QSize(0, 0);
    }
    return QSize(m_image->header.biWidth, m_image->header.biHeight);
}

QSize CScopeView::displayedSize() const
{
    return ZoomedSize(imageSize(), m_zoom);
}

// The image's place in content coordinates, that is, viewport position plus scroll position.
// Callers add scrollPosition() to a client point before comparing it with this rectangle.
QRect CScopeView::GetImageRect() const
{
    if (!HasImage())
        return QRect(0, 0, 0, 0);
    // The held origin is a viewport position. The scroll added here is taken off again in
    // transform(), so the picture stays put whatever the bars do: held at x 40 with scroll 100,
    // the rectangle starts at 140 and is drawn at 40.
    if (m_heldImageOrigin)
        return QRect(*m_heldImageOrigin + scrollPosition(), displayedSize());
    return ImageRectInView(displayedSize(), viewport()->size());
}

QPoint CScopeView::scrollPosition() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

ViewTransform CScopeView::transform() const
{
    // The origin is where the image's top left corner falls in the viewport; it goes negative once
    // scrolled, for example 0 - 100 = -100.
    return ViewTransform{m_zoom, GetImageRect().topLeft() - scrollPosition()};
}

// The point is overwritten even when the result is false. AddSplitPoint() depends on that: it
// ignores the result and clamps the converted point to the image itself.
bool CScopeView::ClientToImage(QPoint& point) const
{
    bool inside = false;
    point = ClientToImagePixel(point, scrollPosition(), GetImageRect().topLeft(), m_zoom,
                               imageSize(), &inside);
    return inside && HasImage();
}

bool CScopeView::IsPointOnImage(const QPoint& client) const
{
    return GetImageRect().contains(client + scrollPosition());
}

bool CScopeView::IsPointNearImage(const QPoint& client) const
{
    const int h = 3; // handle half-size at 96 DPI
    return GetImageRect().adjusted(-h, -h, h, h).contains(client + scrollPosition());
}

// Finds the image pixel under the middle of the viewport. When the middle lies beside the image it
// returns false and leaves point untouched.
bool CScopeView::GetCentreImagePoint(QPoint& point) const
{
    if (!HasImage())
        return false;
    const QRect rect = GetImageRect();
    const QPoint centre =
        QPoint(viewport()->width() / 2, viewport()->height() / 2) + scrollPosition();
    if (!rect.contains(centre) || rect.width() <= 0 || rect.height() <= 0)
        return false;
    const QSize size = imageSize();
    // Scales the offset back to image pixels: 500 into a picture 4000 wide and shown 2000 wide
    // gives 500 * 4000 / 2000 = 1000. The product is 64-bit because a large image at a high zoom
    // can exceed int.
    point = QPoint(int(int64_t(centre.x() - rect.left()) * size.width() / rect.width()),
                   int(int64_t(centre.y() - rect.top()) * size.height() / rect.height()));
    return true;
}

// The bars clamp what they are given, so their ranges must already fit the current zoom; SetZoom()
// sees to that before ZoomStep() calls this.
void CScopeView::CentreOnImagePoint(const QPoint& point)
{
    const QPoint target =
        ScrollToCentre(point, imageSize(), m_zoom, viewport()->size(), scrollPosition());
    horizontalScrollBar()->setValue(target.x());
    verticalScrollBar()->setValue(target.y());
    // Forced, because setValue() has already come through scrollContentsBy() and noted the new
    // position; an unforced call would return at once.
    UpdateLayout(true);
}

void CScopeView::ScrollBy(const QPoint& delta)
{
    if (delta.isNull())
        return;
    // A bar whose maximum is 0 has nothing to scroll, and the pan is told so for each axis.
    const QPoint target =
        ScrollAfterPan(scrollPosition(), delta, horizontalScrollBar()->maximum() > 0,
                       verticalScrollBar()->maximum() > 0);
    horizontalScrollBar()->setValue(target.x());
    verticalScrollBar()->setValue(target.y());
    UpdateLayout(false);
}

void CScopeView::UpdateScrollSizes()
{
    const QSize shown = displayedSize();
    const QSize client = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // A picture 3000 wide in a view of 1000 scrolls from 0 to 2000; one that fits gets the empty
    // range 0 to 0, never a negative one.
    h->setRange(0, std::max(0, shown.width() - client.width()));
    v->setRange(0, std::max(0, shown.height() - client.height()));
    // The bars' page is the client size, so their thumbs show how much is visible.
    h->setPageStep(std::max(1, client.width()));
    v->setPageStep(std::max(1, client.height()));
}

void CScopeView::UpdateScrollSteps()
{
    // The former steps go in with the new page size, and a line step of 0 leaves the bar's own
    // step as it was.
    m_hSteps = StepsForPage(viewport()->width(), m_hSteps);
    m_vSteps = StepsForPage(viewport()->height(), m_vSteps);
    if (m_hSteps.line > 0)
        horizontalScrollBar()->setSingleStep(m_hSteps.line);
    if (m_vSteps.line > 0)
        verticalScrollBar()->setSingleStep(m_vSteps.line);
}

void CScopeView::NotifyFrameOfImageOrigin()
{
    // Full screen the view stands alone: the frame's rulers have nothing to follow.
    if (!m_frame || !m_frame->isAncestorOf(this))
        return;
    // Adds up three offsets to reach frame coordinates: the image in the viewport, the view in the
    // frame, and the viewport within the view. The sum can be negative when the picture is
    // scrolled.
    const QPoint origin = transform().origin + mapTo(m_frame, QPoint(0, 0)) + viewport()->pos();
    SendMessage(m_frame->handle(), ViewMsg::ImageOrigin, uintptr_t(int64_t(origin.x())),
                intptr_t(origin.y()));
}

// One scroll can arrive here several times, through each bar and again from the caller, so a
// position already handled is skipped. Pass force when the picture may have moved or changed size
// while the scroll position stayed the same.
void CScopeView::UpdateLayout(bool force)
{
    const QPoint scroll = scrollPosition();
    if (!force && scroll == m_lastLayoutScroll)
        return;
    m_lastLayoutScroll = scroll;
    NotifyFrameOfImageOrigin();
    viewport()->update();
}

// Qt calls this when a bar's value changes, so code that sets a bar, such as the scrolling keys,
// needs no repaint of its own.
void CScopeView::scrollContentsBy(int, int)
{
    // The whole client area is drawn afresh; the display cache makes that cheap.
    viewport()->update();
    UpdateLayout(false);
}

void CScopeView::resizeEvent(QResizeEvent* event)
{
    // The image's place depends on the viewport size, so a resize could shift it under a shape
    // being drawn. The origin it had at the previous size is held instead; that size comes from
    // m_settledViewport because viewport() already has the new one. An origin already held is kept
    // through further resizes.
    if (!m_heldImageOrigin && HasImage() && !m_settledViewport.isEmpty() && m_measure.toolDrawing &&
        m_measure.toolDrawing())
        m_heldImageOrigin =
            ImageRectInView(displayedSize(), m_settledViewport).topLeft() - scrollPosition();
    QAbstractScrollArea::resizeEvent(event);
    m_settledViewport = viewport()->size();
    // A live picture at the fit zoom keeps fitting the window.
    if ((m_kind == ViewLive || m_kind == ViewPlayback) && !m_userZoom && m_liveFrame)
        RefitLiveZoom();
    // Comes after the live refit so that ranges and steps are worked out from the zoom it leaves.
    UpdateScrollSizes();
    UpdateScrollSteps();
    NotifyFrameOfImageOrigin();
    viewport()->update();
}

// Lets the picture return to its normal place once no shape is being drawn. It may be called at
// any time: without a held origin, or with a drawing still going, it does nothing.
void CScopeView::ReleaseHeldImage()
{
    if (!m_heldImageOrigin || (m_measure.toolDrawing && m_measure.toolDrawing()))
        return;
    // Must precede the layout, as GetImageRect() uses the held origin while there is one. The
    // layout is forced because the picture can move with the scroll position unchanged.
    m_heldImageOrigin.reset();
    UpdateScrollSizes();
    UpdateLayout(true);
}

// Each zoom command ends here. Live and playback views hand the ratio on, denominator first, and
// leave before the messages at the end; a view without an image only stores it.
void CScopeView::SetZoom(ZoomRatio ratio)
{
    ratio = ClampZoom(ratio);
    if (m_kind == ViewLive || m_kind == ViewPlayback) {
        // The live geometry keeps the live view's ratio.
        SetZoomRatio(ratio.denominator, ratio.numerator, false);
        return;
    } else if (!m_image) {
        m_zoom = ratio;
    } else {
        const QSize client = viewport()->size();
        // Worked out before m_zoom changes, since it needs the old scroll position and both
        // ratios.
        const QPoint scroll = ScrollForZoom(imageSize(), m_zoom, ratio, client, scrollPosition());
        const QSize oldShown = displayedSize();
        m_zoom = ratio;
        // Different ratios can show the same size, as 1/2 and 50/100 do; then there is nothing to
        // lay out again, though OnZoomChanged() and the frame still hear of the new ratio.
        if (displayedSize() != oldShown) {
            InvalidateDisplayCache();
            // The ranges must grow before the bars are set. A picture 1000 wide in a view of 800
            // scrolls to 200 at 100 % and to 1200 at 200 %; a target of 600 would be cut to 200 by
            // the old range.
            UpdateScrollSizes();
            UpdateScrollSteps();
            horizontalScrollBar()->setValue(scroll.x());
            verticalScrollBar()->setValue(scroll.y());
            // Notes the position as handled, so a later unforced UpdateLayout() does not repeat
            // the work. The frame is told directly, because a zoom can move the origin even where
            // the scroll value stays.
            m_lastLayoutScroll = scrollPosition();
            NotifyFrameOfImageOrigin();
            if (TheViewServices().showZoomPercent)
                TheViewServices().showZoomPercent(m_zoom.numerator, m_zoom.denominator);
            viewport()->update();
        }
        OnZoomChanged();
    }
    if (m_frame)
        SendMessage(m_frame->handle(), ViewMsg::ZoomRatio, uintptr_t(m_zoom.numerator),
                    intptr_t(m_zoom.denominator));
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

void CScopeView::ZoomToFit(int32_t mode)
{
    const QSize size = imageSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // The room without scroll bars.
    QSize available = viewport()->size();
    // The size hint gives a bar's thickness even while it is hidden. Bars now visible have already
    // narrowed the viewport and are added back: 983 + 17 gives 1000.
    const int barWidth = verticalScrollBar()->sizeHint().width();
    const int barHeight = horizontalScrollBar()->sizeHint().height();
    if (verticalScrollBar()->isVisible())
        available.rwidth() += verticalScrollBar()->width();
    if (horizontalScrollBar()->isVisible())
        available.rheight() += horizontalScrollBar()->height();
    const int32_t percent = FitPercent(mode, size, available, barWidth, barHeight);
    if (percent > 0)
        SetZoom({percent, 100});
}

// One number carries two meanings: above zero it is a percentage, below zero a fit mode for
// ZoomToFit(). Zero is ignored.
void CScopeView::ZoomTo(int32_t value)
{
    if (!HasImage())
        return;
    if (value < 0)
        ZoomToFit(value);
    else if (value > 0)
        SetZoom({value, 100});
}

void CScopeView::ZoomStep(bool zoomIn)
{
    if (!HasImage())
        return;
    const std::optional<ZoomRatio> next = NextStillZoom(m_zoom, zoomIn);
    if (!next)
        return;
    // The centre has to be read at the old zoom and restored at the new one. If the middle of the
    // window lies beside the picture, the scroll position chosen by SetZoom() stands.
    QPoint centre;
    const bool inside = GetCentreImagePoint(centre);
    SetZoom(*next);
    if (inside)
        CentreOnImagePoint(centre);
}

// A key is offered in turn to calibration, to an unfinished shape, to the tool, to the view's own
// keys and at last to Qt; whoever takes it ends the chain. The guard below runs on every one of
// these returns.
void CScopeView::keyPressEvent(QKeyEvent* event)
{
    // Esc and the tools' keys can end a shape.
    const auto released = qScopeGuard([this] { ReleaseHeldImage(); });
    if (CalibrationKey(event))
        return;
    // Esc, or a key that works on the selection, finishes a shape still being drawn with the
    // points it has, as leaving the picture does: left open, the next press in the picture
    // would become its missing point, and an arrow would move its first point alone. The
    // tool then takes the key as it takes it for a finished shape. Delete is the tool's own
    // (it removes the shape), and the scrolling and zoom keys leave the drawing going.
    if (FinishesDrawing(*event) && m_measure.toolDrawing && m_measure.toolDrawing() &&
        m_measure.finishTool) {
        m_measure.finishTool();
        viewport()->update();
        // Outside full screen, Esc is used up by finishing the shape. In full screen it goes on,
        // so if the tool does not take it the same press also leaves full screen.
        if (event->key() == Qt::Key_Escape && !m_fullScreen)
            return;
    }
    if (ForwardToolKey(event))
        return;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Escape:
        // The way back from full screen: the menus are hidden with the main window.
        if (m_fullScreen) {
            ToggleFullScreen();
            return;
        }
        break;
    case Qt::Key_PageUp:
        // At least 1, so the key still moves the picture while the step is 0. The bar clamps the
        // value at both ends.
        v->setValue(v->value() - std::max(1, m_vSteps.page));
        return;
    case Qt::Key_PageDown:
        v->setValue(v->value() + std::max(1, m_vSteps.page));
        return;
    case Qt::Key_Home:
        v->setValue(0);
        return;
    case Qt::Key_End:
        v->setValue(v->maximum());
        return;
    case Qt::Key_Left:
        h->setValue(h->value() - std::max(1, m_hSteps.line));
        return;
    case Qt::Key_Right:
        h->setValue(h->value() + std::max(1, m_hSteps.line));
        return;
    case Qt::Key_Up:
        v->setValue(v->value() - std::max(1, m_vSteps.line));
        return;
    case Qt::Key_Down:
        v->setValue(v->value() + std::max(1, m_vSteps.line));
        return;
    case Qt::Key_Asterisk:
        // Only the keypad's * and / zoom; the same characters from the main keys go on to the base
        // class.
        if (keypad) {
            ZoomToFit(FitWindow);
            return;
        }
        break;
    case Qt::Key_Slash:
        if (keypad) {
            ZoomTo(100);
            return;
        }
        break;
    default:
        break;
    }
    // Digit n shows the picture at 1/n, cut to a whole percentage: 3 gives 33 and 5 gives 20.
    // Digit 0 fits the window.
    if (ctrl) {
        switch (event->key()) {
        case Qt::Key_0:
            ZoomToFit(FitWindow);
            return;
        case Qt::Key_1:
            ZoomTo(100);
            return;
        case Qt::Key_2:
            ZoomTo(50);
            return;
        case Qt::Key_3:
            ZoomTo(33);
            return;
        case Qt::Key_4:
            ZoomTo(25);
            return;
        case Qt::Key_5:
            ZoomTo(20);
            return;
        case Qt::Key_Plus:
        // On many layouts plus is the shifted = key, so = is accepted too and Shift is not needed.
        case Qt::Key_Equal:
            ZoomStep(true);
            return;
        case Qt::Key_Minus:
            ZoomStep(false);
            return;
        default:
            break;
        }
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CScopeView::wheelEvent(QWheelEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // With ctrlZoom set, the wheel zooms only while Ctrl is held and otherwise scrolls; without it
    // the wheel zooms either way. Each event is one step, however large its delta, and a purely
    // horizontal turn (delta 0) is left to the base class.
    if (!TheViewServices().ctrlZoom || ctrl) {
        const int delta = event->angleDelta().y();
        if (delta != 0) {
            ZoomStep(delta > 0);
            event->accept();
            return;
        }
    }
    QAbstractScrollArea::wheelEvent(event);
}

void CScopeView::MiddleButtonZoom(Qt::KeyboardModifiers modifiers)
{
    // Shift or Ctrl gives 100 %; a plain middle click fits the window.
    if (modifiers & (Qt::ShiftModifier | Qt::ControlModifier))
        ZoomTo(100);
    else
        ZoomToFit(FitWindow);
}

bool CScopeView::OnGesture(QGestureEvent* event)
{
    bool handled = false;
    if (auto* pinch = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture))) {
        if (pinch->state() != Qt::GestureStarted &&
            (pinch->changeFlags() & QPinchGesture::ScaleFactorChanged)) {
            // The change of finger distance, measured against the screen height.
            const int screenHeight = screen() ? screen()->size().height() : 1080;
            // A factor of 1.1 on a screen 1080 high gives 0.1 * 1080 / 2 = 54 pixels; pinching
            // together gives a negative distance.
            const double distance = (pinch->scaleFactor() - 1.0) * screenHeight / 2.0;
            const int32_t target = GestureZoomPercent(distance, screenHeight, m_zoom.value());
            if (target > 0)
                ZoomTo(target);
        }
        // Accepted even when the zoom did not change, so that the gesture keeps coming to this
        // view.
        event->accept(pinch);
        handled = true;
    }
    if (auto* pan = static_cast<QPanGesture*>(event->gesture(Qt::PanGesture))) {
        const QPoint delta = pan->delta().toPoint();
        if (!delta.isNull())
            ScrollBy(delta);
        event->accept(pan);
        handled = true;
    }
    return handled;
}

// Uses the same scale as the pinch in OnGesture(): a value of 0.05 here and a factor of 1.05 there
// both make 27 pixels at a height of 1080, so both inputs zoom at the same pace.
bool CScopeView::OnNativeGesture(QNativeGestureEvent* event)
{
    const int screenHeight = screen() ? screen()->size().height() : 1080;
    switch (event->gestureType()) {
    case Qt::ZoomNativeGesture: {
        // value() is the relative change of the finger distance.
        const double distance = event->value() * screenHeight / 2.0;
        const int32_t target = GestureZoomPercent(distance, screenHeight, m_zoom.value());
        if (target > 0)
            ZoomTo(target);
        return true;
    }
    case Qt::PanNativeGesture: {
        const QPoint delta = event->delta().toPoint();
        if (!delta.isNull())
            ScrollBy(delta);
        return true;
    }
    default:
        return false;
    }
}

// Gestures on the viewport arrive here. One that neither handler takes goes on to the base class
// like other events, which is what delivers the wheel and resize handlers above.
bool CScopeView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Gesture && OnGesture(static_cast<QGestureEvent*>(event)))
        return true;
    if (event->type() == QEvent::NativeGesture &&
        OnNativeGesture(static_cast<QNativeGestureEvent*>(event)))
        return true;
    return QAbstractScrollArea::viewportEvent(event);
}
