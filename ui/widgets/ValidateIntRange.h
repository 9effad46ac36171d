// The range check of a dialog's numeric box: the value typed, or a message naming the bounds.
#pragma once

#include <cstdint>

class QLineEdit;
class QWidget;

// Reads the box's text as a whole number into value. A number outside min..max, or text that is
// no number, shows the localised "ids_intminmax" with the two bounds as an exclamation message; a
// number with a separator or an exponent ("0,5", "1e1") shows "ids_integerinvalid" instead. Either
// way the focus moves to the box and the result is false (value unchanged; the box keeps its
// entry).
bool ValidateIntRange(QWidget* dialog, QLineEdit* box, int32_t min, int32_t max, int32_t& value);
