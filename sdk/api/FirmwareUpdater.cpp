// FirmwareUpdater: the update's camera operations over an open camera object, and the open,
// check, flash and close of one update.
#include "sdk/api/FirmwareUpdater.h"

#include "sdk/api/ApiTrace.h"
#include "sdk/api/CameraOpen.h"
#include "sdk/api/Log.h"
#include "sdk/api/PelmoraInterface.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/device/FirmwareUpdate.h"
#include "sdk/device/UpdateFile.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace pelmora {
namespace {

// The updater's requests through the camera interface.
class CameraUpdateDevice final : public UpdateDevice {
public:
    // Borrows the camera. Closing it is left to CameraHold, so this object must not be used after
    // the hold ends.
    explicit CameraUpdateDevice(IPelmora* h) : h_(h) {}

    // Two results in one: the return value says whether option 59 could be read, and *hr receives
    // the value read. On false, *hr is left as it was.
    bool OpenResult(HRESULT* hr) override
    {
        int32_t v = 0;
        if (Failed(h_->vtbl->get_Option(h_, 59, &v)))
            return false;
        *hr = v;
        return true;
    }
    std::string ModelName() override
    {
        void* out = nullptr;
        if (Failed(h_->vtbl->QueryInterface(h_, &IID_IPelmoraSerialNumber, &out)) || !out)
            return {};
        auto* serial = static_cast<IPelmoraSerialNumber*>(out);
        // Zero filled, so if get_ModelName writes nothing the result is an empty string. Its
        // status is not looked at.
        char name[64] = {};
        serial->vtbl->get_ModelName(serial, name);
        // strnlen stops at 64 characters, so a name that fills the array without a terminator is
        // still read within bounds.
        return std::string(name, strnlen(name, sizeof name));
    }
    HRESULT VenReqCommand35(uint32_t mode) override { return h_->vtbl->VenReqCommand35(h_, mode); }
    HRESULT VenReqRead33(uint32_t n) override { return h_->vtbl->VenReqRead33(h_, n); }
    HRESULT VenReqWrite31(const void* data, uint32_t length, int index) override
    {
        return h_->vtbl->VenReqWrite31(h_, data, static_cast<int32_t>(length), index);
    }
    HRESULT VenReqBusy34() override { return h_->vtbl->VenReqBusy34(h_); }
    // The vtable result is a count when positive and a status otherwise. Zero and errors both
    // become 0, so the caller sees only that nothing was read.
    uint32_t VenReqRead32(void* data, uint32_t length, int index) override
    {
        const HRESULT n = h_->vtbl->VenReqRead32(h_, data, length, index);
        return n > 0 ? static_cast<uint32_t>(n) : 0;
    }
    HRESULT VenReqCommandFE() override { return h_->vtbl->VenReqCommandFE(h_); }
    HRESULT DeviceReset() override { return h_->vtbl->DeviceReset(h_); }
    HRESULT SetLedState(uint16_t led, uint16_t state, uint16_t period) override
    {
        return h_->vtbl->put_LEDState(h_, led, state, period);
    }
    HRESULT JtagLoad(uint8_t action, const uint8_t* data, uint32_t length, ProgressCallback fn,
                     void* ctx) override
    {
        return h_->vtbl->JtagLoad(h_, action, data, length, fn, ctx);
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    IPelmora* h_;
};

// Closes the camera on every way out of the update.
class CameraHold {
public:
    // Takes over the duty to close h.
    explicit CameraHold(IPelmora* h) : h_(h) {}
    ~CameraHold()
    {
        if (h_ != nullptr)
            h_->vtbl->Close(h_);
    }
    // A copy would close the same camera a second time.
    CameraHold(const CameraHold&) = delete;
    CameraHold& operator=(const CameraHold&) = delete;

private:
    IPelmora* h_;
};

} // namespace

// Reads the file, opens the camera, then hands both to RunFirmwareUpdate, whose result is returned
// as it is.
HRESULT UpdateFirmware(std::u16string_view id, std::u16string_view path,
                       PelmoraProgressCallback progress, void* ctx)
{
    // The file is read first, so an unusable one is refused before the camera is opened.
    const std::optional<UpdateFile> file = ReadUpdateFile(Utf8(path));
    if (!file)
        return HrInvalidArg;
    // The suffix marks the open as one for an update: an id of "abc" becomes "abc;updatefw=".
    const std::u16string text = std::u16string(id) + u";updatefw=";
    if (TraceOn())
        ApiTrace("Pelmora_Open", "%s", Utf8(text).c_str());
    IPelmora* h = OpenInternal(text);
    if (h == nullptr)
        return HrInvalidArg;
    // Declared before device, so it is destroyed after it: the camera closes once the update has
    // returned and its adapter is gone.
    CameraHold hold(h);
    CameraUpdateDevice device(h);
    return RunFirmwareUpdate(device, *file, progress, ctx);
}

} // namespace pelmora
