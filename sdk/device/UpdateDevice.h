// UpdateDevice: the camera operations a firmware update drives, and their USB request encoding.
#pragma once

#include "sdk/platform/DeviceTransport.h"

#include <cstdint>
#include <string>

namespace pelmora {

// Progress in percent (0..100) with the caller's context.
using ProgressCallback = void (*)(int percent, void* ctx);

constexpr uint8_t kReqFlashWrite = 0x31;
constexpr uint8_t kReqFlashRead = 0x32;
constexpr uint8_t kReqFlashErase = 0x33;
constexpr uint8_t kReqFlashBusy = 0x34;
constexpr uint8_t kReqFlashTarget = 0x35;
constexpr uint8_t kReqDeviceReset = 0x30;
constexpr uint8_t kReqLedState = 0xED;
constexpr uint8_t kReqFlashFinish = 0xFE;

// An open camera as the updater sees it.
class UpdateDevice {
public:
    virtual ~UpdateDevice() = default;
    // The device's open result (option 59); false when the query itself fails.
    virtual bool OpenResult(HRESULT* hr) = 0;
    virtual std::string ModelName() = 0;
    virtual HRESULT VenReqCommand35(uint32_t mode) = 0;
    virtual HRESULT VenReqRead33(uint32_t n) = 0;
    virtual HRESULT VenReqWrite31(const void* data, uint32_t length, int index) = 0;
    // HrPending while the device is busy.
    virtual HRESULT VenReqBusy34() = 0;
    // Bytes read, 0 when the request failed or answered more than asked.
    virtual uint32_t VenReqRead32(void* data, uint32_t length, int index) = 0;
    virtual HRESULT VenReqCommandFE() = 0;
    virtual HRESULT DeviceReset() = 0;
    // LED state: 2 blinking with the period given, 0 off.
    virtual HRESULT SetLedState(uint16_t led, uint16_t state, uint16_t period) = 0;
    virtual HRESULT JtagLoad(uint8_t action, const uint8_t* data, uint32_t length,
                             ProgressCallback fn, void* ctx) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// The update operations as vendor requests on a USB camera's transport.
class UsbUpdateDevice : public UpdateDevice {
public:
    UsbUpdateDevice(DeviceTransport& transport, HRESULT openResult, std::string modelName)
        : transport_(transport), openResult_(openResult), modelName_(std::move(modelName)) {}

    bool OpenResult(HRESULT* hr) override {
        *hr = openResult_;
        return true;
    }
    std::string ModelName() override { return modelName_; }
    HRESULT VenReqCommand35(uint32_t mode) override;
    HRESULT VenReqRead33(uint32_t n) override;
    HRESULT VenReqWrite31(const void* data, uint32_t length, int index) override;
    HRESULT VenReqBusy34() override;
    uint32_t VenReqRead32(void* data, uint32_t length, int index) override;
    HRESULT VenReqCommandFE() override;
    HRESULT DeviceReset() override;
    HRESULT SetLedState(uint16_t led, uint16_t state, uint16_t period) override;
    HRESULT JtagLoad(uint8_t action, const uint8_t* data, uint32_t length, ProgressCallback fn,
                     void* ctx) override;
    void Sleep(uint32_t milliseconds) override { transport_.Pause(milliseconds); }

private:
    HRESULT Out(uint8_t request, uint16_t value, uint16_t index, const void* data = nullptr,
                uint32_t length = 0);

    DeviceTransport& transport_;
    HRESULT openResult_;
    std::string modelName_;
};

} // namespace pelmora
