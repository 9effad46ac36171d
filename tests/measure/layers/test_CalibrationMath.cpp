// Magnification names and the resolution of a calibration line.
#include "measure/layers/CalibrationMath.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <gtest/gtest.h>

TEST(CalibrationMath, MagnificationNames)
{
    // A plain number gains an X, and an x directly behind a number is made upper case, with outer
    // blanks dropped. Text that does not fit this pattern, such as "10 x" with its inner blank or
    // "0x10", comes back as typed.
    const struct {
        const char* typed;
        const char* name;
    } cases[] = {
        {"10", "10X"},    {"10x", "10X"},         {" 10x ", "10X"}, {"10X", "10X"},
        {"10 X", "10 X"}, {"10 x", "10 x"},       {"2.5", "2.5X"},  {"x", "x"},
        {"", ""},         {"Plan 40", "Plan 40"}, {"0x10", "0x10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetMagnificationName(QString::fromUtf8(c.typed)), QString::fromUtf8(c.name))
            << c.typed;
}

TEST(CalibrationMath, ResolutionFromLineAndLength)
{
    // Units per metre. The resolution is pixels * ratio / length, so 400 pixels along 0.5 mm give
    // 400 * 1e3 / 0.5 = 8e5.
    const double um = 1e6, mm = 1e3;
    const struct {
        double pixels;
        const char* length;
        double ratio;
        double resolution; // -1: refused
        const char* errorKey;
    } cases[] = {
        // 500 pixels along 100 micrometres are 5e6 pixels per metre.
        {500, "100", um, 5e6, ""},
        {500, " 100 ", um, 5e6, ""},
        {400, "0.5", mm, 8e5, ""},
        {500, "0", um, -1, "ids_calibratedlgtoobig"},
        {500, "-3", um, -1, "ids_calibratedlgtoosmall"},
        {0, "100", um, -1, "ids_calibratedlgtoobig"},
        {500, "100abc", um, -1, ""},
        {500, "", um, -1, ""},
        {1e30, "1e-30", 1e12, -1, "ids_calibratedlgtoobig"},
        {1, "1e30", 1e-10, -1, "ids_calibratedlgtoosmall"},
    };
    // The refusals come in two kinds. Text that is no number gives -1 without a key, while a
    // number out of range names one: 1e30 * 1e12 / 1e-30 is 1e72 and too big, 1 * 1e-10 / 1e30 is
    // 1e-40 and too small.
    for (const auto& c : cases) {
        const CalibrationResult r =
            ComputeCalibration(c.pixels, QString::fromUtf8(c.length), c.ratio);
        EXPECT_DOUBLE_EQ(r.resolution, c.resolution) << c.pixels << " / " << c.length;
        EXPECT_EQ(r.errorKey, QString::fromUtf8(c.errorKey)) << c.pixels << " / " << c.length;
    }
}

TEST(CalibrationMath, LengthsTypedInACommaNotation)
{
    // 500 pixels along 2.5 micrometres are 2e8 pixels per metre, typed either way.
    const ScopedDecimalSeparator german(u',');
    // Comma and point are both taken as the decimal sign here, and outer blanks or a trailing zero
    // change nothing.
    for (const char* typed : {"2,5", "2.5", " 2,50 "}) {
        const CalibrationResult r = ComputeCalibration(500, QString::fromUtf8(typed), 1e6);
        EXPECT_DOUBLE_EQ(r.resolution, 2e8) << typed;
        EXPECT_DOUBLE_EQ(TypedLength(QString::fromUtf8(typed)), 2.5) << typed;
    }
    // A thousand to a German reader, 1.234 to others: neither is taken.
    EXPECT_DOUBLE_EQ(ComputeCalibration(500, QStringLiteral("1.234"), 1e6).resolution, -1);
    // Only the suffix is normalised; the comma stays as typed in the name.
    EXPECT_EQ(GetMagnificationName(QStringLiteral("2,5")), QStringLiteral("2,5X"));
    EXPECT_EQ(GetMagnificationName(QStringLiteral("2,5x")), QStringLiteral("2,5X"));
}
