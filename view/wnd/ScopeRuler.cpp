// The rulers of an image frame.
#include "view/wnd/ScopeRuler.h"

#include "image/RulerScale.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "video/LiveScale.h"
#include "view/GridOverlay.h"
#include "view/ViewServices.h"
#include "view/wnd/GridContextMenu.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>

// Draws a tick scale along one side of an image frame and, over a still image with user grid
// lines, lets the mouse pull lines out of it or move them. Nothing of the scale is stored: each
// paint asks the frame again for origin, zoom and calibration, and live or playback pictures
// branch off to their own tick source. A drag runs from press through move to release, sharing the
// drag flag, line index and last position, while the view does the work on the line itself.
// Positions are kept local to the ruler and turned into screen coordinates for the view.
CScopeRuler::CScopeRuler(CScopeFrame* frame, bool vertical)
    : QWidget(frame), m_frame(frame), m_vertical(vertical)
{
    setObjectName(vertical ? QStringLiteral("VerticalRuler") : QStringLiteral("HorizontalRuler"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Without tracking, moves arrive only while a button is held, and the cursor shape could not
    // change on hover.
    setMouseTracking(true);
}

void CScopeRuler::SetCursorMark(int frameCoordinate, bool visible)
{
    // The caller counts from the frame's corner, the ruler from its own: with the ruler at x 20,
    // frame position 120 is stored as 100.
    const int local = frameCoordinate - (m_vertical ? y() : x());
    if (local == m_cursor && visible == m_cursorVisible)
        return;
    m_cursor = local;
    m_cursorVisible = visible;
    update();
}

// Gives the place of image coordinate zero on this ruler. It is negative once the image's edge
// lies before the ruler's start, which is why the tick loops skip positions below 0 instead of
// stopping there.
int CScopeRuler::OriginAlong() const
{
    const QPoint origin = m_frame->imageOrigin();
    return m_vertical ? origin.y() - y() : origin.x() - x();
}

// Ruler and view are different widgets, so positions along a grid line drag pass between them in
// screen coordinates.
int CScopeRuler::ToScreen(int local) const
{
    const QPoint p = mapToGlobal(m_vertical ? QPoint(0, local) : QPoint(local, 0));
    return m_vertical ? p.y() : p.x();
}

void CScopeRuler::paintEvent(QPaintEvent* event)
{
    if (event->rect().isEmpty())
        return;
    QPainter painter(this);
    const QColor text = palette().color(QPalette::WindowText);
    painter.setPen(QPen(text, 0));
    QFont font = painter.font();
    font.setPixelSize(std::max(6, ScaleDpiY(12) - 2));
    painter.setFont(font);
    const int thickness = m_vertical ? width() : height();
    const int length = m_vertical ? height() : width();
    const int origin = OriginAlong();
    const ZoomRatio zoom = m_frame->rulerZoom();
    const CScopeView* view = m_frame->view();
    if (!view)
        return;
    const bool live = !view->image() && (view->kind() == ViewLive || view->kind() == ViewPlayback);
    // A still image needs a valid zoom, since the positions below are computed from it. Live
    // windows skip this test because their scale comes from LiveScale.
    if (!live && (zoom.numerator <= 0 || zoom.denominator <= 0 || !view->image()))
        return;
    const int longEnd = 1;                         // from the outer edge
    const int shortEnd = thickness - ScaleDpiY(5); // 5 pixels long
    // Ticks grow from the image side outwards: with a thickness of 20 and an unscaled 5, a short
    // tick covers 19 to 15 and a long one 19 to 1.
    auto tick = [&](int at, bool isLong) {
        const int outer = isLong ? longEnd : shortEnd;
        if (m_vertical)
            painter.drawLine(thickness - 1, at, outer, at);
        else
            painter.drawLine(at, thickness - 1, at, outer);
    };
    auto label = [&](int at, const QString& s) {
        const int offset = ScaleDpiX(5);
        // The text is turned to read upwards, so it runs from just above its tick towards smaller
        // positions. Save and restore keep the rotation from reaching the next tick.
        if (m_vertical) {
            painter.save();
            painter.translate(2, at - offset);
            painter.rotate(-90);
            painter.drawText(QPoint(0, painter.fontMetrics().ascent()), s);
            painter.restore();
        } else {
            painter.drawText(QPoint(at + offset, painter.fontMetrics().ascent()), s);
        }
    };

    // Rulers of live and playback windows count in the live picture's pixels or lengths.
    if (!view->image() && (view->kind() == ViewLive || view->kind() == ViewPlayback)) {
        DrawLiveRulerScale(painter, tick, label, thickness, length);
        return;
    }
    const double scale = m_frame->rulerScale();
    const double ratio =
        TheViewServices().lengthUnitRatio ? TheViewServices().lengthUnitRatio() : -1;
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    // Without a calibration or a length unit the labels count image pixels.
    if (scale <= 0 || ratio <= 0) {
        const int64_t spacing = ChooseTickSpacing(zoom.numerator, zoom.denominator, dpi);
        for (int64_t k = 0;; ++k) {
            const int at = origin + ZoomedPosition(k * spacing, zoom);
            if (at >= length)
                break;
            if (at < 0)
                continue;
            tick(at, k % 10 == 0);
            if (k % 10 == 0)
                label(at, QString::number(k * spacing));
        }
    } else {
        int32_t e = 0;
        const int32_t step =
            ChooseRulerStep(e, ratio, scale, zoom.numerator, zoom.denominator, 1, dpi);
        // A step spans ten ticks. With step 5 and e 1 a tick is 5 units; at scale 2, ratio 1 and
        // zoom 1 that is 10 pixels, so a label stands every 100 pixels, the first after zero for
        // 50 units.
        const double unitsPerTick = step / 10.0 * std::pow(10.0, e);
        const double pixelsPerTick = unitsPerTick * scale / ratio * zoom.value();
        // The loop ends only when a position reaches the ruler's length, so a spacing of zero
        // would never end it; half a pixel or less would also be too dense to read.
        if (pixelsPerTick > 0.5) {
            for (int64_t k = 0;; ++k) {
                // Each position is rounded from the full product, so errors do not add up: at 3.3
                // pixels the tenth tick is at 33, not 30.
                const int at = origin + int(std::lround(k * pixelsPerTick));
                if (at >= length)
                    break;
                if (at < 0)
                    continue;
                tick(at, k % 10 == 0);
                if (k % 10 != 0)
                    continue;
                const int64_t value = (k / 10) * step;
                QString s = RulerLabelText(value, e);
                if (RulerLabelNeedsMarker(value, e))
                    s += QStringLiteral(" (%1 10^%2)")
                             .arg(i18n_string(QStringLiteral("ids_mul")))
                             .arg(e);
                label(at, s);
            }
        }
    }
    // The border on the image side.
    if (m_vertical)
        painter.drawLine(thickness - 1, 0, thickness - 1, length);
    else
        painter.drawLine(0, thickness - 1, length, thickness - 1);

    // User grid lines of this ruler's direction, the scale start and a line being dragged.
    if (view->gridStyle() == GridUserLines) {
        painter.setBrush(text);
        // A filled triangle with its tip on the image side.
        auto marker = [&](int at) {
            const int h = ScaleDpiX(4);
            QPainterPath path;
            if (m_vertical) {
                path.moveTo(thickness - 1, at);
                path.lineTo(thickness - 1 - 2 * h, at - h);
                path.lineTo(thickness - 1 - 2 * h, at + h);
            } else {
                path.moveTo(at, thickness - 1);
                path.lineTo(at - h, thickness - 1 - 2 * h);
                path.lineTo(at + h, thickness - 1 - 2 * h);
            }
            path.closeSubpath();
            painter.drawPath(path);
        };
        const QPoint viewPos = view->mapTo(m_frame, QPoint(0, 0));
        // The start marker sits at the view's edge, not at the image origin, and mousePressEvent
        // computes the same point to catch a press on it.
        marker(m_vertical ? viewPos.y() - y() : viewPos.x() - x());
        const QPoint me = mapToGlobal(QPoint(0, 0));
        // The flag is the reverse of the ruler's own: the horizontal ruler, whose marks differ in
        // x, passes true. The other grid line calls here follow the same rule.
        for (const int screen : view->GetGridLineMarks(!m_vertical))
            marker(screen - (m_vertical ? me.y() : me.x()));
        if (m_dragging)
            marker(m_dragLast);
    }
    if (m_cursorVisible) {
        painter.setPen(QPen(Qt::red, 0, Qt::DotLine));
        if (m_vertical)
            painter.drawLine(0, m_cursor, thickness, m_cursor);
        else
            painter.drawLine(m_cursor, 0, m_cursor, thickness);
    }
}

// Uses the pen, font and drawing helpers that paintEvent set up. It draws the border itself
// because paintEvent returns right after it.
void CScopeRuler::DrawLiveRulerScale(QPainter& painter, const std::function<void(int, bool)>& tick,
                                     const std::function<void(int, const QString&)>& label,
                                     int thickness, int length)
{
    // The image's edge on this ruler, scrolling included, as the view last told the frame.
    const int origin = OriginAlong();
    const LiveScaleInput in = m_frame->LiveScale();
    const bool calibrated = IsLiveCalibrated(in);
    for (const LiveRulerTick& t : LiveRulerTicks(in, m_vertical, origin, length)) {
        tick(t.position, t.isLong);
        if (!t.isLong)
            continue;
        // Uncalibrated labels are plain numbers; the exponent counts only with a calibration.
        QString s = calibrated ? RulerLabelText(t.label, t.exponent) : QString::number(t.label);
        if (calibrated && RulerLabelNeedsMarker(t.label, t.exponent))
            s += QStringLiteral(" (%1 10^%2)")
                     .arg(i18n_string(QStringLiteral("ids_mul")))
                     .arg(t.exponent);
        label(t.position, s);
    }
    if (m_vertical)
        painter.drawLine(thickness - 1, 0, thickness - 1, length);
    else
        painter.drawLine(0, thickness - 1, length, thickness - 1);
}

bool CScopeRuler::DragAllowed() const
{
    const CScopeView* view = m_frame->view();
    return view && view->image() && view->gridStyle() == GridUserLines;
}

void CScopeRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && m_frame->view()) {
        // The grid and unit menu; its commands go to this frame's view.
        std::unique_ptr<QMenu> menu(BuildGridContextMenu(m_frame->view(), this));
        menu->exec(event->globalPosition().toPoint());
        return;
    }
    // A press that cannot start a drag goes to the base class, whose default lets it pass on to
    // the parent.
    if (event->button() != Qt::LeftButton || !DragAllowed()) {
        QWidget::mousePressEvent(event);
        return;
    }
    CScopeView* view = m_frame->view();
    const QPoint p = event->position().toPoint();
    const int thickness = m_vertical ? width() : height();
    if (Across(p) <= 4 || Across(p) > thickness)
        return;
    const int reach = ScaleDpiX(4);
    const QPoint viewPos = view->mapTo(m_frame, QPoint(0, 0));
    const int start = m_vertical ? viewPos.y() - y() : viewPos.x() - x();
    // -2 means nothing was hit, -1 a new line; otherwise the view supplies the index.
    int index = -2;
    // The start is tested before the lines, so a press near it begins a new line even if an
    // existing one lies there.
    if (std::abs(Along(p) - start) <= reach) {
        index = -1; // a new line from the start of the scale
    } else {
        const QPoint me = mapToGlobal(QPoint(0, 0));
        const std::vector<int> marks = view->GetGridLineMarks(!m_vertical);
        // The first mark within reach wins. With the ruler at screen 300, a mark at 450 and a
        // press at 147, the distance is 3 and an unscaled reach of 4 takes it.
        for (size_t i = 0; i < marks.size(); ++i)
            if (std::abs(marks[i] - (m_vertical ? me.y() : me.x()) - Along(p)) <= reach) {
                // A place in the list of marks need not be the line's own index, so the view
                // translates it.
                index = view->GridLineIndexFromMark(int(i), !m_vertical);
                break;
            }
    }
    if (index == -2)
        return;
    m_dragging = true;
    m_dragIndex = index;
    m_dragLast = Along(p);
    view->BeginGridLineDrag(ToScreen(m_dragLast), !m_vertical);
    update();
}

void CScopeRuler::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (!m_dragging) {
        setCursor(DragAllowed() ? (m_vertical ? Qt::SizeVerCursor : Qt::SizeHorCursor)
                                : Qt::ArrowCursor);
        return;
    }
    m_dragLast = Along(p);
    m_frame->view()->TrackGridLineDrag(ToScreen(m_dragLast), !m_vertical);
    update();
}

void CScopeRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        // The line ends where the button was released, which may differ from the last move.
        // Releasing another button leaves the drag running.
        m_dragLast = Along(event->position().toPoint());
        EndDrag(true);
    }
}

void CScopeRuler::EndDrag(bool)
{
    m_dragging = false;
    // Here the view first gets the index chosen at the press, which tells it whether a new line or
    // an existing one was dragged.
    m_frame->view()->EndGridLineDrag(ToScreen(m_dragLast), m_dragIndex, !m_vertical);
    update();
}
