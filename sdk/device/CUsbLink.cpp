// CUsbLink: opening and closing a camera's link, vendor requests with their loss mapping, and the
// pipes.
#include "sdk/device/CUsb.h"

#include "sdk/device/ModelTable.h"
#include "sdk/device/VendorRequests.h"
#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/DeviceLog.h"

#include <chrono>
#include <thread>

namespace pelmora {
namespace {

uint32_t SeedFromClock()
{
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// The system error a failed HRESULT carries (its low word), 0 for success.
uint32_t ErrorOf(HRESULT hr)
{
    // For example, 0x80070079 gives 0x79, which is 121.
    return Failed(hr) ? static_cast<uint32_t>(hr) & 0xFFFFu : 0u;
}

} // namespace

// Members initialise in the order the class declares them, so resetBudget_ sees transferCount_
// already clamped: a request for 40 transfers gives 26 and a budget of 27. No link is opened here;
// that is left to bOpenUSB.
CUsb::CUsb(uint8_t* resolutionIndex, uint32_t bufferSize, uint8_t framePipe,
           const ModelRecord* modelRecord, Implcfg* settingsStore, std::u16string_view id,
           uint32_t transferCount, bool bridge2630)
    : bufferSize_(bufferSize), transferCount_(std::min(transferCount, kMaxTransfers)),
      framePipe_(framePipe), bridge2630_(bridge2630), devicePath_(id),
      resetBudget_(static_cast<int32_t>(transferCount_) + 1), random_(SeedFromClock())
{
    BindResolutionIndex(resolutionIndex);
    model = modelRecord;
    settings = settingsStore;
    if (DevTraceOn())
        DevLog("%s: %s", "CUsb", NarrowId(devicePath_).c_str());
}

// CloseUSB has to come first because its closing requests and its drain need the link that
// CloseInternalHandle drops. A virtual call from a destructor runs this class's version, so an
// override of CloseUSB in a derived class is not reached from here.
CUsb::~CUsb()
{
    CloseUSB();
    CloseInternalHandle();
    if (DevTraceOn())
        DevLog("%s: vid = 0x%04hx, pid = 0x%04hx, hrOpen = 0x%08x, revision = 0x%04x, packet = %u, "
               "nopackettimeout = %d",
               "~CUsb", vid_, pid_, static_cast<uint32_t>(hrOpen), revision_, packets_,
               static_cast<int>(noPacketTimeout));
}

bool CUsb::Usb3() const
{
    return model != nullptr && (model->flags & ModelFlag::Usb3) != 0;
}

void CUsb::Sleep(uint32_t milliseconds)
{
    if (link_)
        link_->Pause(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HRESULT CUsb::OpenInternalHandle()
{
    if (DevTraceOn())
        DevLog("%s", "OpenInternalHandle");
    // Cleared even when the link is already open, since IsDeviceLost answers true for every error
    // while the flag is set.
    deviceLost_ = false;
    if (link_)
        return HrOk;
    const auto id = ParseDeviceId(devicePath_);
    // An id in the device path form must bring its own vendor id. The other form needs only a
    // product id, because the camera vendor id is filled in below.
    if (!id || id->productId == 0 || (id->devicePath && id->vendorId == 0)) {
        if (DevErrorOn())
            DevLog("%s: bad id, %s", "OpenInternalHandle", NarrowId(devicePath_).c_str());
        return HrFail;
    }
    vid_ = id->devicePath ? id->vendorId : kCameraVendorId;
    pid_ = id->productId;
    HRESULT hr = HrFail;
    if (opener_)
        link_ = opener_(devicePath_, &hr);
    else
        link_ = Devices().Open(devicePath_, kCameraVendorId, &hr);
    if (!link_) {
        if (DevErrorOn())
            DevLog("%s: err, %u", "OpenInternalHandle", ErrorOf(hr));
        CloseInternalHandle();
        // The opener may hand back no link and yet leave a success code; the caller must not take
        // that for an open device.
        return Failed(hr) ? hr : HrFail;
    }
    // Kept in a member, so get_Revision needs no link and still answers after a close.
    revision_ = GetRevision();
    return HrOk;
}

void CUsb::CloseInternalHandle()
{
    if (!link_)
        return;
    if (DevTraceOn())
        DevLog("%s: <--", "CloseInternalHandle");
    // Only the link goes; slot buffers and busy flags are left alone. Reads in flight must have
    // been drained by CloseUSB before this, and a CloseUSB called afterwards returns without doing
    // anything.
    link_.reset();
    if (DevTraceOn())
        DevLog("%s: -->", "CloseInternalHandle");
}

uint16_t CUsb::GetRevision()
{
    const uint16_t r = link_ ? link_->Revision() : 0;
    if (DevTraceOn())
        DevLog("%s: %hu", "GetRevision", r);
    return r;
}

// The order is fixed: link, slot buffers, session word, self check, challenge, then the optional
// legacy init. A failed allocation closes the link again, while a failed handshake step returns
// with the link still open, to be dropped by CloseInternalHandle or the destructor.
HRESULT CUsb::bOpenUSB(bool init)
{
    if (DevTraceOn())
        DevLog("%s", "bOpenUSB");
    resetBudget_ = static_cast<int32_t>(transferCount_) + 1;
    HRESULT hr = OpenInternalHandle();
    if (!link_)
        return Failed(hr) ? hr : HrFail;
    // Slot buffers and transfers are made once per open: the frame read
    // itself allocates nothing.
    const size_t aligned = (static_cast<size_t>(bufferSize_) + 255) / 256 * 256;
    for (uint32_t i = 0; i < transferCount_ && bufferSize_ > 0; ++i) {
        // A slot may still hold its buffer from an earlier open, which is used again. The size is
        // rounded up because aligned_alloc wants a multiple of the alignment: 1000 bytes become
        // 1024.
        if (!buffers_[i])
            buffers_[i].reset(static_cast<uint8_t*>(std::aligned_alloc(256, aligned)));
        if (!buffers_[i]) {
            CloseInternalHandle();
            return HrOutOfMemory;
        }
        slotEvents_[i].Reset();
        busy_[i] = false;
    }
    // Frame pipe 0 means that no frame reads are prepared here. Whatever the failure, it is
    // reported as lack of memory.
    if (framePipe_ != 0 && Failed(link_->PrepareReads(transferCount_))) {
        CloseInternalHandle();
        return HrOutOfMemory;
    }
    // The word is drawn anew for each open and must be set before the self check, which sends it
    // as its request value. The register routines get the same word, so the two must not drift
    // apart.
    sessionWord_ = RandomWord();
    regs_.SetSessionWord(sessionWord_);
    hr = bSelfCheck();
    if (Failed(hr))
        return hr;
    hr = Authenticate();
    if (Failed(hr))
        return hr;
    if (init) {
        hr = bLegacyInit(1);
        // From revision 0x100 on, the init is sent as on, off, on (types 1, 0, 1); the first
        // failure stops the sequence and is returned.
        if (Succeeded(hr) && revision_ >= 0x100) {
            hr = bLegacyInit(0);
            if (Succeeded(hr))
                hr = bLegacyInit(1);
        }
        if (Failed(hr))
            return hr;
    }
    return HrOk;
}

void CUsb::CloseUSB()
{
    if (!link_)
        return;
    if (DevTraceOn())
        DevLog("%s: <--", "CloseUSB");
    // hrOpen makes the goodbye requests go out once: it is set before they are sent, and a second
    // call with the link still open skips them. Their results are ignored, so closing carries on
    // when the device no longer answers.
    if (hrOpen != HrUnexpected) {
        hrOpen = HrUnexpected;
        bLegacyInit(0);
        bLegacyFini();
    }
    // Reads still in flight own the slot buffers until they end.
    if (framePipe_ != 0) {
        // The abort comes before the drain so that pending reads end early instead of using up the
        // 5000 ms Drain allows them.
        link_->AbortPipe(framePipe_);
        Drain(Grab::None);
    }
    for (uint32_t i = 0; i < kMaxReadSlots; ++i) {
        // A slot still busy after the drain keeps its buffer, because its read could yet write
        // there.
        if (!busy_[i])
            buffers_[i].reset();
    }
    packets_ = 0;
    retries_ = 0;
    ClearSequencer();
    if (DevTraceOn())
        DevLog("%s: -->", "CloseUSB");
}

// Failures come back unchanged except for the two that are mapped to HrDeviceLost. That mapping
// does not set deviceLost_, which belongs to the frame read and its check in IsDeviceLost.
HRESULT CUsb::VenReq(const VendorRequest& req, void* data, uint32_t length, uint32_t* transferred,
                     bool notifyLoss)
{
    if (!link_)
        return HrUnexpected;
    const bool requestTrace = DevRequestTraceOn();
    if (requestTrace)
        DevLog("%s(%s): 0x%02hhx, 0x%04hx, 0x%04hx", "VenReq",
               req.direction != kHostToDevice ? "IN" : "OUT", req.request, req.value, req.index);
    const HRESULT hr = link_->VenReq(req, data, length, transferred, notifyLoss);
    if (requestTrace)
        DevLog("%s: 0x%02hhx, err = %u", "VenReq", req.request, ErrorOf(hr));
    else if (Failed(hr) && DevErrorOn())
        DevLog("%s: err = %u", "VenReq", ErrorOf(hr));
    if (Succeeded(hr))
        return hr;
    // A control transfer that timed out or failed outright proves the device gone.
    const uint32_t error = ErrorOf(hr);
    // The mask lets through only codes that wrap a system error: 0x80070079, a time-out, becomes
    // HrDeviceLost, whereas 0x80070005 is returned as it is.
    if ((static_cast<uint32_t>(hr) & 0xFFFF0000u) == 0x80070000u &&
        (error == UsbError::SemTimeout || error == UsbError::GenFailure)) {
        // Without notifyLoss the caller still gets HrDeviceLost, only no event is raised.
        if (notifyLoss)
            EvtCallback(kEventDeviceLost);
        return HrDeviceLost;
    }
    return hr;
}

HRESULT CUsb::Command(uint8_t request, uint16_t value, uint16_t index)
{
    return regs_.Command(request, value, index);
}

// Returns the bytes transferred, or the failed HRESULT, which is negative; callers tell the two
// apart by the sign.
int32_t CUsb::DataRequest(uint8_t request, bool in, uint16_t value, uint16_t index, void* data,
                          uint32_t length, bool notifyLoss)
{
    const VendorRequest req{in ? kDeviceToHost : kHostToDevice, request, value, index};
    uint32_t got = 0;
    const HRESULT hr = VenReq(req, data, length, &got, notifyLoss);
    if (Failed(hr))
        return hr;
    return static_cast<int32_t>(got);
}

void CUsb::EvtCallback(uint32_t id)
{
    if (DevTraceOn())
        DevLog("%s: 0x%x", "EvtCallback", id);
    // The sink runs on the calling thread, so a loss noticed in VenReq reaches it before that
    // request returns.
    if (eventSink.fn != nullptr)
        eventSink.fn(eventSink.ctx, DeviceEventRecord{id});
}

HRESULT CUsb::AbortPipe()
{
    if (DevTraceOn())
        DevLog("%s", "AbortPipe");
    // Acts on the frame pipe only; ReadPipe aborts its own pipe through the link.
    return link_ ? link_->AbortPipe(framePipe_) : HrUnexpected;
}

HRESULT CUsb::ResetPipe()
{
    if (DevTraceOn())
        DevLog("%s", "ResetPipe");
    return link_ ? link_->ResetPipe(framePipe_) : HrUnexpected;
}

HRESULT CUsb::ResetPort()
{
    if (DevTraceOn())
        DevLog("%s", "ResetPort");
    return link_ ? link_->ResetPort() : HrUnexpected;
}

bool CUsb::IsDeviceLost(uint32_t error)
{
    // Once confirmed, the loss sticks until the next OpenInternalHandle, and any error code then
    // counts as lost.
    if (deviceLost_)
        return true;
    if (error != UsbError::GenFailure)
        return false;
    // A general failure means a lost device only when the link confirms that
    // the device left the bus (a stalled or babbling pipe does not).
    if (link_ && link_->DeviceGone()) {
        deviceLost_ = true;
        return true;
    }
    return false;
}

HRESULT CUsb::FeedPipe(uint32_t n)
{
    if (DevVerboseOn())
        DevLog("%s: %u", "FeedPipe", n);
    return VenReq({kHostToDevice, Req::FeedPipe, static_cast<uint16_t>(n), 0}, nullptr, 0, nullptr,
                  true);
}

// Returns the byte count, which may be less than length, or a failed HRESULT: the time-out code
// when the bound runs out, HrUnexpected on an abort or without a link.
int32_t CUsb::ReadPipe(uint32_t pipe, void* data, uint32_t length, Event* abort, uint32_t timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const bool bounded = timeoutMs != kInfiniteWait;
    // Fixed before the lock is taken, so time spent waiting for another read counts too: of 100
    // ms, 60 spent on the lock leave 40 for the transfer.
    const auto deadline = Clock::now() + std::chrono::milliseconds(bounded ? timeoutMs : 0);
    const HRESULT timedOut = HResultFromWin32(static_cast<int32_t>(UsbError::SemTimeout));
    // The read has one slot and one event: a second read waits for the first, and gives up as
    // its own read would (its bound, its abort).
    std::unique_lock pipeLock(pipeMutex_, std::defer_lock);
    // The lock is tried in slices of 20 ms so that the abort event and the deadline are looked at
    // in between. It is tried before either check, so a free lock is taken even with a time-out of
    // 0.
    while (!pipeLock.try_lock_for(std::chrono::milliseconds(20))) {
        if (abort != nullptr && abort->IsSet())
            return HrUnexpected;
        if (bounded && Clock::now() >= deadline)
            return timedOut;
    }
    if (!link_)
        return HrUnexpected;
    // Frame reads pick their slots from 0 up to transferCount_, while this read takes the last
    // one. It is not marked in busy_, so ReapFinished and Drain leave it alone.
    constexpr uint32_t slot = kMaxReadSlots - 1;
    pipeEvent_.Reset();
    // Bit 7 marks an endpoint address as device to host, so pipe 2 is read as 0x82.
    const uint32_t err =
        link_->BeginRead(slot, static_cast<uint8_t>(pipe | 0x80), data, length, pipeEvent_);
    if (err != UsbError::None) {
        if (DevErrorOn())
            DevLog("%s: err = %u", "ReadPipe", err);
        return err == UsbError::InvalidFunction ? HrInvalidArg
                                                : HResultFromWin32(static_cast<int32_t>(err));
    }
    uint32_t wait = kInfiniteWait;
    if (bounded) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // A deadline already passed must give 0: a remainder of -5 cast to unsigned would wait for
        // over four billion milliseconds.
        wait = static_cast<uint32_t>(std::max<int64_t>(left.count(), 0));
    }
    // neverSet_ fills the second place when the caller gives no abort event, so the index of the
    // transfer stays 0 either way.
    Event* events[] = {&pipeEvent_, abort != nullptr ? abort : &neverSet_};
    const int woken = WaitAny(events, wait);
    if (woken != 0) {
        if (DevTraceOn())
            DevLog("%s: %s pipe = %u", "ReadPipe", woken == kWaitTimedOut ? "timeout" : "abort",
                   pipe);
        // The transfer owns the caller's buffer until it has ended.
        link_->AbortPipe(static_cast<uint8_t>(pipe | 0x80));
        Event* done[] = {&pipeEvent_};
        WaitAll(done, 5000);
        return woken == kWaitTimedOut ? timedOut : HrUnexpected;
    }
    const PipeReadResult r = link_->EndRead(slot);
    if (r.error != UsbError::None) {
        if (DevErrorOn())
            DevLog("%s: err = %u", "ReadPipe", r.error);
        return r.error == UsbError::InvalidFunction
                   ? HrInvalidArg
                   : HResultFromWin32(static_cast<int32_t>(r.error));
    }
    return static_cast<int32_t>(r.bytes);
}

// Takes no part in pipeMutex_, so a write can go out while another thread waits in ReadPipe.
int32_t CUsb::WritePipe(uint32_t pipe, const void* data, uint32_t length)
{
    if (DevVerboseOn())
        DevLog("%s: %u, %p, %u", "WritePipe", pipe, data, length);
    if (!link_)
        return HrUnexpected;
    return link_->WritePipe(pipe, data, length);
}

} // namespace pelmora
