// A numeric box of the filter pages and the kernel editor: an edit for a whole number with up-down
// arrows over its range. The edit keeps every key as typed (a dropped key would make another
// number: "0,5" as 5); a number with a separator or an exponent is refused with "Please enter a
// whole number." when the focus leaves the edit, which then shows what it held before. A box
// that refusesOutsideRangeOnLeave refuses then anything else that is no whole number in its
// range too, with the range; the others leave that to their dialog's own words and checks.
#pragma once

#include "ui/widgets/SpinButtonCtrl.h"

#include <QLineEdit>
#include <QWidget>

#include <cstdint>
#include <functional>

class CNumberBox : public QWidget {
public:
    CNumberBox(int32_t min, int32_t max, QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    CSpinButtonCtrl* spin() const { return m_spin; }
    void SetRange(int32_t min, int32_t max);
    int32_t min() const { return m_min; }
    int32_t max() const { return m_max; }
    void SetValue(int32_t value);
    // The range check of the dialog exchange ("ids_intminmax" when outside).
    bool Validate(QWidget* dialog, int32_t& value) const;
    // Called after an arrow click changed the text.
    std::function<void()> onSpin;
    // Called when the edit loses the focus.
    std::function<void()> onFocusOut;
    bool refusesOutsideRangeOnLeave = false;

private:
    QLineEdit* m_edit;
    CSpinButtonCtrl* m_spin;
    int32_t m_min;
    int32_t m_max;
};
