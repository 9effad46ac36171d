// The wheel guard of scrolled panes: a wheel turn over an unfocused box scrolls the pane.
#include "ui/widgets/WheelFocusGuard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The controls whose value a wheel turn would change.
bool TakesWheel(const QObject* o)
{
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o) ||
           (qobject_cast<const QAbstractSlider*>(o) && !qobject_cast<const QScrollBar*>(o));
}

} // namespace

void WheelFocusGuard::Install(QScrollArea* area)
{
    if (area && area->widget())
        new WheelFocusGuard(area);
}

WheelFocusGuard::WheelFocusGuard(QScrollArea* area) : QObject(area), m_area(area)
{
    Watch(area->widget());
}

void WheelFocusGuard::Watch(QWidget* widget)
{
    widget->installEventFilter(this);
    // A click still gives the focus; the wheel alone does not.
    if (TakesWheel(widget) && widget->focusPolicy() == Qt::WheelFocus)
        widget->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        Watch(child);
}

bool WheelFocusGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildPolished:
        // Panels are built and moved into the pane while it lives; a new control is whole
        // only once it is polished.
        if (QObject* child = static_cast<QChildEvent*>(event)->child();
            child && child->isWidgetType())
            Watch(static_cast<QWidget*>(child));
        break;
    case QEvent::Wheel:
        if (TakesWheel(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
            QApplication::sendEvent(m_area->viewport(), event);
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}
