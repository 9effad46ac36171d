// CGeneralPage: precision, label font size and colour, automatic names, unit symbols and hiding
// labels while shapes move. The page edits copies; Apply puts them into effect and redraws.
#pragma once

#include <QWidget>

#include <cstdint>

class CColorButton;
class QCheckBox;
class QComboBox;
class QSpinBox;

// The values of the page.
struct GeneralOptions {
    int32_t decimal = 2;
    int32_t fontSize = 16;
    uint32_t labelColor = 0x0000FF;
    bool autoName = true;
    bool unitSymbols = true;
    bool unitSpace = false;
    bool hideMoving = false;
};
// The program's current values.
GeneralOptions CurrentGeneralOptions();
// Stores the values (precision 0..6, font 4..144) and announces what changed: precision to the
// list and the property list, a new font size rebuilds the label font, "HideMoving" is written
// at once; every measurement view repaints. Returns true when the precision changed.
bool ApplyGeneralOptions(const GeneralOptions& o);

class CGeneralPage : public QWidget {
public:
    explicit CGeneralPage(QWidget* parent = nullptr);

    QComboBox* precision() const { return m_precision; }
    QSpinBox* fontSize() const { return m_fontSize; }
    CColorButton* colorButton() const { return m_color; }
    QCheckBox* autoName() const { return m_autoName; }
    QCheckBox* unitSymbols() const { return m_unit; }
    QCheckBox* unitSpace() const { return m_space; }
    QCheckBox* hideMoving() const { return m_hide; }

    GeneralOptions Values() const;
    bool OnApply();

private:
    QComboBox* m_precision;
    QSpinBox* m_fontSize;
    CColorButton* m_color;
    QCheckBox* m_autoName;
    QCheckBox* m_unit;
    QCheckBox* m_space;
    QCheckBox* m_hide;
};
