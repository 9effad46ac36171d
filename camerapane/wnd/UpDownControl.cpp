// CUpDownControl: arrows and arrow keys stepping a position.
#include "camerapane/wnd/UpDownControl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Turns arrow clicks and the buddy edit's Up and Down keys into calls of step(), which holds the
// position inside the range. With an integer buddy, step() first takes over what was typed, then
// moves, writes the text back and finally calls onStep. Setting the range or position from code
// does neither of the last two. Both arrows auto-repeat, so holding one keeps stepping.
CUpDownControl::CUpDownControl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(this);
    auto* down = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    down->setArrowType(Qt::DownArrow);
    up->setObjectName(QStringLiteral("up"));
    down->setObjectName(QStringLiteral("down"));
    up->setAutoRepeat(true);
    down->setAutoRepeat(true);
    for (QToolButton* b : {up, down}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void CUpDownControl::setRange(int64_t minimum, int64_t maximum)
{
    m_min = minimum;
    // A reversed range collapses to its minimum: 10 and 5 give 10..10, which keeps the bounds
    // valid for std::clamp.
    m_max = std::max(minimum, maximum);
    m_pos = std::clamp(m_pos, m_min, m_max);
}

void CUpDownControl::setPosition(int64_t position)
{
    m_pos = std::clamp(position, m_min, m_max);
}

void CUpDownControl::setBuddy(QLineEdit* edit, bool setBuddyInt)
{
    m_buddy = edit;
    m_buddyInt = setBuddyInt;
    if (edit)
        edit->installEventFilter(this);
}

void CUpDownControl::step(int delta)
{
    // A buddy that holds an integer is where the position is read from first.
    if (m_buddy && m_buddyInt) {
        bool ok = false;
        const qlonglong typed = m_buddy->text().trimmed().toLongLong(&ok);
        // Text that is no integer leaves the last position in force. In a range of 0..100, a typed
        // 120 counts as 100, so a step down gives 99.
        if (ok)
            m_pos = std::clamp<int64_t>(typed, m_min, m_max);
    }
    const int64_t next = std::clamp<int64_t>(m_pos + delta, m_min, m_max);
    if (next == m_pos)
        return;
    m_pos = next;
    if (m_buddy && m_buddyInt)
        m_buddy->setText(QString::number(m_pos));
    if (onStep)
        onStep(m_pos);
}

bool CUpDownControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed, so the edit does not handle it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
