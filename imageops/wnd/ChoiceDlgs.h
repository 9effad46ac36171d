// Small dialogs that only collect a choice for an image operation: the target bit count of a
// colour reduction (two variants) and the colour channel of Filter Color and Extract Color.
#pragma once

#include <QDialog>

#include <cstdint>
#include <vector>

class QRadioButton;

// A dialog of radio buttons, each standing for one value.
class CChoiceDlg : public QDialog {
public:
    int32_t value() const { return m_value; }
    QRadioButton* button(int index) const { return m_buttons[size_t(index)]; }

protected:
    struct Choice {
        int id;
        const char* text;
        int32_t value;
    };
    // Builds the buttons (in a group box when group is given) with OK and Cancel, applies the
    // localised layout and checks the button of value when there is one.
    CChoiceDlg(int32_t value, const std::vector<Choice>& choices, const char* caption,
               const char* layoutKey, const char* group, QWidget* parent);

private:
    int32_t m_value;
    std::vector<QRadioButton*> m_buttons;
};

// "Color Bits": 1, 8 or 24; any other starting count becomes 24.
class CClrQuantDlg : public CChoiceDlg {
public:
    explicit CClrQuantDlg(int32_t bitCount, QWidget* parent = nullptr);
};

// "Change Color Bits": 1, 8 or 24; another starting count checks nothing and stays until a
// button is clicked.
class CColorBitsDlg : public CChoiceDlg {
public:
    explicit CColorBitsDlg(int32_t bitCount, QWidget* parent = nullptr);
};

// "Select Color": channel 1 red, 2 green, 3 blue; starts on red.
class CColorDlg : public CChoiceDlg {
public:
    explicit CColorDlg(QWidget* parent = nullptr);
};
