// Dots per inch and the pixels per metre an image's header keeps, converted one way as the other.
#pragma once

#include <cmath>
#include <cstdint>

inline constexpr double MetresPerInch = 0.0254;

// The header's pixels per metre as whole dots per inch.
inline int32_t DpiOfPixelsPerMetre(int32_t ppm)
{
    return int32_t(std::lround(ppm * MetresPerInch));
}

// Whole dots per inch as pixels per metre, held to the header's range.
inline int32_t PixelsPerMetreOfDpi(int32_t dpi)
{
    const double ppm = std::round(dpi / MetresPerInch);
    return ppm > 2147483647.0 ? 2147483647 : int32_t(ppm);
}

// Whether a resolution is one of whole dots per inch, so a file can keep it as such and give
// the same pixels per metre back.
inline bool IsWholeDpi(int32_t ppm)
{
    return ppm > 0 && PixelsPerMetreOfDpi(DpiOfPixelsPerMetre(ppm)) == ppm;
}
