// Stills of network cameras: the library's callback hands a copy to the UI thread (message
// 2137 to the main frame), where the picture is decoded and corrected.
#pragma once

#include "image/PackedDib.h"
#include "video/LiveVideoGeometry.h"
#include "video/NetworkCameraCalls.h"

#include <cstdint>
#include <vector>

inline constexpr uint32_t NetworkStillMessageId = 2137;  // block: NetworkStillMessage; wParam mode
inline constexpr uint32_t NetworkStillJpeg = 0x4745504A; // "JPEG" as a compression value

// What travels with message 2137.
struct NetworkStillMessage {
    std::vector<uint8_t> data;
    BitmapInfoHeader header{};
};

// Given to the network library's capture call with the still mode as context: copies the data
// and header and posts them to the main frame. It touches no window. A still without data
// (length 0) travels empty: the receiver then ends the request.
void OnNetworkStillCallback(const void* data, int32_t length, const BitmapInfoHeader* header,
                            void* context);

// The still as an image: a JPEG file through the image-file library, raw bottom-up rows after
// the header. Null when the data is in another format (unsupported set) or does not decode;
// raw rows are taken only when the data holds every row the header describes.
PackedDibPtr DecodeNetworkStill(const NetworkStillMessage& still, bool* unsupported);

// The camera's still switches on a decoded 24-bit image: grey, negative, mirrored, upside
// down (other bit counts stay as they are).
struct NetworkStillSwitches {
    bool grey = false, negative = false, hflip = false, vflip = false;
};
void ApplyNetworkStillSwitches(PackedDib* image, const NetworkStillSwitches& switches);

// Pixels per metre of a still imageWidth wide, from the active calibration's resolution and the
// live geometry; 0 without an active calibration.
double NetworkStillScale(const LiveVideoGeometry& g, bool calibrated, double resolution,
                         int32_t imageWidth);
