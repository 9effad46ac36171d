// PipelineSettingsStore: the camera's settings store as the image pipeline reads and writes it.
#pragma once

#include "sdk/api/camera/Implcfg.h"
#include "sdk/pipeline/PlSettingsStore.h"

namespace pelmora {

// Forwards every key to the camera's Implcfg; lives as long as the pipeline that uses it.
class PipelineSettingsStore final : public pel::PlSettingsStore {
public:
    // Keeps a reference and copies nothing, so cfg must outlive this object, and both see the same
    // values.
    explicit PipelineSettingsStore(Implcfg& cfg) : cfg_(cfg) {}

    // Read from the Implcfg at the time of the call, so a change made there after construction
    // shows in the next answer.
    bool WbTempTint() const override { return cfg_.wbTempTint; }
    bool AutoExposureDefault() const override { return cfg_.autoExposure; }

    uint8_t GetUChar(const char* key) override { return cfg_.GetUChar(key); }
    // The default and the limits pass through unchanged; how they apply to a stored value is
    // decided in Implcfg alone.
    uint8_t GetRangeUChar(const char* key, uint8_t def, uint8_t min, uint8_t max) override
    {
        return cfg_.GetRangeUChar(key, def, min, max);
    }
    uint16_t GetRangeUShort(const char* key, uint16_t def, uint16_t min, uint16_t max) override
    {
        return cfg_.GetRangeUShort(key, def, min, max);
    }
    uint32_t GetRangeUInt(const char* key, uint32_t def, uint32_t min, uint32_t max) override
    {
        return cfg_.GetRangeUInt(key, def, min, max);
    }
    int32_t GetRangeInt(const char* key, int32_t def, int32_t min, int32_t max) override
    {
        return cfg_.GetRangeInt(key, def, min, max);
    }
    int32_t GetInt(const char* key, int32_t def) override { return cfg_.GetInt(key, def); }

    // Writes go straight through with nothing held back here, so the store needs no flush before
    // it is destroyed.
    void PutUChar(const char* key, uint8_t value) override { cfg_.PutUChar(key, value); }
    void PutUShort(const char* key, uint16_t value) override { cfg_.PutUShort(key, value); }
    void PutUInt(const char* key, uint32_t value) override { cfg_.PutUInt(key, value); }
    void PutInt(const char* key, int32_t value) override { cfg_.PutInt(key, value); }

private:
    Implcfg& cfg_;
};

} // namespace pelmora
