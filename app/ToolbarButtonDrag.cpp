// Moving and removing the main toolbar's buttons with the mouse.
#include "app/ToolbarButtonDrag.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QToolBar>
#include <QWidget>

namespace {

// The bar's action whose widget holds the point; QToolBar::actionAt misses a box whose own
// parts (an edit field) lie under the point.
QAction* ActionAtBarPoint(const QToolBar* bar, const QPoint& barPos)
{
    // An action may have no widget, and a hidden widget's geometry may still cover the point, so
    // both are passed over.
    for (QAction* a : bar->actions())
        if (const QWidget* w = bar->widgetForAction(a);
            w && w->isVisible() && w->geometry().contains(barPos))
            return a;
    return nullptr;
}

} // namespace

// The half of the button decides the side. On a horizontal bar, a button spanning x 40 to 63 has
// its centre at 51: a drop at 51 goes before it, a drop at 52 before the next action.
ToolbarDropPlace FindToolbarDropPlace(const QToolBar* bar, const QPoint& barPos,
                                      const QAction* endPlace)
{
    if (!bar || !bar->rect().contains(barPos))
        return {};
    QAction* under = ActionAtBarPoint(bar, barPos);
    // The closing place counts as free room: before is null, which stands for the end.
    if (!under || under == endPlace)
        return {true, nullptr};
    const QWidget* widget = bar->widgetForAction(under);
    if (!widget)
        return {true, under};
    const QPoint centre = widget->geometry().center();
    const bool farHalf =
        bar->orientation() == Qt::Horizontal ? barPos.x() > centre.x() : barPos.y() > centre.y();
    if (!farHalf)
        return {true, under};
    const QList<QAction*> actions = bar->actions();
    const qsizetype next = actions.indexOf(under) + 1;
    // Past the last action there is no next one, so the end is returned. If the next one is
    // endPlace, it is returned as before, and the button still lands ahead of it.
    return {true, next < actions.size() ? actions[next] : nullptr};
}

// The bar is the QObject parent, so this object is deleted with it. Widgets present now are
// watched here; those added later are picked up through ChildAdded.
ToolbarButtonDrag::ToolbarButtonDrag(QToolBar* bar, Hooks hooks)
    : QObject(bar), m_bar(bar), m_hooks(std::move(hooks))
{
    watch(bar);
    for (QWidget* child : bar->findChildren<QWidget*>())
        watch(child);
}

// Override cursors are stacked for the whole program, so one left behind would outlive the drag.
ToolbarButtonDrag::~ToolbarButtonDrag()
{
    if (m_cursorShown)
        QApplication::restoreOverrideCursor();
}

QToolBar* ToolbarButtonDrag::bar() const
{
    return static_cast<QToolBar*>(m_bar.data());
}

void ToolbarButtonDrag::watch(QObject* object)
{
    // ChildAdded can come while the child is still being built, so only its widget flag is asked.
    // Watching a widget twice does no harm: Qt moves an installed filter to the front instead of
    // adding it again.
    if (object && object->isWidgetType())
        object->installEventFilter(this);
}

bool ToolbarButtonDrag::eventFilter(QObject* watched, QEvent* event)
{
    // While dragging the filter also sees the whole program's events (for Esc); only the
    // bar's own widgets count for everything else.
    const auto* widget = qobject_cast<const QWidget*>(watched);
    const bool ofBar = m_bar && widget && (widget == m_bar || m_bar->isAncestorOf(widget));
    // Past this line, an event other than a key press has a non-null widget and a live m_bar,
    // which the mouse cases rely on.
    if (event->type() != QEvent::KeyPress && !ofBar)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded:
        // Buttons come and go with the bar's actions; a box's own parts come after it.
        watch(static_cast<QChildEvent*>(event)->child());
        return false;
    case QEvent::ContextMenu:
        if (!m_hooks.contextMenu)
            return false;
        m_hooks.contextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::KeyPress:
        // Esc is taken only during a drag; otherwise keys go on to the bar's edit fields.
        if (m_dragging && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            endDrag();
            return true;
        }
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        if (widget->window() != m_bar->window())
            return false; // a box's drop-down list
        return onPress(static_cast<QMouseEvent*>(event));
    }
    case QEvent::MouseMove:
        // Without a press taken by onPress, moves pass through. After one, Qt keeps sending them
        // to the pressed widget, even with the pointer off the bar.
        if (!m_pressed)
            return false;
        onMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        if (!m_pressed)
            return false;
        // Releases of other buttons are swallowed while the press lasts, but only the left one
        // ends it.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            onRelease(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    default:
        return false;
    }
}

// Returns true when the press is kept from the button. Free room, separators and the closing place
// keep their normal behaviour. The point is mapped from global coordinates because the event may
// belong to any child of the bar.
bool ToolbarButtonDrag::onPress(QMouseEvent* event)
{
    const QPoint global = event->globalPosition().toPoint();
    QAction* under = ActionAtBarPoint(bar(), m_bar->mapFromGlobal(global));
    const QAction* end = m_hooks.endPlace ? m_hooks.endPlace() : nullptr;
    if (!under || under == end || under->isSeparator())
        return false;
    // Outside the customising mode Alt alone allows a drag, and its press is swallowed too, so an
    // Alt click runs no command.
    const bool customising = m_hooks.customising && m_hooks.customising();
    const bool alt = event->modifiers().testFlag(Qt::AltModifier);
    if (!customising && !alt)
        return false;
    // While customising a click never runs a command or opens a button's menu.
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
        endDrag(); // a drag whose release never came
        m_pressed = under;
        m_pressPos = global;
    }
    return true;
}

void ToolbarButtonDrag::onMove(const QPoint& globalPos)
{
    if (!m_dragging) {
        // manhattanLength adds both axes: with a start distance of 10, 6 right and 4 down is
        // enough. Once started, moving back to the press point does not undo the drag.
        if ((globalPos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_dragging = true;
        qApp->installEventFilter(this); // Esc ends the drag wherever the focus is
    }
    const bool onBar = m_bar && m_bar->rect().contains(m_bar->mapFromGlobal(globalPos));
    showCursor(onBar);
}

void ToolbarButtonDrag::onRelease(const QPoint& globalPos)
{
    // endDrag clears both members, so they are copied first.
    const QPointer<QAction> moved = m_pressed;
    const bool dragged = m_dragging;
    endDrag();
    if (!dragged || !moved || !m_bar)
        return;
    const QAction* end = m_hooks.endPlace ? m_hooks.endPlace() : nullptr;
    const ToolbarDropPlace place =
        FindToolbarDropPlace(bar(), m_bar->mapFromGlobal(globalPos), end);
    // The actions may be deleted before the queued call runs, so they are held by QPointer; the
    // call itself is dropped if this object is deleted first.
    const QPointer<QAction> before = place.before;
    // After this event: the button's widget that gets it goes with the move.
    QMetaObject::invokeMethod(
        this,
        [this, moved, before, place] {
            if (!moved)
                return;
            if (!place.onBar) {
                if (m_hooks.remove)
                    m_hooks.remove(moved);
            } else if (m_hooks.move && moved != before) {
                // A drop on the near half of the button itself gives moved equal to before and
                // changes nothing. A before deleted in the meantime reads as null, so the button
                // goes to the end.
                m_hooks.move(moved, place.before ? before.data() : nullptr);
            }
        },
        Qt::QueuedConnection);
}

// May be called in any state: the filter and the cursor are taken back only if they were set,
// which keeps the cursor stack balanced.
void ToolbarButtonDrag::endDrag()
{
    if (m_dragging)
        qApp->removeEventFilter(this);
    m_pressed = nullptr;
    m_dragging = false;
    if (m_cursorShown) {
        QApplication::restoreOverrideCursor();
        m_cursorShown = false;
    }
}

void ToolbarButtonDrag::showCursor(bool onBar)
{
    // Called for each move of a drag, so the picture is made anew only when the pointer crosses
    // the bar's edge.
    if (m_cursorShown && onBar == m_cursorOnBar)
        return;
    // The button follows the pointer; off the bar it is crossed out, as it leaves the bar.
    QPixmap picture;
    if (QWidget* button = m_bar ? bar()->widgetForAction(m_pressed) : nullptr)
        picture = button->grab();
    QCursor cursor(onBar ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
    if (!picture.isNull()) {
        if (!onBar) {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(200, 0, 0), 3));
            const QRectF r = QRectF(picture.rect()).adjusted(3, 3, -3, -3);
            painter.drawLine(r.topLeft(), r.bottomRight());
            painter.drawLine(r.topRight(), r.bottomLeft());
        }
        cursor = QCursor(picture, 0, 0);
    }
    // Changing replaces the top of the cursor stack; setting again would push a second cursor, and
    // the single restore in endDrag would leave one behind.
    if (m_cursorShown)
        QApplication::changeOverrideCursor(cursor);
    else
        QApplication::setOverrideCursor(cursor);
    m_cursorShown = true;
    m_cursorOnBar = onBar;
}
