// The image operations' settings key: the clip fractions and rotation quality the commands read.
#include "DibTestImages.h"
#include "imageops/ImageOpsKey.h"
#include "imageops/LevelOps.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ImageOpsKeyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    RegistryStore store{dir.filePath("profile")};
    std::optional<RegistryKey> key = RegistryKey::create(
        store, ImageOpsKeyPath(QStringLiteral("Corvane"), QStringLiteral("Orbelund")));

    void Set(const QString& section, const QString& name, const RegistryValue& value)
    {
        ASSERT_TRUE(key->createSubKey(section)->setValue(name, value));
    }
};

// The worked example of the automatic contrast: 1 % of the pixels at 0,
// 98 % at 100 and 1 % at 200, in one row.
PackedDibPtr Runs()
{
    PackedDibPtr d = Make24(10000, 1);
    for (int x = 0; x < 10000; ++x) {
        const uint8_t v = x < 100 ? 0 : (x < 9900 ? 100 : 200);
        SetPx24(d.get(), x, 0, {v, v, v});
    }
    return d;
}

} // namespace

TEST_F(ImageOpsKeyTest, KeySitsBesideTheProfile)
{
    EXPECT_EQ(ImageOpsKeyPath(QStringLiteral("Corvane"), QStringLiteral("Orbelund")),
              QStringLiteral("Software\\Corvane\\Orbelund\\vuzev"));
    OpenImageOpsKey(store, QStringLiteral("Corvane"), QStringLiteral("Orbelund"));
    ASSERT_TRUE(ImageOpsKey());
    EXPECT_EQ(ImageOpsKey()->path(), key->path());
    CloseImageOpsKey();
    EXPECT_FALSE(ImageOpsKey());
}

TEST_F(ImageOpsKeyTest, ClipFractionsFromTheAdjustSection)
{
    // Without a key, and without values: 50 / 10000 at each end.
    for (const std::optional<RegistryKey>& k : {std::optional<RegistryKey>{}, key}) {
        const ClipFractions contrast = AutoContrastFractions(k);
        EXPECT_DOUBLE_EQ(contrast.low, 0.005);
        EXPECT_DOUBLE_EQ(contrast.high, 0.995);
    }
    Set("Adjust", "low_contrast", RegistryValue::fromDword(125));
    Set("Adjust", "high_contrast", RegistryValue::fromDword(300));
    Set("Adjust", "low_level", RegistryValue::fromString(QStringLiteral("100"))); // not a DWORD
    Set("Adjust", "high_level", RegistryValue::fromBinary(QByteArray(4, '\x01')));
    const ClipFractions contrast = AutoContrastFractions(key);
    EXPECT_DOUBLE_EQ(contrast.low, 0.0125);
    EXPECT_DOUBLE_EQ(contrast.high, 0.97);
    const ClipFractions level = AutoLevelFractions(key);
    EXPECT_DOUBLE_EQ(level.low, 0.005);
    EXPECT_DOUBLE_EQ(level.high, 0.995);
}

TEST_F(ImageOpsKeyTest, AutoContrastTakesTheProfilesFractions)
{
    // Default fractions: the range is 0..199 and 100 becomes 128.
    PackedDibPtr d = Runs();
    ASSERT_EQ(AutoContrastImage(d.get(), key), 1);
    EXPECT_EQ(Px24(d.get(), 5000, 0).g, 128);
    // Nothing clipped: the range is 0..255 and every level stays.
    Set("Adjust", "low_contrast", RegistryValue::fromDword(0));
    Set("Adjust", "high_contrast", RegistryValue::fromDword(0));
    d = Runs();
    ASSERT_EQ(AutoContrastImage(d.get(), key), 1);
    EXPECT_EQ(Px24(d.get(), 5000, 0).g, 100);
    EXPECT_EQ(Px24(d.get(), 9999, 0).g, 200);
}

TEST_F(ImageOpsKeyTest, AutoLevelTakesTheProfilesFractions)
{
    // Red 50 or 100, half the pixels each; green and blue 0 or 255.
    auto image = [] {
        PackedDibPtr d = Make24(100, 1);
        for (int x = 0; x < 100; ++x)
            SetPx24(d.get(), x, 0, x < 50 ? Bgr{0, 255, 50} : Bgr{255, 0, 100});
        return d;
    };
    PackedDibPtr d = image();
    ASSERT_EQ(AutoLevelImage(d.get(), key), 1);
    EXPECT_EQ(Px24(d.get(), 0, 0).r, 0);
    EXPECT_EQ(Px24(d.get(), 99, 0).r, 255);
    // Clipping 60 % at the high end ends red's range below its lower level
    // (hi 49 < lo 50): nothing to stretch, red keeps its levels.
    d = image();
    ASSERT_EQ(AutoLevelDib(d.get(), 0.005, 0.4), 1);
    EXPECT_EQ(Px24(d.get(), 0, 0).r, 50);
    EXPECT_EQ(Px24(d.get(), 99, 0).r, 100);
    // A stored 60 % is beyond what the clipping dialog offers: it is held to 9.99 %, and the
    // stretch is the one of that fraction.
    Set("Adjust", "high_level", RegistryValue::fromDword(6000));
    d = image();
    ASSERT_EQ(AutoLevelImage(d.get(), key), 1);
    EXPECT_EQ(Px24(d.get(), 0, 0).r, 0);
    EXPECT_EQ(Px24(d.get(), 99, 0).r, 255);
}

TEST_F(ImageOpsKeyTest, ClipValuesAreHeldToTheDialogsRangeAndRounded)
{
    const struct {
        uint32_t stored;
        int32_t read;
    } cases[] = {{0, 0}, {50, 50}, {999, 999}, {1000, 999}, {0xFFFFFFFF, 0}, {0x80000000, 0}};
    for (const auto& c : cases) {
        Set("Adjust", "low_contrast", RegistryValue::fromDword(c.stored));
        EXPECT_EQ(ReadClipSettings(key).lowContrast, c.read) << c.stored;
    }
    // Never a high clip point below the low one.
    Set("Adjust", "low_contrast", RegistryValue::fromDword(9000));
    Set("Adjust", "high_contrast", RegistryValue::fromDword(9000));
    const ClipFractions f = AutoContrastFractions(key);
    EXPECT_LT(f.low, f.high);

    // Fractions typed in the dialog are stored rounded, not cut.
    const struct {
        double fraction;
        int32_t stored;
    } typed[] = {{0.0029, 29},  {0.0125, 125}, {0.005, 50},
                 {0.0999, 999}, {0, 0},        {double(0.0029f), 29}};
    for (const auto& t : typed)
        EXPECT_EQ(ClipValueFromFraction(t.fraction), t.stored) << t.fraction;

    WriteClipSettings({-3, 4000, 125, 50}, key);
    const ClipSettings back = ReadClipSettings(key);
    EXPECT_EQ(back.lowLevel, 0);
    EXPECT_EQ(back.highLevel, 999);
    EXPECT_EQ(back.lowContrast, 125);
    EXPECT_EQ(key->openSubKey("Adjust")->queryDword("high_level"), 999u);
    // Without a key nothing is written, and the defaults are read.
    WriteClipSettings({1, 1, 1, 1}, std::nullopt);
    EXPECT_EQ(ReadClipSettings(std::nullopt).lowLevel, 50);
}

TEST_F(ImageOpsKeyTest, ScaleMethodFromTheImageScaleSection)
{
    EXPECT_EQ(ScaleMethod(std::nullopt), 1);
    EXPECT_EQ(ScaleMethod(key), 1);
    const struct {
        RegistryValue value;
        int method;
    } cases[] = {
        {RegistryValue::fromDword(0), 0},    {RegistryValue::fromDword(1), 1},
        {RegistryValue::fromDword(2), 1},    {RegistryValue::fromDword(0xFFFFFFFF), 0},
        {RegistryValue::fromString("0"), 1},
    };
    for (const auto& c : cases) {
        Set("ImageScale", "Method", c.value);
        EXPECT_EQ(ScaleMethod(key), c.method);
    }
    WriteScaleMethod(0, key);
    EXPECT_EQ(ScaleMethod(key), 0);
    WriteRotateQuality(1, key);
    EXPECT_EQ(RotateQuality(key), 1);
}

TEST_F(ImageOpsKeyTest, RotateQualityFromTheRotateSection)
{
    EXPECT_EQ(RotateQuality(std::nullopt), 0);
    EXPECT_EQ(RotateQuality(key), 0);
    const struct {
        RegistryValue value;
        int quality;
    } cases[] = {
        {RegistryValue::fromDword(0), 0},          {RegistryValue::fromDword(1), 1},
        {RegistryValue::fromDword(2), 1},          {RegistryValue::fromDword(7), 1},
        {RegistryValue::fromDword(0xFFFFFFFF), 0}, {RegistryValue::fromString("1"), 0},
        {RegistryValue::fromQword(1), 0},
    };
    for (const auto& c : cases) {
        Set("Rotate", "Quality", c.value);
        EXPECT_EQ(RotateQuality(key), c.quality);
    }
}
