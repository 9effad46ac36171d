// ROI preset lists in the profile (section Roi), one value per model and preview resolution.
#pragma once

#include "camerapane/records/RoiPreset.h"

#include <vector>

class RegistryProfile;

// The model's name and its preview resolutions, as the ROI presets need them.
struct RoiModel {
    QString name;
    std::vector<std::pair<int32_t, int32_t>> resolutions; // width, height per preview index
};

// The list stored for a model and resolution; empty when missing, foreign or damaged.
std::vector<RoiPreset> LoadRoiPresets(const RegistryProfile& profile, const RoiModel& model,
                                      uint32_t resolutionIndex);
bool SaveRoiPresets(const RegistryProfile& profile, const std::vector<RoiPreset>& list,
                    const QString& model, uint32_t resolutionIndex);
// One rectangle per preview resolution: its first default preset, or zeros.
std::vector<RoiPreset> LoadAllRoiPresets(const RegistryProfile& profile, const RoiModel& model);
