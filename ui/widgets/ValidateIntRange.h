// The range check of a dialog's numeric box: the value typed, or a message naming the bounds.
#pragma once

#include <cstdint>

class QLineEdit;
class QWidget;

// Reads the box's text as an integer into value. Text that is no number, or a number outside
// min..max, shows the localised "ids_intminmax" with the two bounds as an exclamation message,
// moves the focus to the box and gives false (value unchanged; the box keeps its entry).
bool ValidateIntRange(QWidget* dialog, QLineEdit* box, int32_t min, int32_t max, int32_t& value);
