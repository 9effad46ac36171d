// Colours of the MDI tabs: one colour per tab in turn, a grey set in the dark theme.
#pragma once

#include <QColor>
#include <QProxyStyle>

#include <cstdint>
#include <vector>

// The dark theme is the UI style code 4 (Obsidian Black).
inline bool IsDarkUiStyle(int32_t code)
{
    return code == 4;
}

// The colours tabs take in turn outside the dark theme.
std::vector<QColor> DefaultTabColors();
// The dark theme's colours: 0x303030, 0x505050, 0x404040, 0x606060.
std::vector<QColor> DarkTabColors();

// The colours after a theme change: in the dark theme a set holding any colour that is not a
// grey becomes the dark set; in any other theme a set of greys only becomes the default set;
// everything else stays as it is.
std::vector<QColor> NextTabColors(const std::vector<QColor>& current, bool dark);

// Paints each tab of a tab bar in its colour (the current tab full, the others paler) and,
// in the dark theme, its text and close button in white.
class CMdiTabStyle : public QProxyStyle {
public:
    CMdiTabStyle();
    void setColors(std::vector<QColor> colors, bool dark);
    const std::vector<QColor>& colors() const { return m_colors; }
    bool dark() const { return m_dark; }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;

private:
    std::vector<QColor> m_colors;
    bool m_dark = false;
};
