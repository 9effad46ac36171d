// Boxes and sliders in a scrolled pane take the mouse wheel only when they have the keyboard
// focus; otherwise the wheel scrolls the pane, as the user scrolling past them expects.
#pragma once

#include <QObject>

class QScrollArea;

class WheelFocusGuard : public QObject {
public:
    // Guards every combo box, spin box and slider inside the area's content, those added later
    // included. The guard lives with the area.
    static void Install(QScrollArea* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelFocusGuard(QScrollArea* area);
    void Watch(QWidget* widget);

    QScrollArea* m_area;
};
