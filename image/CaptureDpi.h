// The DPI of the Capture preferences page as the resolution a captured picture's header carries.
#pragma once

#include "image/PackedDib.h"

#include <cstdint>

// The pixels per metre of Settings\CaptureDPI (whole dots per inch, 0 for none); 0 when it is
// not above 0.
int32_t CapturePixelsPerMetre();

// Writes that resolution into both pixels-per-metre fields of the picture's header.
void ApplyCaptureDpi(PackedDib* image);
