// The divided grid's cell size: a whole number of pixels or a length in a length unit.
#pragma once

#include "view/DivideInput.h"
#include "view/ViewServices.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

class CDivideDlg : public QDialog {
public:
    // pixelsOnly: the astronomy edition or an uncalibrated image (only a pixel count); units:
    // the length units in use from the pixel unit on; current: the unit selected at start.
    CDivideDlg(bool pixelsOnly, bool astronomy, std::vector<ViewLengthUnit> units, int32_t current,
               QWidget* parent = nullptr);

    const DivideInput& answer() const { return m_answer; }
    QLineEdit* edit() const { return m_edit; }
    QComboBox* unitCombo() const { return m_unit; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override;

private:
    void OnEditChange();

    bool m_pixelsOnly;
    std::vector<ViewLengthUnit> m_units;
    DivideInput m_answer;
    QLineEdit* m_edit;
    QComboBox* m_unit;
    QPushButton* m_ok;
};
