// FakeLibusb: made-up devices, recorded control transfers and scripted bulk completions on the
// event thread.
#include "FakeLibusb.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace pelmora::testing_fake {

// Plays the part of libusb for tests, with no hardware behind it. A test queues outcomes, the code
// under test submits transfers, and HandleEvents pairs the two first in, first out and runs the
// callbacks on the thread that called it. Submitting, cancelling, queueing and interrupting change
// the shared state under mutex_ and then signal wake_, which ends a wait in HandleEvents. An
// outcome with a failing submitResult is meant for SubmitTransfer, so it has to be at the front of
// the queue when that call comes. The counters and recorded calls are read back through locked
// getters.
void FakeLibusb::QueueTransfer(TransferOutcome outcome)
{
    {
        std::lock_guard lock(mutex_);
        outcomes_.push_back(std::move(outcome));
    }
    wake_.notify_all();
}

// Returns a copy, so the caller can look through it while other threads go on recording.
std::vector<ControlCall> FakeLibusb::Controls() const
{
    std::lock_guard lock(mutex_);
    return controls_;
}
// A running total: FreeTransfer does not lower it.
size_t FakeLibusb::Allocated() const
{
    std::lock_guard lock(mutex_);
    return allocated_;
}
// Refused submissions are not counted.
size_t FakeLibusb::Submitted() const
{
    std::lock_guard lock(mutex_);
    return submitted_;
}
size_t FakeLibusb::Cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancels_;
}
std::vector<unsigned char> FakeLibusb::ClearedHalts() const
{
    std::lock_guard lock(mutex_);
    return clearedHalts_;
}
size_t FakeLibusb::Resets() const
{
    std::lock_guard lock(mutex_);
    return resets_;
}
size_t FakeLibusb::Claims() const
{
    std::lock_guard lock(mutex_);
    return claims_;
}
// A cancelled transfer still counts here until HandleEvents has ended it.
size_t FakeLibusb::PendingTransfers() const
{
    std::lock_guard lock(mutex_);
    return pending_.size();
}

int FakeLibusb::Init(libusb_context** ctx)
{
    // Only the address matters: it gives callers a context that is not null, and it is never
    // dereferenced.
    static int token;
    *ctx = reinterpret_cast<libusb_context*>(&token);
    return LIBUSB_SUCCESS;
}

ssize_t FakeLibusb::GetDeviceList(libusb_context*, libusb_device*** list)
{
    // Device pointers are made up from the index plus one, so device 0 is not null. Two devices
    // give 1, 2 and the closing null.
    auto** l = new libusb_device*[devices.size() + 1];
    for (size_t i = 0; i < devices.size(); ++i)
        l[i] = reinterpret_cast<libusb_device*>(i + 1);
    l[devices.size()] = nullptr;
    *list = l;
    return static_cast<ssize_t>(devices.size());
}

void FakeLibusb::FreeDeviceList(libusb_device** list, int)
{
    delete[] list;
}

int FakeLibusb::GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc)
{
    // at() throws if the pointer did not come from this list.
    const FakeUsbDevice& d = devices.at(IndexOf(dev));
    *desc = {};
    desc->bLength = 18;
    desc->bDescriptorType = 1;
    desc->idVendor = d.vendorId;
    desc->idProduct = d.productId;
    desc->bcdDevice = d.bcdDevice;
    return LIBUSB_SUCCESS;
}

uint8_t FakeLibusb::GetBusNumber(libusb_device* dev)
{
    return devices.at(IndexOf(dev)).bus;
}

int FakeLibusb::GetPortNumbers(libusb_device* dev, uint8_t* ports, int length)
{
    const FakeUsbDevice& d = devices.at(IndexOf(dev));
    const int n = std::min<int>(length, static_cast<int>(d.ports.size()));
    std::copy(d.ports.begin(), d.ports.begin() + n, ports);
    return n;
}

int FakeLibusb::Open(libusb_device* dev, libusb_device_handle** handle)
{
    const FakeUsbDevice& d = devices.at(IndexOf(dev));
    // On a refused open the caller's handle is left unwritten. Otherwise the handle is the device
    // pointer itself, so IndexOf works on both.
    if (d.openResult != LIBUSB_SUCCESS)
        return d.openResult;
    *handle = reinterpret_cast<libusb_device_handle*>(dev);
    return LIBUSB_SUCCESS;
}

int FakeLibusb::ClaimInterface(libusb_device_handle* handle, int)
{
    std::lock_guard lock(mutex_);
    // Counted before the result is known, so refused claims are included.
    ++claims_;
    return devices.at(IndexOf(handle)).claimResult;
}

int FakeLibusb::ControlTransfer(libusb_device_handle* handle, uint8_t type, uint8_t request,
                                uint16_t value, uint16_t index, unsigned char* data,
                                uint16_t length, unsigned int timeoutMs)
{
    ControlCall c{IndexOf(handle), type, request, value, index, length, timeoutMs, {}};
    // The top bit of the request type is the direction. Only host-to-device data is recorded, as
    // an input buffer holds nothing yet.
    if ((type & 0x80) == 0 && data != nullptr)
        c.sent.assign(data, data + length);
    {
        // The lock ends before the control handler runs, so the handler may call the getters
        // without deadlock.
        std::lock_guard lock(mutex_);
        controls_.push_back(c);
    }
    // Without a handler each transfer reports its full length, and an input buffer stays as the
    // caller left it.
    return control ? control(c, data) : static_cast<int>(length);
}

libusb_transfer* FakeLibusb::AllocTransfer()
{
    std::lock_guard lock(mutex_);
    ++allocated_;
    // Zeroed like a fresh libusb transfer, and paired with std::free in FreeTransfer.
    return static_cast<libusb_transfer*>(std::calloc(1, sizeof(libusb_transfer)));
}

void FakeLibusb::FreeTransfer(libusb_transfer* t)
{
    std::free(t);
}

int FakeLibusb::SubmitTransfer(libusb_transfer* t)
{
    {
        std::lock_guard lock(mutex_);
        // A scripted refusal uses up its outcome and leaves the transfer out of pending_, so no
        // callback follows.
        if (!outcomes_.empty() && outcomes_.front().submitResult != LIBUSB_SUCCESS) {
            const int rc = outcomes_.front().submitResult;
            outcomes_.pop_front();
            return rc;
        }
        ++submitted_;
        pending_.push_back(t);
    }
    wake_.notify_all();
    return LIBUSB_SUCCESS;
}

int FakeLibusb::CancelTransfer(libusb_transfer* t)
{
    {
        std::lock_guard lock(mutex_);
        // A transfer that has already ended can no longer be cancelled.
        if (std::find(pending_.begin(), pending_.end(), t) == pending_.end())
            return LIBUSB_ERROR_NOT_FOUND;
        ++cancels_;
        cancelled_.push_back(t);
    }
    wake_.notify_all();
    return LIBUSB_SUCCESS;
}

int FakeLibusb::HandleEvents(libusb_context*, int timeoutMs)
{
    std::vector<libusb_transfer*> done;
    {
        std::unique_lock lock(mutex_);
        // Pending transfers alone do not end the wait, nor do outcomes alone: a completion needs
        // one of each. The timeout ends it in any case.
        wake_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            return interrupted_ || !cancelled_.empty() || (!pending_.empty() && !outcomes_.empty());
        });
        interrupted_ = false;
        // Cancelled transfers end first, then transfers in submission order take the outcomes.
        for (libusb_transfer* t : cancelled_) {
            t->status = LIBUSB_TRANSFER_CANCELLED;
            t->actual_length = 0;
            pending_.erase(std::find(pending_.begin(), pending_.end(), t));
            done.push_back(t);
        }
        cancelled_.clear();
        while (!pending_.empty() && !outcomes_.empty()) {
            libusb_transfer* t = pending_.front();
            pending_.erase(pending_.begin());
            const TransferOutcome o = std::move(outcomes_.front());
            outcomes_.pop_front();
            // Data longer than the transfer's buffer is cut off: 600 bytes for a length of 512
            // deliver 512.
            const int n = std::min<int>(t->length, static_cast<int>(o.data.size()));
            if (n > 0)
                std::memcpy(t->buffer, o.data.data(), static_cast<size_t>(n));
            t->status = static_cast<libusb_transfer_status>(o.status);
            // Any other status reports zero bytes, even if the outcome carried data.
            t->actual_length = o.status == LIBUSB_TRANSFER_COMPLETED ? n : 0;
            done.push_back(t);
        }
    }
    // Callbacks run after the lock is released, because one that submits its transfer again would
    // otherwise block on mutex_.
    for (libusb_transfer* t : done)
        t->callback(t);
    return LIBUSB_SUCCESS;
}

void FakeLibusb::InterruptEventHandler(libusb_context*)
{
    {
        std::lock_guard lock(mutex_);
        // The flag stays set until the next HandleEvents, so an interrupt that comes before the
        // wait is not lost.
        interrupted_ = true;
    }
    wake_.notify_all();
}

int FakeLibusb::ClearHalt(libusb_device_handle*, unsigned char endpoint)
{
    std::lock_guard lock(mutex_);
    clearedHalts_.push_back(endpoint);
    return LIBUSB_SUCCESS;
}

int FakeLibusb::ResetDevice(libusb_device_handle*)
{
    std::lock_guard lock(mutex_);
    ++resets_;
    return LIBUSB_SUCCESS;
}

} // namespace pelmora::testing_fake
