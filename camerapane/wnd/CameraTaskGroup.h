// One collapsible group of the camera pane: a caption button over a single task window.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QToolButton;

class CCameraTaskGroup : public QWidget {
public:
    CCameraTaskGroup(uint32_t id, const QString& caption, QWidget* task, QWidget* parent);

    uint32_t id() const { return m_id; }
    QWidget* task() const { return m_task; }
    bool collapsed() const { return m_collapsed; }
    // Collapses or expands without telling anyone (the pane decides whom to notify).
    void setCollapsed(bool collapsed);
    QToolButton* caption() const { return m_caption; }
    // Gives the task back to the caller's parent before the group goes away.
    QWidget* releaseTask(QWidget* newParent);

    // Called after the user collapsed or expanded the group by its caption.
    std::function<void()> onUserToggle;

private:
    uint32_t m_id;
    QWidget* m_task;
    QToolButton* m_caption;
    bool m_collapsed = false;
};
