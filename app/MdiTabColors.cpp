// Tab colours of the MDI area and the style that paints them.
#include "app/MdiTabColors.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOptionTab>

#include <algorithm>

namespace {

// The palette helpers choose the tab colours for the light and dark looks, and the style paints
// the tabs with them. NextTabColors tells a dark palette from a coloured one only by whether its
// entries are grey. The style keeps the palette, the dark flag and the text colour that setColors
// gives it, and its two draw methods read them at each paint. Elements they don't handle go on to
// the base style.
bool IsGrey(const QColor& c)
{
    return c.red() == c.green() && c.green() == c.blue();
}

} // namespace

std::vector<QColor> DefaultTabColors()
{
    return {QColor(0x9c, 0xb8, 0xe4), QColor(0xf5, 0xd3, 0x7c), QColor(0xb7, 0xd3, 0x9a),
            QColor(0xef, 0xa8, 0xa4), QColor(0xc2, 0xae, 0xe0), QColor(0x9c, 0xcc, 0xc3),
            QColor(0xf2, 0xbc, 0x8c), QColor(0xd9, 0xb0, 0xc8)};
}

std::vector<QColor> DarkTabColors()
{
    return {QColor(0x30, 0x30, 0x30), QColor(0x50, 0x50, 0x50), QColor(0x40, 0x40, 0x40),
            QColor(0x60, 0x60, 0x60)};
}

std::vector<QColor> NextTabColors(const std::vector<QColor>& current, bool dark)
{
    // One coloured entry is enough for the dark look to replace the whole list, while the light
    // look replaces only a list that is grey throughout. An empty list counts as grey: it stays
    // empty in the dark and becomes the default colours in the light.
    if (dark)
        return std::all_of(current.begin(), current.end(), IsGrey) ? current : DarkTabColors();
    return std::all_of(current.begin(), current.end(), IsGrey) ? DefaultTabColors() : current;
}

// QProxyStyle takes ownership of its base style, so a new instance of the same name is made rather
// than passing the application's own.
CMdiTabStyle::CMdiTabStyle()
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name())),
      m_colors(DefaultTabColors())
{
}

void CMdiTabStyle::setColors(std::vector<QColor> colors, bool dark, QColor text)
{
    m_colors = std::move(colors);
    m_dark = dark;
    m_text = text;
}

void CMdiTabStyle::drawControl(ControlElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const
{
    const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option);
    if (element == CE_TabBarTabShape && tab && !m_colors.empty()) {
        // Colours repeat along the bar: with eight of them, tab 8 takes colour 0 again. A negative
        // index counts as 0.
        const QColor base = m_colors[size_t(std::max(tab->tabIndex, 0)) % m_colors.size()];
        const bool current = tab->state & State_Selected;
        const QColor fill = current ? base : (m_dark ? base.darker(125) : base.lighter(115));
        // The current tab starts two pixels higher than the others. The half pixels put the
        // one-pixel outline on pixel centres, which keeps it sharp under antialiasing.
        const QRectF r = QRectF(tab->rect).adjusted(0.5, current ? 0.5 : 2.5, -0.5, 0.5);
        QPainterPath shape;
        shape.moveTo(r.bottomLeft());
        shape.lineTo(r.left(), r.top() + 3);
        shape.quadTo(r.topLeft(), QPointF(r.left() + 3, r.top()));
        shape.lineTo(r.right() - 3, r.top());
        shape.quadTo(r.topRight(), QPointF(r.right(), r.top() + 3));
        // The path is left open, so the fill covers the whole tab but no outline is drawn along
        // its bottom edge.
        shape.lineTo(r.bottomRight());
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(m_dark ? fill.lighter(150) : fill.darker(140), 1));
        painter->setBrush(fill);
        painter->drawPath(shape);
        painter->restore();
        return;
    }
    if (element == CE_TabBarTabLabel && tab) {
        // The option is const, so the text colour goes into a copy, and the base style still lays
        // out and draws the label.
        QStyleOptionTab themed(*tab);
        themed.palette.setColor(QPalette::WindowText, m_text);
        themed.palette.setColor(QPalette::ButtonText, m_text);
        QProxyStyle::drawControl(element, &themed, painter, widget);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void CMdiTabStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget) const
{
    // The close buttons are drawn in the tab text colour on the dark tabs. (The scroll buttons
    // keep the look of the program's buttons, on which light arrows would not show.)
    if (m_dark && element == PE_IndicatorTabClose) {
        const QRectF box = option->rect;
        // The cross takes 45% of the shorter side, centred: 7.2 pixels in a 16-pixel box.
        const double side = std::min(box.width(), box.height()) * 0.45;
        const QRectF r(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option->state & State_MouseOver)
            painter->fillRect(option->rect, QColor(255, 255, 255, 40));
        painter->setPen(QPen(m_text, 1.5, Qt::SolidLine, Qt::RoundCap));
        painter->drawLine(r.topLeft(), r.bottomRight());
        painter->drawLine(r.topRight(), r.bottomLeft());
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}
