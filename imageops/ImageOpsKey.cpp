// The image operations' settings key and the values the Image menu's commands read from it.
#include "imageops/ImageOpsKey.h"

#include "imageops/LevelOps.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps one optional registry key for the run and reads and writes the image operations' settings
// through it. OpenImageOpsKey fills it and CloseImageOpsKey empties it; in between, the typed
// readers and writers go through ReadImageOpsInt and WriteImageOpsInt, which open a section under
// the key on each call. Readers narrow what they find, so the automatic stretches at the end get
// usable clip fractions even without a key.
std::optional<RegistryKey>& TheKey()
{
    static std::optional<RegistryKey> key;
    return key;
}

const QString AdjustSection = QStringLiteral("Adjust");

int32_t ClipInRange(int32_t value)
{
    return std::clamp(value, 0, MaxClipPerTenThousand);
}

int32_t ReadClip(const std::optional<RegistryKey>& key, const QString& name)
{
    return ClipInRange(ReadImageOpsInt(key, AdjustSection, name, DefaultClipPerTenThousand));
}

// 50 and 50 give 0.005 and 0.995. Even at the limit of 999 for both, 0.0999 stays below 0.9001.
ClipFractions Fractions(int32_t low, int32_t high)
{
    return {double(low) / 10000.0, 1.0 - double(high) / 10000.0};
}

} // namespace

QString ImageOpsKeyPath(const QString& company, const QString& product)
{
    return QStringLiteral("Software\\%1\\%2\\vuzev").arg(company, product);
}

void OpenImageOpsKey(RegistryStore& store, const QString& company, const QString& product)
{
    TheKey() = RegistryKey::create(store, ImageOpsKeyPath(company, product));
}

void CloseImageOpsKey()
{
    TheKey().reset();
}

// Returns a reference to the kept optional itself, so it shows a later open or close.
const std::optional<RegistryKey>& ImageOpsKey()
{
    return TheKey();
}

int32_t ReadImageOpsInt(const std::optional<RegistryKey>& key, const QString& section,
                        const QString& name, int32_t defaultValue)
{
    if (!key)
        return defaultValue;
    const std::optional<RegistryKey> sub = key->openSubKey(section);
    if (!sub)
        return defaultValue;
    const std::optional<uint32_t> value = sub->queryDword(name);
    // The stored 32 bits are taken as signed: 0xFFFFFFFF reads as -1, which the quality and method
    // readers then turn into 0.
    return value ? int32_t(*value) : defaultValue;
}

bool WriteImageOpsInt(const std::optional<RegistryKey>& key, const QString& section,
                      const QString& name, int32_t value)
{
    if (!key)
        return false;
    const std::optional<RegistryKey> sub = key->createSubKey(section);
    return sub && sub->setDword(name, uint32_t(value));
}

ClipSettings ReadClipSettings(const std::optional<RegistryKey>& key)
{
    return {ReadClip(key, QStringLiteral("low_level")), ReadClip(key, QStringLiteral("high_level")),
            ReadClip(key, QStringLiteral("low_contrast")),
            ReadClip(key, QStringLiteral("high_contrast"))};
}

void WriteClipSettings(const ClipSettings& s, const std::optional<RegistryKey>& key)
{
    WriteImageOpsInt(key, AdjustSection, QStringLiteral("low_level"), ClipInRange(s.lowLevel));
    WriteImageOpsInt(key, AdjustSection, QStringLiteral("high_level"), ClipInRange(s.highLevel));
    WriteImageOpsInt(key, AdjustSection, QStringLiteral("low_contrast"),
                     ClipInRange(s.lowContrast));
    WriteImageOpsInt(key, AdjustSection, QStringLiteral("high_contrast"),
                     ClipInRange(s.highContrast));
}

// Zero, negative and NaN all fail the test and give 0. The range of the clip settings is not
// applied here: 0.2 gives 2000, which WriteClipSettings then stores as 999.
int32_t ClipValueFromFraction(double fraction)
{
    // Rounded: a fraction typed as 0.0029 is held as 0.00289999... and must still store 29.
    if (!(fraction > 0))
        return 0;
    // The limit is applied while the value is still a long, before the cast narrows it.
    return int32_t(std::min(std::lround(fraction * 10000.0), long(INT32_MAX)));
}

ClipFractions AutoContrastFractions(const std::optional<RegistryKey>& key)
{
    const ClipSettings s = ReadClipSettings(key);
    return Fractions(s.lowContrast, s.highContrast);
}

ClipFractions AutoLevelFractions(const std::optional<RegistryKey>& key)
{
    const ClipSettings s = ReadClipSettings(key);
    return Fractions(s.lowLevel, s.highLevel);
}

int RotateQuality(const std::optional<RegistryKey>& key)
{
    const int32_t quality =
        ReadImageOpsInt(key, QStringLiteral("Rotate"), QStringLiteral("Quality"), 0);
    return quality <= 0 ? 0 : 1;
}

// Stores the number as given; RotateQuality reduces it to 0 or 1 when reading.
void WriteRotateQuality(int quality, const std::optional<RegistryKey>& key)
{
    WriteImageOpsInt(key, QStringLiteral("Rotate"), QStringLiteral("Quality"), quality);
}

int ScaleMethod(const std::optional<RegistryKey>& key)
{
    const int32_t method =
        ReadImageOpsInt(key, QStringLiteral("ImageScale"), QStringLiteral("Method"), 1);
    return method <= 0 ? 0 : 1;
}

void WriteScaleMethod(int method, const std::optional<RegistryKey>& key)
{
    WriteImageOpsInt(key, QStringLiteral("ImageScale"), QStringLiteral("Method"), method);
}

// The fractions are read anew on each call, so changed settings apply to the next stretch.
int AutoContrastImage(PackedDib* dib, const std::optional<RegistryKey>& key)
{
    const ClipFractions f = AutoContrastFractions(key);
    return AutoContrastDib(dib, f.low, f.high);
}

int AutoLevelImage(PackedDib* dib, const std::optional<RegistryKey>& key)
{
    const ClipFractions f = AutoLevelFractions(key);
    return AutoLevelDib(dib, f.low, f.high);
}
