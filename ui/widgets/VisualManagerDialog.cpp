// Theme colours and control wrappers of the themed dialog base.
#include "ui/widgets/VisualManagerDialog.h"

#include "ui/ThemeColors.h"
#include "ui/widgets/ThemedControls.h"
#include "ui/widgets/UiStyleSwitch.h"

#include <QAbstractButton>

// Keeps a dialog and its child controls in the current theme's colours. The constructor colours
// the dialog itself and registers a listener that, on a style change, recolours it and then walks
// its descendants. The first walk is left to the derived dialog, whose controls do not exist yet
// at this point. The walk classifies each control, finds or creates its wrapper and has the
// wrapper recolour it.
CVisualManagerDialog::CVisualManagerDialog(QWidget* parent) : QDialog(parent)
{
    ApplyThemeColors();
    AddThemeListener(this, [this] {
        ApplyThemeColors();
        ThemeChildControls(true);
    });
}

CVisualManagerDialog::~CVisualManagerDialog() = default;

void CVisualManagerDialog::ApplyThemeColors()
{
    // Starting from the present palette keeps the roles that are not set below.
    QPalette p = palette();
    const QColor bk = ToQColor(GetThemeBkColor());
    const QColor text = ToQColor(GetThemeTextColor());
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Window, bk);
        p.setColor(g, QPalette::Base, bk);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Text, text);
    }
    // Disabled text colours are left alone, so a disabled entry does not take on the theme's
    // normal text colour.
    p.setColor(QPalette::Disabled, QPalette::Window, bk);
    p.setColor(QPalette::Disabled, QPalette::Base, bk);
    setPalette(p);
    setAutoFillBackground(true);
}

void CVisualManagerDialog::ThemeChildControl(QWidget* control, bool refresh)
{
    if (!control)
        return;
    const ThemedControlKind kind = ClassifyChildControl(control);
    if (kind == ThemedControlKind::None)
        return;
    if (kind == ThemedControlKind::Trackbar) {
        if (refresh) {
            // Toggling the state makes the trackbar repaint in the new colours.
            const bool enabled = control->isEnabled();
            control->setEnabled(!enabled);
            control->setEnabled(enabled);
        }
        return;
    }
    CThemedControlWrapper* wrapper = CThemedControlWrapper::AttachedTo(control);
    // A repeated walk finds the wrapper attached earlier, so a control does not collect a second
    // one.
    if (!wrapper) {
        switch (kind) {
        case ThemedControlKind::PushButton:
            wrapper = new CMFCButtonWrapper(control, this);
            break;
        case ThemedControlKind::CheckBox:
        case ThemedControlKind::RadioButton:
            // The cast is unchecked: it relies on ClassifyChildControl giving these two kinds only
            // to QAbstractButton objects.
            wrapper =
                new CVisualManagerCheckBoxButton(static_cast<QAbstractButton*>(control),
                                                 kind == ThemedControlKind::RadioButton, this);
            break;
        case ThemedControlKind::GroupBox:
            wrapper = new CVisualManagerGroupBox(control, this);
            break;
        case ThemedControlKind::SpinButton:
            wrapper = new CVisualManagerSpinButtonCtrl(control, this);
            break;
        default:
            return;
        }
        m_wrappers.push_back(wrapper);
    } else if (wrapper->kind() != kind) {
        return; // another object drives this control: left alone
    }
    wrapper->Recolor();
    control->update();
}

void CVisualManagerDialog::ThemeChildControls(bool refresh)
{
    // The list is complete before the loop starts, so objects created by the wrappers during the
    // walk are not visited.
    for (QWidget* child : findChildren<QWidget*>())
        ThemeChildControl(child, refresh);
}

bool EnableWindowThemed(QWidget* window, bool enable)
{
    if (!window)
        return false;
    const bool wasDisabled = !window->isEnabled();
    window->setEnabled(enable);
    if (IsBlackStyleActive())
        window->update();
    return wasDisabled;
}

void FitButtonToText(QWidget* button)
{
    // A null button, a control without a wrapper and a wrapper of another class all end as a null
    // pointer here.
    if (auto* wrapper = dynamic_cast<CVisualManagerCheckBoxButton*>(
            button ? CThemedControlWrapper::AttachedTo(button) : nullptr))
        wrapper->FitButtonToText();
}
