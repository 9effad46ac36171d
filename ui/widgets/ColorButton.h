// A button that shows a colour and opens the colour popup to change it.
#pragma once

#include "platform/win/ColorRef.h"

#include <QPointer>
#include <QPushButton>

#include <functional>
#include <vector>

class CMFCColorPopupMenuEx;

class CColorButton : public QPushButton {
public:
    // The automatic entry is labelled "ids_default" with the given automatic colour; the other
    // entry "ids_colorbuttonother" opens the program's colour dialog; 10 palette columns.
    explicit CColorButton(COLORREF automaticColour, QWidget* parent = nullptr);

    // CLR_NONE selects the automatic colour.
    void SetColor(COLORREF colour, bool notify = false);
    COLORREF GetColor() const { return m_colour; }
    // The colour that shows: the automatic colour while the automatic entry is selected.
    COLORREF GetShownColor() const { return m_colour == CLR_NONE ? m_automatic : m_colour; }
    COLORREF GetAutomaticColor() const { return m_automatic; }
    // A colour equal to the automatic colour is shown as the automatic entry.
    void SetColorOrAutomatic(COLORREF colour);

    void SetPalette(std::vector<COLORREF> colours) { m_palette = std::move(colours); }
    const std::vector<COLORREF>& colorPalette() const { return m_palette; }
    void SetColumnsNumber(int columns) { m_columns = columns; }

    // Called after the user chose a colour.
    void setColorChanged(std::function<void(COLORREF)> changed);

    // Opens the popup under the button, or closes it when it is open.
    void OnShowColorPopup();
    CMFCColorPopupMenuEx* popup() const { return m_popup; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COLORREF m_automatic;
    COLORREF m_colour = CLR_NONE;
    std::vector<COLORREF> m_palette;
    int m_columns = 10;
    QPointer<CMFCColorPopupMenuEx> m_popup;
    std::function<void(COLORREF)> m_changed;
};
