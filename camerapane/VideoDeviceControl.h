// VideoDeviceControl: the camera interface of a kernel video device: exposure, gain, low-light
// compensation, white balance, picture controls and flips mapped onto the device's own
// controls.
#pragma once

#include "camerapane/CameraControl.h"
#include "platform/tesvik/TesvikControls.h"

#include <cstdint>
#include <memory>

// The control calls of one open device by the kernel's control number; tests put a fake
// device behind it.
class DeviceControlIo {
public:
    virtual ~DeviceControlIo() = default;
    virtual int32_t Query(uint32_t id, TesvikControlRange* range) = 0;
    virtual bool HasMenuItem(uint32_t id, uint32_t index) = 0;
    virtual int32_t Get(uint32_t id, int32_t* value) = 0;
    virtual int32_t Put(uint32_t id, int32_t value) = 0;
    // The capture library's negative picture of the source (the device has no such control).
    virtual int32_t GetNegative(int32_t* on) = 0;
    virtual int32_t PutNegative(int32_t on) = 0;
};

// The controls of the source open on a capture handle.
std::unique_ptr<DeviceControlIo> MakeTesvikControlIo(uint64_t captureHandle);

// Exposure of the kernel (100 µs units) and of the panels (the base-2 logarithm of seconds).
int32_t ExposureLog2FromUnits(int32_t hundredMicroseconds);
int32_t ExposureUnitsFromLog2(int32_t log2Seconds);

class VideoDeviceControl final : public CameraControl {
public:
    explicit VideoDeviceControl(std::unique_ptr<DeviceControlIo> io);

    int32_t getRange_Exposure(int32_t* minimum, int32_t* maximum, int32_t* step,
                              int32_t* defaultValue, int32_t* flags) override;
    int32_t get_Exposure(int32_t* value, int32_t* flags) override;
    int32_t put_Exposure(int32_t value, int32_t flags) override;
    int32_t getRange_Gain(int32_t* minimum, int32_t* maximum, int32_t* step, int32_t* defaultValue,
                          int32_t* flags) override;
    int32_t get_Gain(int32_t* value, int32_t* flags) override;
    int32_t put_Gain(int32_t value, int32_t flags) override;
    int32_t getRange_CameraProperty(int32_t property, int32_t* minimum, int32_t* maximum,
                                    int32_t* step, int32_t* defaultValue, int32_t* flags) override;
    int32_t get_CameraProperty(int32_t property, int32_t* value, int32_t* flags) override;
    int32_t put_CameraProperty(int32_t property, int32_t value, int32_t flags) override;
    int32_t getRange_WhiteBalance(int32_t* minimum, int32_t* maximum, int32_t* step,
                                  int32_t* defaultValue, int32_t* flags) override;
    int32_t get_WhiteBalance(int32_t* value, int32_t* flags) override;
    int32_t put_WhiteBalance(int32_t value, int32_t flags) override;
    // The kernel's power-line frequency menu, whose items are the panels' codes: 0 off (DC),
    // 1 50 Hz, 2 60 Hz (3, automatic, is shown as none of them).
    int32_t getRange_PowerlineFrequency(int32_t* minimum, int32_t* maximum, int32_t* step,
                                        int32_t* defaultValue, int32_t* flags) override;
    int32_t get_PowerlineFrequency(int32_t* value, int32_t* flags) override;
    int32_t put_PowerlineFrequency(int32_t value, int32_t flags) override;
    // Brightness, contrast, hue, saturation, sharpness and gamma as the kernel's controls of
    // those names; a control the device lacks answers E_NOTIMPL.
    int32_t getRange_ProcAmp(int32_t property, int32_t* minimum, int32_t* maximum, int32_t* step,
                             int32_t* defaultValue, int32_t* flags) override;
    int32_t get_ProcAmp(int32_t property, int32_t* value, int32_t* flags) override;
    int32_t put_ProcAmp(int32_t property, int32_t value, int32_t flags) override;
    int32_t get_Negative(int32_t* on) override;
    int32_t put_Negative(int32_t on) override;
    int32_t get_HFlip(int32_t* flip) override;
    int32_t put_HFlip(int32_t flip) override;
    int32_t get_VFlip(int32_t* flip) override;
    int32_t put_VFlip(int32_t flip) override;

private:
    // A value control with an optional automatic switch (a boolean, or the exposure menu).
    int32_t RangeOf(uint32_t value, uint32_t automatic, int32_t* minimum, int32_t* maximum,
                    int32_t* step, int32_t* defaultValue, int32_t* flags);
    int32_t FlagsOf(uint32_t automatic);
    int32_t SetAutomatic(uint32_t automatic, bool on);
    bool HasControl(uint32_t id);

    std::unique_ptr<DeviceControlIo> m_io;
};
