// A settings store without data whose two mode flags a test chooses; it records what is written.
#pragma once

#include "sdk/pipeline/PlSettingsStore.h"

#include <map>
#include <string>

namespace pipeline_test {

// Answers reads with fixed values and keeps writes in a map, so code that loads settings sees its
// own defaults while a test inspects what it saves. Reads never consult the map: a value put under
// a key does not come back from a getter. Only the two mode flags vary, and they are fixed at
// construction.
class ModeStore final : public pel::PlSettingsStore {
public:
    explicit ModeStore(bool tempTint, bool autoExposure = true)
        : tempTint_(tempTint), ae_(autoExposure)
    {
    }
    bool WbTempTint() const override { return tempTint_; }
    bool AutoExposureDefault() const override { return ae_; }
    uint8_t GetUChar(const char*) override { return 0; }
    // The range arguments are ignored, so a default outside them is returned unclamped.
    uint8_t GetRangeUChar(const char*, uint8_t def, uint8_t, uint8_t) override { return def; }
    uint16_t GetRangeUShort(const char*, uint16_t def, uint16_t, uint16_t) override { return def; }
    uint32_t GetRangeUInt(const char*, uint32_t def, uint32_t, uint32_t) override { return def; }
    int32_t GetRangeInt(const char*, int32_t def, int32_t, int32_t) override { return def; }
    int32_t GetInt(const char*, int32_t def) override { return def; }
    void PutUChar(const char* k, uint8_t v) override { written[k] = v; }
    void PutUShort(const char* k, uint16_t v) override { written[k] = v; }
    void PutUInt(const char* k, uint32_t v) override { written[k] = static_cast<int64_t>(v); }
    void PutInt(const char* k, int32_t v) override { written[k] = v; }

    std::map<std::string, int64_t> written;

private:
    bool tempTint_;
    bool ae_;
};

} // namespace pipeline_test
