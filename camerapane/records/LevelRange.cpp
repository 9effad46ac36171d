// Level edits of the histogram panel.
#include "camerapane/records/LevelRange.h"

#include <algorithm>
#include <utility>

// Turns typed level text into a number from 0 to 255, merges it into a low/high range and reports
// the pair to display. ApplyLevelEdit stores its value without a range check, so the clamping has
// to happen in ParseLevelText before it. Packing and unpacking are a separate path between four
// levels and one 32-bit value.
std::optional<uint16_t> ParseLevelText(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    // 2147483648 gives 0 here, while 300 passes on to be capped at 255.
    if (v < 0 || v > qlonglong(INT32_MAX))
        return uint16_t(0);
    return uint16_t(std::min<qlonglong>(v, 255));
}

void ApplyLevelEdit(LevelRange& r, int channel, bool lowEdit, uint16_t value)
{
    if (channel >= 0 && channel < LevelChannelAll) {
        (lowEdit ? r.low : r.high)[channel] = value;
        // A low edit of 120 on 50..100 crosses the high end, so the range becomes 100..120.
        if (r.low[channel] > r.high[channel])
            std::swap(r.low[channel], r.high[channel]);
        return;
    }
    if (channel != LevelChannelAll)
        return;
    // The colours move together, keeping the far end of the range they had.
    const uint16_t other = lowEdit ? std::max({r.high[0], r.high[1], r.high[2]})
                                   : std::min({r.low[0], r.low[1], r.low[2]});
    for (int c = 0; c < 3; ++c) {
        r.low[c] = std::min(value, other);
        r.high[c] = std::max(value, other);
    }
}

std::pair<uint16_t, uint16_t> ShownLevels(const LevelRange& r, int channel)
{
    if (channel >= 0 && channel < LevelChannelAll)
        return {r.low[channel], r.high[channel]};
    return {std::min({r.low[0], r.low[1], r.low[2]}), std::max({r.high[0], r.high[1], r.high[2]})};
}

uint32_t PackLevels(const std::array<uint16_t, 4>& levels)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(levels[i] & 0xFF) << (8 * i);
    return v;
}

std::array<uint16_t, 4> UnpackLevels(uint32_t value)
{
    return {uint16_t(value & 0xFF), uint16_t((value >> 8) & 0xFF), uint16_t((value >> 16) & 0xFF),
            uint16_t(value >> 24)};
}
