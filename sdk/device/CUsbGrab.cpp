// CUsbGrab: reading one frame as a run of bulk blocks with several reads in flight, retries and
// recovery.
#include "sdk/device/CUsb.h"

#include "sdk/platform/DeviceLog.h"

#include <cstring>

namespace pelmora {
namespace {

// The wait result a time-out is logged with.
constexpr uint32_t kWaitTimeoutCode = 258;

} // namespace

void CUsb::Calc2630(GrabContext& ctx)
{
    ctx.bytesCopied = 0;
    ctx.plan = BridgePlan(ctx.frameLength, ctx.blockSize);
    if (DevVerboseOn()) {
        const char* form = ctx.plan.mode == kPlanBridgeExact     ? "%s: a, nBlockNum = %u"
                           : ctx.plan.mode == kPlanBridgeAligned ? "%s: b, nBlockNum = %u"
                                                                 : "%s: c, nBlockNum = %u";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        DevLog(form, "Calc2630", ctx.plan.blockCount);
#pragma GCC diagnostic pop
    }
}

bool CUsb::OnGrabPacket(GrabContext& ctx, uint32_t slot)
{
    const uint32_t done = ctx.blocksDone.load();
    const uint32_t expected = ExpectedPlainLength(ctx.plan, ctx.blockSize, done + 1);
    const uint32_t count = ctx.counts[slot];
    const uint64_t offset = uint64_t{done} * ctx.blockSize;
    if (count != expected || offset + count > ctx.frameLength) {
        if (DevErrorOn())
            DevLog("%s: bad, nReaded = %u, nLength = %u, nReturn = %u", "OnGrabPacket", done,
                   expected, count);
        return false;
    }
    // A block read straight into its place is there already; one that landed elsewhere (a
    // slot buffer, or its place of the try before a retry) moves in.
    if (count > 0 && SlotData(slot) != ctx.dest + offset)
        std::memmove(ctx.dest + offset, SlotData(slot), count);
    ctx.blocksDone.fetch_add(1);
    if (DevVerboseOn())
        DevLog("%s: ok, nReaded = %u, nLength = %u, nReturn = %u", "OnGrabPacket", done, expected,
               count);
    return true;
}

void CUsb::ReapFinished()
{
    for (uint32_t i = 0; i < kMaxReadSlots; ++i) {
        if (busy_[i] && slotEvents_[i].IsSet()) {
            link_->EndRead(i);
            busy_[i] = false;
        }
    }
}

int CUsb::Drain(int result)
{
    Event* events[kMaxReadSlots];
    size_t n = 0;
    for (uint32_t i = 0; i < kMaxReadSlots; ++i) {
        if (busy_[i])
            events[n++] = &slotEvents_[i];
    }
    if (n > 0 && !WaitAll(std::span<Event* const>(events, n), 5000))
        result = Grab::Failure;
    if (link_)
        ReapFinished();
    // A read that writes into the caller's frame must not outlive this call: the caller reuses
    // the buffer once it returns. Such reads are cancelled and waited for however long it takes.
    n = 0;
    for (uint32_t i = 0; i < kMaxReadSlots; ++i) {
        if (busy_[i] && LandsInFrame(i))
            events[n++] = &slotEvents_[i];
    }
    if (n > 0 && link_) {
        AbortPipe();
        WaitAll(std::span<Event* const>(events, n), kInfiniteWait);
        ReapFinished();
    }
    return result;
}

uint8_t* CUsb::ReadTarget(const GrabContext& ctx, uint32_t slot, uint32_t block, uint64_t destSize,
                          bool direct) const
{
    // A block goes straight to its place in the frame when the whole read fits the caller's
    // buffer there, so that its bytes are copied once, by the link. Short and bad blocks are
    // still checked before they count; a frame that fails leaves no promise about the buffer.
    const uint64_t offset = uint64_t{block} * ctx.blockSize;
    if (direct && offset + ctx.blockSize <= destSize)
        return ctx.dest + offset;
    return buffers_[slot].get();
}

int CUsb::GiveUp(Event* stop, uint32_t waitMs)
{
    if (waitMs > 5000)
        AbortPipe();
    for (;;) {
        Event* events[kMaxReadSlots + 1];
        uint32_t slots[kMaxReadSlots + 1];
        size_t n = 0;
        events[n++] = stop;
        for (uint32_t i = 0; i < kMaxReadSlots; ++i) {
            if (busy_[i]) {
                slots[n] = i;
                events[n++] = &slotEvents_[i];
            }
        }
        if (n == 1)
            return Grab::None;
        const int w = WaitAny(std::span<Event* const>(events, n), waitMs);
        if (w == kWaitTimedOut) {
            AbortPipe();
            return Drain(Grab::Failure);
        }
        if (w == 0)
            return Drain(Grab::None);
        link_->EndRead(slots[w]);
        busy_[slots[w]] = false;
    }
}

int CUsb::OnReadError(uint32_t error, int line, Event* stop, uint32_t waitMs)
{
    if (DevErrorOn())
        DevLog("grab: err = %u, line = %d", error, line);
    if (error == UsbError::OperationAborted)
        return GiveUp(stop, waitMs);
    if (IsDeviceLost(error)) {
        AbortPipe();
        return Drain(Grab::DeviceLost);
    }
    if (resetBudget_ < 1) {
        AbortPipe();
        return Drain(Grab::Failure);
    }
    --resetBudget_;
    AbortPipe();
    Sleep(20);
    ResetPipe();
    Sleep(50);
    if (IsDeviceLost(error)) {
        AbortPipe();
        return Drain(Grab::DeviceLost);
    }
    return GiveUp(stop, waitMs);
}

int CUsb::UsbGrabFrame(uint8_t* dest, uint64_t destSize, Event* stopEvent, uint32_t blockSize,
                       uint32_t frameLength, uint32_t timeoutMs)
{
    if (!link_)
        return Grab::Failure;
    // A block lands in a slot buffer or in its place in the caller's buffer, the frame in the
    // caller's buffer: neither may be smaller than what is asked of it.
    if (dest == nullptr || blockSize == 0 || blockSize > bufferSize_ || frameLength > destSize ||
        transferCount_ == 0) {
        if (DevErrorOn())
            DevLog("%s: bad size, %u, %u, %u", "UsbGrabFrame", blockSize, bufferSize_, frameLength);
        return Grab::Failure;
    }
    Event* stop = stopEvent != nullptr ? stopEvent : &neverSet_;
    ReapFinished();

    const uint32_t allowed = GetGrabAttempts() * (bridge2630_ ? 3u : 1u);
    const bool noPacket = noPacketTimeout != 0 && triggerMode == 0;
    const uint32_t waitMs = noPacket ? std::min(noPacketTimeout, timeoutMs) : timeoutMs;

    GrabContext& ctx = grab_;
    ctx.dest = dest;
    ctx.frameLength = frameLength;
    ctx.blockSize = blockSize;
    ctx.blocksDone = 0;
    ctx.bytesCopied = 0;
    if (bridge2630_)
        Calc2630(ctx);
    else
        ctx.plan = PlainPlan(frameLength, blockSize);

    // Reads land in the frame itself, except behind the bridge (whose blocks move by what
    // arrived) and after a retry, when reads of the try before still write where their blocks
    // were meant to go.
    bool direct = !bridge2630_;
    // Slots in the order their reads were issued; blocks complete in that order.
    uint32_t order[kMaxReadSlots];
    uint32_t head = 0;
    uint32_t queued = 0;
    uint32_t issued = 0;
    uint32_t attempts = 0;
    for (;;) {
        while (issued < ctx.plan.blockCount) {
            uint32_t slot = kMaxReadSlots;
            for (uint32_t i = 0; i < transferCount_; ++i) {
                if (!busy_[i]) {
                    slot = i;
                    break;
                }
            }
            if (slot == kMaxReadSlots)
                break;
            if (slowGrab_ != 0xFFFFFFFF)
                Sleep(slowGrab_);
            slotEvents_[slot].Reset();
            landing_[slot] = ReadTarget(ctx, slot, issued, destSize, direct);
            const uint32_t err =
                link_->BeginRead(slot, framePipe_, landing_[slot], blockSize, slotEvents_[slot]);
            if (err != UsbError::None)
                return OnReadError(err, 2603, stop, waitMs);
            busy_[slot] = true;
            order[(head + queued) % kMaxReadSlots] = slot;
            ++queued;
            ++issued;
        }
        if (queued == 0)
            return GiveUp(stop, waitMs);

        const uint32_t next = order[head];
        Event* events[] = {stop, &slotEvents_[next]};
        const int w = WaitAny(events, waitMs);
        if (w == kWaitTimedOut) {
            if (DevErrorOn())
                DevLog("grab: err = %u, line = %d", kWaitTimeoutCode, 2643);
            AbortPipe();
            Sleep(20);
            ResetPipe();
            Sleep(30);
            if (noPacket)
                return Drain(Grab::NoPacket);
            return GiveUp(stop, waitMs);
        }
        if (w == 0)
            return GiveUp(stop, waitMs);

        head = (head + 1) % kMaxReadSlots;
        --queued;
        const PipeReadResult r = link_->EndRead(next);
        busy_[next] = false;
        if (r.error != UsbError::None)
            return OnReadError(r.error, 2676, stop, waitMs);
        resetBudget_ = static_cast<int32_t>(transferCount_) + 1;
        ctx.counts[next] = r.bytes;
        if (r.bytes != 0)
            ++packets_;
        if (OnGrabPacket(ctx, next)) {
            if (ctx.blocksDone.load() >= ctx.plan.blockCount)
                return Grab::Frame;
            continue;
        }
        ++badPackets_;
        if (attempts >= allowed) {
            if (DevErrorOn())
                DevLog("%s: retry give up, %d >= %d", "UsbGrabFrame", static_cast<int>(attempts),
                       static_cast<int>(allowed));
            return GiveUp(stop, waitMs);
        }
        ++retries_;
        ++attempts;
        if (DevErrorOn())
            DevLog("%s: retry = %d", "UsbGrabFrame", static_cast<int>(attempts));
        // The reads still in flight become the first blocks of the new try.
        ctx.blocksDone = 0;
        issued = queued;
        direct = false;
        if (bridge2630_)
            Calc2630(ctx);
    }
}

} // namespace pelmora
