// Quarter-turn tiles in 128-bit vectors (SSE4.1 with SSSE3).
#include "sdk/pipeline/QuarterTurnSimd.h"

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Everything below, and only that, is compiled for the instruction set; the library headers
// above keep their baseline code, so no shared inline function can carry these instructions.
#pragma GCC target("sse4.1,ssse3")

#include "sdk/pipeline/QuarterTurnTiles.h"

namespace pel {

TurnTiled TurnTilesSse41(const TurnCopy& t, int32_t colBegin, int32_t colEnd)
{
    return turn_tiles::TurnTilesFor<turn_tiles::Ops128>(t, colBegin, colEnd);
}

} // namespace pel
