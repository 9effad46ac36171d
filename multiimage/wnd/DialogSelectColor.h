// The dye colour dialogs: CDialogSelectColor, CDialogAddImage, and their hue strip and swatches.
#pragma once

#include "multiimage/composite/HueStrip.h"

#include <QDialog>
#include <QPushButton>
#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;

// The 360 hues of a base colour, one column each, stretched over the control.
class CGradient : public QWidget {
public:
    explicit CGradient(QWidget* parent = nullptr);
    void SetBaseColor(uint32_t colour);
    const HueColors& colors() const { return m_colors; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HueColors m_colors{};
};

// A push button showing a colour inside a 3-pixel frame.
class CExtraColorButton : public QPushButton {
public:
    explicit CExtraColorButton(QWidget* parent = nullptr);
    void SetColor(uint32_t colour);
    uint32_t color() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_colour = 0xC0C0C0;
};

// "%s: %03d, %s: %03d, %s: %03d" with the localised red, green and blue names.
QString FormatRgbText(uint32_t colour);

class CDialogSelectColor : public QDialog {
public:
    // withBackground: the "Add Image" template with its "Background" check box.
    CDialogSelectColor(uint32_t colour, const QString& dyeName, QWidget* parent = nullptr,
                       bool withBackground = false);

    uint32_t colour() const { return m_colour; }
    QString dyeName() const { return m_dyeName; }
    int changeSource() const { return m_changeSource; }
    int huePosition() const { return m_huePosition; }
    int dyeIndex() const { return m_dyeIndex; }
    QComboBox* dyeCombo() const { return m_dyes; }
    QSlider* hueSlider() const { return m_slider; }
    QString selectedText() const;
    // The fixed-colour button of a control id (1174 …), null for another id.
    QPushButton* fixedButton(int id) const;

    void accept() override;

protected:
    void UpdateColorDisplay();
    QCheckBox* m_backgroundBox = nullptr;
    std::vector<QWidget*> m_colourControls; // disabled while "Background" is checked

private:
    void OnHue(int position);
    void OnFixed(uint32_t colour);
    void OnDye(int index);

    uint32_t m_colour;
    uint32_t m_initial;
    QString m_dyeName;
    int m_changeSource = 0;
    int m_huePosition = 0;
    int m_dyeIndex = -1;
    CGradient* m_strip;
    QSlider* m_slider;
    CExtraColorButton* m_selected;
    CExtraColorButton* m_current;
    CExtraColorButton* m_dyeSwatch;
    QLineEdit* m_selectedText;
    QLineEdit* m_currentText;
    QComboBox* m_dyes;
    std::vector<std::pair<int, QPushButton*>> m_fixed;
    bool m_updating = false;
};

class CDialogAddImage : public CDialogSelectColor {
public:
    CDialogAddImage(uint32_t colour, const QString& dyeName, bool backgroundAllowed,
                    bool background, QWidget* parent = nullptr);
    bool background() const { return m_background; }
    QCheckBox* backgroundBox() const { return m_backgroundBox; }

private:
    void ApplyBackgroundRule();
    bool m_background;
};

// Runs CDialogSelectColor; the chosen colour (its dye name in dyeName when given), or -1.
int64_t SelectDyeColor(QWidget* parent, uint32_t colour, QString* dyeName);
