// The records of automatic counting: a category with its pixel picking and count options, the
// named presets of the counting dialogs, the program-wide settings, and their JSON form.
#pragma once

#include "platform/pixolan/ZivaSegm.h"

#include <QString>

#include <cstdint>
#include <vector>

// The largest single-precision value: the open upper bound of a filter that is off.
inline constexpr double CountFilterOpenMax = 3.4028234663852886e38;

// Label colour and area and perimeter filters of one category.
struct CountOptions {
    uint32_t labelcolor = 0x00FF00;
    int32_t bEnableArea = 0;
    double areaMin = 0;
    double areaMax = CountFilterOpenMax;
    QString strminArea;
    QString strmaxArea;
    int32_t bEnablePerimeter = 0;
    double perimeterMin = 0;
    double perimeterMax = CountFilterOpenMax;
    QString strminPerimeter;
    QString strmaxPerimeter;
    bool operator==(const CountOptions&) const = default;
};

struct CountAutoParam {
    int32_t enable = 1;
    int32_t method = 0; // 0 RGB histogram, 1 HSV histogram, 2 colour cube
    ColorRange r;
    std::vector<ColorCubeSample> v;
    bool operator==(const CountAutoParam&) const = default;
};

struct CountAutoCategory {
    QString category;
    uint32_t color = 0x0000FF; // COLORREF 0x00BBGGRR
    CountAutoParam param;
    CountOptions extra;
    bool operator==(const CountAutoCategory&) const = default;
};

struct CountAutoSave {
    QString name;
    int32_t bits = 24;
    std::vector<CountAutoCategory> vec;
    bool operator==(const CountAutoSave&) const = default;
};

struct CountColorCubeSave {
    QString name;
    QString category;
    int32_t bits = 24;
    uint32_t color = 0x0000FF;
    CountOptions extra;
    std::vector<ColorCubeSample> vec;
    bool operator==(const CountColorCubeSave&) const = default;
};

struct CountHistogramSave {
    QString name;
    QString category;
    int32_t bits = 24;
    uint32_t color = 0x0000FF;
    uint16_t low[3] = {0, 0, 0};
    uint16_t high[3] = {0, 0, 0};
    CountOptions extra;
    bool operator==(const CountHistogramSave&) const = default;
};

// One preset of the count options dialog: the object colour and the options.
struct CountOptionsSave {
    QString name;
    uint32_t color = 0x0000FF;
    CountOptions extra;
    bool operator==(const CountOptionsSave&) const = default;
};

// The program-wide settings; the first three go to the segmentation as they are.
struct CountGlobalSettings {
    int32_t os = 1;
    int32_t withholes = 0;
    int32_t shape = 0;
    int32_t label = 0;
    int32_t labeltype = 0;
};
CountGlobalSettings& TheCountGlobalSettings();
// Reads section "CountGlobal" of the profile (clamped as the settings allow).
void LoadCountGlobalSettings();
// Takes the settings (each clamped to 0..2, withholes as given) and writes them to the profile.
void StoreCountGlobalSettings(const CountGlobalSettings& settings);

// Sets a filter's doubles from its texts: empty gives 0 (minimum) or the open maximum; a text
// that is not wholly a number gives false and leaves the values. The presets keep the texts with
// a point and are read as they always were; the dialog reads what the user types in the user's
// notation (ParseDecimal), and hands the presets its point form.
bool ParseCountBound(const QString& text, bool isMinimum, double& value);
bool ParseTypedCountBound(const QString& text, bool isMinimum, double& value);

// Preset lists to blob (16-byte MD5 of the JSON text, then the text) and back. Readers never
// fail: damaged digests, bad JSON or a missing key give an empty list.
std::vector<uint8_t> WriteCountAutoPresets(const std::vector<CountAutoSave>& presets);
std::vector<CountAutoSave> ReadCountAutoPresets(const uint8_t* data, size_t size);
std::vector<uint8_t> WriteCountColorCubePresets(const std::vector<CountColorCubeSave>& presets);
std::vector<CountColorCubeSave> ReadCountColorCubePresets(const uint8_t* data, size_t size);
std::vector<uint8_t> WriteCountHistogramPresets(const std::vector<CountHistogramSave>& presets);
std::vector<CountHistogramSave> ReadCountHistogramPresets(const uint8_t* data, size_t size);
std::vector<uint8_t> WriteCountOptionsPresets(const std::vector<CountOptionsSave>& presets);
std::vector<CountOptionsSave> ReadCountOptionsPresets(const uint8_t* data, size_t size);

// The JSON text of the lists (indent 4, keys in ascending order).
std::string CountAutoPresetsJson(const std::vector<CountAutoSave>& presets);

// The profile value of a list: read (only a value longer than 16 bytes is parsed) and written.
std::vector<uint8_t> ReadCountPresetBlob(const QString& section, const QString& entry);
bool WriteCountPresetBlob(const QString& section, const QString& entry,
                          const std::vector<uint8_t>& blob);
std::vector<CountAutoSave> LoadCountAutoPresets();
// The options presets of the profile ("CountOption"/"preset").
std::vector<CountOptionsSave> LoadCountOptionsPresets();
bool StoreCountOptionsPresets(const std::vector<CountOptionsSave>& presets);
