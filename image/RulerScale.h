// Ruler steps: the spacing of uncalibrated ticks and the 1-2-5 step of calibrated scales, and
// the texts of the ruler labels.
#pragma once

#include <QString>

#include <cstdint>

// The length step of a calibrated ruler: 180 screen pixels (at 96 dpi, scaled by dpiY) cover L
// units; L is normalised to a mantissa in [1, 10) with a decimal exponent, and the step is the
// mantissa's 1, 2 or 5 (times m when factor > 1 pushes it past 10).
// unitRatio: units per metre; scale: pixels per metre; a/b: the zoom numerator/denominator.
int32_t ChooseRulerStep(int32_t& exponent, double unitRatio, double scale, double a, double b,
                        double factor, int dpiY = 96);

// Spacing in image pixels of the uncalibrated ruler's ticks at zoom a/b.
int32_t ChooseTickSpacing(int32_t a, int32_t b, int dpiY = 96);

// A calibrated ruler label: value is the label's step count times the step ((k / 10) x step),
// exponent the decimal exponent of the step. Exponents beyond +-3 give the bare value; the
// caller adds the "(x10^e)" marker after the 0 label.
QString RulerLabelText(int64_t value, int32_t exponent);
// Whether the label needs the power-of-ten marker after it.
bool RulerLabelNeedsMarker(int64_t value, int32_t exponent);

// The scale text of the length-unit status pane: the unit's abbreviation and the ruler step's
// power of ten, " x" and 10^e above 0, else " 1/" and 10^-e ("µm x10", "mm 1/100").
QString RulerScaleStatusText(const QString& abbreviation, int32_t exponent);
