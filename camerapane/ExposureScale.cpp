// Cube-law exposure slider scale.
#include "camerapane/ExposureScale.h"

#include <cmath>

namespace {

// The top position is the maximum in whole milliseconds; a maximum below one millisecond
// still gets one position so that nothing divides by zero.
uint32_t TopPosition(uint32_t maximum)
{
    const uint32_t hi = maximum / 1000;
    return hi == 0 ? 1 : hi;
}

} // namespace

ExposureSliderRange ExposureSliderRangeOf(uint32_t minimum, uint32_t maximum)
{
    const double product = double(minimum) * double(maximum) * double(maximum);
    const auto lo = uint32_t(std::pow(product, 1.0 / 3.0) / 1000.0 + 1.0);
    return {lo, TopPosition(maximum)};
}

uint32_t ExposureToSliderPos(uint32_t t, uint32_t minimum, uint32_t maximum)
{
    const ExposureSliderRange r = ExposureSliderRangeOf(minimum, maximum);
    const double hi = r.hi;
    const auto p = uint32_t(hi * std::pow(double(t) / (hi * 1000.0), 1.0 / 3.0));
    if (p < r.lo)
        return r.lo;
    if (p > r.hi)
        return r.hi;
    return p;
}

uint32_t SliderPosToExposure(uint32_t position, uint32_t minimum, uint32_t maximum)
{
    const ExposureSliderRange r = ExposureSliderRangeOf(minimum, maximum);
    if (position == r.lo)
        return minimum;
    if (position == r.hi)
        return maximum;
    const double f = double(position) / double(r.hi);
    const double t = f * f * double(r.hi) * 1000.0 * f;
    if (t < double(minimum))
        return minimum;
    if (t > double(maximum))
        return maximum;
    return uint32_t(t);
}
