// The BatchRecord settings as a batch recording reads them: recordings wanted and the pause
// between them.
#pragma once

#include <cstdint>

struct BatchRecordSettings {
    uint32_t number = 10;  // 2..10000
    int32_t interval = 10; // seconds, 0..36000
};

// The profile values are read as unsigned numbers (so -1 is the largest) and brought into
// their ranges.
inline BatchRecordSettings ReadBatchRecordSettings(uint32_t number, uint32_t interval)
{
    BatchRecordSettings s;
    s.number = number < 2 ? 2 : number > 10000 ? 10000 : number;
    s.interval = int32_t(interval > 36000 ? 36000 : interval);
    return s;
}
