// The word a number field gives for what it refuses, the field keeping its value. Every
// whole-number field says the same for a number it cannot hold as typed (a decimal or group
// separator, an exponent): "Please enter a whole number.".
#pragma once

#include "ui/widgets/DialogMessages.h"

#include <QString>

class QLineEdit;
class QWidget;

// The number a spin box's text holds: without its prefix and suffix, and trimmed.
QString SpinBoxNumberPart(const QString& text, const QString& prefix, const QString& suffix);

// Says text for a field that refused what was typed, once the event under way is over (never
// inside a change of focus, where a modal box would open halfway through it), and then gives the
// field the focus back; a mouse click that took the focus away is not carried out. For fields
// that take what is typed as it is typed, or when the focus leaves them.
void SayFieldRefusal(QWidget* field, const QString& text);
// SayFieldRefusal with "Please enter a whole number.".
void SayNotAWholeNumber(QWidget* field);
// What a whole-number field says of a text it cannot hold that is no number with a separator or
// an exponent (a number out of range, letters, nothing): "Please enter a number between min and
// max.".
QString WholeNumberRangeText(qint64 min, qint64 max);
// Why a whole-number field of the range min..max refuses the text: "Please enter a whole
// number." for a number with a separator or an exponent, the range for anything else that is
// not a whole number in it (nothing, letters, a number past an end); empty when it takes it.
// A field whose word for what is no number at all is its own gives it as notANumber.
QString WholeNumberRefusal(QStringView text, qint64 min, qint64 max,
                           const QString& notANumber = {});

// For a dialog that reads a whole number from an edit when it is applied: when the edit holds a
// number with a separator or an exponent ("500,5", "1e1"), gives it the focus, says the word in
// a message box and returns true; the dialog then stays as it is. False, and nothing shown, for
// any other text, which the dialog checks as it always has.
bool RefuseNotWholeNumber(QWidget* dialog, QLineEdit* edit, MsgIcon icon = MsgIcon::Information);
