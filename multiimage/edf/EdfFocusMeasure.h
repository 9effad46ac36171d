// Focus-measure fusion (method 2): detail measured against a frequency-domain sharpening, weighted
// mean.
#pragma once

#include "multiimage/edf/EdfTypes.h"

#include <cstdint>

// Tone table of the weighted sums: values above 191 are compressed slightly.
inline constexpr int32_t EdfTone(int32_t v)
{
    return v <= 191 ? v : v - (v - 184) / 8;
}

struct EdfFocusJob {
    const uint8_t* const* frames = nullptr; // frame 0 is the reference
    int32_t count = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* output = nullptr; // 24-bit bottom-up rows
    EdfCallback callback = nullptr;
    uint64_t cookie = 0;
    int32_t progressSpan = 100; // 100 for a frames job, 90 for a files job
    EdfRunFlag* runFlag = nullptr;
    uint64_t memoryBudget = 0; // bytes the working memory may take; 0 = no limit
};

// Bytes of working memory the method needs for frames of this size.
uint64_t EdfFocusMeasureBytes(int32_t width, int32_t height);

// True after writing the output; false after reporting a failure code.
bool EdfFuseByFocusMeasure(const EdfFocusJob& job);
