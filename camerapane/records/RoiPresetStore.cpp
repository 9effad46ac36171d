// ROI preset lists read from and written to the profile.
#include "camerapane/records/RoiPresetStore.h"

#include "platform/win/RegistryProfile.h"

namespace {
// Keeps ROI lists in the profile, one binary value per model name and resolution index. Saving and
// loading build the value name the same way, so both must be given the same pair. Loading for a
// whole model goes through its resolutions and keeps just the default rectangle of each list.
const QString Section = QStringLiteral("Roi");
}

std::vector<RoiPreset> LoadRoiPresets(const RegistryProfile& profile, const RoiModel& model,
                                      uint32_t resolutionIndex)
{
    std::vector<RoiPreset> list;
    if (resolutionIndex >= model.resolutions.size())
        return list;
    const std::optional<QByteArray> blob =
        profile.getBinary(Section, RoiPresetValueName(model.name, resolutionIndex));
    if (!blob)
        return list;
    const auto [w, h] = model.resolutions[resolutionIndex];
    // The result code can be dropped: on failure the list stays empty.
    ReadRoiPresetBlob(*blob, model.name, resolutionIndex, w, h, list);
    return list;
}

bool SaveRoiPresets(const RegistryProfile& profile, const std::vector<RoiPreset>& list,
                    const QString& model, uint32_t resolutionIndex)
{
    return profile.writeBinary(Section, RoiPresetValueName(model, resolutionIndex),
                               WriteRoiPresetBlob(list, model, resolutionIndex));
}

std::vector<RoiPreset> LoadAllRoiPresets(const RegistryProfile& profile, const RoiModel& model)
{
    std::vector<RoiPreset> out;
    // Zeros are pushed too, so out[i] belongs to resolution i.
    for (uint32_t i = 0; i < model.resolutions.size(); ++i)
        out.push_back(DefaultRoiRectangle(LoadRoiPresets(profile, model, i)));
    return out;
}
