// CVideoOverlaySheet: the marker geometry and marker text pages of the live overlay; OK writes
// both records to the capture library and tells the live window through the main frame (1926).
#pragma once

#include "platform/tesvik/MarkerSettings.h"
#include "ui/widgets/PreferencesSheet.h"
#include "video/LiveMessages.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;

inline constexpr uint32_t OverlayChangedMessage = LiveMsg::OverlayChanged;

// Picks a COLORREF with the colour dialog; "automatic" until one is chosen.
class CColourButton : public QWidget {
public:
    CColourButton(uint32_t automatic, QWidget* parent);
    void setColour(uint32_t colour);
    uint32_t colour() const { return m_chosen ? m_colour : m_automatic; }

private:
    void Choose();
    void Show();
    QPushButton* m_button;
    uint32_t m_automatic;
    uint32_t m_colour = 0;
    bool m_chosen = false;
};

class CMarkerGeoPage : public QWidget {
public:
    explicit CMarkerGeoPage(QWidget* parent);
    MarkerGeoSettings Apply();
    QComboBox* kindList() const { return m_kind; }

private:
    void LayoutForKind();
    MarkerGeoSettings m_record{};
    QComboBox* m_kind;
    CColourButton* m_colour;
    QCheckBox* m_scale;
    QSpinBox* m_size[4];
    QLabel* m_sizeLabel[4];
    QSpinBox* m_x;
    QSpinBox* m_y;
    QSpinBox* m_rotation;
};

// The overlay's text page: a page of the overlay sheet, and in the astronomy edition the Video
// page of the preferences too.
class CMarkerTxtPage : public CPreferencesPage {
public:
    CMarkerTxtPage(bool astronomy, QWidget* parent);
    MarkerTextSettings Apply();
    // Apply, then tells the live window through the main frame (1926, wParam 2).
    bool OnApply() override;
    QComboBox* positionList() const { return m_position; }

private:
    bool m_astronomy;
    QComboBox* m_position;
    QComboBox* m_fontSize;
    QComboBox* m_weight;
    QComboBox* m_background;
    QComboBox* m_scaleSize;
    QCheckBox* m_showScale;
    QCheckBox* m_showMagnification;
    CColourButton* m_scaleColour;
    QComboBox* m_date;
    CColourButton* m_dateColour;
    QCheckBox* m_showClarity;
    CColourButton* m_clarityColour;
};

class CVideoOverlaySheet : public QDialog {
public:
    CVideoOverlaySheet(bool astronomy, QWidget* parent);
    CMarkerGeoPage* geoPage() const { return m_geo; }
    CMarkerTxtPage* txtPage() const { return m_txt; }
    void accept() override;

private:
    QListWidget* m_pages;
    QStackedWidget* m_stack;
    CMarkerTxtPage* m_txt;
    CMarkerGeoPage* m_geo;
};

// Makes the text page known to the preferences sheet under "CMarkerTxtPage" (once at start-up).
void RegisterMarkerTxtPage();
