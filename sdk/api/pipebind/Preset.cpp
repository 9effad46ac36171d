// Preset: the preset list's key in the settings store, load at creation, save on every change.
#include "sdk/api/pipebind/Preset.h"

#include "sdk/api/camera/Implcfg.h"

namespace pelmora {

Preset::Preset(Implcfg& settings, std::u16string_view modelName)
    : settings_(settings), modelName_(PresetModelName(modelName, !settings.wbTempTint)) {
    const std::vector<uint8_t> blob = settings_.GetBlob(Key());
    std::vector<PresetRecord> loaded;
    if (ReadAnyPresetBlob(blob, modelName_, loaded) == kPresetOk)
        list_ = std::move(loaded);
}

const char* Preset::Key() const {
    return settings_.wbTempTint ? "pgt" : "pgt@WBRGB";
}

bool Preset::Replace(std::vector<PresetRecord> list) {
    list_ = std::move(list);
    return Save();
}

bool Preset::Save() {
    if (list_.empty()) {
        // An empty blob, so that every backend forgets the old list.
        settings_.PutBlob(Key(), nullptr, 0);
        return true;
    }
    const std::vector<uint8_t> blob = BuildPresetBlob(modelName_, list_);
    if (blob.empty())
        return false;
    settings_.PutBlob(Key(), blob.data(), blob.size());
    return true;
}

} // namespace pelmora
