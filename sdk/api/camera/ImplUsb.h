// ImplUsb: the camera object of a USB camera model: the camera object, the model's device class
// and its pipeline binding in one.
#pragma once

#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/pipebind/PlUsb.h"
#include "sdk/device/models/ModelBase.h"

#include <memory>
#include <string_view>

namespace pelmora {

class ImplUsb final : public BaseImpl {
public:
    // The camera object of the model on the device the id names, its device opened and its
    // stored settings applied; null when the model has no device class here or the device
    // cannot be opened (absent, or open elsewhere).
    static std::unique_ptr<ImplUsb>
    Create(std::u16string_view id, std::unique_ptr<Implcfg> settings, const ModelRecord* model);
    // Only Create builds one; the key keeps the constructor to it.
    struct Key {
        explicit Key() = default;
    };
    ImplUsb(Key, std::unique_ptr<UsbCameraModel> model, std::unique_ptr<Implcfg> settings,
            const ModelRecord* record, std::u16string_view presetOwner);
    ~ImplUsb() override;

    HRESULT StartCamera(uint32_t resolutionIndex, HRESULT openResult) override;
    void StopCamera() override;
    HRESULT SetStillMode(uint32_t resolutionIndex, bool still, bool raw) override;
    StillResult GrabStill(void* processed, void* raw, uint32_t bitCount, Event* wait,
                          uint32_t width, uint32_t height, uint32_t realWidth, uint32_t realHeight,
                          uint32_t resolutionIndex) override;
    void CloseDevice() override;

    UsbCameraModel& DeviceModel() { return *model_; }

private:
    std::unique_ptr<UsbCameraModel> model_;
    std::unique_ptr<PlUsb> binding_;
};

// The model table's factory of the USB rows: takes the settings store, returns the handle of
// the new camera object or null.
IPelmora* UsbCameraFactory(const char16_t* id, Implcfg* settings, const ModelRecord* model);

// The key a model keeps its settings and presets under: its display name, unless a row of
// another model shows the same name, then the name with the model id in brackets.
std::u16string SettingsKeyFor(const ModelRecord* model);

} // namespace pelmora
