// Status-bar pane: icon and text in a row, a progress bar drawn under its text.
#include "app/StatusPane.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>

#include <algorithm>

CStatusPane::CStatusPane(uint32_t id, QWidget* parent) : QFrame(parent), m_id(id)
{
    setObjectName(QStringLiteral("pane%1").arg(id));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    m_icon = new QLabel;
    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->hide();
    m_text = new QLabel;
    m_text->setObjectName(QStringLiteral("text"));
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
}

void CStatusPane::setText(const QString& text)
{
    m_text->setText(text);
    // The stretching pane shows long texts (a recording's time, frames, file and free space)
    // whole: the panes beside it give way.
    if (m_minimum >= 0)
        setMinimumWidth(std::max(m_minimum, minimumSizeHint().width()));
    update();
}

void CStatusPane::setPreferredWidth(int width)
{
    m_preferred = width;
    setMaximumWidth(width);
    setMinimumWidth(std::min(width, 24));
    updateGeometry();
}

void CStatusPane::setStretching(int minimum)
{
    m_minimum = minimum;
    setMinimumWidth(std::max(m_minimum, minimumSizeHint().width()));
}

QSize CStatusPane::sizeHint() const
{
    const QSize base = QFrame::sizeHint();
    return m_preferred >= 0 ? QSize(m_preferred, base.height()) : base;
}

QSize CStatusPane::minimumSizeHint() const
{
    if (m_minimum < 0)
        return QFrame::minimumSizeHint();
    // Room for the icon, the whole text and the frame's margins.
    const QMargins margins = contentsMargins() + layout()->contentsMargins();
    int width = margins.left() + margins.right() + fontMetrics().horizontalAdvance(m_text->text());
    if (!m_icon->isHidden())
        width += m_icon->width() + layout()->spacing();
    return QSize(width + 2, QFrame::minimumSizeHint().height());
}

QString CStatusPane::text() const
{
    return m_text->text();
}

void CStatusPane::setIcon(const QPixmap& icon)
{
    if (icon.isNull()) {
        m_icon->clear();
        m_icon->hide();
    } else {
        m_icon->setPixmap(icon);
        m_icon->setFixedSize(icon.deviceIndependentSize().toSize());
        m_icon->setVisible(m_total <= 0);
    }
    update();
}

bool CStatusPane::hasIcon() const
{
    return !m_icon->pixmap().isNull();
}

QSize CStatusPane::iconSize() const
{
    return hasIcon() ? m_icon->pixmap().deviceIndependentSize().toSize() : QSize();
}

void CStatusPane::setProgress(int64_t total, int64_t value)
{
    m_total = total;
    m_value = std::clamp<int64_t>(value, 0, std::max<int64_t>(total, 0));
    // While the bar is shown the pane draws icon-less, with the text over the bar.
    m_text->setVisible(total <= 0);
    m_icon->setVisible(total <= 0 && hasIcon());
    update();
}

void CStatusPane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_total <= 0)
        return;
    QPainter painter(this);
    QStyleOptionProgressBar bar;
    bar.initFrom(this);
    bar.rect = contentsRect().adjusted(1, 1, -1, -1);
    bar.minimum = 0;
    bar.maximum = int(std::min<int64_t>(m_total, INT32_MAX));
    bar.progress = int(m_total > INT32_MAX ? m_value * INT32_MAX / m_total : m_value);
    bar.textVisible = false;
    style()->drawControl(QStyle::CE_ProgressBar, &bar, &painter, this);
    // The text again over the bar: centred, one line, in the pane's text colour.
    const QString text = m_text->text();
    if (!text.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

void CStatusPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    QFrame::mouseDoubleClickEvent(event);
    if (onDoubleClick)
        onDoubleClick(m_id);
}

void CStatusPane::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton && onRightClick)
        onRightClick(m_id, event->position().toPoint());
}
