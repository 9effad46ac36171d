// ImplGam: the camera object of a GigE camera: the camera object, the GigE device class and its
// pipeline binding in one.
#pragma once

#include "sdk/api/camera/BaseImpl.h"
#include "sdk/api/pipebind/PlGige.h"
#include "sdk/device/gige/GImpl.h"

#include <memory>
#include <string>
#include <string_view>

namespace pelmora {

// A GigE camera held as open by this process, by its id: while the claim lives, another claim of
// the same camera fails, so that a second open is refused as a USB camera's is (two handles
// would share one stream, and closing either would end it for both).
class GigeOpenClaim {
public:
    // Null when the camera is held already.
    static std::unique_ptr<GigeOpenClaim> Take(std::u16string id);
    explicit GigeOpenClaim(std::u16string id) : id_(std::move(id)) {}
    ~GigeOpenClaim();
    GigeOpenClaim(const GigeOpenClaim&) = delete;
    GigeOpenClaim& operator=(const GigeOpenClaim&) = delete;

private:
    std::u16string id_;
};

class ImplGam final : public BaseImpl {
public:
    // The camera object on a camera the GigE engine found, its stored settings applied; null
    // without a camera or a store.
    static std::unique_ptr<ImplGam> Create(std::shared_ptr<gige::GCam> camera,
                                           std::unique_ptr<Implcfg> settings);
    // Only Create builds one; the key keeps the constructor to it.
    struct Key {
        explicit Key() = default;
    };
    ImplGam(Key, std::unique_ptr<gige::GImpl> device, std::unique_ptr<Implcfg> settings);
    ~ImplGam() override;

    HRESULT StartCamera(uint32_t resolutionIndex, HRESULT openResult) override;
    void StopCamera() override;
    HRESULT SetStillMode(uint32_t resolutionIndex, bool still, bool raw) override;
    StillResult GrabStill(void* processed, void* raw, uint32_t bitCount, Event* wait,
                          uint32_t width, uint32_t height, uint32_t realWidth, uint32_t realHeight,
                          uint32_t resolutionIndex) override;
    void CloseDevice() override;
    void LogTransportStatistics() override;
    void RecallTransportBuffers() override;

    gige::GImpl& Device() { return *device_; }

private:
    // The stream thread's frame-buffer hooks.
    bool Provide(gige::GigeFrameBuffer& buffer);
    void Done(bool success, gige::GigeFrameBuffer& buffer);

    // Let go when the device closes, or last of all.
    std::unique_ptr<GigeOpenClaim> claim_;
    std::unique_ptr<gige::GImpl> device_;
    std::unique_ptr<PlGige> binding_;
};

// Opens the GigE camera whose id (without the leading "~") the engine knows, with the settings
// option string; the handle of the new camera object or null.
IPelmora* OpenGigeCamera(std::u16string_view id, std::u16string_view options);
// Appends the engine's cameras to an enumeration.
void EnumGigeCameras(std::vector<PelmoraDeviceRecord>& out);
// Makes the GigE engine's cameras a source of enumeration and open.
void InstallGigeCameraSource();

} // namespace pelmora
