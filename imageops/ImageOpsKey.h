// The image operations' settings key in the registry profile and the values the commands read
// there.
#pragma once

#include "image/PackedDib.h"
#include "platform/win/RegistryKey.h"

#include <QString>

#include <cstdint>
#include <optional>

// Software\<company>\<product>\vuzev, beside the profile's own key.
QString ImageOpsKeyPath(const QString& company, const QString& product);

// Creates (or opens) the key once at start-up and keeps it for the run. When
// it cannot be created it stays unset: readers then give their defaults.
void OpenImageOpsKey(RegistryStore& store, const QString& company, const QString& product);
// Forgets the key before its store goes away.
void CloseImageOpsKey();
// The key of the run; nothing before start-up opened it or when that failed.
const std::optional<RegistryKey>& ImageOpsKey();

// A REG_DWORD of a section of the key as a signed 32-bit value; the default
// when the key is not open, or the value is missing or of another type.
int32_t ReadImageOpsInt(const std::optional<RegistryKey>& key, const QString& section,
                        const QString& name, int32_t defaultValue);

// Writes a REG_DWORD into a section of the key, creating the section when needed; nothing
// when the key is not open. False when nothing was written.
bool WriteImageOpsInt(const std::optional<RegistryKey>& key, const QString& section,
                      const QString& name, int32_t value);

// The clip amounts of the section Adjust in 1/10000 of the pixels, as stored: each value read
// is held to 0..MaxClipPerTenThousand (the range the clipping dialog offers), so a damaged or
// hand-edited value never makes a high clip point fall below the low one.
inline constexpr int32_t MaxClipPerTenThousand = 999;
struct ClipSettings {
    int32_t lowLevel;
    int32_t highLevel;
    int32_t lowContrast;
    int32_t highContrast;
};
ClipSettings ReadClipSettings(const std::optional<RegistryKey>& key = ImageOpsKey());
// Writes the four values, each held to its range first.
void WriteClipSettings(const ClipSettings& settings,
                       const std::optional<RegistryKey>& key = ImageOpsKey());
// A fraction as stored: fraction x 10000 rounded to the nearest whole (0.0029 is 29).
int32_t ClipValueFromFraction(double fraction);

// Clip fractions of the automatic stretches: low p and high q as the
// operations take them, p = low / 10000 and q = 1 - high / 10000.
struct ClipFractions {
    double low;
    double high;
};
// Section Adjust: low_contrast and high_contrast for Auto Contrast, low_level
// and high_level for Auto Level, each in 1/10000 of the pixels, 50 by default.
ClipFractions AutoContrastFractions(const std::optional<RegistryKey>& key = ImageOpsKey());
ClipFractions AutoLevelFractions(const std::optional<RegistryKey>& key = ImageOpsKey());

// The interpolation of a rotation by any angle, section Rotate, value Quality:
// 0 bilinear, 1 bicubic; missing or negative gives 0, 2 and above give 1.
int RotateQuality(const std::optional<RegistryKey>& key = ImageOpsKey());
void WriteRotateQuality(int quality, const std::optional<RegistryKey>& key = ImageOpsKey());
// The resampling of the Image Size command, section ImageScale, value Method: 0 bilinear,
// 1 bicubic; missing or not a 4-byte value gives 1, negative 0, 2 and above 1.
int ScaleMethod(const std::optional<RegistryKey>& key = ImageOpsKey());
void WriteScaleMethod(int method, const std::optional<RegistryKey>& key = ImageOpsKey());

// The Image menu's automatic stretches with the clip fractions of the profile:
// in place, 1 when the image was changed.
int AutoContrastImage(PackedDib* dib, const std::optional<RegistryKey>& key = ImageOpsKey());
int AutoLevelImage(PackedDib* dib, const std::optional<RegistryKey>& key = ImageOpsKey());
