// The image operations' settings key and the values the Image menu's commands read from it.
#include "imageops/ImageOpsKey.h"

#include "imageops/LevelOps.h"

namespace {

std::optional<RegistryKey>& TheKey()
{
    static std::optional<RegistryKey> key;
    return key;
}

ClipFractions Fractions(const std::optional<RegistryKey>& key, const QString& lowName,
                        const QString& highName)
{
    const QString section = QStringLiteral("Adjust");
    const uint32_t low =
        uint32_t(ReadImageOpsInt(key, section, lowName, DefaultClipPerTenThousand));
    const uint32_t high =
        uint32_t(ReadImageOpsInt(key, section, highName, DefaultClipPerTenThousand));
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
    return value ? int32_t(*value) : defaultValue;
}

ClipFractions AutoContrastFractions(const std::optional<RegistryKey>& key)
{
    return Fractions(key, QStringLiteral("low_contrast"), QStringLiteral("high_contrast"));
}

ClipFractions AutoLevelFractions(const std::optional<RegistryKey>& key)
{
    return Fractions(key, QStringLiteral("low_level"), QStringLiteral("high_level"));
}

int RotateQuality(const std::optional<RegistryKey>& key)
{
    const int32_t quality =
        ReadImageOpsInt(key, QStringLiteral("Rotate"), QStringLiteral("Quality"), 0);
    return quality <= 0 ? 0 : 1;
}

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
