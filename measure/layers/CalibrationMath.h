// The calculations of the calibration dialogs: reading typed numbers, naming magnifications and
// turning a measured line and a known length into pixels per metre.
#pragma once

#include <QString>

#include <optional>

// The whole text, without blanks around it, as a typed decimal number (ParseDecimal: the
// program's separator, a point where it cannot be misread, an exponent). A number past the range
// of a double reads as infinity.
std::optional<double> ReadDecimal(const QString& text);

// The magnification name of a typed or chosen text: trimmed; a plain number gets "X" (10 ->
// 10X) and a number followed by a lower-case "x" gets it upper-cased (10x -> 10X).
QString GetMagnificationName(const QString& text);

struct CalibrationResult {
    double resolution = -1.0; // pixels per metre; -1 on any error
    QString errorKey;         // the text key shown in place of the result; empty with no text
};

// A line of pixelDistance pixels that is lengthText long in a unit of ratio units per metre.
// An empty or non-numeric length gives -1 and no error key (the result field is cleared).
CalibrationResult ComputeCalibration(double pixelDistance, const QString& lengthText, double ratio);

// The typed length for the line label: 0 when empty or not a number.
double TypedLength(const QString& lengthText);
