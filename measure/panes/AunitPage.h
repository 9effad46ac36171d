// CAunitPage: the angle unit and whether the property list shows every angle unit.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;

// Stores the angle unit (0 radians, 1 degrees, 2 multiples of pi) and the all-angles switch and
// announces each change; returns true when anything changed.
bool ApplyAngleOptions(int32_t unit, bool showAllAngles);

class CAunitPage : public QWidget {
public:
    explicit CAunitPage(QWidget* parent = nullptr);

    QComboBox* unitCombo() const { return m_unit; }
    QCheckBox* allAngles() const { return m_all; }
    bool OnApply();

private:
    QComboBox* m_unit;
    QCheckBox* m_all;
};
