// Moving and removing the main toolbar's buttons with the mouse. While the toolbar is being
// customised, or with Alt held, a button pressed and dragged goes where it is let go on the
// bar, or leaves the bar when it is let go anywhere else; Esc or a still click changes
// nothing. While customising, clicks never reach the buttons (a menu button stays closed).
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QAction;
class QMouseEvent;
class QToolBar;
class QWidget;

// Where a button let go at a point of the bar goes: before the action under the point (after
// it when the point is in its far half), before the closing place when the point is on the
// bar's free room; off the bar when the point is outside it.
struct ToolbarDropPlace {
    bool onBar = false;
    QAction* before = nullptr; // null: the end of the bar
};
ToolbarDropPlace FindToolbarDropPlace(const QToolBar* bar, const QPoint& barPos,
                                      const QAction* endPlace);

class ToolbarButtonDrag : public QObject {
public:
    struct Hooks {
        std::function<bool()> customising;
        // The closing button's place: it neither moves nor takes buttons behind it.
        std::function<QAction*()> endPlace;
        std::function<void(QAction* moved, QAction* before)> move; // before null: the end
        std::function<void(QAction* removed)> remove;
        // A right click on the bar, also on a disabled button (which gets no menu of its own).
        std::function<void(const QPoint& globalPos)> contextMenu;
    };
    ToolbarButtonDrag(QToolBar* bar, Hooks hooks);
    ~ToolbarButtonDrag() override;

    bool dragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);
    bool onPress(QMouseEvent* event);
    void onMove(const QPoint& globalPos);
    void onRelease(const QPoint& globalPos);
    void endDrag();
    void showCursor(bool onBar);

    // The bar's widget part: the filter still sees its children's events while the bar is taken
    // apart, when it is no longer a toolbar. bar() is for the mouse's roads only.
    QToolBar* bar() const;
    QPointer<QWidget> m_bar;
    Hooks m_hooks;
    QPointer<QAction> m_pressed;
    QPoint m_pressPos; // global
    bool m_dragging = false;
    bool m_cursorShown = false;
    bool m_cursorOnBar = false;
};
