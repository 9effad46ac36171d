// Up-down arrows for a buddy edit.
#include "ui/widgets/SpinButtonCtrl.h"

#include "platform/win/ScreenDpi.h"

#include <QEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Stacks two arrow buttons that change the number in a separate line edit, the buddy. A click goes
// through Step to the virtual OnDeltaPos and then to the optional callback, while an event filter
// on the buddy keeps the enabled states equal.
CSpinButtonCtrl::CSpinButtonCtrl(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* b : {m_up, m_down}) {
        // Holding an arrow down repeats its click, and so the step; without focus the arrows leave
        // the cursor in the edit.
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(ScaleDpiX(16));
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        layout->addWidget(b);
    }
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

QSize CSpinButtonCtrl::sizeHint() const
{
    return QSize(ScaleDpiX(16), ScaleDpiY(22));
}

void CSpinButtonCtrl::SetRange32(int32_t low, int32_t high)
{
    m_low = low;
    m_high = high;
}

void CSpinButtonCtrl::SetBuddy(QLineEdit* buddy)
{
    // The buddy is not owned. The filter reports later changes only, so the present enabled state
    // is copied as well.
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy) {
        m_buddy->installEventFilter(this);
        setEnabled(m_buddy->isEnabled());
    }
}

bool CSpinButtonCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::EnabledChange)
        setEnabled(m_buddy->isEnabled());
    return QWidget::eventFilter(watched, event);
}

void CSpinButtonCtrl::Step(int delta)
{
    // Step is public, so a direct call must respect a disabled buddy too. The callback runs after
    // the text has changed, and also when clamping left the number as it was.
    if (m_buddy && !m_buddy->isEnabled())
        return;
    OnDeltaPos(delta);
    if (m_stepped)
        m_stepped();
}

void CSpinButtonCtrl::OnDeltaPos(int delta)
{
    if (!m_buddy)
        return;
    bool ok = false;
    const int64_t current = m_buddy->text().trimmed().toLongLong(&ok);
    const int64_t lo = std::min(m_low, m_high), hi = std::max(m_low, m_high);
    // In the range 0 to 100, a step up from "250" gives 251 and is clamped to 100; with unreadable
    // text and position 7, a step down gives 6. The 64-bit sum lets 2147483647 + 1 be clamped
    // instead of overflowing.
    const int64_t next = std::clamp<int64_t>((ok ? current : m_pos) + delta, lo, hi);
    m_pos = int32_t(next);
    m_buddy->setText(QString::number(next));
}
