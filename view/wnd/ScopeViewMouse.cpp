// CScopeView: the mouse modes (track, image select, pipette), the selection rectangle with its
// handles, panning, the pixel read-out and the cursor marks for the rulers.
#include "view/wnd/ScopeView.h"

#include "imageops/DibAccess.h"
#include "platform/win/WindowMessages.h"
#include "view/ViewCommands.h"
#include "view/ViewGeometry.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// The mode a new view takes; every mode command also sets it.
int32_t DefaultMouseMode = MouseTrack;

// Status-bar indicator of the pipette's read-out.
constexpr uint32_t PixelIndicator = 179;

void ShowPixelText(const QString& text)
{
    if (TheViewServices().setStatusText)
        TheViewServices().setStatusText(PixelIndicator, text);
}

// Off every handle the selection mode keeps its cross.
Qt::CursorShape HandleCursor(int code)
{
    return code >= 0 ? GetInteractionCursor(code) : Qt::CrossCursor;
}

} // namespace

int32_t CScopeView::InitialMouseMode()
{
    return DefaultMouseMode;
}

bool CScopeView::HasContent() const
{
    return HasImage();
}

void CScopeView::SetMouseMode(int32_t mode)
{
    // Leaving the tools (the track or region-select arrow) ends a shape still being drawn with
    // the points it has, as choosing another tool does: its next press would otherwise be taken
    // for the shape's missing point when the tools come back.
    if (m_mouseMode == MouseTools && mode != MouseTools && m_measure.finishTool)
        m_measure.finishTool();
    m_mouseMode = mode;
    DefaultMouseMode = mode;
    // The split, selection and panning gestures are dropped without being committed, so a button
    // release that comes after the mode change finds nothing to finish.
    m_splitMode = false;
    m_splitDrawing = false;
    m_splitPoints.clear();
    m_selecting = false;
    m_panning = false;
    m_grabbedHandle = -1;
    m_crosshairShown = false;
    viewport()->unsetCursor();
    viewport()->update();
}

void CScopeView::OnToolChanged(int32_t event, bool hasCurrentLayer)
{
    constexpr int32_t LayerRemoved = 6;
    constexpr int32_t CurrentLayerChanged = 8;
    if (event == CurrentLayerChanged) {
        // The mode is changed directly here, not through SetMouseMode, so finishTool is not called
        // and the mode for new views keeps its value.
        if (!hasCurrentLayer) {
            // Without a layer the tools have nothing to draw into.
            if (m_mouseMode == MouseTools)
                m_mouseMode = MouseTrack;
            m_crosshairShown = false;
        } else {
            // A chosen layer means shapes are drawn next, not an image region selected.
            if (m_mouseMode == MouseImageSelect) {
                // Unlike the case without a layer, this also changes the default, so the next view
                // does not start out selecting a region.
                m_mouseMode = MouseTrack;
                DefaultMouseMode = MouseTrack;
                m_selecting = false;
            }
            if (hasFlag(ViewFlag::SelectionShown))
                ClearSelection(); // the counting region follows
            else
                ApplyCountRoi();
        }
        viewport()->unsetCursor();
        viewport()->update();
    }
    if (event == LayerRemoved || event == CurrentLayerChanged)
        RefreshFollowingProfile();
}

// The result tells whether the command belongs to this method, not whether it changed anything: a
// known command returns true even without a picture, and false leaves the id to the caller.
bool CScopeView::OnModeCommand(uint32_t id)
{
    switch (id) {
    case ViewCmd::TrackMode:
    case ViewCmd::PipetteMode: {
        const int32_t mode = id == ViewCmd::TrackMode ? MouseTrack : MousePipette;
        // Choosing the current mode again is skipped, because SetMouseMode would drop the gesture
        // in progress and reset the cursor.
        if (HasContent() && m_mouseMode != mode)
            SetMouseMode(mode);
        return true;
    }
    case ViewCmd::ImageSelectMode:
        if (!HasContent())
            return true;
        if (m_mouseMode != MouseImageSelect)
            SetMouseMode(MouseImageSelect);
        // This runs even if the mode was already on, so choosing the command again is a way to
        // remove the selection.
        if (hasFlag(ViewFlag::SelectionShown))
            ClearSelection();
        return true;
    case ViewCmd::SelectAll:
        if (HasContent()) {
            // A band still being dragged is given up first; otherwise releasing the button would
            // replace the full selection with that band.
            m_selecting = false;
            SetSelection(QRectF(QPointF(0, 0), QSizeF(imageSize())));
        }
        return true;
    case ViewCmd::SelectNone:
        if (hasFlag(ViewFlag::SelectionShown))
            ClearSelection();
        return true;
    default:
        return false;
    }
}

// An empty optional means the id is not a mode command, which differs from false, a known mode
// that is not checked.
std::optional<bool> CScopeView::ModeCheckState(uint32_t id) const
{
    switch (id) {
    case ViewCmd::TrackMode:
        return m_mouseMode == MouseTrack;
    case ViewCmd::ImageSelectMode:
        return m_mouseMode == MouseImageSelect;
    case ViewCmd::PipetteMode:
        return m_mouseMode == MousePipette;
    default:
        return std::nullopt;
    }
}

std::optional<bool> CScopeView::ModeCommandState(uint32_t id) const
{
    switch (id) {
    case ViewCmd::TrackMode:
    case ViewCmd::ImageSelectMode:
        return HasContent();
    case ViewCmd::PipetteMode:
        // The pipette's read-out comes from m_image, and OnMouseMove skips it for live and
        // playback views.
        return HasContent() && m_kind != ViewLive && m_kind != ViewPlayback;
    case ViewCmd::SelectAll:
        return HasContent();
    case ViewCmd::SelectNone:
        return hasFlag(ViewFlag::SelectionShown);
    default:
        return std::nullopt;
    }
}

// Gives the band in viewport coordinates, cut to the visible picture. Points (10, 10) and (30, 25)
// make a band of 20 by 15; if the picture starts at x = 15, 15 by 15 remain. A click without
// movement, or a drag exactly along one axis, has no area and returns false.
bool CScopeView::SelectionRectFromPoints(const QPoint& a, const QPoint& b, QRect& out) const
{
    // The image rectangle is in scrolled coordinates, while mouse points are relative to the
    // viewport, so the scroll position is taken off before the two are compared.
    const QRect shown = GetImageRect().translated(-scrollPosition());
    // The band between the two points, the far edges exclusive.
    const QRect band(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())));
    out = band & shown;
    return !out.isEmpty();
}

// Cuts the selection to the current image size. In an image 100 pixels wide, a selection from 80
// to 130 becomes 80 to 100, while one from 120 to 130 collapses to 100 to 100, is empty and is
// cleared.
void CScopeView::ClampSelectionToImage()
{
    if (!m_image) {
        ClearSelection();
        return;
    }
    const QSize size = imageSize();
    const double l = std::clamp(m_selection.left(), 0.0, double(size.width()));
    const double r = std::clamp(m_selection.right(), 0.0, double(size.width()));
    const double t = std::clamp(m_selection.top(), 0.0, double(size.height()));
    const double b = std::clamp(m_selection.bottom(), 0.0, double(size.height()));
    m_selection = QRectF(QPointF(l, t), QPointF(r, b));
    if (m_selection.isEmpty())
        ClearSelection();
}

// The selection is kept in image pixels, so its place on screen is worked out anew from the
// current zoom and scroll position.
QRectF CScopeView::SelectionClientRect() const
{
    const ViewTransform t = transform();
    return QRectF(t.ImageToClient(m_selection.topLeft()),
                  t.ImageToClient(m_selection.bottomRight()));
}

// Returns 1 to 8 for the handles, clockwise from the top left corner, 0 for the inside and -1 for
// elsewhere or no selection. OnMouseMove relies on this numbering to decide which edges move, so
// the order of the array must not change.
int CScopeView::SelectionHandleAt(const QPoint& client) const
{
    if (!hasFlag(ViewFlag::SelectionShown) || m_selection.isEmpty())
        return -1;
    const QRectF r = SelectionClientRect();
    const QPointF c = r.center();
    const QPointF handles[8] = {
        r.topLeft(),     QPointF(c.x(), r.top()),    r.topRight(),   QPointF(r.right(), c.y()),
        r.bottomRight(), QPointF(c.x(), r.bottom()), r.bottomLeft(), QPointF(r.left(), c.y())};
    // A handle answers within 4 pixels of its centre in each direction. Handles are tried before
    // the inside, and where they overlap on a small selection the lowest number wins.
    const double reach = 4;
    for (int i = 0; i < 8; ++i)
        if (std::abs(client.x() - handles[i].x()) <= reach &&
            std::abs(client.y() - handles[i].y()) <= reach)
            return i + 1;
    return r.contains(QPointF(client)) ? 0 : -1;
}

QString CScopeView::PixelText(const QPoint& p) const
{
    const PackedDib* dib = m_image.get();
    if (!dib || p.x() < 0 || p.y() < 0 || p.x() >= dib->header.biWidth ||
        p.y() >= std::abs(dib->header.biHeight))
        return QString();
    const int bits = dib->header.biBitCount;
    const int64_t height = std::abs(dib->header.biHeight);
    // A positive height means the bottom row is stored first: with 100 rows, picture row 0 is
    // stored row 99. With a negative height the stored row equals the picture row.
    const int64_t stored = dib->header.biHeight > 0 ? height - 1 - p.y() : p.y();
    const uint8_t* row = DibStoredRow(dib, stored);
    if (IsDeepColorBitCount(bits)) {
        // Each pixel is three 16-bit samples with blue first, hence the reversed order in the
        // text. The values are shown as stored, not scaled down to 8 bits.
        const auto* s = reinterpret_cast<const uint16_t*>(row) + 3 * p.x();
        return QStringLiteral("RGB: %1, %2, %3").arg(s[2]).arg(s[1]).arg(s[0]);
    }
    if (bits == 24 || bits == 32) {
        // Both depths start with blue, green and red and differ only in the step, 3 or 4 bytes;
        // the fourth byte is not shown.
        const uint8_t* s = row + int64_t(p.x()) * (bits / 8);
        return QStringLiteral("RGB: %1, %2, %3").arg(s[2]).arg(s[1]).arg(s[0]);
    }
    if (bits == 1 || bits == 4 || bits == 8) {
        const int index = GetRowIndex(row, p.x(), bits);
        // A pixel may hold an index beyond a short colour table. It is shown as black, which also
        // keeps the read below inside the table.
        if (index >= DibColorTableEntries(dib))
            return QStringLiteral("RGB: 0, 0, 0");
        const RgbQuad q = DibColorTable(dib)[index];
        return QStringLiteral("RGB: %1, %2, %3").arg(q.rgbRed).arg(q.rgbGreen).arg(q.rgbBlue);
    }
    return QString();
}

void CScopeView::mousePressEvent(QMouseEvent* event)
{
    // The guard calls ReleaseHeldImage on whichever return is taken, so it comes after the
    // handlers have finished with the image.
    const auto released = qScopeGuard([this] { ReleaseHeldImage(); });
    if (event->button() == Qt::LeftButton && OnLButtonDown(event)) {
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        OnRButtonDown(event->position().toPoint());
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton) {
        MiddleButtonZoom(event->modifiers());
        event->accept();
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

// Offers the press to one handler after another, and the first to return true keeps it; the mouse
// mode sees only what is left. False is returned only for a view without content, and the press
// then goes to the base class.
bool CScopeView::OnLButtonDown(QMouseEvent* event)
{
    if (!HasContent())
        return false;
    const QPoint p = event->position().toPoint();
    // An attached manual count takes every left click and nothing else happens with it.
    if (ManualCountMouseDown(p))
        return true;
    // The first argument is the phase of the gesture: 0 for the press here, 1 for a move and 2 for
    // the release.
    if (CalibrationMouse(0, p))
        return true;
    if (CountMouseDown(p))
        return true;
    if (SplitMouseDown(p))
        return true;
    // The start stays at the press for the whole gesture, while m_gestureLast moves along with the
    // pointer.
    m_gestureStart = p;
    m_gestureLast = p;
    // Reticle modes of the astronomy edition: the click places the reticle and a drag moves it.
    if (TheViewServices().astronomy && IsReticleMode()) {
        m_reticleDragging = true;
        MoveReticleTo(p);
        return true;
    }
    // The camera's regions on the live picture come before the mouse mode.
    if (GrabCameraRegion(p))
        return true;
    switch (m_mouseMode) {
    case MouseTrack:
        // Panning starts only if a scroll bar has room to move. The press counts as handled either
        // way.
        if (IsPointOnImage(p) &&
            (horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0)) {
            m_panning = true;
            viewport()->setCursor(Qt::ClosedHandCursor);
        }
        return true;
    case MouseImageSelect: {
        const int handle = SelectionHandleAt(p);
        // Code 0, the inside of the selection, counts as a grab too and moves the whole rectangle.
        if (handle >= 0) {
            m_grabbedHandle = handle;
            // The drag is worked out from this copy at each move, not from the selection it has
            // already changed.
            m_grabStartSelection = m_selection;
            viewport()->setCursor(HandleCursor(handle));
            return true;
        }
        if (IsPointOnImage(p)) {
            m_selecting = true;
            viewport()->setCursor(Qt::CrossCursor);
        }
        return true;
    }
    case MouseTools:
        // The tools take the arrow and Delete keys after a click.
        setFocus(Qt::MouseFocusReason);
        if (m_measure.toolMouse)
            m_measure.toolMouse(ToolMouseEvent::LeftDown, p, event->modifiers());
        return true;
    // The pipette reads out on movement, so its press is taken but does nothing.
    default:
        return true;
    }
}

void CScopeView::mouseMoveEvent(QMouseEvent* event)
{
    const auto released = qScopeGuard([this] { ReleaseHeldImage(); });
    OnMouseMove(event);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CScopeView::OnMouseMove(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    // The rulers' cursor marks: the screen position inside the image, (-1, -1) outside.
    if (m_frame && HasContent()) {
        const QPoint screen = IsPointOnImage(p) ? viewport()->mapToGlobal(p) : QPoint(-1, -1);
        SendMessage(m_frame->handle(), ViewMsg::CursorPosition, uintptr_t(int64_t(screen.x())),
                    intptr_t(screen.y()));
    }
    const bool held = event->buttons() & Qt::LeftButton;
    if (CalibrationMouse(1, p))
        return;
    // The counting tools follow only a free pointer; with the left button down the move belongs to
    // the gesture in progress.
    if (!held)
        CountMouseMove(p);
    if (!held && ManualCountMouseMove(p))
        return;
    if (SplitMouseMove(p, held))
        return;
    // A reticle mode ends the handling here, so neither the camera regions nor the mouse mode see
    // the move.
    if (TheViewServices().astronomy && IsReticleMode()) {
        if (IsPointOnImage(p))
            viewport()->setCursor(Qt::CrossCursor);
        else
            viewport()->unsetCursor();
        if (held && m_reticleDragging)
            MoveReticleTo(p);
        return;
    }
    // A grabbed region keeps the moves to itself until EndMouseTracking lets it go, even if the
    // button is no longer reported as held.
    if (m_regionGrabbed >= 0) {
        if (held)
            DragCameraRegion(p, false);
        return;
    }
    // The cursor for a region under the pointer comes before the one of the mouse mode, in the
    // same order in which OnLButtonDown tries them.
    if (!held && SetRegionHoverCursor(p))
        return;
    switch (m_mouseMode) {
    case MouseTrack:
        if (m_panning && held) {
            // Only the distance since the last move is scrolled: a pointer going from x = 200 to
            // 210 gives -10. The last point must then advance, or the next move would count the
            // same distance again.
            ScrollBy(m_gestureLast - p);
            m_gestureLast = p;
        } else {
            viewport()->setCursor(Qt::OpenHandCursor);
        }
        break;
    case MouseImageSelect:
        if (held && m_grabbedHandle >= 0) {
            // The whole drag from the grab, converted to image pixels; edges that cross swap.
            const double s = m_zoom.value();
            // Dividing by the zoom turns viewport pixels into image pixels: 30 pixels at a zoom of
            // 0.5 are 60 in the image. Measuring from the press keeps the clamping at the borders
            // from adding up, so the rectangle stays with a pointer that leaves the image and
            // returns.
            const QPointF d = QPointF(p - m_gestureStart) / s;
            if (std::abs(d.x()) < 0.01 && std::abs(d.y()) < 0.01)
                break;
            QRectF r = m_grabStartSelection;
            const QSizeF size(imageSize());
            // Moving limits the distance, not the edges, so the size is kept: a selection from 20
            // to 50 in an image 100 wide can go 20 to the left or 50 to the right. The selection
            // must not be larger than the image, or the limits of the clamp would cross.
            if (m_grabbedHandle == 0) {
                const double dx = std::clamp(d.x(), -r.left(), size.width() - r.right());
                const double dy = std::clamp(d.y(), -r.top(), size.height() - r.bottom());
                r.translate(dx, dy);
            } else {
                double l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
                // A corner passes two of the tests and moves two edges, a side handle one: 1 moves
                // left and top, 2 only the top.
                const int h = m_grabbedHandle;
                if (h == 1 || h == 7 || h == 8)
                    l += d.x();
                if (h == 3 || h == 4 || h == 5)
                    rt += d.x();
                if (h == 1 || h == 2 || h == 3)
                    t += d.y();
                if (h == 5 || h == 6 || h == 7)
                    b += d.y();
                // If the left edge at 20 is dragged by 50 past a right edge at 60, it lands at 70
                // and the rectangle becomes 60 to 70. The result is then cut to the image.
                r = QRectF(QPointF(l, t), QPointF(rt, b)).normalized() &
                    QRectF(QPointF(0, 0), size);
            }
            // A rectangle squeezed to nothing is not taken over, so the last one with an area
            // stays.
            if (!r.isEmpty()) {
                m_selection = r;
                viewport()->update();
            }
        } else if (held && m_selecting) {
            m_gestureLast = p;
            // A new band replaces the old selection (and the counting region) once it has size.
            QRect band;
            if (hasFlag(ViewFlag::SelectionShown) &&
                SelectionRectFromPoints(m_gestureStart, m_gestureLast, band))
                ClearSelection();
            viewport()->update();
        } else {
            viewport()->setCursor(HandleCursor(SelectionHandleAt(p)));
        }
        break;
    case MouseTools:
        if (m_measure.toolMouse)
            m_measure.toolMouse(ToolMouseEvent::Move, p, event->modifiers());
        // The crosshair follows the cursor unless the setting turns it off.
        if (ViewProfileInt(QStringLiteral("imgMouse"), QStringLiteral("hv"), -1) >= 0) {
            m_crosshair = p;
            m_crosshairShown = true;
            viewport()->update();
        }
        break;
    case MousePipette: {
        viewport()->setCursor(IsPointOnImage(p) ? Qt::CrossCursor : Qt::OpenHandCursor);
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            break;
        QPoint image = p;
        // ClientToImage turns the point into image coordinates in place, so it has to run before
        // PixelText reads it. Off the picture it returns false and the empty text clears the
        // indicator.
        ShowPixelText(ClientToImage(image) ? PixelText(image) : QString());
        break;
    }
    default:
        break;
    }
}

void CScopeView::mouseReleaseEvent(QMouseEvent* event)
{
    const auto released = qScopeGuard([this] { ReleaseHeldImage(); });
    if (event->button() == Qt::LeftButton) {
        // The calibration is asked first; a release it takes does not reach EndMouseTracking.
        if (CalibrationMouse(2, event->position().toPoint())) {
            event->accept();
            return;
        }
        EndMouseTracking(event->position().toPoint(), true);
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton && m_mouseMode == MouseTools && m_measure.toolMouse &&
        !TheViewServices().astronomy) {
        m_measure.toolMouse(ToolMouseEvent::RightUp, event->position().toPoint(),
                            event->modifiers());
        event->accept();
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

// Ends whatever gesture is running, for a button release with commit true and for a cancel with
// commit false. A cancel passes an empty point, so the position is only used for results when
// commit is set.
void CScopeView::EndMouseTracking(const QPoint& point, bool commit)
{
    if (SplitMouseUp(point, commit))
        return;
    if (m_regionGrabbed >= 0) {
        // The last step sends what a camera only takes at the end of a drag.
        if (commit)
            DragCameraRegion(point, true);
        m_regionGrabbed = -1;
        m_regionHandle = -1;
        viewport()->unsetCursor();
        viewport()->update();
        return;
    }
    // The tools hear of a cancel as Abort rather than LeftUp, so they can tell it from a finished
    // click.
    if (m_mouseMode == MouseTools && !TheViewServices().astronomy && m_measure.toolMouse)
        m_measure.toolMouse(commit ? ToolMouseEvent::LeftUp : ToolMouseEvent::Abort, point,
                            QGuiApplication::keyboardModifiers());
    if (m_mouseMode == MouseImageSelect && m_selecting) {
        if (commit) {
            m_gestureLast = point;
            QRect client;
            if (SelectionRectFromPoints(m_gestureStart, m_gestureLast, client)) {
                const QPoint origin = transform().origin;
                // The far edges use left plus width, because QRect::right() lies one pixel short
                // of it. At a zoom of 1/2 with the origin at 10, a band starting at 30 and 40 wide
                // becomes (30 - 10) * 2 = 40 to (70 - 10) * 2 = 120 in the image.
                const double inv = double(m_zoom.denominator) / double(m_zoom.numerator);
                const QRectF image(
                    QPointF((client.left() - origin.x()) * inv, (client.top() - origin.y()) * inv),
                    QPointF((client.left() + client.width() - origin.x()) * inv,
                            (client.top() + client.height() - origin.y()) * inv));
                if (image.left() < image.right() && image.top() < image.bottom())
                    SetSelection(image);
            }
        }
        viewport()->update();
    }
    // This must be read before the handle is reset below, since the counting region is updated
    // only after that.
    const bool handleDragged = m_grabbedHandle >= 0;
    m_selecting = false;
    m_panning = false;
    m_grabbedHandle = -1;
    m_reticleDragging = false;
    // The moves have already written the new rectangle into m_selection; the counting region
    // follows once, at the end of the drag.
    if (handleDragged && commit)
        ApplyCountRoi();
    if (m_mouseMode == MouseTrack)
        viewport()->setCursor(Qt::OpenHandCursor);
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

// Ends a shape being drawn before EndMouseTracking sends the tools their Abort, then drops the
// view's own gestures without committing them.
void CScopeView::OnCancelMode()
{
    CloseToolWindows();
    if (m_measure.finishTool)
        m_measure.finishTool();
    EndMouseTracking(QPoint(), false);
    m_calibDrag = -1;
    // A mouse grab left on the viewport would keep sending it the events meant for other windows.
    if (QWidget::mouseGrabber() == viewport())
        viewport()->releaseMouse();
    viewport()->update();
}

// In image select mode a right press removes the selection but keeps the mode, so a new band can
// be drawn at once.
void CScopeView::OnRButtonDown(const QPoint& point)
{
    if (m_mouseMode == MouseImageSelect && hasFlag(ViewFlag::SelectionShown))
        ClearSelection();
    if (m_mouseMode == MouseTools) {
        // Without a layer the right button leaves the tools for panning.
        if (m_measure.toolMouse && m_measure.layerCount && m_measure.layerCount() > 0)
            m_measure.toolMouse(ToolMouseEvent::RightDown, point,
                                QGuiApplication::keyboardModifiers());
        else
            SetMouseMode(MouseTrack);
    }
}
