// The preferences page of the grid's pen (style, width, colour) and the reticule colour, with the
// way to the grid preset manager.
#pragma once

#include "ui/widgets/PreferencesSheet.h"

class CColorButton;
class QComboBox;

class CGridPage : public CPreferencesPage {
public:
    explicit CGridPage(const PreferencesContext& context, QWidget* parent = nullptr);

    // Stores the pen in the Ruler section and tells every image window to redraw its grid.
    bool OnApply() override;

    QComboBox* styleCombo() const { return m_style; }
    QComboBox* widthCombo() const { return m_width; }
    CColorButton* gridColourButton() const { return m_gridColour; }
    CColorButton* reticuleColourButton() const { return m_reticuleColour; }

private:
    PreferencesContext m_context;
    QComboBox* m_style;
    QComboBox* m_width;
    CColorButton* m_gridColour;
    CColorButton* m_reticuleColour;
};

// Makes the page known to the preferences sheet under "CGridPage" (once at start-up).
void RegisterGridPage();

// Message 1136 to every image view: they read the grid pen again and repaint.
void RepaintAllViews();
