// The EDF working context: set-up, teardown and the buffer pool that lends planes by id.
#include "multiimage/edf/EdfContext.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr uint32_t kAgeMax = std::numeric_limits<uint32_t>::max();
constexpr int64_t kPlaneFront = 4096;

// Working planes a method takes at most besides the frame planes: the result
// plane, accumulators (sums, pyramids, weights or maps), greatest energies,
// five scratch planes and the rotation search's plane; the pyramid stack adds
// its state plane and otherwise works in the selection's planes.
constexpr int64_t kWorkPlanesPyramid = 17;
constexpr int64_t kWorkPlanesStack = 19;

bool IsFrameId(int32_t id)
{
    return id < EdfWorkBase;
}

// Takes a slot for a buffer that has no memory; -1 when there is none.
int32_t TakeSlot(EdfContext& ctx)
{
    const uint64_t blockBytes = uint64_t(ctx.planeBytes + kPlaneFront);
    for (int32_t i = 0; i < ctx.poolSize; ++i) {
        EdfPoolSlot& slot = ctx.slots[size_t(i)];
        if (!slot.freeFlag)
            continue;
        // A new block only within the budget: past it the pool reuses what it
        // may, and the job ends as out of memory rather than the system.
        if (ctx.memoryBudget != 0 && ctx.bytesAllocated + blockBytes > ctx.memoryBudget)
            break;
        slot.block = EdfPlaneBlock(size_t(blockBytes));
        if (!slot.block)
            break;
        slot.data = slot.block.get() + kPlaneFront;
        slot.freeFlag = false;
        ctx.bytesAllocated += blockBytes;
        ctx.peakBytes = std::max(ctx.peakBytes, ctx.bytesAllocated);
        return i;
    }
    for (int32_t i = 0; i < ctx.poolSize; ++i) {
        const EdfPoolSlot& slot = ctx.slots[size_t(i)];
        if (slot.id == -1 && slot.data)
            return i;
    }
    // Memory of an unlocked buffer whose contents no later step needs (never
    // released as modified); the oldest goes first. Modified buffers keep
    // their memory: taking it would lose results.
    int32_t best = -1;
    uint32_t bestAge = 0;
    for (int32_t i = 0; i < ctx.poolSize; ++i) {
        const EdfPoolSlot& slot = ctx.slots[size_t(i)];
        if (slot.id < 0 || !slot.data)
            continue;
        const EdfBufferEntry& b = ctx.buffers[size_t(slot.id)];
        if (b.lockCount != 0 || b.modified)
            continue;
        if (best < 0 || b.age > bestAge) {
            best = i;
            bestAge = b.age;
        }
    }
    if (best < 0)
        return -1;
    EdfPoolSlot& slot = ctx.slots[size_t(best)];
    EdfBufferEntry& loser = ctx.buffers[size_t(slot.id)];
    loser.data = nullptr;
    loser.slot = -1;
    slot.id = -1;
    return best;
}

void FillPlane(EdfContext& ctx, int32_t id, uint32_t word)
{
    EdfPlane plane(ctx, id, EdfPlane::Modified);
    std::fill_n(plane.pixels(), ctx.planeWords(), word);
}

} // namespace

EdfContext::~EdfContext()
{
    EdfContextTeardown(*this);
}

void EdfContext::checkRun() const
{
    if (!running())
        throw EdfCancelled{};
}

void* EdfContext::report(void* arg, int32_t w, int32_t h, int32_t code) const
{
    return callback ? callback(arg, w, h, cookie, code) : nullptr;
}

void EdfContextInit(EdfContext& ctx, bool pyramidStack, EdfRunFlag* runFlag, EdfCallback callback,
                    uint64_t cookie)
{
    ctx.spectrum.dropPlans();
    ctx.spectrum.filterReady = false;
    ctx.spectrum.oneReal = ctx.spectrum.threeReal = false;
    ctx.spectrum.oneSpectrum = ctx.spectrum.threeSpectra = false;
    ctx.bands.stop();
    ctx.pyramidStack = pyramidStack;
    ctx.runFlag = runFlag;
    ctx.callback = callback;
    ctx.cookie = cookie;
    ctx.planeBytes = 0;
    ctx.poolSize = 0;
    ctx.frameCount = 0;
    ctx.layerCount = 0;
    ctx.pyramid = EdfPyramidGeometry{};
    ctx.foreground = ctx.brightness = ctx.background = 100;
}

uint64_t EdfPyramidJobBytes(int64_t frames, int32_t width, int32_t height, bool pyramidStack)
{
    const int64_t plane = EdfPlaneBytes(EdfPaddedSize(width), EdfPaddedSize(height)) + kPlaneFront;
    return uint64_t(plane) *
           uint64_t(frames + (pyramidStack ? kWorkPlanesStack : kWorkPlanesPyramid));
}

bool EdfContextSetup(EdfContext& ctx)
{
    if (ctx.width < 1 || ctx.height < 1 || ctx.width > EdfMaxSide || ctx.height > EdfMaxSide ||
        ctx.frameCount < 1 || ctx.frameCount > EdfMaxFrames)
        return false;
    if (ctx.memoryBudget != 0 && EdfPyramidJobBytes(ctx.frameCount, ctx.width, ctx.height,
                                                    ctx.pyramidStack) > ctx.memoryBudget)
        return false;
    ctx.paddedWidth = EdfPaddedSize(ctx.width);
    ctx.paddedHeight = EdfPaddedSize(ctx.height);
    ctx.planeBytes = EdfPlaneBytes(ctx.paddedWidth, ctx.paddedHeight);
    ctx.border = EdfBorder(ctx.width, ctx.height, ctx.paddedWidth, ctx.paddedHeight);

    ctx.poolSize = ctx.frameCount + EdfExtraSlots;
    ctx.slots.clear();
    ctx.slots.resize(size_t(ctx.poolSize));
    ctx.buffers.assign(size_t(EdfBufferCount), EdfBufferEntry{});
    try {
        if (ctx.pyramidStack) {
            ctx.spectrum.dropPlans();
            EdfPlane plane(ctx, EdfPlaneStackReal, EdfPlane::Plain);
            if (!EdfStackPlan(ctx.spectrum, ctx.paddedWidth, ctx.paddedHeight, plane.floats()))
                return false;
        }
        // Only the pyramid stack keeps per-pixel state; the other methods
        // never read the plane, so it is not made for them.
        if (ctx.pyramidStack)
            FillPlane(ctx, EdfPlaneState, EdfDepthUnknown);
        FillPlane(ctx, EdfPlaneResult, EdfResultInitial);
    } catch (const EdfNoMemory&) {
        return false;
    }
    return true;
}

void EdfContextTeardown(EdfContext& ctx)
{
    ctx.bands.stop();
    ctx.slots.clear();
    ctx.buffers.clear();
    ctx.bytesAllocated = 0;
    ctx.spectrum.dropPlans();
    ctx.spectrum.filterReady = false;
    ctx.planeBytes = 0;
    ctx.poolSize = 0;
    ctx.paddedWidth = ctx.paddedHeight = 0;
    ctx.width = ctx.height = 0;
    ctx.pyramid.levelCount = 0;
}

void* EdfLockBuffer(EdfContext& ctx, int32_t id)
{
    if (id < 0 || size_t(id) >= ctx.buffers.size())
        return nullptr;
    for (size_t i = 0; i < ctx.buffers.size(); ++i) {
        EdfBufferEntry& b = ctx.buffers[i];
        if (!b.data)
            continue;
        if (IsFrameId(int32_t(i))) {
            if (b.age != 0)
                --b.age;
        } else if (b.age != kAgeMax) {
            ++b.age;
        }
    }
    EdfBufferEntry& entry = ctx.buffers[size_t(id)];
    if (!entry.data) {
        const int32_t slot = TakeSlot(ctx);
        if (slot < 0)
            return nullptr;
        entry.data = ctx.slots[size_t(slot)].data;
        entry.slot = slot;
        entry.lockCount = 0;
        entry.modified = false;
        ctx.slots[size_t(slot)].id = id;
    }
    ++entry.lockCount;
    entry.age = IsFrameId(id) ? kAgeMax : 0;
    return entry.data;
}

void EdfReleaseBuffer(EdfContext& ctx, int32_t id)
{
    if (id < 0 || size_t(id) >= ctx.buffers.size())
        return;
    EdfBufferEntry& b = ctx.buffers[size_t(id)];
    if (b.lockCount > 0)
        --b.lockCount;
}

void EdfReleaseModified(EdfContext& ctx, int32_t id)
{
    if (id < 0 || size_t(id) >= ctx.buffers.size())
        return;
    EdfBufferEntry& b = ctx.buffers[size_t(id)];
    if (b.lockCount > 0)
        --b.lockCount;
    b.modified = true;
}

EdfPlane::EdfPlane(EdfContext& ctx, int32_t id, Release release)
    : ctx_(ctx), id_(id), release_(release), data_(EdfLockBuffer(ctx, id))
{
    if (!data_)
        throw EdfNoMemory{};
}

EdfPlane::~EdfPlane()
{
    if (release_ == Modified)
        EdfReleaseModified(ctx_, id_);
    else
        EdfReleaseBuffer(ctx_, id_);
}
