// The two scale-bar length dialogs: a metric length in a chosen unit, or a pixel count.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CScalebarlenDlg : public QDialog {
public:
    // metres: the bar's length; 0 or below for a new bar.
    CScalebarlenDlg(double metres, QWidget* parent = nullptr);
    double metres() const { return m_metres; }

    QLineEdit* lengthEdit() const { return m_length; }
    QComboBox* unitCombo() const { return m_unit; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override;

private:
    void OnInputChanged();

    double m_metres;
    QLineEdit* m_length;
    QComboBox* m_unit;
    QPushButton* m_ok;
};

class CScalebarpxdlg : public QDialog {
public:
    CScalebarpxdlg(int32_t pixels, QWidget* parent = nullptr);
    int32_t pixels() const { return m_pixels; }

    QLineEdit* lengthEdit() const { return m_edit; }

    void accept() override;

private:
    int32_t m_pixels;
    QLineEdit* m_edit;
};
