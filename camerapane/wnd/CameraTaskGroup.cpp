// CCameraTaskGroup: caption button and task window of one pane group.
#include "camerapane/wnd/CameraTaskGroup.h"

#include <QToolButton>
#include <QVBoxLayout>

// Stacks a bold caption button over one task widget and hides or shows that widget when the
// caption is clicked. A click goes through setCollapsed first and calls onUserToggle afterwards,
// so the callback sees the new state and code that calls setCollapsed itself sets off no callback.
// releaseTask ends the pairing: the task moves to another parent and the group is left with its
// caption.
CCameraTaskGroup::CCameraTaskGroup(uint32_t id, const QString& caption, QWidget* task,
                                   QWidget* parent)
    : QWidget(parent), m_id(id), m_task(task), m_caption(new QToolButton(this))
{
    setObjectName(QStringLiteral("group%1").arg(id));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 2);
    layout->setSpacing(0);
    m_caption->setText(caption);
    m_caption->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_caption->setArrowType(Qt::DownArrow);
    m_caption->setAutoRaise(true);
    m_caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = m_caption->font();
    font.setBold(true);
    m_caption->setFont(font);
    layout->addWidget(m_caption);
    if (m_task) {
        m_task->setParent(this);
        layout->addWidget(m_task);
        m_task->show();
    }
    connect(m_caption, &QToolButton::clicked, this, [this] {
        setCollapsed(!m_collapsed);
        if (onUserToggle)
            onUserToggle();
    });
}

void CCameraTaskGroup::setCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    m_caption->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    if (m_task)
        m_task->setVisible(!collapsed);
}

QWidget* CCameraTaskGroup::releaseTask(QWidget* newParent)
{
    QWidget* task = m_task;
    if (task) {
        task->hide();
        task->setParent(newParent);
    }
    // With the pointer cleared, setCollapsed changes only the arrow and a second release returns
    // null.
    m_task = nullptr;
    return task;
}
