// PresetRecord: the 480-byte parameter preset record kept in preset blobs and ".pgt" files.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelmora {

// Bytes 256..415 are the pipeline's parameter block unchanged; 416.. are the
// camera's own settings.
struct PresetRecord {
    char16_t name[128]; // zero-terminated; an empty name marks an unusable record
    // The pipeline block starts here, at 128 name units of two bytes each = 256. ParamsToRecord
    // stores the stage mask in this byte.
    uint8_t pipelineByte0;
    uint8_t aeTarget;
    uint16_t aeGain;
    int32_t aeEnable;
    uint32_t exposureTime;
    int32_t hue;
    int32_t saturation;
    int32_t brightness;
    int32_t contrast;
    int32_t gamma;
    uint8_t monochrome;
    uint8_t aePercent;
    uint8_t videoDemosaic;
    uint8_t stillDemosaic;
    uint8_t mirror;
    uint8_t antiShutter;
    // Spelled-out padding: antiShutter ends at 294, and the 32-bit wbTemp needs a multiple of
    // four, 296.
    uint8_t reserved294[2];
    int32_t
        wbTemp; // temp/tint mode: kelvin; RGB mode: red + 128 (bits 0..15), green + 128 (16..31)
    int32_t wbTint; // temp/tint mode: tint; RGB mode: blue + 128
    uint8_t levelLow[4];
    uint8_t levelHigh[4];
    int32_t aeRect[4];  // left, top, right, bottom in units of 1e-7 of the frame
    int32_t awbRect[4]; // same units
    // Named for its offset inside the block: 256 + 88 = 344. Byte 0 carries the vignetting switch.
    // The full eight bytes bring the first double to 352, a multiple of eight, so the compiler
    // inserts no padding of its own.
    uint8_t pipelineBytes88[8];
    double vignetAmount;
    double vignetMidPoint;
    uint8_t lightFrequency; // 0 60 Hz, 1 50 Hz, 2 DC
    uint8_t reserved369[3];
    // Copied whole to and from the pipeline's options. Bits 16..19 hold a pixel-format code, which
    // ValidatePreset replaces when the model does not support it.
    uint32_t pipelineFlags;
    int32_t abbRect[4];
    // Three values from the pipeline block's blackLevel, not to be confused with the camera's
    // blackLevel further down.
    uint16_t blackBalance[3];
    uint8_t reserved398[2];
    uint8_t aePolicy;
    uint8_t reserved401[7];
    // ValidatePreset accepts 2..15 and turns anything else, negatives included, into 5.
    int32_t aeThreshold;
    // Fills the pipeline block up to offset 416, which is 256 + 160.
    uint8_t reserved412[4];
    uint8_t frameRateLevel;
    uint8_t skip;
    uint8_t sensorLightFrequency;
    // Tied to tecOn: ValidatePreset does not leave the fan at 0 with tecOn set if the model has
    // any fan level to offer.
    uint8_t fanLevel;
    uint8_t tecOn;
    uint8_t binning; // 1..8 summed, 0x81..0x88 averaged
    uint16_t blackLevel;
    int32_t tecTarget; // tenths of a degree
    // Zero in this field or in videoTime means not set, and ClampPresetSensor then leaves it
    // alone.
    uint32_t triggerTime;
    uint32_t videoTime;
    // Zero is not a usable limit here or in maxAeGain; ValidatePreset replaces it with 350000 and
    // 500 respectively.
    uint32_t maxAeTime;
    uint32_t maxAeGain;
    uint32_t precise;
    uint8_t bandwidth;
    uint8_t denoise;
    uint8_t heater;
    uint8_t globalReset; // bit 0
    uint16_t usmStrength;
    uint8_t usmRadius;
    uint8_t usmThreshold;
    uint8_t levelRangeMode;
    uint8_t lightSource;
    // Must stay zero, since PresetRecordSound rejects a record with any other value here. Giving
    // one of these bytes a meaning therefore means changing that check too.
    uint8_t zero[22];
};

// The layout of the struct is the stored format, so a field that moves would make existing presets
// read wrongly. These assertions turn such a move into a build error. The doubles give the struct
// an alignment of eight, and 480 is a multiple of it, so no padding follows the last field.
static_assert(sizeof(PresetRecord) == 480);
static_assert(offsetof(PresetRecord, pipelineByte0) == 256);
static_assert(offsetof(PresetRecord, aeTarget) == 257);
static_assert(offsetof(PresetRecord, aeGain) == 258);
static_assert(offsetof(PresetRecord, aeEnable) == 260);
static_assert(offsetof(PresetRecord, exposureTime) == 264);
static_assert(offsetof(PresetRecord, hue) == 268);
static_assert(offsetof(PresetRecord, saturation) == 272);
static_assert(offsetof(PresetRecord, brightness) == 276);
static_assert(offsetof(PresetRecord, contrast) == 280);
static_assert(offsetof(PresetRecord, gamma) == 284);
static_assert(offsetof(PresetRecord, monochrome) == 288);
static_assert(offsetof(PresetRecord, antiShutter) == 293);
static_assert(offsetof(PresetRecord, wbTemp) == 296);
static_assert(offsetof(PresetRecord, wbTint) == 300);
static_assert(offsetof(PresetRecord, levelLow) == 304);
static_assert(offsetof(PresetRecord, levelHigh) == 308);
static_assert(offsetof(PresetRecord, aeRect) == 312);
static_assert(offsetof(PresetRecord, awbRect) == 328);
static_assert(offsetof(PresetRecord, pipelineBytes88) == 344);
static_assert(offsetof(PresetRecord, vignetAmount) == 352);
static_assert(offsetof(PresetRecord, vignetMidPoint) == 360);
static_assert(offsetof(PresetRecord, lightFrequency) == 368);
static_assert(offsetof(PresetRecord, pipelineFlags) == 372);
static_assert(offsetof(PresetRecord, abbRect) == 376);
static_assert(offsetof(PresetRecord, blackBalance) == 392);
static_assert(offsetof(PresetRecord, aePolicy) == 400);
static_assert(offsetof(PresetRecord, aeThreshold) == 408);
// The camera's own settings begin exactly where the pipeline block ends.
static_assert(offsetof(PresetRecord, frameRateLevel) == 416);
static_assert(offsetof(PresetRecord, binning) == 421);
static_assert(offsetof(PresetRecord, blackLevel) == 422);
static_assert(offsetof(PresetRecord, tecTarget) == 424);
static_assert(offsetof(PresetRecord, triggerTime) == 428);
static_assert(offsetof(PresetRecord, videoTime) == 432);
static_assert(offsetof(PresetRecord, maxAeTime) == 436);
static_assert(offsetof(PresetRecord, maxAeGain) == 440);
static_assert(offsetof(PresetRecord, precise) == 444);
static_assert(offsetof(PresetRecord, bandwidth) == 448);
static_assert(offsetof(PresetRecord, denoise) == 449);
static_assert(offsetof(PresetRecord, heater) == 450);
static_assert(offsetof(PresetRecord, globalReset) == 451);
static_assert(offsetof(PresetRecord, usmStrength) == 452);
static_assert(offsetof(PresetRecord, usmRadius) == 454);
static_assert(offsetof(PresetRecord, usmThreshold) == 455);
static_assert(offsetof(PresetRecord, levelRangeMode) == 456);
static_assert(offsetof(PresetRecord, lightSource) == 457);
// 458 + 22 = 480, so the zero bytes reach the end of the record.
static_assert(offsetof(PresetRecord, zero) == 458);

constexpr size_t kPresetRecordSize = sizeof(PresetRecord);
constexpr size_t kPipelineBlockOffset = 256;
constexpr size_t kPipelineBlockSize = 160;

// Bits of the pipeline flag word at offset 372.
namespace PresetFlag {
constexpr uint32_t Negative = 1u << 0;
constexpr uint32_t DefectCorrection = 1u << 12;
constexpr uint32_t LowNoise = 1u << 14;
constexpr unsigned PixelFormatShift = 16;
// Covers bits 16..19, 0x000F0000; code 3, for example, is stored as 0x00030000. Four bits can hold
// 0..15, but ValidatePreset takes no code above 11.
constexpr uint32_t PixelFormatMask = 0xFu << PixelFormatShift;
} // namespace PresetFlag

} // namespace pelmora
