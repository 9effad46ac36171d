// Auto-hidden docking panes: a pane leaves its dock area for a tab on a strip at the main
// window's edge; pointing at the tab slides the pane out over the window, a click elsewhere
// slides it back, and its pin button docks it where it was.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <vector>

class QAction;
class QDockWidget;
class QFrame;
class QMainWindow;
class QToolBar;
class QToolButton;
class QVariantAnimation;

class CAutoHidePanes : public QObject {
public:
    explicit CAutoHidePanes(QMainWindow* window);
    ~CAutoHidePanes() override;

    // The manager of the main window the pane belongs to; null when it has none.
    static CAutoHidePanes* Of(const QDockWidget* dock);

    bool IsAutoHidden(const QDockWidget* dock) const;
    // A docked pane goes to the strip of its side; false for a floating or hidden pane.
    bool AutoHide(QDockWidget* dock);
    // The pane docks again in the area it came from, with the width or height it had.
    void Restore(QDockWidget* dock);
    // Slides the pane out beside its strip (another shown pane slides back first).
    void SlideOut(QDockWidget* dock);
    // Slides the shown pane back; with animate false it goes at once.
    void SlideIn(bool animate = true);
    QDockWidget* shownPane() const;

    // The strip of a side (Qt::LeftDockWidgetArea ...), hidden while it holds no tab.
    QToolBar* strip(int area) const;
    // The sliding frame that holds a shown pane.
    QFrame* slider() const { return m_slider; }
    // Object names of the auto-hidden panes, for the workspace to keep.
    QStringList autoHiddenNames() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QPointer<QDockWidget> dock;
        int area = 0;
        int extent = 0; // width (left, right) or height (top, bottom) when docked
        QPointer<QToolButton> tab;
        QAction* action = nullptr; // the tab's place on its strip
    };
    Entry* find(const QDockWidget* dock);
    const Entry* find(const QDockWidget* dock) const;
    QRect slideRect(const Entry& e, int extent) const;
    void dropEntry(QDockWidget* dock);

    QMainWindow* m_window;
    std::vector<Entry> m_entries;
    QToolBar* m_strips[4] = {};
    QFrame* m_slider = nullptr;
    QToolButton* m_pin = nullptr;
    QPointer<QDockWidget> m_shown;
    QVariantAnimation* m_animation = nullptr;
};
