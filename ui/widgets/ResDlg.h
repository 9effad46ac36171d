// The pixel-scale dialog: the resolution in pixels per unit, typed or taken from a
// magnification entry.
#pragma once

#include "ui/DialogRules.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RegistryProfile;

// A calibration entry as the dialog offers it.
struct ResMagnification {
    QString name;
    double resolution = 0; // pixels per metre
};

struct ResDlgSetup {
    std::vector<ResUnit> units;                   // the length-unit table from index 0
    std::vector<ResMagnification> magnifications; // in table order; an empty name ends it
    int precision = 2;                            // measurement precision (decimals)
    const RegistryProfile* profile = nullptr; // Settings\ResDlgCombo
};

class CResDlg : public QDialog {
public:
    CResDlg(double resolution, ResDlgSetup setup, QWidget* parent = nullptr);

    double resolution() const { return m_resolution; }

    QComboBox* unitCombo() const { return m_unit; }
    QComboBox* magnificationCombo() const { return m_magnification; }
    QLineEdit* valueEdit() const { return m_value; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override; // OK

private:
    void showValue();
    void onMagnificationChanged();
    double unitsPerMetre() const;

    double m_resolution;
    ResDlgSetup m_setup;
    QComboBox* m_unit;
    QComboBox* m_magnification;
    QLineEdit* m_value;
    QLabel* m_label;
    QPushButton* m_ok;
    bool m_showing = false;
};
