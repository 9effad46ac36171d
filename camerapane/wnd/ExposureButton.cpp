// CExposureButton: flat value text, a standard button while the mouse is over it.
#include "camerapane/wnd/ExposureButton.h"

#include <QPainter>

// The enter and leave events keep a hover flag and ask for a repaint when it changes; paintEvent
// picks the stock button or the flat text by that flag.
CExposureButton::CExposureButton(QWidget* parent) : QPushButton(parent) {}

void CExposureButton::paintEvent(QPaintEvent* event)
{
    // A disabled button stays flat even under the mouse.
    if (m_hover && isEnabled()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // Filled before the empty check, so that clearing the text also wipes the old value.
    painter.fillRect(rect(), palette().window());
    const QString value = text().left(127);
    if (value.isEmpty())
        return;
    // The parent's font makes the value match the panel's text.
    painter.setFont(parentWidget() ? parentWidget()->font() : font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, value);
}

void CExposureButton::enterEvent(QEnterEvent* event)
{
    if (!m_hover) {
        m_hover = true;
        update();
    }
    QPushButton::enterEvent(event);
}

void CExposureButton::leaveEvent(QEvent* event)
{
    if (m_hover) {
        m_hover = false;
        update();
    }
    QPushButton::leaveEvent(event);
}
