// GrabPlan: block counts and expected block lengths of one frame read.
#include "sdk/device/GrabPlan.h"

namespace pelmora {

// A frame length becomes a block count and a last length, from which the expected length of each
// 1-based block follows. The block size must not be zero, since both plans divide by it. Behind
// the bridge, a short block is first tested and then accepted, which changes the plan in place, so
// later lengths must be asked of the changed plan.
BlockPlan PlainPlan(uint32_t frameLength, uint32_t blockSize)
{
    return {kPlanPlain, frameLength / blockSize + 1, frameLength % blockSize};
}

BlockPlan BridgePlan(uint32_t frameLength, uint32_t blockSize)
{
    BlockPlan p{kPlanBridgeExact, frameLength / blockSize + 1, frameLength % blockSize};
    if (p.lastLength == 0)
        p.mode = kPlanBridgeExact;
    else if (p.lastLength % 16384 == 0)
        p.mode = kPlanBridgeAligned;
    else {
        // With blocks of 65536, a frame of 100000 leaves 34464, no multiple of 16384: three blocks
        // of 65536, 34464 and 0.
        p.mode = kPlanBridgeOther;
        p.blockCount += 1;
    }
    return p;
}

uint32_t ExpectedPlainLength(const BlockPlan& plan, uint32_t blockSize, uint32_t n)
{
    return n == plan.blockCount ? plan.lastLength : blockSize;
}

uint32_t ExpectedBridgeLength(const BlockPlan& plan, uint32_t blockSize, uint32_t n)
{
    const uint32_t base = plan.mode & 7;
    // Without a short block these two modes end on lastLength; otherwise a zero-length block
    // follows it.
    if ((base == kPlanBridgeExact || base == kPlanBridgeAligned) &&
        (plan.mode & kPlanShortSeen) == 0)
        return n == plan.blockCount ? plan.lastLength : blockSize;
    if (n + 1 == plan.blockCount)
        return plan.lastLength;
    return n == plan.blockCount ? 0 : blockSize;
}

bool BridgeShortAcceptable(const BlockPlan& plan, uint32_t n, uint32_t count, uint32_t expected)
{
    const uint32_t base = plan.mode & 7;
    const bool atEnd = base == kPlanBridgeAligned ? n == plan.blockCount : n + 1 == plan.blockCount;
    // Testing count < expected first keeps the unsigned subtraction from wrapping.
    return atEnd && count < expected && expected - count <= kBridgeShortLimit;
}

void AcceptBridgeShort(BlockPlan& plan, uint32_t count, uint32_t expected)
{
    // An aligned plan has no closing zero block yet, so it grows by two. If block 2 of 2 brings
    // 16364 of 16384 bytes, block 3 is expected with 20 and block 4 with 0.
    plan.blockCount += (plan.mode & 7) == kPlanBridgeAligned ? 2 : 1;
    plan.mode |= kPlanShortSeen;
    plan.lastLength = expected - count;
}

} // namespace pelmora
