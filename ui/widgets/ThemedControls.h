// Wrappers that make standard controls follow the theme: attached to a control, they paint it
// themselves while the black style is active and leave it to the widget style otherwise.
#pragma once

#include <QComboBox>
#include <QHeaderView>
#include <QObject>
#include <QSize>

class QAbstractButton;

// Which wrapper a child control gets (or none).
enum class ThemedControlKind {
    None,
    PushButton,  // recoloured in the Office 2007 styles (CMFCButton)
    CheckBox,    // CVisualManagerCheckBoxButton
    RadioButton, // CVisualManagerRadioButton
    GroupBox,    // CVisualManagerGroupBox
    SpinButton,  // CVisualManagerSpinButtonCtrl
    Trackbar,    // no wrapper: repainted on a refresh
};
ThemedControlKind ClassifyChildControl(const QWidget* control);

// Base of the wrappers: an event filter on its control, owned by the themed dialog.
class CThemedControlWrapper : public QObject {
public:
    CThemedControlWrapper(QWidget* control, ThemedControlKind kind, QObject* owner);
    ~CThemedControlWrapper() override;
    ThemedControlKind kind() const { return m_kind; }
    QWidget* control() const { return m_control; }
    // Applies the active theme's colours (push buttons, spin buttons).
    virtual void Recolor();

    // The wrapper attached to a control, or null.
    static CThemedControlWrapper* AttachedTo(const QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Paints the control in the black style; false leaves the paint to the widget style.
    virtual bool Paint() { return false; }

private:
    QWidget* m_control;
    ThemedControlKind m_kind;
};

// Check boxes and radio buttons: glyph and text in the theme colours; disabled text grey with
// a light shadow offset by one pixel.
class CVisualManagerCheckBoxButton : public CThemedControlWrapper {
public:
    CVisualManagerCheckBoxButton(QAbstractButton* button, bool radio, QObject* owner);
    // Measured on first use: the style's indicator when the manager draws with the desktop
    // theme, else 13 x 13 scaled.
    QSize GlyphSize();
    // Resizes the button, in place, to its text plus glyph plus 4 scaled pixels.
    void FitButtonToText();

protected:
    bool Paint() override;

private:
    bool m_radio;
    QSize m_glyph;
};
using CVisualManagerRadioButton = CVisualManagerCheckBoxButton;

class CVisualManagerGroupBox : public CThemedControlWrapper {
public:
    CVisualManagerGroupBox(QWidget* group, QObject* owner);

protected:
    bool Paint() override;
};

// Push buttons get the face and text of the Office 2007 styles, the default colours otherwise.
class CMFCButtonWrapper : public CThemedControlWrapper {
public:
    CMFCButtonWrapper(QWidget* button, QObject* owner);
    void Recolor() override;
};

// Spin buttons draw their face in the theme background in every style.
class CVisualManagerSpinButtonCtrl : public CThemedControlWrapper {
public:
    CVisualManagerSpinButtonCtrl(QWidget* spin, QObject* owner);
    void Recolor() override;
};

// A combo box that draws its closed face in the black style: background, a frame in the text
// colour, the selected text and a white drop-down arrow.
class CVisualManagerComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A header whose text takes the theme text colour under the Office 2007 manager.
class CVisualManagerHeaderCtrl : public QHeaderView {
public:
    explicit CVisualManagerHeaderCtrl(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The check-box glyph size of owner-drawn check lists: the widget style's indicator when the
// visual manager draws with the desktop theme, else 13 x 13 scaled to the screen DPI.
QSize GetThemedCheckBoxSize(const QWidget* window);

// A check-box or radio glyph in rect. In the black style it is drawn here, a frame in the grey of
// disabled text around the window colour with the mark in the theme text colour (the widget
// style's own glyph vanishes on dark backgrounds); otherwise the widget style draws it.
class QStyle;
void DrawCheckGlyph(QPainter& painter, const QRect& rect, bool radio, bool checked, bool enabled,
                    const QWidget* widget);

// Draws text as a disabled owner-drawn control does: the button-highlight colour one pixel
// down and right, then the grey-text colour in place.
class QPainter;
void DrawThemedText(QPainter& painter, const QRect& rect, int flags, const QString& text,
                    bool enabled);
