// The main frame's client area: document windows in tab groups, side by side or one above the
// other, each group a tabbed MDI area of its own.
#pragma once

#include <QList>
#include <QSplitter>

#include <functional>

class QMdiArea;
class QMdiSubWindow;

class CMdiTabGroups : public QSplitter {
public:
    explicit CMdiTabGroups(QWidget* parent = nullptr);
    ~CMdiTabGroups() override;

    // A new window goes into the group that holds the active one.
    QMdiSubWindow* addSubWindow(QWidget* content);
    // The active window of the group the user worked in last.
    QMdiSubWindow* activeSubWindow() const;
    QMdiSubWindow* currentSubWindow() const;
    void setActiveSubWindow(QMdiSubWindow* frame);
    // Every window, group by group.
    QList<QMdiSubWindow*> subWindowList() const;

    void setBackground(const QBrush& brush);
    QBrush background() const;

    int groupCount() const;
    QMdiArea* group(int index) const;
    QMdiArea* currentGroup() const { return m_current; }
    // -1 when the window is in none of the groups.
    int groupIndexOf(const QMdiSubWindow* frame) const;

    // A new horizontal tab group lies below the others, a new vertical one beside them; all
    // groups lie in one direction. The active window moves into the new group, so it needs a
    // companion in its own.
    enum class Place { Below, Beside };
    bool CanCreateGroup(Place place) const;
    bool CreateGroup(Place place);
    // step +1 moves the active window to the next group, -1 to the previous one.
    bool CanMoveToGroup(int step) const;
    bool MoveToGroup(int step);

    // Told the active window whenever it changes, null when there is none.
    std::function<void(QMdiSubWindow*)> onSubWindowActivated;
    // Told when a group was added or removed, or a window moved to another group.
    std::function<void()> onGroupsChanged;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMdiArea* addGroup(int index);
    void moveWindow(QMdiSubWindow* frame, QMdiArea* to);
    void onActivated(QMdiArea* area, QMdiSubWindow* frame);
    void makeCurrent(QMdiArea* area);
    void dropEmptyGroups();
    void announce(QMdiSubWindow* frame);
    void announceGroups();

    QMdiArea* m_current = nullptr;
    QBrush m_background;
    bool m_moving = false;
    bool m_announced = false;
};
