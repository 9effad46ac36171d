// Numbers as the user sees them: the four text forms of the precision setting and the angle-unit
// factor.
#pragma once

#include <QString>

#include <cstdint>

// The setting "Decimal" kept within 0..6.
int32_t CurrentPrecision();

// "%.Nf", "(%.Nf, %.Nf)", "%.Nf, %.Nf" and "%.Nf, " with N the current precision; the ", "
// is "; " where the numbers are written with a decimal comma (WrittenListSeparator).
QString FormatSingle(double v);
QString FormatPointForm(double x, double y);
QString FormatPairForm(double a, double b);
QString FormatListItem(double v);
// The same with an explicit precision (clamped to 0..6).
QString FormatSingle(double v, int32_t precision);

// The factor from radians to the current angle unit.
double CurrentAngleFactor();

// True when the angle, converted to the current angle unit and printed in the single form,
// gives the same text as a right angle does.
bool IsRightAngleText(double radians);
