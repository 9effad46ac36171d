// The colour button and its popup.
#include "ui/widgets/ColorButton.h"

#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/ColorTables.h"
#include "ui/widgets/ColorPopupMenu.h"

#include <QStyleOptionButton>
#include <QStylePainter>

// Draws a push button as a colour swatch with a down arrow, and a click opens or closes the colour
// popup below it. The stored colour may be CLR_NONE, which stands for the automatic colour;
// painting goes through GetShownColor to resolve it. The popup is built anew for each opening from
// the current colour, palette and column count.
CColorButton::CColorButton(COLORREF automaticColour, QWidget* parent)
    : QPushButton(parent), m_automatic(automaticColour)
{
    connect(this, &QPushButton::clicked, this, [this] { OnShowColorPopup(); });
}

void CColorButton::SetColor(COLORREF colour, bool notify)
{
    // Stored before the callback runs, so GetColor already returns the new colour there.
    m_colour = colour;
    update();
    if (notify && m_changed)
        m_changed(colour);
}

void CColorButton::SetColorOrAutomatic(COLORREF colour)
{
    // Never notifies, since SetColor's notify argument is left at false.
    SetColor(colour == m_automatic ? CLR_NONE : colour);
}

void CColorButton::setColorChanged(std::function<void(COLORREF)> changed)
{
    m_changed = std::move(changed);
}

void CColorButton::OnShowColorPopup()
{
    if (m_popup) {
        m_popup->close();
        m_popup = nullptr;
        return;
    }
    // An empty palette is filled on the first opening and kept from then on.
    if (m_palette.empty())
        m_palette = DefaultColorPalette();
    ColorBarSetup setup;
    setup.colours = m_palette;
    setup.current = m_colour;
    setup.automaticLabel = i18n_string(QStringLiteral("ids_default"));
    setup.otherLabel = i18n_string(QStringLiteral("ids_colorbuttonother"));
    setup.columns = m_columns;
    setup.automaticColour = m_automatic;
    m_popup = new CMFCColorPopupMenuEx(this, setup, this);
    m_popup->ShowAt(mapToGlobal(rect().bottomLeft()));
    // A popup that did not stay open is forgotten, so the next click opens one instead of closing.
    if (!m_popup->isVisible())
        m_popup = nullptr;
}

QSize CColorButton::sizeHint() const
{
    return QSize(ScaleDpiX(56), QPushButton::sizeHint().height());
}

void CColorButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    const int arrow = ScaleDpiX(10);
    // The right side also gives up room for the arrow: unscaled, a content width of 50 leaves 50 -
    // 2 - 14 = 34.
    QRect swatch =
        content.adjusted(ScaleDpiX(2), ScaleDpiY(3), -arrow - ScaleDpiX(4), -ScaleDpiY(3));
    p.fillRect(swatch, isEnabled() ? ToQColor(GetShownColor()) : palette().color(QPalette::Window));
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
    QStyleOption a;
    a.initFrom(this);
    a.rect = QRect(content.right() - arrow, content.center().y() - arrow / 2, arrow, arrow);
    p.drawPrimitive(QStyle::PE_IndicatorArrowDown, a);
}
