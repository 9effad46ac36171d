// Builds QPalette and the style sheet of one theme colour table.
#include "ui/ThemePalette.h"

namespace {

// Turns one theme colour table into the two forms Qt takes: a palette for widgets in general and a
// style sheet for bars, pane captions and headers. ThemePalette fills its roles for the three
// colour groups and then repaints a few disabled ones, with Mix supplying in-between shades.
// ThemeStyleSheet appends its rules as text and writes the table's colours through CssColor.
// Neither keeps any state, so both results have to be built again when the table changes.
QColor Mix(COLORREF a, COLORREF b, int percentOfB)
{
    const QColor x = ToQColor(a), y = ToQColor(b);
    const auto mix = [percentOfB](int p, int q) {
        // Weighted average of one channel in whole numbers, rounded down: 255 and 240 at 50
        // percent give (12750 + 12000) / 100 = 247. A percentage within 0..100 keeps the result
        // between p and q, and so within 0..255.
        return (p * (100 - percentOfB) + q * percentOfB) / 100;
    };
    return QColor(mix(x.red(), y.red()), mix(x.green(), y.green()), mix(x.blue(), y.blue()));
}

} // namespace

QString CssColor(COLORREF c)
{
    // HexRgb leaves out alpha and puts red first, while a COLORREF holds red in its lowest byte,
    // so the raw number could not be printed instead.
    return ToQColor(c).name(QColor::HexRgb);
}

QPalette ThemePalette(const ThemeColorTable& t)
{
    QPalette p;
    const QColor face = ToQColor(t.face);
    // Lightness runs from 0 to 255: a face of (240, 240, 240) gives 240 and counts as light, (40,
    // 40, 40) gives 40 and counts as dark. This one test picks the bevel, tooltip and link colours
    // below.
    const bool dark = face.lightness() < 128;
    // Active and inactive get the same colours, so a window does not change its look when it loses
    // focus.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Window, face);
        p.setColor(g, QPalette::WindowText, ToQColor(t.faceText));
        p.setColor(g, QPalette::Base, ToQColor(t.window));
        p.setColor(g, QPalette::AlternateBase, Mix(t.window, t.face, 50));
        p.setColor(g, QPalette::Text, ToQColor(t.windowText));
        p.setColor(g, QPalette::Button, face);
        p.setColor(g, QPalette::ButtonText, ToQColor(t.faceText));
        p.setColor(g, QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::red));
        p.setColor(g, QPalette::Highlight, ToQColor(t.highlight));
        p.setColor(g, QPalette::HighlightedText, ToQColor(t.highlightText));
        p.setColor(g, QPalette::ToolTipBase, dark ? face.lighter(130) : QColor(255, 255, 225));
        p.setColor(g, QPalette::ToolTipText, dark ? ToQColor(t.faceText) : QColor(Qt::black));
        p.setColor(g, QPalette::PlaceholderText, ToQColor(t.grayText));
        // The bevel roles are scaled from the face where they are not plain white or black:
        // lighter(130) multiplies its brightness by 1.3, darker(160) divides it by 1.6. In a dark
        // theme Mid therefore lies above the face, in a light one below it.
        p.setColor(g, QPalette::Light, dark ? face.lighter(160) : QColor(Qt::white));
        p.setColor(g, QPalette::Midlight, dark ? face.lighter(130) : face.lighter(105));
        p.setColor(g, QPalette::Mid, dark ? face.lighter(115) : face.darker(130));
        p.setColor(g, QPalette::Dark, dark ? face.darker(150) : face.darker(160));
        p.setColor(g, QPalette::Shadow, dark ? QColor(0, 0, 0) : face.darker(300));
        p.setColor(g, QPalette::Link, dark ? QColor(110, 170, 240) : QColor(0, 102, 204));
    }
    const QColor gray = ToQColor(t.grayText);
    // These writes must follow the loop, which fills the disabled group too and would overwrite
    // them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, gray);
    p.setColor(QPalette::Disabled, QPalette::Text, gray);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, gray);
    // Half highlight and half face leaves a disabled selection visible but faint; its text keeps
    // the colour set in the loop.
    p.setColor(QPalette::Disabled, QPalette::Highlight, Mix(t.highlight, t.face, 50));
    return p;
}

QString ThemeStyleSheet(const ThemeColorTable& t)
{
    // Equal ends give a plain colour, otherwise a gradient from the top (stop 0) to the bottom
    // (stop 1). The header value below follows the same rule.
    const QString bar = t.barLight == t.barDark
                            ? CssColor(t.barLight)
                            : QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, "
                                             "stop:1 %2)")
                                  .arg(CssColor(t.barLight), CssColor(t.barDark));
    const QString header = t.headerStart == t.headerFinish
                               ? CssColor(t.headerStart)
                               : QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
                                                "%1, stop:1 %2)")
                                     .arg(CssColor(t.headerStart), CssColor(t.headerFinish));
    QString css;
    css +=
        QStringLiteral("QToolBar { background: %1; border: none; spacing: 2px; padding: 1px; }\n")
            .arg(bar);
    css += QStringLiteral("QToolBar QToolButton { color: %1; }\n"
                          "QToolBar QToolButton:disabled { color: %2; }\n")
               .arg(CssColor(t.barText), CssColor(t.toolbarDisabled));
    // The menu bar takes the light end alone, so it stays flat even where toolbars show a
    // gradient.
    css += QStringLiteral("QMenuBar { background: %1; color: %2; }\n"
                          "QMenuBar::item:disabled { color: %3; }\n")
               .arg(CssColor(t.barLight), CssColor(t.barText), CssColor(t.grayText));
    css += QStringLiteral("QDockWidget { color: %1; }\n"
                          "QDockWidget::title { background: %2; padding: 3px 4px; "
                          "text-align: left; border-bottom: 1px solid %3; }\n")
               .arg(CssColor(t.captionText), CssColor(t.captionActive), CssColor(t.border));
    // "%3" occurs twice and arg fills both places, so both borders share one colour.
    css +=
        QStringLiteral("QHeaderView::section { background: %1; color: %2; padding: 2px 4px; "
                       "border: none; border-right: 1px solid %3; border-bottom: 1px solid "
                       "%3; }\n"
                       "QHeaderView::section:hover { background: %4; }\n")
            .arg(header, CssColor(t.windowText), CssColor(t.border), CssColor(t.headerHighlight));
    css += QStringLiteral("QStatusBar { background: %1; color: %2; }\n"
                          "QStatusBar::item { border: none; }\n"
                          "QStatusBar QProgressBar { border: 1px solid %3; background: %4; "
                          "color: %2; text-align: center; }\n"
                          "QStatusBar QProgressBar::chunk { background: %5; }\n")
               .arg(CssColor(t.barLight), CssColor(t.barText), CssColor(t.border),
                    CssColor(t.window), CssColor(t.statusProgress));
    // Width applies to upright separators and height to level ones; both are needed for an equal
    // thickness.
    css += QStringLiteral("QMainWindow::separator { background: %1; width: 4px; height: 4px; }\n")
               .arg(CssColor(t.border));
    return css;
}
