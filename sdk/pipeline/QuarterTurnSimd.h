// The vector tiles of QuarterTurnCopy, one entry per instruction set.
#pragma once

#include "sdk/pipeline/QuarterTurnCopy.h"

#include <cstdint>

namespace pel {

// What the tiles covered: source columns [colBegin, colEnd) of rows [0, rowEnd).
struct TurnTiled {
    int32_t colEnd;
    int32_t rowEnd;
};

// Turn the whole tiles of source columns [colBegin, colEnd); pixel sizes without tiles
// return colEnd = colBegin.
TurnTiled TurnTilesSse41(const TurnCopy& t, int32_t colBegin, int32_t colEnd);
TurnTiled TurnTilesAvx2(const TurnCopy& t, int32_t colBegin, int32_t colEnd);

} // namespace pel
