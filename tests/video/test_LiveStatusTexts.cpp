// The live window's size and calibration status texts.
#include "video/LiveStatusTexts.h"

#include "platform/i18n/I18n.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <gtest/gtest.h>

TEST(LiveStatusTexts, SizeShownOnlyWithAPicture)
{
    EXPECT_EQ(FormatLiveSizeStatus(500, 300, QStringLiteral("x")), QStringLiteral("500 x 300"));
    EXPECT_TRUE(FormatLiveSizeStatus(0, 300, QStringLiteral("x")).isEmpty());
}

TEST(LiveStatusTexts, CalibrationInMetresOrTheCurrentUnit)
{
    const QString pixel = QStringLiteral("Pixel"), na = QStringLiteral("N/A");
    LiveCalibrationText c;
    EXPECT_EQ(FormatCalibrationStatus(c, pixel, na), QStringLiteral("Pixel: N/A"));
    c.active = true;
    EXPECT_EQ(FormatCalibrationStatus(c, pixel, na), QStringLiteral("Pixel: N/A"));
    c.name = QStringLiteral("10X");
    c.resolution = 1234567.891;
    EXPECT_EQ(FormatCalibrationStatus(c, pixel, na), QStringLiteral("10X: 1234567.89 p/m"));
    // Micrometres: 1e6 units a metre, 1.234567891 pixels a micrometre.
    c.unitRatio = 1e6;
    c.unitAbbreviation = QStringLiteral("um");
    c.decimals = 3;
    EXPECT_EQ(FormatCalibrationStatus(c, pixel, na), QStringLiteral("10X: 1.235 p/um"));
}

TEST(LiveStatusTexts, TemperatureInEitherUnit)
{
    const QString c = QStringLiteral("C"), f = QStringLiteral("F");
    struct Case {
        int16_t tenths;
        bool celsius;
        const char* want;
    } cases[] = {
        {215, true, "21.5C"},   {215, false, "70.7F"}, {-100, true, "-10.0C"},
        {-400, false, "-40.0F"}, {0, false, "32.0F"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(FormatTemperatureStatus(k.tenths, k.celsius, c, f), QString::fromLatin1(k.want))
            << k.tenths;
}

// The offsets pane's pattern is translated text: its values go in through arg(), so a pattern
// that happens to hold printf sequences shows them as they are.
TEST(LiveStatusTexts, OffsetsFillTheirPatternByArg)
{
    EXPECT_EQ(FormatOverlayOffsetsStatus(QStringLiteral("%s%n %1 %2 %3"), 1, 2, 3, 4, 0),
              QStringLiteral("%s%n 1, 2 3, 4 0.0"));
}

// The program's own pattern in both notations: each offset one pair in its parentheses, parted
// as pairs are ("; " under a decimal comma), and the parts of the text parted by ", " as in a
// sentence: a "; " between the parts would read as one more pair separator.
TEST(LiveStatusTexts, OffsetsReadUnambiguouslyInBothNotations)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    const QString pattern = i18n_string(QStringLiteral("ids_videomarker"));
    const struct {
        QChar separator;
        const char* want;
    } cases[] = {
        {u'.', "Marker (-3, 4), watermark (10, -20), 90.5°"},
        {u',', "Marker (-3; 4), watermark (10; -20), 90,5°"},
    };
    for (const auto& c : cases) {
        const ScopedDecimalSeparator notation(c.separator);
        EXPECT_EQ(FormatOverlayOffsetsStatus(pattern, -3, 4, 10, -20, 90500),
                  QString::fromUtf8(c.want));
    }
}
