// Black balance: one-shot measurement of each channel's offset over the black-balance rectangle.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// Raw Bayer frames (sites by the frame's own pattern), RGB-delivered frames (the camera's
// statistics trailer only) and single-channel frames. A rectangle outside the frame's region or
// empty in it leaves blackLevel as it was.
template <typename Sample>
void BlackBalanceInit(PL<Sample>* pl, const Sample* rawFrame, const PlRect* frameRoi, uint8_t bin);
void BlackBalanceInitBmp(PL8* pl, const PlRect* frameRoi, uint8_t bin, const uint8_t* rawFrame);
template <typename Sample>
void BlackBalanceInitMono(PL<Sample>* pl, const Sample* frame, const PlRect* frameRoi, uint8_t bin);
// blackLevel = the truncated means (0 for a channel without samples); reports them to a
// camera that subtracts the black level itself.
template <typename Sample>
void BlackBalanceFinish(PL<Sample>* pl, double sumR, double sumG, double sumB, uint32_t countR,
                        uint32_t countG, uint32_t countB);

} // namespace pel
