// ROI presets: the record, its JSON form, the validity rule and the stored blob.
#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

struct RoiPreset {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;  // exclusive: width = right - left
    int32_t bottom = 0; // exclusive
    int32_t def = 0;    // non-zero: applied by default at its resolution
    std::u16string name;

    bool operator==(const RoiPreset&) const = default;
};

// Longest preset name kept.
inline constexpr int RoiPresetMaxNameLength = 63;

// Throws the JSON library's errors for a missing key or a value of another type.
RoiPreset RoiPresetFromJson(const nlohmann::json& object);
nlohmann::json RoiPresetToJson(const RoiPreset& preset);

// True when a preset read for a resolution of width x height must be dropped.
bool IsRoiPresetInvalid(const RoiPreset& preset, int32_t width, int32_t height);

// Reads a blob (profile value or ".roi" file) for a model name and a preview resolution index
// whose size is width x height. 0 and the list replaced; -5 damaged, -6 another model, -8
// another resolution; the list is left as it was on failure.
int ReadRoiPresetBlob(const QByteArray& blob, const QString& model, uint32_t resolutionIndex,
                      int32_t width, int32_t height, std::vector<RoiPreset>& list);
QByteArray WriteRoiPresetBlob(const std::vector<RoiPreset>& list, const QString& model,
                              uint32_t resolutionIndex);

// The profile value name of a list in section "Roi": the model name, '#', the index. The index
// follows the last '#', so "X1" at index 0 and "X" at index 10 name two different values.
QString RoiPresetValueName(const QString& model, uint32_t resolutionIndex);

// The first default preset's rectangle, or all zeros when the list has no default.
RoiPreset DefaultRoiRectangle(const std::vector<RoiPreset>& list);
