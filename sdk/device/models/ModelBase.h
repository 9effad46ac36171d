// ModelBase: what every camera model's device class shares: its values, the open, ready polls and
// the frame read.
#pragma once

#include "sdk/device/CCmos.h"
#include "sdk/device/CSonyCmos.h"
#include "sdk/device/FocusRegisters.h"
#include "sdk/device/FrameTrailer.h"
#include "sdk/device/models/ModelProfile.h"
#include "sdk/platform/DeviceLog.h"

#include <algorithm>
#include <atomic>
#include <span>
#include <string_view>

namespace pelmora {

// A frame read by GrabOneFrame: its size and the stamp of its trailer.
struct GrabbedFrame {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 1;
    uint32_t bytes = 0; // pixels and trailer
    FrameStamp stamp;
};

// Bit of the frame request's flags that asks models B and F to read a second
// frame and keep that one.
constexpr uint32_t kRequestSecondRead = 0x8000;

// The per-transport operations of a USB camera model, beside its ICam
// operations: what the camera object and its pipeline binding call.
class UsbCameraModel {
public:
    virtual ~UsbCameraModel() = default;
    virtual CUsb& Device() = 0;
    virtual const ModelProfile& Profile() const = 0;
    // Opens the device unless it is open (or its open failed); the device state.
    virtual HRESULT InitDevice() = 0;
    virtual HRESULT StartCamera(uint8_t resolutionIndex) = 0;
    virtual HRESULT StopCamera() = 0;
    virtual HRESULT SetStillMode(uint8_t resolutionIndex, bool still) = 0;
    // One frame into dest (at most destSize bytes): a result of UsbGrabFrame.
    virtual int GrabOneFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t requestFlags,
                             GrabbedFrame* frame) = 0;
    // The size of the frames the device sends now.
    virtual GrabbedFrame CurrentFrame() = 0;
    // Ready polls end early when the settings ask for a firmware update.
    virtual void SetUpdateRequested(bool requested) = 0;
    // Turns on the camera ISP's white balance and colour matrix (models with an ISP).
    virtual HRESULT EnableIsp() = 0;
};

template <class Base> class ModelBase : public Base, public UsbCameraModel {
public:
    ModelBase(const ModelProfile& profile, const ModelRecord* modelRecord, std::u16string_view id,
              Implcfg* settingsStore)
        : Base(nullptr, profile.transferSize, 1, modelRecord, settingsStore, id,
               profile.transferCount, profile.bridge2630),
          profile_(profile), exposure_(profile.exposureDefault), gain_(profile.gainDefault),
          speed_(profile.defaultSpeed), lineLength_(profile.initialLineLength)
    {
        this->SetResolutionIndex(profile.initialResolution);
    }

    CUsb& Device() override { return *this; }
    const ModelProfile& Profile() const override { return profile_; }
    void SetUpdateRequested(bool requested) override { updateRequested_ = requested; }
    uint32_t MaxFrameRate(uint32_t index) override
    {
        return profile_.maxFrameRate[std::min<uint32_t>(index, profile_.resolutionCount - 1)];
    }
    HRESULT SetPixelDepth(bool deep) override
    {
        deep_ = deep;
        return HrOk;
    }
    void PreparePixelDepth(bool deep) override { deep_ = deep; }
    HRESULT EnableIsp() override
    {
        if (DevTraceOn())
            DevLog("%s = %s", "IspEnWB", "true");
        const HRESULT hr = Cam(0xFC00, 1);
        if (Failed(hr))
            return hr;
        if (DevTraceOn())
            DevLog("%s = %s", "IspEnMatrix", "true");
        return Cam(0xF800, 1);
    }

    // The focus motor of models that have one (the others keep ICam's E_NOTIMPL).
    HRESULT WriteFocusPos(int32_t position) override
    {
        const ModelFocus& f = profile_.focus;
        if (!f.Present())
            return Base::WriteFocusPos(position);
        if (position < f.minimum || position > f.maximum)
            return HrInvalidArg;
        return Cam(focusreg::Target, static_cast<uint16_t>(position));
    }
    HRESULT ReadFocusPos(int32_t* position) override
    {
        if (!profile_.focus.Present())
            return Base::ReadFocusPos(position);
        return ReadFocusRegister(focusreg::Position, position);
    }
    int32_t PollFocusPos() override
    {
        int32_t position = 0;
        return Succeeded(ReadFocusPos(&position)) ? position : 0;
    }
    HRESULT WriteAfMode(uint32_t mode) override
    {
        if (!profile_.focus.Present())
            return Base::WriteAfMode(mode);
        if (mode > 3)
            return HrInvalidArg;
        return Cam(focusreg::Mode, static_cast<uint16_t>(mode));
    }
    HRESULT ReadAfMode(uint32_t* mode) override
    {
        if (!profile_.focus.Present())
            return Base::ReadAfMode(mode);
        return ReadFocusRegister(focusreg::Mode, mode);
    }
    HRESULT WriteAfZone(uint32_t zone) override
    {
        const ModelFocus& f = profile_.focus;
        if (!f.Present())
            return Base::WriteAfZone(zone);
        if (zone >= static_cast<uint32_t>(std::max(1, f.zoneColumns * f.zoneRows)))
            return HrInvalidArg;
        return Cam(focusreg::Zone, static_cast<uint16_t>(zone));
    }
    HRESULT ReadAfZone(uint32_t* zone) override
    {
        if (!profile_.focus.Present())
            return Base::ReadAfZone(zone);
        return ReadFocusRegister(focusreg::Zone, zone);
    }
    HRESULT ReadAfStatus(uint32_t* status) override
    {
        if (!profile_.focus.Present())
            return Base::ReadAfStatus(status);
        return ReadFocusRegister(focusreg::Status, status);
    }

    // The values last written; the binding may route re-application through
    // its own bridges instead.
    uint32_t Exposure() const { return exposure_; }
    uint16_t Gain() const { return gain_; }
    uint16_t Speed() const { return speed_; }
    bool Deep() const { return deep_; }
    bool Skip() const { return skip_; }
    uint32_t LineLength() const { return lineLength_; }
    int32_t FpgaVersion() const { return fpga_; }
    virtual HRESULT ReapplyGain() { return this->WriteGain(gain_); }
    virtual HRESULT ReapplyExposure() { return this->WriteExposure(exposure_); }
    virtual HRESULT ReapplySpeed() { return this->WriteSpeed(speed_); }

protected:
    uint32_t Mode() const { return this->ResolutionIndex(); }
    bool Usb3Link() const { return this->Usb3(); }

    // The open of the binding's InitDevice: nothing while the device state is
    // already set.
    HRESULT OpenOnce(bool legacyInit, bool* opened)
    {
        *opened = false;
        if (this->hrOpen != HrUnexpected)
            return this->hrOpen;
        const HRESULT hr = this->bOpenUSB(legacyInit);
        this->hrOpen = hr;
        *opened = Succeeded(hr);
        return hr;
    }

    // Reads a register every period until it holds `ready` (or an update is
    // asked for); 0x8007001F when it never does within the limit.
    HRESULT PollRegister(uint16_t reg, uint16_t ready, uint32_t periodMs, uint32_t limitMs)
    {
        const uint32_t polls = limitMs / periodMs + 1;
        for (uint32_t i = 0; i < polls; ++i) {
            if (i > 0)
                this->Sleep(periodMs);
            if (updateRequested_)
                return HrOk;
            uint16_t v = 0;
            if (Succeeded(this->Registers().ReadReg(reg, &v)) && v == ready)
                return HrOk;
        }
        return HrDeviceLost;
    }

    HRESULT Table(std::span<const RegisterPair> pairs)
    {
        return this->Registers().WriteModelTable(pairs);
    }
    HRESULT SensorTable(std::span<const RegisterPair> pairs)
    {
        return this->Registers().WriteSensorTable(pairs);
    }
    HRESULT Cam(uint16_t reg, uint16_t value) { return this->Registers().WriteReg(reg, value); }
    template <class T> HRESULT ReadFocusRegister(uint16_t reg, T* out)
    {
        if (out == nullptr)
            return HrPointer;
        uint16_t v = 0;
        const HRESULT hr = this->Registers().ReadReg(reg, &v);
        if (Succeeded(hr))
            *out = static_cast<T>(v);
        return hr;
    }

    HRESULT Sensor(uint16_t reg, uint16_t value)
    {
        return this->Registers().WriteSensorReg(reg, value);
    }

    // Reads one frame of `pixelBytes` plus the trailer; sizes in 64 bits and
    // bounded by the caller's buffer before anything is read.
    int ReadFrame(uint8_t* dest, uint64_t destSize, Event* stop, uint32_t blockSize, uint32_t width,
                  uint32_t height, uint32_t bytesPerPixel, uint32_t extraBytes,
                  const TrailerLayout& trailer, GrabbedFrame* out)
    {
        const uint64_t total = uint64_t{width} * height * bytesPerPixel + extraBytes + trailer.size;
        if (total > destSize || total > 0xFFFFFFFFull) {
            if (DevErrorOn())
                DevLog("%s: frame %llu > %llu", "GrabOneFrame",
                       static_cast<unsigned long long>(total),
                       static_cast<unsigned long long>(destSize));
            return -1;
        }
        const uint32_t timeout = this->triggerMode != 0 ? kInfiniteWait : exposure_ / 1000 + 3000;
        const int r = this->UsbGrabFrame(dest, destSize, stop, blockSize,
                                         static_cast<uint32_t>(total), timeout);
        if (out != nullptr) {
            *out = GrabbedFrame{width, height, bytesPerPixel, static_cast<uint32_t>(total), {}};
            if (r == 1 && trailer.stamped) {
                ReadTrailer(trailer, std::span<const uint8_t>(dest, static_cast<size_t>(total)),
                            out->stamp);
                if (DevVerboseOn())
                    DevLog("seq = %u, ts = %llu", out->stamp.sequence,
                           static_cast<unsigned long long>(out->stamp.timestamp));
            }
        }
        return r;
    }

    const ModelProfile& profile_;
    // Written by the caller's exposure setter while the grab thread reads it for its time-out.
    std::atomic<uint32_t> exposure_;
    uint16_t gain_;
    uint16_t speed_;
    uint32_t lineLength_;
    bool deep_ = false;
    bool skip_ = false;
    int32_t fpga_ = -1;
    bool updateRequested_ = false;
};

} // namespace pelmora
