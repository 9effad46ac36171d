// The line graph window.
#include "analysis/widgets/GraphCtrl.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <QApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Starts from the application's menu font, but forces normal weight.
QFont GraphFont()
{
    QFont font = QApplication::font("QMenu");
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

CGraphImpl::CGraphImpl(bool showStats, QWidget* parent) : QWidget(parent), m_model(showStats)
{
    // Qt no longer clears the background, so paintEvent must cover the whole widget in both of its
    // branches.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button are needed for the hand cursor over the plot.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    // Must precede SetFont(), which is given the ScreenDpi values.
    InitScreenDpi();
    m_model.SetFont(GraphFont(), ScreenDpi.horizontalDpi, ScreenDpi.verticalDpi);
    m_model.SetStatLabels(
        {i18n_string(QStringLiteral("ids_smax")), i18n_string(QStringLiteral("ids_smin")),
         i18n_string(QStringLiteral("ids_savg")), i18n_string(QStringLiteral("ids_sstd"))});
    m_model.SetClientSize(width(), height());
}

QSize CGraphImpl::sizeHint() const
{
    return QSize(ScaleDpiX(480), ScaleDpiY(240));
}

void CGraphImpl::Attach(QWidget* placeholder)
{
    if (!placeholder)
        return;
    QWidget* parent = placeholder->parentWidget();
    // setParent() hides a widget, which is why show() is called at the end.
    setParent(parent);
    setGeometry(placeholder->geometry());
    // replaceWidget() returns the placeholder's old layout item, which the caller then owns. It is
    // null if the placeholder was not in that layout, and deleting null does nothing.
    if (parent && parent->layout())
        delete parent->layout()->replaceWidget(placeholder, this);
    placeholder->hide();
    show();
    m_model.SetClientSize(width(), height());
}

PackedDibPtr CGraphImpl::RenderToDib()
{
    // A window that was never shown has had no resize event yet: take its size now.
    m_model.SetClientSize(width(), height());
    return m_model.RenderToDib();
}

void CGraphImpl::SetBackgroundColor(COLORREF colour)
{
    m_model.SetBackground(colour);
    update();
}

bool CGraphImpl::SetData(const int32_t* red, const int32_t* green, const int32_t* blue,
                         const int32_t* luma, int count, int maxLevel)
{
    const bool reset = m_model.SetData(red, green, blue, luma, count, maxLevel);
    // Refused data leaves the picture as it is, so no repaint is needed. The return value is the
    // model's reset flag and does not tell of a refusal.
    if (!m_model.LastSetDataRefused())
        update();
    return reset;
}

void CGraphImpl::ZoomOut(bool onX)
{
    m_model.ZoomOut(onX);
    update();
}

void CGraphImpl::ZoomIn(bool onX)
{
    if (m_model.ZoomIn(onX))
        update();
}

void CGraphImpl::SetShowStats(bool show)
{
    m_model.SetShowStats(show);
    update();
}

void CGraphImpl::BestFit()
{
    m_model.BestFit();
    update();
}

void CGraphImpl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const GraphMetrics& m = m_model.metrics();
    // The model renders only if some plot area remains between the margins; a smaller window is
    // just filled with the background.
    if (width() > m.marginLeft + m.marginRight && height() > m.marginTop + m.marginBottom)
        p.drawImage(0, 0, m_model.RenderImage()); // drawn off screen, copied in one step
    else
        p.fillRect(rect(), ToQColor(m_model.background()));
}

void CGraphImpl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_model.SetClientSize(width(), height());
    update();
}

QPoint CGraphImpl::clampToPlot(const QPoint& pos) const
{
    const GraphRect& plot = m_model.plotRect();
    // Right and bottom are exclusive, hence the - 1. The inner std::max keeps the upper bound from
    // falling below the lower one, which std::clamp requires: with left and right both 40 the
    // bounds are 40 and 40, not 40 and 39.
    return QPoint(std::clamp(pos.x(), plot.left, std::max(plot.left, plot.right - 1)),
                  std::clamp(pos.y(), plot.top, std::max(plot.top, plot.bottom - 1)));
}

void CGraphImpl::pan()
{
    // Works from the view saved at the press and the whole distance since then, not from the last
    // move, so rounding does not build up over a drag.
    m_model.SetView(GraphPan(m_saved, m_model.extent(), m_press.x(), m_press.y(), m_current.x(),
                             m_current.y(), m_model.plotRect()));
    update();
}

void CGraphImpl::updateCursor(const QPoint& pos)
{
    if (m_model.plotRect().contains(pos.x(), pos.y()))
        setCursor(m_dragging ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
    else
        setCursor(Qt::ArrowCursor);
}

void CGraphImpl::mousePressEvent(QMouseEvent* event)
{
    setFocus();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_model.plotRect().contains(pos.x(), pos.y())) {
        // A drag starts only inside the plot; this saved view is the base of each pan() until the
        // release.
        m_saved = m_model.view();
        m_press = m_current = pos;
        m_dragging = true;
        setCursor(Qt::ClosedHandCursor);
    }
}

void CGraphImpl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        m_current = clampToPlot(pos);
        pan();
        return;
    }
    updateCursor(pos);
}

void CGraphImpl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_current = clampToPlot(event->position().toPoint());
    // Cleared before updateCursor(), which would otherwise keep the closed hand. The last pan
    // still uses the release position.
    m_dragging = false;
    pan();
    // Takes the unclamped position, so a release outside the plot gives the arrow.
    updateCursor(event->position().toPoint());
}

void CGraphImpl::CancelMode()
{
    // The view stays where the last move left it; m_saved is not put back.
    m_dragging = false;
    update();
}

void CGraphImpl::changeEvent(QEvent* event)
{
    // If the window loses activation in mid-drag, the release may never arrive, so the drag ends
    // here.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_dragging)
        CancelMode();
    QWidget::changeEvent(event);
}

void CGraphImpl::wheelEvent(QWheelEvent* event)
{
    if (m_model.Wheel(event->angleDelta().y()))
        update();
    // Accepted even when the model did not change, so that the wheel does not go on to scroll a
    // parent.
    event->accept();
}
