// White balance: temperature/tint and gains, the balance tables, one-shot measurements, and the
// one-shot balance of a caller's bitmap.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// White point (largest channel 1) of a black body at kelvin.
void PlanckianWhitePoint(double kelvin, double rgb[3]);
// Gains on a 256 scale that make that white point neutral, the tint scaling green by tint/1000.
void TempTintToGain(int32_t temp, int32_t tint, int32_t gain[3]);
// The temperature and tint whose gains come closest; false when they leave 2000..15000 or
// 200..2500 (the values are written in either case).
bool GainToTempTint(const int32_t gain[3], int32_t* temp, int32_t* tint);

// Rebuilds the colour path: pixel rectangles, gains from the user's model, level, balance,
// colour and tone tables, vignetting. paramsGiven: RGB gains come from wbTemp/wbTint.
template <typename Sample> void PL_ApplyWhiteBalance(PL<Sample>* pl, bool paramsGiven);
// wbLut from wbInitGain x wbGain, normalised to the weakest channel; reports to a camera with
// its own processor.
template <typename Sample> void PL_UpdateWhiteBalanceGain(PL<Sample>* pl);

// One-shot measurements over the white-balance rectangle of a raw frame (Bayer sites), of an
// RGB output frame (rgb) or of the camera's statistics trailer; then WhiteBalanceFinish.
template <typename Sample>
void WhiteBalanceInit(PL<Sample>* pl, const Sample* rawFrame, const PlRect* frameRoi, uint8_t bin);
void WhiteBalanceInitBmp(PL8* pl, const uint8_t* rgbFrame, const PlRect* frameRoi, uint8_t bin,
                         const uint8_t* rawFrame);
template <typename Sample>
void WhiteBalanceFinish(PL<Sample>* pl, double sumR, double sumG, double sumB, uint32_t countR,
                        uint32_t countG, uint32_t countB);
// Takes measured gains into the user's model, the tables and the settings store.
template <typename Sample> void PL_SetWhiteBalanceFromGains(PL<Sample>* pl, const int32_t gain[3]);
// Reports a finished one-shot in the user's model.
template <typename Sample> void NotifyWhiteBalance(PL<Sample>* pl);

// The binding's setters: temperature/tint (false outside 2000..15000 / 200..2500), the user's
// RGB gains (-127..127, limited), and the camera's base gains (null: 256 each).
template <typename Sample>
bool PL_SetWhiteBalanceTempTint(PL<Sample>* pl, int32_t temp, int32_t tint);
template <typename Sample> void PL_SetWhiteBalanceGain(PL<Sample>* pl, const int32_t gain[3]);
template <typename Sample> void PL_SetWbInitGain(PL<Sample>* pl, const uint32_t gain[3]);

// In-place white balance of a bottom-up bitmap (24-bit B, G, R for bitDepth <= 8, else 48-bit
// with samples of bitDepth 9..16) from the means of the rectangle (right, bottom exclusive).
// 0 when balanced, 1 when nothing was done (neutral already, empty rectangle, bad arguments).
int32_t AwbOnceBitmap(uint8_t* data, int32_t width, int32_t height, int32_t left, int32_t top,
                      int32_t right, int32_t bottom, int32_t bitDepth);

} // namespace pel
