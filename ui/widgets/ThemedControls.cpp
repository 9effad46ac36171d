// Black-style painting of check boxes, radio buttons, group boxes and combo boxes.
#include "ui/widgets/ThemedControls.h"

#include "ui/ControlGeometry.h"
#include "ui/ThemeColors.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyleOption>
#include <QVariant>

namespace {

// Draws standard controls in the theme colours, either from an event filter attached to an
// existing control or from widgets that override their own paint event. A wrapper stores its
// pointer in a dynamic property of the control, under this key, so that it can be found again from
// the control alone. Paint events reach the wrapper first; while the black style is active its
// Paint() may take the event over, and otherwise the widget style draws. Push buttons and spin
// buttons are themed through their palettes instead, so their Recolor() has to be called again
// after a theme change.
const char* const WrapperProperty = "orbThemeWrapper";

QFont ControlFont(const QWidget* w)
{
    return w->font(); // a widget without its own font already inherits its parent's
}

} // namespace

// Goes by the Qt base class, so subclasses count too: a QDateEdit is a QAbstractSpinBox and gives
// SpinButton. A null control fails every cast and gives None.
ThemedControlKind ClassifyChildControl(const QWidget* control)
{
    if (qobject_cast<const QCheckBox*>(control))
        return ThemedControlKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(control))
        return ThemedControlKind::RadioButton;
    if (qobject_cast<const QPushButton*>(control))
        return ThemedControlKind::PushButton;
    if (qobject_cast<const QGroupBox*>(control))
        return ThemedControlKind::GroupBox;
    if (qobject_cast<const QAbstractSpinBox*>(control))
        return ThemedControlKind::SpinButton;
    if (qobject_cast<const QSlider*>(control))
        return ThemedControlKind::Trackbar;
    return ThemedControlKind::None;
}

QSize GetThemedCheckBoxSize(const QWidget* window)
{
    if (ActiveManagerDrawsWithThemes()) {
        // Without a window there is no widget style to ask, so the application's style gives the
        // metrics.
        const QStyle* style = window ? window->style() : QApplication::style();
        return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, window),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, window));
    }
    return DefaultGlyphSize();
}

void DrawCheckGlyph(QPainter& painter, const QRect& rect, bool radio, bool checked, bool enabled,
                    const QWidget* widget)
{
    if (!IsBlackStyleActive()) {
        QStyleOptionButton box;
        // Takes palette, font metrics and state from the whole widget; the lines below then
        // replace what belongs to the single glyph.
        if (widget)
            box.initFrom(widget);
        box.rect = rect;
        // The widget may be a list or tree with many glyphs: its hover, pressed or focus state
        // would otherwise show on every one of them.
        box.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_HasFocus);
        box.state |= checked ? QStyle::State_On : QStyle::State_Off;
        // The caller's flag wins over the widget's state, since a disabled item can sit in an
        // enabled tree.
        box.state.setFlag(QStyle::State_Enabled, enabled);
        const QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(radio ? QStyle::PE_IndicatorRadioButton : QStyle::PE_IndicatorCheckBox,
                             &box, &painter, widget);
        return;
    }
    const ThemeColorTable& t = ActiveThemeColors();
    const QColor frame = ToQColor(enabled ? t.grayText : t.border);
    const QColor mark = ToQColor(enabled ? GetThemeTextColor() : t.grayText);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A one-pixel pen is centred on its path, so the half-pixel inset makes the stroke cover whole
    // pixels. A 13 x 13 rect at 0 becomes 0.5 to 12.5, 12 wide, and the frame fills pixels 0 and
    // 12.
    const QRectF r = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(frame, 1));
    painter.setBrush(ToQColor(t.window));
    if (radio) {
        painter.drawEllipse(r);
        if (checked) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(mark);
            // The last two arguments are radii: for a 12-wide ring 12 / 4.5 gives about 2.7, a dot
            // some 5.3 pixels across.
            painter.drawEllipse(r.center(), r.width() / 4.5, r.height() / 4.5);
        }
    } else {
        painter.drawRoundedRect(r, 1.5, 1.5);
        if (checked) {
            // The stroke grows with the glyph: 12 / 7 gives about 1.7 pixels, and below a width of
            // 10.5 the floor of 1.5 applies.
            QPen pen(mark, std::max(1.5, r.width() / 7.0));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const QPolygonF tick(
                {QPointF(r.left() + r.width() * 0.22, r.top() + r.height() * 0.52),
                 QPointF(r.left() + r.width() * 0.42, r.top() + r.height() * 0.72),
                 QPointF(r.left() + r.width() * 0.78, r.top() + r.height() * 0.28)});
            painter.drawPolyline(tick);
        }
    }
    painter.restore();
}

void DrawThemedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                    bool enabled)
{
    const ThemeColorTable& t = ActiveThemeColors();
    if (enabled) {
        painter.setPen(ToQColor(GetThemeTextColor()));
        painter.drawText(rect, flags, text);
        return;
    }
    // The light copy has to be drawn first, so that the grey text lies over it and only the offset
    // edge shows. The painter is left with the last pen set here.
    painter.setPen(ToQColor(t.buttonHighlight));
    painter.drawText(rect.translated(1, 1), flags, text);
    painter.setPen(ToQColor(t.grayText));
    painter.drawText(rect, flags, text);
}

CThemedControlWrapper::CThemedControlWrapper(QWidget* control, ThemedControlKind kind,
                                             QObject* owner)
    : QObject(owner), m_control(control), m_kind(kind)
{
    // Stored as a QObject pointer because AttachedTo reads the variant back as exactly that type.
    control->setProperty(WrapperProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    control->installEventFilter(this);
    // The control may go before its dialog: forget it then.
    connect(control, &QObject::destroyed, this, [this] { m_control = nullptr; });
}

CThemedControlWrapper::~CThemedControlWrapper()
{
    // An invalid variant removes the dynamic property, so AttachedTo answers null instead of a
    // pointer to a destroyed wrapper. The event filter needs no removal, as Qt drops it with the
    // object.
    if (m_control)
        m_control->setProperty(WrapperProperty, QVariant());
}

CThemedControlWrapper* CThemedControlWrapper::AttachedTo(const QWidget* control)
{
    const QVariant v = control->property(WrapperProperty);
    // The cast is unchecked and relies on the constructor being the one place that puts an object
    // under this key. The control itself must not be null.
    return v.isValid() ? static_cast<CThemedControlWrapper*>(v.value<QObject*>()) : nullptr;
}

// Nothing to do for wrappers that read the theme colours at each paint; those that work through a
// palette override this.
void CThemedControlWrapper::Recolor() {}

bool CThemedControlWrapper::eventFilter(QObject* watched, QEvent* event)
{
    // The result of Paint() is the filter's result: true ends the event here and the control's own
    // paintEvent does not run, false lets it go on to the control.
    if (watched == m_control && event->type() == QEvent::Paint && IsBlackStyleActive())
        return Paint();
    return QObject::eventFilter(watched, event);
}

CVisualManagerCheckBoxButton::CVisualManagerCheckBoxButton(QAbstractButton* button, bool radio,
                                                           QObject* owner)
    : CThemedControlWrapper(
          button, radio ? ThemedControlKind::RadioButton : ThemedControlKind::CheckBox, owner),
      m_radio(radio)
{
}

QSize CVisualManagerCheckBoxButton::GlyphSize()
{
    // A default QSize is empty, which marks the size as not measured yet. The style has separate
    // metrics for radio buttons and check boxes, hence the two branches below.
    if (m_glyph.isEmpty()) {
        if (ActiveManagerDrawsWithThemes() && control()) {
            const QStyle* style = control()->style();
            m_glyph = m_radio ? QSize(style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth),
                                      style->pixelMetric(QStyle::PM_ExclusiveIndicatorHeight))
                              : QSize(style->pixelMetric(QStyle::PM_IndicatorWidth),
                                      style->pixelMetric(QStyle::PM_IndicatorHeight));
        } else {
            m_glyph = DefaultGlyphSize();
        }
    }
    return m_glyph;
}

void CVisualManagerCheckBoxButton::FitButtonToText()
{
    auto* button = qobject_cast<QAbstractButton*>(control());
    if (!button)
        return;
    const QString text = button->text().left(259);
    // Measures at most 259 characters in the control's font. The height is kept, so just the right
    // edge of the button moves.
    const int width = QFontMetrics(ControlFont(button)).horizontalAdvance(text);
    button->resize(FitButtonWidth(width, GlyphSize().width()), button->height());
}

bool CVisualManagerCheckBoxButton::Paint()
{
    auto* button = qobject_cast<QAbstractButton*>(control());
    if (!button)
        return false;
    QPainter p(button);
    const QRect client = button->rect();
    // The control's own painting is skipped, so the whole area has to be filled before anything is
    // drawn on it.
    p.fillRect(client, ToQColor(GetThemeBkColor()));
    const QRect glyph = ThemedGlyphRect(client, GlyphSize());
    // The horizontal place comes from the layout helper, the vertical one is centred here: a
    // 13-high glyph in a 20-high button starts at (20 - 13) / 2 = 3.
    const QRect box(glyph.left(), client.top() + (client.height() - GlyphSize().height()) / 2,
                    glyph.width(), GlyphSize().height());
    DrawCheckGlyph(p, box, m_radio, button->isChecked(), button->isEnabled(), button);
    p.setFont(ControlFont(button));
    const QRect textRect = ThemedButtonTextRect(client, glyph);
    // Shortened to the room left beside the glyph, so a long label ends in an ellipsis instead of
    // being cut off.
    const QString text =
        QFontMetrics(p.font()).elidedText(button->text(), Qt::ElideRight, textRect.width());
    DrawThemedText(p, textRect,
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                   text, button->isEnabled());
    return true;
}

CVisualManagerGroupBox::CVisualManagerGroupBox(QWidget* group, QObject* owner)
    : CThemedControlWrapper(group, ThemedControlKind::GroupBox, owner)
{
}

bool CVisualManagerGroupBox::Paint()
{
    auto* group = qobject_cast<QGroupBox*>(control());
    if (!group)
        return false;
    QPainter p(group);
    p.setFont(ControlFont(group));
    const QFontMetrics fm(p.font());
    const QString caption = group->title().left(63);
    QString shown = caption;
    // The caption is measured and drawn without mnemonic handling, so the markers go first:
    // "&Options" is shown as "Options".
    shown.remove(QLatin1Char('&'));
    const QSize captionSize(fm.horizontalAdvance(shown), fm.height());
    const QRect client = group->rect();
    // Both choices equal the font height, so a group without a caption has its frame at the same
    // height as one with a caption.
    const QRect frame =
        GroupBoxFrameRect(client, caption.isEmpty() ? fm.height() : captionSize.height());
    p.setPen(QPen(ToQColor(GetThemeTextColor()), 1));
    p.setBrush(Qt::NoBrush);
    // QPainter draws a one-pixel outline one pixel beyond the rect's width and height, so the rect
    // is made smaller by one to keep the right and bottom lines inside.
    p.drawRect(frame.adjusted(0, 0, -1, -1));
    if (!caption.isEmpty()) {
        const QRect captionRect = GroupBoxCaptionRect(client, captionSize);
        // Clears the piece of frame line behind the caption, so it has to come after the frame and
        // before the text.
        p.fillRect(captionRect, ToQColor(GetThemeBkColor()));
        p.setPen(ToQColor(GetThemeTextColor()));
        p.drawText(captionRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    return true;
}

CMFCButtonWrapper::CMFCButtonWrapper(QWidget* button, QObject* owner)
    : CThemedControlWrapper(button, ThemedControlKind::PushButton, owner)
{
}

void CMFCButtonWrapper::Recolor()
{
    QWidget* button = control();
    if (!button)
        return;
    // Starts from the application's palette and not from the button's current one, so that calling
    // this after leaving the Office 2007 styles brings the default colours back.
    QPalette p = QApplication::palette(button);
    if (IsOffice2007ManagerActive()) {
        // A disabled button keeps the greyed text of the palette.
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(g, QPalette::Button, ToQColor(GetThemeBkColor()));
            p.setColor(g, QPalette::ButtonText, ToQColor(GetThemeTextColor()));
        }
        p.setColor(QPalette::Disabled, QPalette::Button, ToQColor(GetThemeBkColor()));
    }
    button->setPalette(p);
}

CVisualManagerSpinButtonCtrl::CVisualManagerSpinButtonCtrl(QWidget* spin, QObject* owner)
    : CThemedControlWrapper(spin, ThemedControlKind::SpinButton, owner)
{
}

void CVisualManagerSpinButtonCtrl::Recolor()
{
    QWidget* spin = control();
    if (!spin)
        return;
    // Starts from the control's own palette and replaces a single role, so its other colours
    // survive.
    QPalette p = spin->palette();
    p.setColor(QPalette::Button, ToQColor(GetThemeBkColor()));
    spin->setPalette(p);
}

void CVisualManagerComboBox::paintEvent(QPaintEvent* event)
{
    if (!IsBlackStyleActive()) {
        QComboBox::paintEvent(event);
        return;
    }
    QPainter p(this);
    const ThemeColorTable& t = ActiveThemeColors();
    const QColor c = isEnabled() ? ToQColor(GetThemeTextColor()) : ToQColor(t.grayText);
    const ComboFace face = ThemedComboFace(rect());
    p.fillRect(face.frame, ToQColor(GetThemeBkColor()));
    p.setPen(QPen(c, 1));
    p.drawRect(face.frame.adjusted(0, 0, -1, -1));
    if (!face.drawContent)
        return;
    // With no entry selected the index is -1, and just the frame and the arrow are drawn.
    if (currentIndex() >= 0) {
        p.setFont(parentWidget() ? parentWidget()->font() : font());
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        if (!isEnabled()) {
            p.setPen(ToQColor(t.buttonHighlight));
            p.drawText(face.text.translated(1, 1), flags, currentText());
        }
        p.setPen(c);
        p.drawText(face.text, flags, currentText());
    }
    QStyleOption arrow;
    arrow.initFrom(this);
    // Insets the arrow by a quarter on each side: a 16-wide field leaves 8 pixels for it.
    arrow.rect = face.arrow.adjusted(face.arrow.width() / 4, face.arrow.height() / 4,
                                     -face.arrow.width() / 4, -face.arrow.height() / 4);
    const QColor arrowColor = isEnabled() ? QColor(Qt::white) : QColor(Qt::gray);
    // Which role colours the arrow depends on the widget style, so three candidates are set. They
    // must follow initFrom, which overwrites the palette.
    arrow.palette.setColor(QPalette::ButtonText, arrowColor);
    arrow.palette.setColor(QPalette::WindowText, arrowColor);
    arrow.palette.setColor(QPalette::Text, arrowColor);
    style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &p, this);
}

CVisualManagerHeaderCtrl::CVisualManagerHeaderCtrl(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent)
{
}

void CVisualManagerHeaderCtrl::paintEvent(QPaintEvent* event)
{
    // The header's text colour follows the theme only while the Office 2007 manager paints.
    QPalette p = palette();
    const QColor wanted = IsOffice2007ManagerActive()
                              ? ToQColor(GetThemeTextColor())
                              : QApplication::palette(this).color(QPalette::ButtonText);
    // Setting a palette asks for another repaint. The comparison ends that after one round;
    // without it every paint would cause the next.
    if (p.color(QPalette::ButtonText) != wanted) {
        p.setColor(QPalette::ButtonText, wanted);
        setPalette(p);
    }
    QHeaderView::paintEvent(event);
}
