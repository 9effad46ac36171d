// GrabPlan: how a frame is cut into bulk blocks, plain and behind the 2630 bridge, and each block's
// expected length.
#pragma once

#include <cstdint>

namespace pelmora {

// Plan modes of the bridge; kPlanShortSeen is added once a short final data
// block was accepted.
constexpr uint32_t kPlanPlain = 0;
constexpr uint32_t kPlanBridgeExact = 1;   // the frame fills its blocks exactly
constexpr uint32_t kPlanBridgeAligned = 2; // the last block is a multiple of 16384
constexpr uint32_t kPlanBridgeOther = 4;   // anything else: one more, zero-length block
constexpr uint32_t kPlanShortSeen = 8;

// A short final block behind the bridge may miss at most this many bytes.
constexpr uint32_t kBridgeShortLimit = 32;

struct BlockPlan {
    uint32_t mode = kPlanPlain;
    uint32_t blockCount = 0;
    uint32_t lastLength = 0;
};

// Plain cameras: full blocks, then the rest, or a zero-length block when the
// frame fills its blocks exactly.
BlockPlan PlainPlan(uint32_t frameLength, uint32_t blockSize);
// Behind the bridge (the camera's Calc2630).
BlockPlan BridgePlan(uint32_t frameLength, uint32_t blockSize);

// Expected length of block n (1-based).
uint32_t ExpectedPlainLength(const BlockPlan& plan, uint32_t blockSize, uint32_t n);
uint32_t ExpectedBridgeLength(const BlockPlan& plan, uint32_t blockSize, uint32_t n);
// Whether block n of `count` bytes is the bridge's accepted short final block.
bool BridgeShortAcceptable(const BlockPlan& plan, uint32_t n, uint32_t count, uint32_t expected);
// The plan after accepting that short block: the missing bytes come as one
// more block, then a zero-length block.
void AcceptBridgeShort(BlockPlan& plan, uint32_t count, uint32_t expected);

} // namespace pelmora
