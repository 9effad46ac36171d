// PlaybackSeek: the mapping between slider and file positions.
#include "video/PlaybackSeek.h"

#include <algorithm>

namespace {

constexpr int32_t SliderEnd = 100;

// a * b / c rounded half away from zero, in 128-bit intermediates.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c)
{
    const __int128 product = __int128(a) * b;
    const __int128 half = c / 2;
    const __int128 q = product >= 0 ? (product + half) / c : (product - half) / c;
    return int64_t(q);
}

} // namespace

int32_t SeekSliderPosition(int64_t position, int64_t duration)
{
    if (duration <= 0)
        return 0;
    return int32_t(std::clamp<int64_t>(MulDiv64(position, SliderEnd, duration), 0, SliderEnd));
}

int64_t SeekFilePosition(int32_t slider, int64_t duration)
{
    if (duration <= 0)
        return 0;
    return MulDiv64(duration, std::clamp(slider, 0, SliderEnd), SliderEnd);
}
