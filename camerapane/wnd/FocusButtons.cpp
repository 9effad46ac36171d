// Step buttons with an accelerating repeat, and value buttons drawn as text.
#include "camerapane/wnd/FocusButtons.h"

#include "camerapane/FocusValues.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {

constexpr int FirstRepeatMs = 1000;
constexpr int ShownCharacters = 15;

} // namespace

int32_t KeyboardRepeatSpeed()
{
    // Speed s repeats every 10000 / (10 s + 25) ms, that is 2.5 + s times a second.
    const double rate = QGuiApplication::styleHints()->keyboardAutoRepeatRate();
    if (!(rate > 0))
        return -1;
    return std::clamp(int32_t(std::lround(rate - 2.5)), 0, 31);
}

CRepeatButton::CRepeatButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setAutoRepeat(true);
    SetAutoRepeatDelay(FirstRepeatMs);
}

void CRepeatButton::SetAutoRepeatDelay(int ms)
{
    setAutoRepeatDelay(ms);
    setAutoRepeatInterval(ms);
}

void CRepeatButton::Accelerate()
{
    if (isDown())
        setAutoRepeatInterval(RepeatPeriodMs(KeyboardRepeatSpeed()));
}

void CRepeatButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    // The next hold starts slow again.
    setAutoRepeatInterval(autoRepeatDelay());
}

CAfButton::CAfButton(Qt::Alignment alignment, QWidget* parent)
    : QPushButton(parent), m_alignment(alignment)
{
    setAttribute(Qt::WA_Hover);
}

QString CAfButton::shownText() const
{
    return text().left(ShownCharacters);
}

void CAfButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void CAfButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void CAfButton::paintEvent(QPaintEvent* event)
{
    // Under the mouse it is a push button; otherwise the value on the panel's background.
    if (m_hovered && isEnabled()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QWidget* owner = parentWidget() ? parentWidget() : this;
    painter.fillRect(rect(), owner->palette().window());
    const QString shown = shownText();
    if (shown.isEmpty())
        return;
    painter.setFont(owner->font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::ButtonText));
    painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
}
