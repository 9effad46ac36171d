// Confining the pointer by moving it back on every move that left the rectangle.
#include "analysis/widgets/CursorConfinement.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

QPoint CursorConfinement::Apply(QWidget* control, const QPoint& local) const
{
    if (!m_rect || m_rect->contains(local))
        return local;
    const QPoint inside(std::clamp(local.x(), m_rect->left(), m_rect->right()),
                        std::clamp(local.y(), m_rect->top(), m_rect->bottom()));
    if (control)
        QCursor::setPos(control->mapToGlobal(inside));
    return inside;
}
