// Keeps the pointer inside a rectangle of a control while it drags, so a marker or point cannot
// be dragged away from the plot and the pointer stays where the dragged thing is.
#pragma once

#include <QPoint>
#include <QRect>

#include <optional>

class QWidget;

class CursorConfinement {
public:
    // From now on the pointer stays in local (the control's coordinates, edges included).
    void Confine(const QRect& local) { m_rect = local.normalized(); }
    void Release() { m_rect.reset(); }
    bool active() const { return m_rect.has_value(); }

    // The position a move to local stands for: local itself inside the rectangle; outside it,
    // the nearest point inside, where the pointer is moved back to.
    QPoint Apply(QWidget* control, const QPoint& local) const;

private:
    std::optional<QRect> m_rect;
};
