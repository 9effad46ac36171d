// LibusbTransport: control transfers with their time-out, synchronous pipes and asynchronous frame
// reads.
#include "sdk/platform/LibusbTransport.h"

#include "sdk/platform/UsbWire.h"

#include <chrono>
#include <thread>

namespace pelmora {

// Drives one open device handle: blocking vendor requests and bulk transfers on the caller's
// thread, and slot-based reads that finish on the context's event thread. BeginRead fills a slot
// and submits it, OnTransfer stores the result and sets the caller's event, and EndRead then
// fetches that result. A slot's busy flag marks the span in which libusb holds its transfer.
// Holding the event thread from construction to the end of the destructor lets those callbacks
// arrive. Once a result shows that the device has vanished, gone_ stays set and new reads are
// refused.
LibusbTransport::LibusbTransport(std::shared_ptr<LibusbContext> context,
                                 libusb_device_handle* handle, uint16_t revision)
    : context_(std::move(context)), api_(context_->Api()), handle_(handle), revision_(revision)
{
    // The static callback receives only the slot, so the slot has to lead back to its transport.
    for (Slot& s : slots_)
        s.owner = this;
    context_->AcquireEvents();
}

LibusbTransport::~LibusbTransport()
{
    // Reads still in flight own their buffers' memory; let every one end
    // before the handle and the transfers go.
    bool any = false;
    // Cancelling returns at once; busy falls only when OnTransfer runs, so the event thread must
    // still be running here.
    for (Slot& s : slots_) {
        if (s.busy.load()) {
            api_.CancelTransfer(s.transfer);
            any = true;
        }
    }
    // Polls for at most 200 rounds of 10 ms, about 2 seconds, and is skipped when nothing was in
    // flight.
    for (int i = 0; any && i < 200; ++i) {
        any = false;
        for (Slot& s : slots_)
            any = any || s.busy.load();
        if (any)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (Slot& s : slots_) {
        if (s.transfer != nullptr && !s.busy.load())
            api_.FreeTransfer(s.transfer);
    }
    api_.ReleaseInterface(handle_, 0);
    api_.Close(handle_);
    // Comes last because the last release stops the event thread, which the wait above depends on.
    context_->ReleaseEvents();
}

// Takes the result of a failed call. Only LIBUSB_ERROR_NO_DEVICE latches gone_; other errors leave
// the transport usable.
uint32_t LibusbTransport::Note(int rc)
{
    if (rc == LIBUSB_ERROR_NO_DEVICE)
        gone_ = true;
    return UsbErrorFromLibusb(rc);
}

HRESULT LibusbTransport::VenReq(const VendorRequest& req, void* data, uint32_t length,
                                uint32_t* transferred, bool)
{
    // Cleared before any check, so each failure path reports zero bytes.
    if (transferred != nullptr)
        *transferred = 0;
    const auto setup = VendorSetup(req, length);
    if (!setup || (length > 0 && data == nullptr))
        return HrInvalidArg;
    const int rc = api_.ControlTransfer(
        handle_, setup->bmRequestType, setup->bRequest, setup->wValue, setup->wIndex,
        static_cast<unsigned char*>(data), setup->wLength, kControlTimeoutMs);
    // A device that vanished is gone for good; a time-out or a stall only
    // says so for this request (the device layer decides what it means).
    if (rc < 0)
        return HResultFromWin32(static_cast<int32_t>(Note(rc)));
    if (transferred != nullptr)
        *transferred = static_cast<uint32_t>(rc);
    return HrOk;
}

int32_t LibusbTransport::ReadPipe(uint32_t pipe, void* data, uint32_t length)
{
    int got = 0;
    // Setting bit 7 selects the IN direction, so pipe 0x02 becomes endpoint 0x82. A time-out of 0
    // waits without limit.
    const int rc =
        api_.BulkTransfer(handle_, static_cast<unsigned char>(pipe | 0x80),
                          static_cast<unsigned char*>(data), static_cast<int>(length), &got, 0);
    if (rc < 0)
        return HResultFromWin32(static_cast<int32_t>(Note(rc)));
    return got;
}

int32_t LibusbTransport::WritePipe(uint32_t pipe, const void* data, uint32_t length)
{
    int sent = 0;
    // Clearing bit 7 selects the OUT direction, so 0x82 becomes 0x02, and the write gives up after
    // 5000 ms. The const_cast is needed because libusb takes one buffer type for both directions;
    // an OUT transfer only reads it.
    const int rc = api_.BulkTransfer(handle_, static_cast<unsigned char>(pipe & 0x7F),
                                     static_cast<unsigned char*>(const_cast<void*>(data)),
                                     static_cast<int>(length), &sent, 5000);
    if (rc < 0)
        return HResultFromWin32(static_cast<int32_t>(Note(rc)));
    return sent;
}

void LibusbTransport::Pause(uint32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool LibusbTransport::EnsureTransfer(Slot& slot)
{
    if (slot.transfer == nullptr)
        slot.transfer = api_.AllocTransfer();
    return slot.transfer != nullptr;
}

// Allocates transfers ahead of streaming, so a lack of memory shows here as HrOutOfMemory and not
// later in BeginRead. The last slot gets its transfer whatever the count.
HRESULT LibusbTransport::PrepareReads(uint32_t slots)
{
    if (slots >= kMaxReadSlots)
        return HrInvalidArg;
    for (uint32_t i = 0; i < slots; ++i) {
        if (!EnsureTransfer(slots_[i]))
            return HrOutOfMemory;
    }
    return EnsureTransfer(slots_[kMaxReadSlots - 1]) ? HrOk : HrOutOfMemory;
}

// Runs on the event thread. A read that did not complete cleanly reports zero bytes, even if some
// arrived.
void LIBUSB_CALL LibusbTransport::OnTransfer(libusb_transfer* transfer)
{
    auto* slot = static_cast<Slot*>(transfer->user_data);
    const uint32_t error = UsbErrorFromTransferStatus(transfer->status);
    if (transfer->status == LIBUSB_TRANSFER_NO_DEVICE)
        slot->owner->gone_ = true;
    slot->result = {error,
                    error == UsbError::None ? static_cast<uint32_t>(transfer->actual_length) : 0};
    // Copied before busy falls, because from then on BeginRead may reuse the slot and replace
    // done.
    Event* done = slot->done;
    slot->busy.store(false);
    done->Set();
}

uint32_t LibusbTransport::BeginRead(uint32_t slot, uint8_t endpoint, void* buffer, uint32_t length,
                                    Event& done)
{
    // libusb takes the length as a signed int, hence the upper bound.
    if (slot >= kMaxReadSlots || length > 0x7FFFFFFF)
        return UsbError::InvalidParameter;
    if (gone_)
        return UsbError::GenFailure;
    Slot& s = slots_[slot];
    if (s.busy.load() || !EnsureTransfer(s))
        return UsbError::InvalidParameter;
    libusb_fill_bulk_transfer(s.transfer, handle_, static_cast<unsigned char>(endpoint | 0x80),
                              static_cast<unsigned char*>(buffer), static_cast<int>(length),
                              &LibusbTransport::OnTransfer, &s, 0);
    s.endpoint = static_cast<uint8_t>(endpoint | 0x80);
    s.done = &done;
    s.result = {};
    // Everything the callback touches is set before submission, since it may run before
    // SubmitTransfer returns.
    s.busy.store(true);
    const int rc = api_.SubmitTransfer(s.transfer);
    // A refused transfer gets no callback, so busy is undone here and the event stays unset.
    if (rc != LIBUSB_SUCCESS) {
        s.busy.store(false);
        return Note(rc);
    }
    return UsbError::None;
}

// Does not wait; the result is final only after the event passed to BeginRead has been set.
PipeReadResult LibusbTransport::EndRead(uint32_t slot)
{
    if (slot >= kMaxReadSlots)
        return {UsbError::InvalidParameter, 0};
    return slots_[slot].result;
}

// Returns without waiting. Each cancelled read still ends through OnTransfer and sets its event.
HRESULT LibusbTransport::AbortPipe(uint8_t endpoint)
{
    const auto ep = static_cast<uint8_t>(endpoint | 0x80);
    for (Slot& s : slots_) {
        if (s.busy.load() && s.endpoint == ep)
            api_.CancelTransfer(s.transfer);
    }
    return HrOk;
}

// libusb expects pending transfers on the endpoint to be cancelled before the halt is cleared.
HRESULT LibusbTransport::ResetPipe(uint8_t endpoint)
{
    const int rc = api_.ClearHalt(handle_, static_cast<unsigned char>(endpoint | 0x80));
    if (rc < 0)
        return HResultFromWin32(static_cast<int32_t>(Note(rc)));
    return HrOk;
}

HRESULT LibusbTransport::ResetPort()
{
    // If the device has to enumerate again, libusb answers LIBUSB_ERROR_NOT_FOUND and the handle
    // is no longer valid.
    const int rc = api_.ResetDevice(handle_);
    if (rc < 0)
        return HResultFromWin32(static_cast<int32_t>(Note(rc)));
    return HrOk;
}

} // namespace pelmora
