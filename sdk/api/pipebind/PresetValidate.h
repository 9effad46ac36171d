// PresetValidate: the clamps a preset record goes through before it is applied to a camera.
#pragma once

#include "sdk/api/pipebind/PresetRecord.h"
#include "sdk/device/ModelRecord.h"

#include <cstdint>

namespace pelmora {

// What a model allows for the camera part of a record.
struct PresetLimits {
    uint8_t maxFanLevel = 0;
    bool blackLevel = false;    // model flag 0x400000
    uint16_t maxBlackLevel = 0; // 31 << (bits - 8) for the model's deepest output
    bool heater = false;        // model flag bit 39
    uint8_t maxHeatLevel = 0;
    bool levelRange = false;     // model flag bit 41
    uint16_t pixelFormats = 0x1; // bit n: pixel-format code n is supported
};

// Limits from the model record; the heater's top level and the pixel formats
// come from the pipeline binding of the model.
PresetLimits PresetLimitsFor(const ModelRecord& model, uint8_t maxHeatLevel, uint16_t pixelFormats);

// Whether a record can be one a camera wrote: its name ends within its field and its closing
// bytes (458..479), which every writer leaves zero, are zero. A record that fails is damaged
// and is not taken.
bool PresetRecordSound(const PresetRecord& rec);

// Clamps the sensor's values of a record to the camera's ranges: exposure time and gain, and the
// trigger-mode and video-mode times when set (0 stays: not set).
void ClampPresetSensor(PresetRecord& rec, uint32_t timeMin, uint32_t timeMax, uint16_t gainMin,
                       uint16_t gainMax);

// Clamps the camera part of a record (light frequency, pixel format, black
// balance rectangle, AE policy and threshold, 419 onwards).
void ValidatePreset(PresetRecord& rec, const PresetLimits& limits);

// Clamps the pipeline block: AE target, hue, saturation, brightness (colour
// models) or their neutral values (monochrome), temperature and tint in
// temp/tint mode, contrast, gamma, the vignetting doubles, the black-balance
// rectangle.
void ClampPresetParameters(PresetRecord& rec, bool colour, bool tempTintMode);

} // namespace pelmora
