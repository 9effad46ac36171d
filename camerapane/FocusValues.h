// Focus panel arithmetic: positions in motor steps against the travel in micrometres, the
// texts of the value buttons, what the position, millimetre and zoom dialogs accept, the
// motor panel's steps and the step buttons' repeat period.
#pragma once

#include <QString>

#include <cstdint>

// The focus range of one camera: motor steps and, where known, the travel in micrometres.
struct FocusRange {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0;
    int32_t minimumMicrons = 0;
    int32_t maximumMicrons = 0;
};

// a × b / c rounded to the nearest integer (halves away from zero); -1 when c is 0.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c);

// The millimetre text of a position: the micrometres by linear interpolation over the range
// (a value closer to 0 than 5 µm shows as 0), "%.2fmm". Empty for a range without steps.
QString FocusMillimetreText(const FocusRange& r, int32_t position);
// The micrometres the millimetre dialog starts from: the ends at or beyond them, else the
// rounded interpolation.
int32_t MicronsOfPosition(const FocusRange& r, int32_t position);
// The position of a micrometre value, the ends at or beyond them.
int32_t PositionOfMicrons(const FocusRange& r, int32_t microns);
// The zoom button's text of tenths of magnification: "2.5X".
QString ZoomText(int32_t tenths);

// What a value dialog made of its text: the value, or the key of the message to show.
struct FocusInput {
    bool ok = false;
    int32_t value = 0;
    QString errorKey;
};
// Millimetres typed as a decimal fraction into micrometres (truncated), within the range.
FocusInput ParseMillimetres(const QString& text, int32_t minimumMicrons, int32_t maximumMicrons);
// Motor steps as a whole number within the range.
FocusInput ParseFocusSteps(const QString& text, int32_t minimum, int32_t maximum);
// A magnification typed as a decimal fraction into tenths (truncated), within the range.
FocusInput ParseZoom(const QString& text, int32_t minimum, int32_t maximum);
// The millimetre button's text of a micrometre value.
QString MillimetreText(int32_t microns);

// The motor panel's next position: d steps on, held inside the range.
int32_t MotorStepTarget(int32_t position, int32_t d, int32_t minimum, int32_t maximum);

// The period of a held step button's repeats for a keyboard repeat speed of 0..31 (250 ms
// when the speed is unknown, negative).
int32_t RepeatPeriodMs(int32_t speed);
