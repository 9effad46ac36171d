// FakeLibusb: a bus of made-up devices behind the LibusbApi, with scripted control answers and
// transfer outcomes.
#pragma once

#include "sdk/platform/LibusbApi.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace pelmora::testing_fake {

// Declares a libusb replacement that tests fill with devices, control answers and transfer
// outcomes. FakeUsbDevice describes one device, ControlCall records one request as it was made,
// and TransferOutcome scripts one bulk transfer; FakeLibusb ties them together behind the
// LibusbApi interface. The public devices and control members carry no lock of their own, so set
// them up before other threads use the object. Everything else is private and reached through
// methods that take the mutex.
struct FakeUsbDevice {
    uint8_t bus = 1;
    std::vector<uint8_t> ports;
    uint16_t vendorId = 0x0547;
    uint16_t productId = 0x4000;
    uint16_t bcdDevice = 0x0110;
    int openResult = LIBUSB_SUCCESS;
    int claimResult = LIBUSB_SUCCESS;
};

struct ControlCall {
    // Index into FakeLibusb::devices, recovered from the handle.
    size_t device;
    uint8_t requestType, request;
    uint16_t value, index, length;
    unsigned int timeoutMs;
    // Filled for host-to-device requests only; empty for reads.
    std::vector<uint8_t> sent;
};

// What one submitted bulk transfer ends with.
struct TransferOutcome {
    int status = LIBUSB_TRANSFER_COMPLETED;
    std::vector<uint8_t> data;
    // Anything but success makes SubmitTransfer return this value, and status and data then go
    // unused.
    int submitResult = LIBUSB_SUCCESS;
};

class FakeLibusb final : public LibusbApi {
public:
    // The position in this vector is the device's identity: pointers are made from it, so
    // inserting or removing entries changes what existing handles refer to.
    std::vector<FakeUsbDevice> devices;
    // Answers a control transfer: the libusb result; IN data goes into `data`.
    std::function<int(const ControlCall&, unsigned char* data)> control;

    void QueueTransfer(TransferOutcome outcome);
    std::vector<ControlCall> Controls() const;
    size_t Allocated() const;
    size_t Submitted() const;
    size_t Cancelled() const;
    std::vector<unsigned char> ClearedHalts() const;
    size_t Resets() const;
    size_t Claims() const;
    size_t PendingTransfers() const;

    int Init(libusb_context** ctx) override;
    void Exit(libusb_context*) override {}
    ssize_t GetDeviceList(libusb_context*, libusb_device*** list) override;
    void FreeDeviceList(libusb_device** list, int) override;
    int GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc) override;
    uint8_t GetBusNumber(libusb_device* dev) override;
    int GetPortNumbers(libusb_device* dev, uint8_t* ports, int length) override;
    int Open(libusb_device* dev, libusb_device_handle** handle) override;
    void Close(libusb_device_handle*) override {}
    int SetAutoDetachKernelDriver(libusb_device_handle*, int) override { return 0; }
    int ClaimInterface(libusb_device_handle* handle, int) override;
    int ReleaseInterface(libusb_device_handle*, int) override { return 0; }
    int ControlTransfer(libusb_device_handle* handle, uint8_t type, uint8_t request, uint16_t value,
                        uint16_t index, unsigned char* data, uint16_t length,
                        unsigned int timeoutMs) override;
    int BulkTransfer(libusb_device_handle*, unsigned char, unsigned char*, int, int*,
                     unsigned int) override
    {
        // Only asynchronous transfers are modelled, so a synchronous one fails at once.
        return LIBUSB_ERROR_NOT_SUPPORTED;
    }
    libusb_transfer* AllocTransfer() override;
    void FreeTransfer(libusb_transfer* t) override;
    int SubmitTransfer(libusb_transfer* t) override;
    int CancelTransfer(libusb_transfer* t) override;
    int HandleEvents(libusb_context*, int timeoutMs) override;
    void InterruptEventHandler(libusb_context*) override;
    int ClearHalt(libusb_device_handle*, unsigned char endpoint) override;
    int ResetDevice(libusb_device_handle*) override;

private:
    // Undoes the index plus one that GetDeviceList puts into a pointer; it holds for devices and
    // handles alike, but not for null.
    static size_t IndexOf(const void* p) { return reinterpret_cast<uintptr_t>(p) - 1; }

    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<TransferOutcome> outcomes_;
    // The transfers belong to the caller, who must not free one while it is listed here.
    std::vector<libusb_transfer*> pending_;
    // Entries here are also still in pending_; HandleEvents removes them from both.
    std::vector<libusb_transfer*> cancelled_;
    std::vector<ControlCall> controls_;
    std::vector<unsigned char> clearedHalts_;
    size_t allocated_ = 0, submitted_ = 0, cancels_ = 0, resets_ = 0, claims_ = 0;
    bool interrupted_ = false;
};

} // namespace pelmora::testing_fake
