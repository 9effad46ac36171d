// LibusbApi: the libusb calls the USB backend makes, behind one interface so a fake can stand in.
#pragma once

#include <libusb-1.0/libusb.h>

#include <cstdint>
#include <sys/types.h>

namespace pelmora {

// One method per libusb function used, same arguments and results. The
// system's library is SystemLibusb(); tests hand the backend a fake bus.
class LibusbApi {
public:
    virtual ~LibusbApi() = default;
    virtual int Init(libusb_context** ctx) = 0;
    virtual void Exit(libusb_context* ctx) = 0;
    virtual ssize_t GetDeviceList(libusb_context* ctx, libusb_device*** list) = 0;
    virtual void FreeDeviceList(libusb_device** list, int unrefDevices) = 0;
    virtual int GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc) = 0;
    virtual uint8_t GetBusNumber(libusb_device* dev) = 0;
    virtual int GetPortNumbers(libusb_device* dev, uint8_t* ports, int length) = 0;
    virtual int Open(libusb_device* dev, libusb_device_handle** handle) = 0;
    virtual void Close(libusb_device_handle* handle) = 0;
    virtual int SetAutoDetachKernelDriver(libusb_device_handle* handle, int enable) = 0;
    virtual int ClaimInterface(libusb_device_handle* handle, int interfaceNumber) = 0;
    virtual int ReleaseInterface(libusb_device_handle* handle, int interfaceNumber) = 0;
    virtual int ControlTransfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request,
                                uint16_t value, uint16_t index, unsigned char* data,
                                uint16_t length, unsigned int timeoutMs) = 0;
    virtual int BulkTransfer(libusb_device_handle* handle, unsigned char endpoint,
                             unsigned char* data, int length, int* transferred,
                             unsigned int timeoutMs) = 0;
    virtual libusb_transfer* AllocTransfer() = 0;
    virtual void FreeTransfer(libusb_transfer* transfer) = 0;
    virtual int SubmitTransfer(libusb_transfer* transfer) = 0;
    virtual int CancelTransfer(libusb_transfer* transfer) = 0;
    // libusb_handle_events_timeout_completed with a time-out in milliseconds.
    virtual int HandleEvents(libusb_context* ctx, int timeoutMs) = 0;
    virtual void InterruptEventHandler(libusb_context* ctx) = 0;
    virtual int ClearHalt(libusb_device_handle* handle, unsigned char endpoint) = 0;
    virtual int ResetDevice(libusb_device_handle* handle) = 0;
};

// The system's libusb-1.0.
LibusbApi& SystemLibusb();

// A libusb result as the UsbError number the device layer reasons with.
uint32_t UsbErrorFromLibusb(int code);
// A finished transfer's status as a UsbError number.
uint32_t UsbErrorFromTransferStatus(int status);

} // namespace pelmora
