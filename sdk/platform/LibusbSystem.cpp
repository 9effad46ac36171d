// LibusbSystem: the LibusbApi of the system's libusb-1.0, and the translation of its results.
#include "sdk/platform/LibusbApi.h"

#include "sdk/platform/UsbErrors.h"

namespace pelmora {
namespace {

// Puts the system's libusb behind the LibusbApi interface and turns its results into UsbError
// values. The adapter keeps no state: sessions, devices, handles and transfers pass through as
// arguments, and raw libusb return codes go back to the caller. SystemLibusb hands out the one
// shared instance. Callers translate separately, return codes through UsbErrorFromLibusb and the
// status of a finished transfer through UsbErrorFromTransferStatus. The two tables differ on
// purpose: a stalled call gives GenFailure, while a stalled asynchronous transfer gives IoDevice.
class SystemApi final : public LibusbApi {
public:
    int Init(libusb_context** ctx) override { return libusb_init(ctx); }
    void Exit(libusb_context* ctx) override { libusb_exit(ctx); }
    // Returns the number of devices or a negative libusb error. A list obtained here has to go
    // back through FreeDeviceList.
    ssize_t GetDeviceList(libusb_context* ctx, libusb_device*** list) override
    {
        return libusb_get_device_list(ctx, list);
    }
    // A nonzero unref also drops one reference on each listed device, so a device needed later
    // must be opened or referenced first.
    void FreeDeviceList(libusb_device** list, int unref) override
    {
        libusb_free_device_list(list, unref);
    }
    int GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc) override
    {
        return libusb_get_device_descriptor(dev, desc);
    }
    uint8_t GetBusNumber(libusb_device* dev) override { return libusb_get_bus_number(dev); }
    int GetPortNumbers(libusb_device* dev, uint8_t* ports, int length) override
    {
        return libusb_get_port_numbers(dev, ports, length);
    }
    int Open(libusb_device* dev, libusb_device_handle** handle) override
    {
        return libusb_open(dev, handle);
    }
    void Close(libusb_device_handle* handle) override { libusb_close(handle); }
    // With this enabled, libusb detaches a kernel driver when the interface is claimed and
    // attaches it again on release. Platforms without that ability answer
    // LIBUSB_ERROR_NOT_SUPPORTED.
    int SetAutoDetachKernelDriver(libusb_device_handle* handle, int enable) override
    {
        return libusb_set_auto_detach_kernel_driver(handle, enable);
    }
    int ClaimInterface(libusb_device_handle* handle, int n) override
    {
        return libusb_claim_interface(handle, n);
    }
    int ReleaseInterface(libusb_device_handle* handle, int n) override
    {
        return libusb_release_interface(handle, n);
    }
    // Returns the byte count or a negative error. The direction bit in type decides whether data
    // is filled or sent.
    int ControlTransfer(libusb_device_handle* handle, uint8_t type, uint8_t request, uint16_t value,
                        uint16_t index, unsigned char* data, uint16_t length,
                        unsigned int timeoutMs) override
    {
        return libusb_control_transfer(handle, type, request, value, index, data, length,
                                       timeoutMs);
    }
    int BulkTransfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                     int length, int* transferred, unsigned int timeoutMs) override
    {
        return libusb_bulk_transfer(handle, endpoint, data, length, transferred, timeoutMs);
    }
    // Zero isochronous packet descriptors are enough, because bulk transfers use none.
    libusb_transfer* AllocTransfer() override { return libusb_alloc_transfer(0); }
    void FreeTransfer(libusb_transfer* t) override { libusb_free_transfer(t); }
    int SubmitTransfer(libusb_transfer* t) override { return libusb_submit_transfer(t); }
    // Only requests the cancellation. The transfer stays in flight until its callback has run from
    // HandleEvents.
    int CancelTransfer(libusb_transfer* t) override { return libusb_cancel_transfer(t); }
    int HandleEvents(libusb_context* ctx, int timeoutMs) override
    {
        // Splits milliseconds into whole seconds and remaining microseconds: 100 gives {0, 100000}
        // and 2500 gives {2, 500000}.
        timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        // With no completion flag to watch, this returns after handling events or at the time-out,
        // so the caller has to loop.
        return libusb_handle_events_timeout_completed(ctx, &tv, nullptr);
    }
    // Wakes a thread blocked in HandleEvents. LibusbContext sets its stop flag first, so the woken
    // loop sees it and ends.
    void InterruptEventHandler(libusb_context* ctx) override
    {
        libusb_interrupt_event_handler(ctx);
    }
    int ClearHalt(libusb_device_handle* handle, unsigned char endpoint) override
    {
        return libusb_clear_halt(handle, endpoint);
    }
    int ResetDevice(libusb_device_handle* handle) override { return libusb_reset_device(handle); }
};

} // namespace

// The instance is built on the first call, which the language makes thread-safe for a local
// static.
LibusbApi& SystemLibusb()
{
    // Never destroyed: backends held by the library's other statics close their sessions
    // through it while the library unloads, which may be after this function's statics go.
    union NeverDestroyed {
        SystemApi api;
        NeverDestroyed() : api() {}
        // A union does not destroy its members by itself, so this empty body leaves api usable
        // during unload.
        ~NeverDestroyed() {}
    };
    static NeverDestroyed holder;
    return holder.api;
}

// Expects LIBUSB_SUCCESS or a negative code. A positive byte count would land in the default and
// read as a failure, so callers test the sign first.
uint32_t UsbErrorFromLibusb(int code)
{
    switch (code) {
    case LIBUSB_SUCCESS:
        return UsbError::None;
    case LIBUSB_ERROR_TIMEOUT:
        return UsbError::SemTimeout;
    // A stalled control request, an I/O error or a vanished device: the
    // device no longer does what it is asked.
    case LIBUSB_ERROR_PIPE:
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_OTHER:
        return UsbError::GenFailure;
    case LIBUSB_ERROR_BUSY:
        return UsbError::Busy;
    case LIBUSB_ERROR_ACCESS:
        return UsbError::AccessDenied;
    case LIBUSB_ERROR_NOT_FOUND:
        return UsbError::FileNotFound;
    case LIBUSB_ERROR_NO_MEM:
        return UsbError::NotEnoughMemory;
    case LIBUSB_ERROR_INVALID_PARAM:
        return UsbError::InvalidParameter;
    case LIBUSB_ERROR_OVERFLOW:
        return UsbError::IoDevice;
    case LIBUSB_ERROR_INTERRUPTED:
        return UsbError::OperationAborted;
    case LIBUSB_ERROR_NOT_SUPPORTED:
        return UsbError::NotSupported;
    // An unlisted code still becomes an error and can't pass for None.
    default:
        return UsbError::GenFailure;
    }
}

// Used by the completion callback. A cancelled read becomes OperationAborted, which tells an
// aborted read from a broken one.
uint32_t UsbErrorFromTransferStatus(int status)
{
    switch (status) {
    case LIBUSB_TRANSFER_COMPLETED:
        return UsbError::None;
    case LIBUSB_TRANSFER_CANCELLED:
        return UsbError::OperationAborted;
    case LIBUSB_TRANSFER_NO_DEVICE:
        return UsbError::GenFailure;
    case LIBUSB_TRANSFER_TIMED_OUT:
        return UsbError::SemTimeout;
    // A halted frame pipe or a bus error: the device is still there, so the
    // frame read takes its reset path instead of reporting a lost device.
    case LIBUSB_TRANSFER_STALL:
    case LIBUSB_TRANSFER_OVERFLOW:
    case LIBUSB_TRANSFER_ERROR:
    default:
        return UsbError::IoDevice;
    }
}

} // namespace pelmora
