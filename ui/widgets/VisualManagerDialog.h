// The dialog base that follows the UI style: theme colours for every control and themed
// wrappers for its push buttons, check boxes, radio buttons, group boxes and spin controls.
#pragma once

#include <QDialog>

#include <vector>

class CThemedControlWrapper;

class CVisualManagerDialog : public QDialog {
public:
    explicit CVisualManagerDialog(QWidget* parent = nullptr);
    ~CVisualManagerDialog() override;

    // Themes one child: a wrapper is attached to a control that has none (push buttons,
    // check boxes, radio buttons, group boxes, spin boxes); a control that already has one
    // keeps it; push and spin buttons are recoloured; trackbars repaint on a refresh.
    void ThemeChildControl(QWidget* control, bool refresh);
    // Every descendant, as a derived dialog does once after building its layout (refresh
    // false) and a style change does again (refresh true).
    void ThemeChildControls(bool refresh);

    // The control-colour answer: text in the theme text colour on the theme background.
    void ApplyThemeColors();

    const std::vector<CThemedControlWrapper*>& wrappers() const { return m_wrappers; }

private:
    std::vector<CThemedControlWrapper*> m_wrappers; // Qt children of this dialog
};

// Enables or disables a window and, in the black style, repaints it at once; returns true
// when the window was disabled before (as EnableWindow reports it).
bool EnableWindowThemed(QWidget* window, bool enable);

// Resizes a themed check box or radio button to its text (FitButtonToText of its wrapper);
// nothing for other controls.
void FitButtonToText(QWidget* button);
