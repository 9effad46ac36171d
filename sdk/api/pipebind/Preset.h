// Preset: a camera's list of parameter presets, loaded from and saved to its settings store.
#pragma once

#include "sdk/api/pipebind/PresetBlob.h"

#include <string>
#include <vector>

class Implcfg;

namespace pelmora {

class Preset {
public:
    // Builds the preset model name from the camera's model name and the store's
    // white-balance mode, and loads the stored blob. A damaged blob, or one of
    // another model or mode, leaves the list empty.
    Preset(Implcfg& settings, std::u16string_view modelName);

    const std::u16string& modelName() const { return modelName_; }
    const std::vector<PresetRecord>& list() const { return list_; }
    // Replaces the list and saves it; false when the blob cannot be built.
    bool Replace(std::vector<PresetRecord> list);

private:
    bool Save();
    const char* Key() const;

    Implcfg& settings_;
    std::u16string modelName_;
    std::vector<PresetRecord> list_;
};

} // namespace pelmora
