// EmulatedRig: emulated cameras in the library's device directory, and a model's device class
// opened on one.
#pragma once

#include "sdk/device/ModelTable.h"
#include "sdk/device/models/UsbCameraModels.h"
#include "sdk/platform/DeviceDirectory.h"
#include "sdk/platform/emulator/EmulatedBackend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace pelmora::testing_rig {

// No bus devices, the emulated cameras of `letters` (one each), frames as fast
// as they are read and no host pauses, unless a test asks otherwise.
class EmulatedRig {
public:
    explicit EmulatedRig(std::string_view letters, bool staticScene = true)
        : backend_(std::make_shared<emu::EmulatedBackend>(letters))
    {
        Devices().SetBusBackend(nullptr);
        Devices().SetEmulatedBackend(backend_);
        for (size_t i = 0; i < backend_->Count(); ++i) {
            emu::EmulatorOptions o;
            o.pacing = false;
            o.timeScale = 0;
            o.staticScene = staticScene;
            backend_->Camera(i)->SetOptions(o);
        }
    }
    ~EmulatedRig() { Devices().SetEmulatedBackend(nullptr); }

    emu::EmulatedCamera& Camera(size_t i) { return *backend_->Camera(i); }
    std::shared_ptr<emu::EmulatedBackend> Backend() { return backend_; }

    // The id of the i-th emulated camera as the directory lists it.
    std::u16string IdOf(size_t i)
    {
        const auto pid = backend_->Camera(i)->ProductId();
        uint32_t ordinal = 0;
        for (size_t k = 0; k < i; ++k)
            ordinal += backend_->Camera(k)->ProductId() == pid ? 1 : 0;
        return FormatDeviceId(kFirstEmulatedIndex + ordinal, pid);
    }
    const ModelRecord* ModelOf(size_t i)
    {
        return Models().GetModel(kCameraVendorId, backend_->Camera(i)->ProductId());
    }
    // The model's device class on camera i, opened as the binding opens it.
    std::unique_ptr<UsbCameraModel> Open(size_t i)
    {
        auto m = MakeUsbCameraModel(ModelOf(i), IdOf(i), nullptr);
        if (m) {
            EXPECT_EQ(m->InitDevice(), HrOk);
        }
        return m;
    }
    void Faults(size_t i, std::vector<emu::Fault> faults)
    {
        emu::EmulatorOptions o = Camera(i).Options();
        o.faults = std::move(faults);
        Camera(i).SetOptions(o);
    }

private:
    std::shared_ptr<emu::EmulatedBackend> backend_;
};

// The camera object's start: the model's start-up, the sysinit, the stream.
inline HRESULT StartLikeTheCameraObject(UsbCameraModel& m, uint8_t resolution)
{
    HRESULT hr = m.StartCamera(resolution);
    if (Succeeded(hr))
        hr = m.Device().bLegacyInit(3);
    if (Succeeded(hr))
        hr = m.Device().StartStream();
    return hr;
}

} // namespace pelmora::testing_rig
