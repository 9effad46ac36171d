// The camera settings store as the pipeline sees it: typed, range-clamped keys and two mode flags.
#pragma once

#include <cstdint>

namespace pel {

// The camera object implements this over its own store. Getters return the default when the
// key is absent or the store holds no data, clamped to [min, max]; putters do nothing without
// data.
class PlSettingsStore {
public:
    virtual ~PlSettingsStore() = default;

    // Temperature/tint white balance (else RGB gains), and auto exposure on by default.
    virtual bool WbTempTint() const = 0;
    virtual bool AutoExposureDefault() const = 0;

    virtual uint8_t GetUChar(const char* key) = 0;
    virtual uint8_t GetRangeUChar(const char* key, uint8_t def, uint8_t min, uint8_t max) = 0;
    virtual uint16_t GetRangeUShort(const char* key, uint16_t def, uint16_t min, uint16_t max) = 0;
    virtual uint32_t GetRangeUInt(const char* key, uint32_t def, uint32_t min, uint32_t max) = 0;
    virtual int32_t GetRangeInt(const char* key, int32_t def, int32_t min, int32_t max) = 0;
    // A relative rectangle coordinate in units of 1e-7, clamped to 0..10000000.
    virtual int32_t GetInt(const char* key, int32_t def) = 0;

    virtual void PutUChar(const char* key, uint8_t value) = 0;
    virtual void PutUShort(const char* key, uint16_t value) = 0;
    virtual void PutUInt(const char* key, uint32_t value) = 0;
    virtual void PutInt(const char* key, int32_t value) = 0;
};

} // namespace pel
