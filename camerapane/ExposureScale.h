// The cube-law scale of the exposure sliders: positions are whole milliseconds at the top,
// finer toward short times.
#pragma once

#include <cstdint>

struct ExposureSliderRange {
    uint32_t lo;
    uint32_t hi;
};

// Slider range for exposure times min..max (microseconds).
ExposureSliderRange ExposureSliderRangeOf(uint32_t minimum, uint32_t maximum);
// Slider position of time t, held inside the range.
uint32_t ExposureToSliderPos(uint32_t t, uint32_t minimum, uint32_t maximum);
// Time of a slider position: exactly min at the bottom and max at the top, held inside.
uint32_t SliderPosToExposure(uint32_t position, uint32_t minimum, uint32_t maximum);
