// The save options a save starts from when nobody chose them: the ".tft" variant and quality and
// the FITS compression and stretch, as the user's preferences give them.
#pragma once

#include "image/ImageSaveInfo.h"

#include <array>
#include <cstdint>

// The five save options of the edition: [0] ".tft" variant, [1] its quality, [2] 1 (the options
// are set), [3] FITS compression (none), [4] FITS stretch. The astronomy edition stretches by
// Settings\FitsStretch and writes ".tft" compressed at 100; the microscope edition stretches
// and takes the variant and quality of Settings\TftCompress and Settings\TftCompressRatio.
std::array<int32_t, 5> DefaultSaveOptions();

// A record whose save options no save has set ([2] is 0: a capture, a quick save, a file read)
// takes the defaults: an option of 0 is a choice (no stretch, a plain ".tft"), not "unset".
void FillUnsetSaveOptions(ImageSaveInfo& info);
