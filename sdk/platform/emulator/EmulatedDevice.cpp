// EmulatedDevice: control requests to the camera model, and the stream thread that serves bulk
// reads frame by frame.
#include "sdk/platform/emulator/EmulatedDevice.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace pelmora::emu {
namespace {

using Clock = std::chrono::steady_clock;

const HRESULT kGone = HResultFromWin32(static_cast<int32_t>(UsbError::GenFailure));

constexpr uint8_t kEventEndpoint = EmulatedCamera::kEventPipe | 0x80;
// How often a waiting event read looks for the camera's next event.
constexpr auto kEventPoll = std::chrono::milliseconds(20);

// Frames of a model never exceed its largest frame buffer; the full-resolution
// deep frame with some trailer bounds it as well.
size_t FrameCapacity(const ModelProfile& p)
{
    // Two bytes per pixel is the deepest format Layout gives. StartFrame refuses any frame longer
    // than this buffer, so rendering stays within it.
    const uint64_t deep = uint64_t{p.resolutions[0].width} * p.resolutions[0].height * 2 + 4096;
    return static_cast<size_t>(std::max<uint64_t>(p.largestFrameBuffer, deep));
}

} // namespace

// Keeps the camera's generation of this moment; after a replug the link compares unequal and its
// requests fail as gone. The threads start last because they read the clock fields and the options
// version at once.
EmulatedDevice::EmulatedDevice(std::shared_ptr<EmulatedCamera> camera)
    : camera_(std::move(camera)), generation_(camera_->Generation()),
      frame_(FrameCapacity(camera_->Profile())), options_(camera_->Options())
{
    start_ = Clock::now();
    nextDue_ = start_;
    optionsVersion_ = camera_->OptionsVersion();
    thread_ = std::thread([this] { Run(); });
    eventThread_ = std::thread([this] { RunEvents(); });
}

EmulatedDevice::~EmulatedDevice()
{
    {
        // The flag is set under the lock, so a thread about to wait cannot miss it. Pending reads
        // are finished here so that no host thread stays blocked on its event; a read in the
        // middle of its copy is finished by the stream thread before it ends.
        std::lock_guard lock(mutex_);
        stop_ = true;
        CompleteAll(UsbError::OperationAborted);
        if (eventSlot_ != kNoSlot)
            Finish(std::exchange(eventSlot_, kNoSlot), UsbError::OperationAborted, 0);
    }
    wake_.notify_all();
    eventWake_.notify_all();
    // Both threads call the camera, so it is closed, and free for another open, only after they
    // have ended.
    thread_.join();
    eventThread_.join();
    camera_->Close();
}

HRESULT EmulatedDevice::VenReq(const VendorRequest& req, void* data, uint32_t length,
                               uint32_t* transferred, bool)
{
    // Cleared first, so every early return reports nothing transferred.
    if (transferred != nullptr)
        *transferred = 0;
    if (camera_->Gone(generation_))
        return kGone;
    // A USB control request carries its length in 16 bits, so a longer one cannot be sent.
    if (length > 0xFFFF)
        return HrInvalidArg;
    return camera_->Request(req, data, length, transferred);
}

int32_t EmulatedDevice::ReadPipe(uint32_t pipe, void* data, uint32_t length)
{
    Event done;
    // A blocking read built on the queued ones. It uses the last slot, which PrepareReads never
    // grants to the host, so the two do not collide. A second ReadPipe at the same time is refused
    // because the slot is busy.
    const uint32_t err =
        BeginRead(kMaxReadSlots - 1, static_cast<uint8_t>(pipe | 0x80), data, length, done);
    if (err != UsbError::None)
        return HResultFromWin32(static_cast<int32_t>(err));
    if (!WaitFor(done, 10000)) {
        // The event and often the buffer belong to this call, and the stream thread may still be
        // copying into the buffer. So after the abort it waits again, without limit, until the
        // read is really finished.
        AbortPipe(static_cast<uint8_t>(pipe | 0x80));
        WaitFor(done, kInfiniteWait);
    }
    const PipeReadResult r = EndRead(kMaxReadSlots - 1);
    if (r.error != UsbError::None)
        return HResultFromWin32(static_cast<int32_t>(r.error));
    return static_cast<int32_t>(r.bytes);
}

int32_t EmulatedDevice::WritePipe(uint32_t, const void*, uint32_t length)
{
    // The written data is ignored: a present device accepts the full length.
    if (camera_->Gone(generation_))
        return kGone;
    return static_cast<int32_t>(length);
}

void EmulatedDevice::Pause(uint32_t milliseconds)
{
    // Scaled down to microseconds, so 5 ms at scale 0.5 sleeps 2500. Scale 0 returns at once.
    const double scaled = milliseconds * camera_->TimeScale();
    if (scaled > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(scaled * 1000)));
}

HRESULT EmulatedDevice::PrepareReads(uint32_t slots)
{
    // Strictly less, which leaves the last slot for ReadPipe.
    return slots < kMaxReadSlots ? HrOk : HrInvalidArg;
}

uint32_t EmulatedDevice::BeginRead(uint32_t slot, uint8_t endpoint, void* buffer,
                                   uint32_t length, Event& done)
{
    if (camera_->Gone(generation_))
        return UsbError::GenFailure;
    // Event reads bypass the frame queue, and one at a time may wait. Every other endpoint shares
    // the single frame queue. In both cases the buffer and the event must outlive the read, until
    // the event is set.
    if (endpoint == kEventEndpoint) {
        {
            std::lock_guard lock(mutex_);
            if (slot >= kMaxReadSlots || slots_[slot].busy || stop_ || eventSlot_ != kNoSlot)
                return UsbError::InvalidParameter;
            slots_[slot] = Slot{true, static_cast<uint8_t*>(buffer), length, &done, {}};
            eventSlot_ = slot;
        }
        eventWake_.notify_all();
        return UsbError::None;
    }
    {
        std::lock_guard lock(mutex_);
        if (slot >= kMaxReadSlots || slots_[slot].busy || stop_)
            return UsbError::InvalidParameter;
        slots_[slot] = Slot{true, static_cast<uint8_t*>(buffer), length, &done, {}};
        // The queue is a ring: the new entry goes queued_ places after the head. A slot stays busy
        // until its read finishes, so it is never queued twice and the ring cannot overflow.
        queue_[(head_ + queued_) % kMaxReadSlots] = slot;
        ++queued_;
        // Run watches this counter without the lock while it spins; the count is raised after the
        // read is in the queue.
        submitted_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    return UsbError::None;
}

PipeReadResult EmulatedDevice::EndRead(uint32_t slot)
{
    std::lock_guard lock(mutex_);
    if (slot >= kMaxReadSlots)
        return {UsbError::InvalidParameter, 0};
    // Does not wait. The result is meaningful once the read's event has been set, and stays until
    // the slot's next read begins.
    return slots_[slot].result;
}

HRESULT EmulatedDevice::AbortPipe(uint8_t endpoint)
{
    {
        std::lock_guard lock(mutex_);
        // Aborting the event pipe leaves the frame reads alone, and the other way round. A frame
        // read being copied at this moment is only marked, so its event may be set after this call
        // returns.
        if (endpoint == kEventEndpoint) {
            if (eventSlot_ != kNoSlot)
                Finish(std::exchange(eventSlot_, kNoSlot), UsbError::OperationAborted, 0);
            return HrOk;
        }
        CompleteAll(UsbError::OperationAborted);
    }
    wake_.notify_all();
    return HrOk;
}

HRESULT EmulatedDevice::ResetPipe(uint8_t)
{
    if (camera_->Gone(generation_))
        return kGone;
    {
        // Clearing the halt also flushes the camera's FIFO: the next read
        // starts a new frame.
        std::lock_guard lock(mutex_);
        halted_ = false;
        DropFrame();
    }
    // The stream thread may be asleep until holdUntil_, which DropFrame has just cleared, so it
    // has to look again.
    wake_.notify_all();
    return HrOk;
}

HRESULT EmulatedDevice::ResetPort()
{
    return ResetPipe(0);
}

bool EmulatedDevice::DeviceGone() const
{
    return camera_->Gone(generation_);
}

void EmulatedDevice::Finish(uint32_t slot, uint32_t error, uint32_t bytes)
{
    Slot& s = slots_[slot];
    // Call with the lock held. The result is stored and the slot freed before the event is set,
    // because the host may collect the one and reuse the other as soon as it wakes.
    s.result = {error, bytes};
    s.busy = false;
    s.done->Set();
}

void EmulatedDevice::Complete(uint32_t slot, uint32_t error, uint32_t bytes)
{
    // Removes the head of the queue, so the slot passed must be the one at the head.
    head_ = (head_ + 1) % kMaxReadSlots;
    --queued_;
    Finish(slot, error, bytes);
}

void EmulatedDevice::CompleteAll(uint32_t error)
{
    while (queued_ > 0)
        Complete(queue_[head_], error, 0);
    // The read being copied has already left the queue. It is not finished here, as the host could
    // then release the buffer while it is still being written; ServeOne finishes it as aborted
    // after the copy.
    if (copying_ != kNoSlot)
        copyAborted_ = true;
}

void EmulatedDevice::DropFrame()
{
    // Also forgets any zero-length reads still owed, which would otherwise end the new frame's
    // first read empty. The frame count and the pacing go on unchanged.
    frameActive_ = false;
    zeroOwed_ = false;
    bridgeZeroOwed_ = false;
    holdUntil_ = {};
}

void EmulatedDevice::Run()
{
    // The lock is held except while waiting, rendering or copying, so state read before one of
    // those may have changed after it.
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (queued_ == 0) {
            // The host usually queues its next read within microseconds of
            // taking the last one: look a little while before sleeping.
            const uint64_t seen = submitted_.load(std::memory_order_acquire);
            lock.unlock();
            for (int spin = 0; spin < 256 && submitted_.load(std::memory_order_acquire) == seen;
                 ++spin)
                std::this_thread::yield();
            lock.lock();
            // Checked again under the lock: a read queued between the spin and the wait has
            // already sent its notification, and waiting for it would sleep on.
            if (queued_ == 0 && !stop_)
                wake_.wait(lock);
            continue;
        }
        ServeOne(lock);
    }
}

void EmulatedDevice::RunEvents()
{
    std::array<uint8_t, EmulatedCamera::kEventPacketBytes> packet{};
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (eventSlot_ == kNoSlot) {
            eventWake_.wait(lock);
            continue;
        }
        if (camera_->Gone(generation_)) {
            Finish(std::exchange(eventSlot_, kNoSlot), UsbError::GenFailure, 0);
            continue;
        }
        lock.unlock();
        const bool got = camera_->TakeEvent(packet);
        lock.lock();
        // The lock was released during TakeEvent, so an abort may have taken the read away; its
        // slot must not be touched then.
        if (eventSlot_ == kNoSlot) // aborted meanwhile; an event taken is lost, as on the bus
            continue;
        if (!got) {
            // The camera does not notify this thread of events, so it asks again after each poll
            // interval.
            eventWake_.wait_for(lock, kEventPoll);
            continue;
        }
        const uint32_t slot = std::exchange(eventSlot_, kNoSlot);
        // A buffer shorter than the packet gets its first bytes. The copy runs under the lock, so
        // no abort can free the buffer during it.
        const auto n = std::min<uint32_t>(slots_[slot].length, uint32_t(packet.size()));
        std::memcpy(slots_[slot].buffer, packet.data(), n);
        Finish(slot, UsbError::None, n);
    }
}

// Makes the next frame ready for ServeOne. A false result means no frame yet: each wait here
// returns instead of carrying on, so that Run first looks again at the stop flag, the queue and
// the device.
bool EmulatedDevice::StartFrame(std::unique_lock<std::mutex>& lock)
{
    if (camera_->OptionsVersion() != optionsVersion_) {
        optionsVersion_ = camera_->OptionsVersion();
        options_ = camera_->Options();
        // New options restart the schedule, but the frame count goes on, so faults for frames
        // already sent are passed over below.
        nextFault_ = 0;
        rendered_ = false;
    }
    if (!camera_->Streaming()) {
        wake_.wait_for(lock, std::chrono::milliseconds(5));
        return false;
    }
    const auto now = Clock::now();
    if (options_.pacing && now < nextDue_) {
        wake_.wait_until(lock, nextDue_);
        return false;
    }
    // The schedule's faults of this frame.
    uint64_t cutAt = 0, stallAt = 0, splitShort = 0;
    // The schedule is read in order and must be sorted by frame: the loop stops at the first later
    // entry, and an entry whose frame has passed is skipped.
    while (nextFault_ < options_.faults.size() &&
           options_.faults[nextFault_].frame <= frameNumber_) {
        const Fault f = options_.faults[nextFault_++];
        if (f.frame != frameNumber_)
            continue;
        switch (f.kind) {
        case FaultKind::Disconnect:
            camera_->Disconnect();
            return false;
        case FaultKind::Timeout:
            holdUntil_ = now + std::chrono::milliseconds(f.param);
            break;
        case FaultKind::ShortBlock:
            cutAt = std::max<uint32_t>(f.param, 1);
            // Zero means no cut in the code below, so a parameter of 0 is raised to one byte. The
            // stall does the same.
            break;
        case FaultKind::Stall:
            stallAt = std::max<uint32_t>(f.param, 1);
            break;
        case FaultKind::BridgeShort:
            splitShort = f.param;
            break;
        }
    }
    // Asked only when the stream runs and the frame is due, because a success uses up one of an
    // armed trigger count.
    if (!camera_->TakeFrameSlot()) {
        wake_.wait_for(lock, std::chrono::milliseconds(5));
        return false;
    }
    const FrameLayout layout = camera_->Layout();
    const uint64_t length = layout.Bytes();
    if (length == 0 || length > frame_.size()) {
        wake_.wait_for(lock, std::chrono::milliseconds(5));
        return false;
    }
    // The old picture may be kept only if one was rendered under these options and the length is
    // the same, since it is still lying in frame_.
    const bool pixels = !(options_.staticScene && rendered_ && length == frameLength_);
    const uint64_t number = frameNumber_++;
    const auto timeUs = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now - start_).count());
    // Rendering takes a while; reads and aborts go on meanwhile.
    lock.unlock();
    camera_->RenderFrame(layout, number, timeUs, frame_, pixels);
    lock.lock();
    rendered_ = true;
    bridgeZlp_ = layout.bridgeZlp;
    frameLength_ = length;
    position_ = 0;
    segmentEnd_ = length;
    dropAfterSegment_ = false;
    // In a frame of 100000 bytes a cut at 30000 ends the data there and drops the rest. A split of
    // 1000 ends the first segment at 99000 and sends the last 1000 as a second one. Faults at or
    // beyond the frame's length have no effect, and a cut wins over a split.
    if (cutAt > 0 && cutAt < length) {
        segmentEnd_ = cutAt;
        dropAfterSegment_ = true;
    } else if (splitShort > 0 && splitShort < length) {
        segmentEnd_ = length - splitShort;
    }
    stallAt_ = stallAt < length ? stallAt : 0;
    frameActive_ = true;
    if (options_.pacing) {
        const auto interval = std::chrono::microseconds(camera_->FrameIntervalUs());
        // Counting from the last due time, not from now, keeps the average rate when a frame
        // starts a little late. If the host falls far behind, the schedule starts afresh: with 10
        // ms intervals, due at 0 and started at 25, the next is due at 35 instead of a burst to
        // catch up.
        nextDue_ += interval;
        if (nextDue_ + interval < now)
            nextDue_ = now + interval;
    }
    return true;
}

bool EmulatedDevice::ServeOne(std::unique_lock<std::mutex>& lock)
{
    // Needs the lock held and a read in the queue. The order of the checks matters: a missing
    // device and a halted pipe fail the read before any data is considered, and a flush drops the
    // old frame before its remains can be sent.
    if (camera_->Gone(generation_)) {
        CompleteAll(UsbError::GenFailure);
        return true;
    }
    // Every read fails this way until ResetPipe clears the halt.
    if (halted_) {
        Complete(queue_[head_], UsbError::IoDevice, 0);
        return true;
    }
    const uint64_t flushes = camera_->FlushCount();
    if (flushes != seenFlushes_) {
        seenFlushes_ = flushes;
        DropFrame();
    }
    // This one ends the data of the last full read, so it goes before the bridge's own zero-length
    // block. When both are owed, the host sees two empty reads in a row.
    if (zeroOwed_) {
        zeroOwed_ = false;
        Complete(queue_[head_], UsbError::None, 0);
        return true;
    }
    if (!frameActive_) {
        if (bridgeZeroOwed_) {
            bridgeZeroOwed_ = false;
            Complete(queue_[head_], UsbError::None, 0);
            return true;
        }
        // The lock may have been released in there and the queue emptied, so this returns and lets
        // Run begin again.
        StartFrame(lock);
        return false;
    }
    if (Clock::now() < holdUntil_) {
        wake_.wait_until(lock, holdUntil_);
        return false;
    }
    if (queued_ == 0)
        return false;
    const uint32_t slot = queue_[head_];
    Slot& s = slots_[slot];
    const uint64_t remaining = segmentEnd_ - position_;
    // A read stops at the segment's end and never spans two frames: 65536 bytes asked with 10000
    // left returns 10000.
    const uint64_t n = std::min<uint64_t>(s.length, remaining);
    // The read that would reach the stall point fails with no bytes. With a stall at 50000 and
    // reads of 16384, three succeed up to 49152 and the fourth halts the pipe.
    if (stallAt_ != 0 && position_ < stallAt_ && position_ + n >= stallAt_) {
        halted_ = true;
        frameActive_ = false;
        Complete(slot, UsbError::IoDevice, 0);
        return true;
    }
    const uint8_t* from = frame_.data() + position_;
    position_ += n;
    // With 1024-byte packets, a read of 4096 with exactly 4096 left owes an empty read. With 4000
    // left it comes back short, which already marks the end.
    if (position_ == segmentEnd_) {
        // A read filled exactly to the end of whole packets needs the
        // zero-length packet to end the data; it ends the next read.
        if (n == s.length && remaining % camera_->MaxPacket() == 0)
            zeroOwed_ = true;
        if (dropAfterSegment_) {
            frameActive_ = false;
        } else if (segmentEnd_ < frameLength_) {
            // The second part of a split frame follows from the same position, so no bytes are
            // lost.
            segmentEnd_ = frameLength_;
        } else {
            frameActive_ = false;
            bridgeZeroOwed_ = bridgeZlp_ && frameLength_ % 16384 != 0;
        }
    }
    // The copy runs with the lock released, so that the host queues its next
    // reads meanwhile (as a controller keeps receiving while the host works).
    head_ = (head_ + 1) % kMaxReadSlots;
    // Taken off the queue by hand and not through Complete, which would set the event before the
    // data is there. The slot stays busy, so it cannot be reused during the copy.
    --queued_;
    copying_ = slot;
    copyAborted_ = false;
    lock.unlock();
    if (n > 0)
        std::memcpy(s.buffer, from, static_cast<size_t>(n));
    lock.lock();
    copying_ = kNoSlot;
    // The position has already moved on, so the bytes of an aborted copy are not sent again.
    if (copyAborted_)
        Finish(slot, UsbError::OperationAborted, 0);
    else
        Finish(slot, UsbError::None, static_cast<uint32_t>(n));
    return true;
}

} // namespace pelmora::emu
