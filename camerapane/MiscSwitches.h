// The camera pane's miscellaneous switches: the SDK options behind them, the tone-mapping and
// demosaic lists, and the network parameters of sharpness and denoise.
#pragma once

#include <array>
#include <cstdint>

namespace MiscOption {
inline constexpr uint32_t Curve = 10;
inline constexpr uint32_t Demosaic = 18;
inline constexpr uint32_t LowNoise = 56;
inline constexpr uint32_t AntiShutterEffect = 75;
} // namespace MiscOption

namespace MiscNetParam {
inline constexpr uint32_t Sharpness = 18;
inline constexpr uint32_t Denoise = 22;
} // namespace MiscNetParam

// Model flag bit of the low-noise mode.
inline constexpr int LowNoiseModelBit = 40;

// Tone mapping list: item 0 logarithmic (curve 2), item 1 polynomial (1), item 2 off (0).
inline constexpr std::array<const char*, 3> ToneMappingKeys = {"ids_log", "ids_poly", "ids_dis"};
int ToneMappingItemOfCurve(int32_t curve);
int32_t CurveOfToneMappingItem(int item);

// Demosaic methods of a colour SDK camera, in list order, with their option values.
struct DemosaicItem {
    const char* key;
    int32_t method;
};
inline constexpr std::array<DemosaicItem, 4> DemosaicItems = {
    {{"ids_bilinear", 0}, {"ids_ea", 4}, {"ids_vng", 1}, {"ids_ahd", 3}}};
// The list item of a method; the first item when none has it.
int DemosaicItemOfMethod(int32_t method);
