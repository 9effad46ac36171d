// BaseImpl: the operations passed straight to the device: EEPROM, pipes, UART, LED, guide port,
// vendor requests, the flash-maintenance requests and IO control.
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/camera/BaseImpl.h"
#include "sdk/device/RegisterMask.h"
#include "sdk/device/UpdateDevice.h"

#include <chrono>
#include <thread>

namespace pelmora {
namespace {

// The user area of the EEPROM starts after the 192-byte name block.
constexpr uint32_t kEepromUserOffset = 192;

// A pipe is a device endpoint, numbered in four bits; a larger number would name another
// endpoint once its direction bit is added.
bool PipeExists(uint32_t pipe)
{
    return pipe <= 15;
}

} // namespace

// Arguments are checked before EnsureOpen, so an invalid call ends without touching the device.
HRESULT BaseImpl::read_EEPROM(uint32_t address, uint8_t* buffer, uint32_t length)
{
    if (buffer == nullptr)
        return HrPointer;
    if (length == 0)
        return HrInvalidArg;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    // Addresses with the top bit set are passed on unchanged; others are moved past the name
    // block. Address 16 becomes 208, while 0x80000010 stays. The sum cannot wrap, as it starts
    // below 0x80000000.
    const uint32_t at = static_cast<int32_t>(address) < 0 ? address : address + kEepromUserOffset;
    return device_->ReadEeprom(at, buffer, length);
}

HRESULT BaseImpl::write_EEPROM(uint32_t address, const uint8_t* buffer, uint32_t length)
{
    if (buffer == nullptr)
        return HrPointer;
    if (length == 0)
        return HrInvalidArg;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    // Must map addresses exactly as read_EEPROM does, or data would not be read back from where it
    // was written.
    const uint32_t at = static_cast<int32_t>(address) < 0 ? address : address + kEepromUserOffset;
    return device_->WriteEeprom(at, buffer, length);
}

// The read ends with data, an error, pipeAbort_ or the time bound, so a silent device cannot hold
// a close for ever.
HRESULT BaseImpl::read_Pipe(uint32_t pipe, void* buffer, uint32_t length)
{
    if (buffer == nullptr)
        return HrPointer;
    if (length == 0 || !PipeExists(pipe))
        return HrInvalidArg;
    {
        // Counted before the device is touched, so that close waits for this read to end before
        // it closes the device under it.
        std::lock_guard lock(pipeMutex_);
        // Tested under the same lock that raises the count: once closing_ is set, no further
        // reader can be added.
        if (closing_)
            return HrUnexpected;
        ++pipeReaders_;
    }
    // A failed open is kept in hr instead of being returned at once, because the count below has
    // to drop on every path.
    HRESULT hr = EnsureOpen();
    if (Succeeded(hr))
        hr = device_->ReadPipe(pipe, buffer, length, &pipeAbort_, kPipeReadBoundMs);
    {
        std::lock_guard lock(pipeMutex_);
        --pipeReaders_;
    }
    pipeCond_.notify_all();
    return hr;
}

// Neither opens the device nor counts itself in pipeReaders_, so it relies on the device being
// open while the event thread runs.
HRESULT BaseImpl::ReadEventPipe(void* buffer, uint32_t length)
{
    // The event thread waits for the device's next event as long as the stream runs: stop ends
    // the read.
    return device_->ReadPipe(2, buffer, length, &stopEvent_, kInfiniteWait);
}

HRESULT BaseImpl::write_Pipe(uint32_t pipe, const void* buffer, uint32_t length)
{
    if (buffer == nullptr)
        return HrPointer;
    if (length == 0 || !PipeExists(pipe))
        return HrInvalidArg;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    return device_->WritePipe(pipe, buffer, length);
}

HRESULT BaseImpl::feed_Pipe(uint32_t pipe)
{
    // Models with any of the FrameCounterMask bits refuse the call before the pipe number is
    // looked at.
    if ((model_->flags & ModelFlag::FrameCounterMask) != 0)
        return HrNotImpl;
    if (!PipeExists(pipe))
        return HrInvalidArg;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    return device_->FeedPipe(pipe);
}

// The route depends on the model: the IO object where there are IO lines, otherwise the device
// itself. Both use only the low 16 bits of length.
HRESULT BaseImpl::read_UART(uint8_t* buffer, uint32_t length)
{
    if (buffer == nullptr)
        return HrPointer;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    if (model_->ioCount != 0) {
        // Cameras with IO lines talk UART through their IO object.
        if (io_ == nullptr)
            return HrNotImpl;
        return io_->UartRead(buffer, static_cast<uint16_t>(length & 0xFFFF));
    }
    return device_->ReadUart(buffer, length & 0xFFFF);
}

// Chooses its route exactly like read_UART, so both directions go through the same object.
HRESULT BaseImpl::write_UART(const uint8_t* buffer, uint32_t length)
{
    if (buffer == nullptr)
        return HrPointer;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    if (model_->ioCount != 0) {
        if (io_ == nullptr)
            return HrNotImpl;
        return io_->UartWrite(buffer, static_cast<uint16_t>(length & 0xFFFF));
    }
    return device_->WriteUart(buffer, length & 0xFFFF);
}

HRESULT BaseImpl::put_LEDState(uint16_t led, uint16_t state, uint16_t period)
{
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    return device_->SetLedState(led, state, period);
}

HRESULT BaseImpl::ST4PlusGuide(uint32_t direction, uint32_t duration)
{
    // Directions 0 to 3 need a duration above 0; direction 4 is accepted with any duration, 0
    // included.
    if (direction > 4 || (direction < 4 && duration == 0))
        return HrInvalidArg;
    const HRESULT open = EnsureOpen();
    if (Failed(open))
        return open;
    return device_->ST4PlusGuide(direction, duration);
}

HRESULT BaseImpl::ST4PlusGuideState()
{
    return device_->ST4PlusGuideState();
}

HRESULT BaseImpl::get_DeviceStatistics(PelmoraDeviceStatistics* out)
{
    if (out == nullptr)
        return HrPointer;
    *out = PelmoraDeviceStatistics{};
    // Models with a FrameCounterMask bit leave these four fields at zero; the device's own
    // counters below are filled for every model.
    if ((model_->flags & ModelFlag::FrameCounterMask) == 0) {
        out->framesRead = okCount_;
        out->retries = retryCount_;
        out->errors = errorCount_;
        out->lostFrameGap = sequenceGap_;
    }
    DeviceStatistics s;
    device_->GetStatistics(&s);
    out->device[0] = s.retries;
    out->device[1] = s.badPackets;
    return HrOk;
}

HRESULT BaseImpl::get_DeviceIds(uint16_t* vendorId, uint16_t* productId)
{
    // The ids come from the USB object, so a camera without one has none to give. Either output
    // may be null if it is not wanted.
    if (usb_ == nullptr)
        return HrNotImpl;
    if (vendorId)
        *vendorId = usb_->VendorId();
    if (productId)
        *productId = usb_->ProductId();
    return HrOk;
}

HRESULT BaseImpl::set_Name(const char* name)
{
    if (name == nullptr)
        return HrPointer;
    const int32_t r = device_->WriteName(name);
    // Negative results pass through as the error; any other value is folded into HrOk.
    return r < 0 ? r : HrOk;
}

HRESULT BaseImpl::query_Name(char name[64])
{
    if (name == nullptr)
        return HrPointer;
    return device_->ReadName(name);
}

// The answer is in the code itself: compare with HrOk, since HrFalse means "no" and not a failed
// call.
HRESULT BaseImpl::query_TransportCapA()
{
    return device_->QueryCapabilityA() ? HrOk : HrFalse;
}

HRESULT BaseImpl::query_TransportCapB()
{
    return HrFalse;
}

HRESULT BaseImpl::get_TriggerTiming(int32_t* a, int32_t* b, int32_t* c)
{
    pipeline_->GetModelIntegers(a, b, c);
    return HrOk;
}

HRESULT BaseImpl::get_AfParam(PelmoraAfParam* out)
{
    // Support is tested before the pointer, so an unsupporting model answers HrNotImpl even for
    // null.
    if ((model_->flags & ModelFlag::AfParam) == 0)
        return HrNotImpl;
    if (out == nullptr)
        return HrPointer;
    return pipeline_->GetAfParam(out);
}

HRESULT BaseImpl::get_DefaultColorMatrix(double matrix[9])
{
    if (matrix == nullptr)
        return HrPointer;
    pipeline_->GetColorMatrix(matrix);
    return HrOk;
}

HRESULT BaseImpl::get_DefaultWBGain(uint16_t gains[3])
{
    if (gains == nullptr)
        return HrPointer;
    // The pipeline writes 32-bit factors, so they need this local array before being narrowed to
    // the caller's 16-bit gains.
    int32_t f[3];
    pipeline_->GetColorBalanceFactors(f);
    for (int i = 0; i < 3; ++i)
        gains[i] = static_cast<uint16_t>(f[i]);
    return HrOk;
}

// Sends a free-form vendor request. A length of 0 needs no data pointer; the low byte of mask
// decides whether value and index are masked.
HRESULT BaseImpl::VenReq(int32_t mask, int32_t request, int32_t direction, int32_t index,
                         int32_t value, void* data, int32_t length, uint32_t* transferred)
{
    if (usb_ == nullptr)
        return HrNotImpl;
    if (length < 0 || (length > 0 && data == nullptr))
        return HrInvalidArg;
    // The parameters come as index, value but the request holds value, index. Each is cut to its
    // field: 8 bits for the request, 16 for the other two.
    VendorRequest req{static_cast<uint8_t>(direction != 0 ? kDeviceToHost : kHostToDevice),
                      static_cast<uint8_t>(request), static_cast<uint16_t>(value),
                      static_cast<uint16_t>(index)};
    // XOR with the register mask, so value 0x0012 under mask 0x00F0 is sent as 0x00E2. Request
    // code and data stay unmasked.
    if ((mask & 0xFF) != 0) {
        const uint16_t m = usb_->Registers().Mask();
        req.value = static_cast<uint16_t>(req.value ^ m);
        req.index = static_cast<uint16_t>(req.index ^ m);
    }
    return usb_->VenReq(req, data, static_cast<uint32_t>(length), transferred, true);
}

namespace {

// The flash requests below carry their one parameter in index and leave value at 0; they are sent
// without the register mask.
VendorRequest Req(uint8_t direction, uint8_t request, uint16_t index)
{
    return VendorRequest{direction, request, 0, index};
}

} // namespace

// The const_cast is needed because VenReq takes one writable pointer for both directions; this
// transfer only sends from it.
HRESULT BaseImpl::VenReqWrite31(const void* data, int32_t length, int32_t index)
{
    if (usb_ == nullptr)
        return HrNotImpl;
    if (length < 0 || (length > 0 && data == nullptr))
        return HrInvalidArg;
    return usb_->VenReq(Req(kHostToDevice, kReqFlashWrite, static_cast<uint16_t>(index)),
                        const_cast<void*>(data), static_cast<uint32_t>(length), nullptr, true);
}

HRESULT BaseImpl::VenReqBusy34()
{
    if (usb_ == nullptr)
        return HrNotImpl;
    // Starts as busy, so a transfer that succeeds without filling the byte is not taken for a
    // finished operation.
    uint8_t busy = 0xFF;
    const HRESULT hr = usb_->VenReq(Req(kDeviceToHost, kReqFlashBusy, 0), &busy, 1, nullptr, true);
    if (Failed(hr))
        return hr;
    // One poll per call: HrPending asks the caller to try again later.
    return busy != 0 ? HrPending : HrOk;
}

HRESULT BaseImpl::VenReqCommand35(uint32_t mode)
{
    if (usb_ == nullptr)
        return HrNotImpl;
    return usb_->VenReq(Req(kHostToDevice, kReqFlashTarget, static_cast<uint16_t>(mode & 0xFF)),
                        nullptr, 0, nullptr, true);
}

// Returns the number of bytes read, not a status. A failed transfer gives 0, while a missing USB
// object or a null buffer still gives an error code.
HRESULT BaseImpl::VenReqRead32(void* data, uint32_t length, int32_t index)
{
    if (usb_ == nullptr)
        return HrNotImpl;
    if (length > 0 && data == nullptr)
        return HrInvalidArg;
    uint32_t got = 0;
    const HRESULT hr = usb_->VenReq(Req(kDeviceToHost, kReqFlashRead, static_cast<uint16_t>(index)),
                                    data, length, &got, true);
    if (Failed(hr) || got > length)
        return 0;
    return static_cast<HRESULT>(got);
}

// Sent as a one-byte read; the byte is dropped and only the status of the transfer is returned.
HRESULT BaseImpl::VenReqRead33(uint32_t n)
{
    if (usb_ == nullptr)
        return HrNotImpl;
    uint8_t byte = 0;
    return usb_->VenReq(Req(kDeviceToHost, kReqFlashErase, static_cast<uint16_t>(n & 0xFF)), &byte,
                        1, nullptr, true);
}

HRESULT BaseImpl::VenReqCommandFE()
{
    if (usb_ == nullptr)
        return HrNotImpl;
    // The pause belongs before the finish request, not after it.
    usb_->Sleep(30);
    return usb_->VenReq(Req(kHostToDevice, kReqFlashFinish, 0), nullptr, 0, nullptr, true);
}

HRESULT BaseImpl::DeviceReset()
{
    return device_->DeviceReset();
}

// Returns 1 or 0 in place of a status; neither is negative, so the value itself has to be tested.
HRESULT BaseImpl::get_IspState()
{
    return device_->HasDeviceIsp() ? 1 : 0;
}

// ProcessAndDeliver and pullbuffer read rawMode anew for each frame, so a change acts on the next
// one either handles.
HRESULT BaseImpl::put_StoreRawFlag(int32_t raw)
{
    settings_->rawMode = raw != 0;
    return HrOk;
}

} // namespace pelmora
