// Colours of the MDI tabs: one colour per tab in turn, a grey set in the dark theme.
#pragma once

#include <QColor>
#include <QProxyStyle>

#include <vector>

// The colours tabs take in turn outside the dark theme.
std::vector<QColor> DefaultTabColors();
// The dark theme's colours: 0x303030, 0x505050, 0x404040, 0x606060.
std::vector<QColor> DarkTabColors();

// The colours after a theme change: in the dark theme a set holding any colour that is not a
// grey becomes the dark set; in any other theme a set of greys only becomes the default set;
// everything else stays as it is.
std::vector<QColor> NextTabColors(const std::vector<QColor>& current, bool dark);

// Paints each tab of a tab bar in its colour (the current tab full, the others paler), its
// text in the theme's tab text colour and, in the dark theme, its close button in that colour
// too.
class CMdiTabStyle : public QProxyStyle {
public:
    CMdiTabStyle();
    void setColors(std::vector<QColor> colors, bool dark, QColor text);
    const std::vector<QColor>& colors() const { return m_colors; }
    bool dark() const { return m_dark; }
    QColor textColor() const { return m_text; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    std::vector<QColor> m_colors;
    bool m_dark = false;
    QColor m_text = Qt::black;
};
