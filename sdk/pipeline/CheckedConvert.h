// Double to integer conversions that say what happens to NaN, infinities and values out of range.
#pragma once

#include <cmath>
#include <cstdint>

namespace pel {

// True when v truncates to a value of int32_t (false for NaN and infinities).
inline bool FitsInt32(double v)
{
    return v > -2147483649.0 && v < 2147483648.0;
}

// v truncated toward zero, or fallback when it does not fit.
inline int32_t TruncInt32Or(double v, int32_t fallback)
{
    return FitsInt32(v) ? static_cast<int32_t>(v) : fallback;
}

// v truncated toward zero and limited to [lo, hi]; NaN gives lo.
inline int64_t TruncClamp(double v, int64_t lo, int64_t hi)
{
    if (!(v >= static_cast<double>(lo))) {
        return lo;
    }
    if (v >= static_cast<double>(hi)) {
        return hi;
    }
    return static_cast<int64_t>(v);
}

} // namespace pel
