// ModelProfile: the fixed values of one camera model that the device class and the pipeline binding
// start from.
#pragma once

#include "sdk/device/FrameTrailer.h"
#include "sdk/device/ModelRecord.h"

#include <cstdint>

namespace pelmora {

// Bayer pattern codes.
namespace Bayer {
constexpr uint8_t GBRG = 0;
constexpr uint8_t RGGB = 1;
constexpr uint8_t BGGR = 2;
constexpr uint8_t GRBG = 3;
} // namespace Bayer

struct ModelResolutionEntry {
    uint32_t width;
    uint32_t height;
    uint32_t ratio; // size ratio 1 : ratio to the full frame
};

// A focus motor: its travel in steps and in micrometres, the autofocus zone grid and how fast it
// runs. All zero for a model without one.
struct ModelFocus {
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t defaultValue = 0; // the parfocal position, where the camera starts
    int32_t minimumMicrons = 0;
    int32_t maximumMicrons = 0;
    int32_t zoneColumns = 0;
    int32_t zoneRows = 0;
    int32_t stepsPerSecond = 0;
    bool Present() const { return maximum > minimum; }
};

struct ModelProfile {
    char letter; // the model's letter, as the emulator is asked for it
    const char* modelId;
    uint32_t largestFrameBuffer;
    uint32_t transferSize;  // frame-read buffer per transfer
    uint32_t transferCount; // frame reads in flight
    bool bridge2630;
    bool noEeprom;
    uint8_t initialResolution;
    uint32_t resolutionCount;
    ModelResolutionEntry resolutions[3];
    uint32_t rowEntries;
    uint8_t bayer;
    uint32_t exposureMin, exposureMax, exposureDefault;
    uint16_t gainMin, gainMax, gainDefault;
    uint32_t aeMaxTime;
    uint16_t aeMaxGain;
    uint32_t aeMinTime;
    uint16_t aeMinGain;
    uint32_t triggerExposure;
    uint16_t defaultSpeed;
    uint32_t initialLineLength; // 0: set by the first speed write
    int32_t whiteBalance[3];    // R, G, B
    double colorMatrix[9];
    uint32_t maxFrameRate[3]; // by resolution index
    uint32_t bitDepth;        // deepest raw output
    const uint8_t* toneTable; // 256 entries, or null
    // Cooler voltage limits, minimum in the low and maximum in the high 16 bits (0: no cooler).
    uint32_t coolerVoltageRange;
    ModelFocus focus;
};

// The profiles of models A..G; null for any other letter.
const ModelProfile* FindModelProfile(char letter);
// The profile of the model that owns this product id (either row of a model).
const ModelProfile* ProfileForProductId(uint16_t productId);

} // namespace pelmora
