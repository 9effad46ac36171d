// EmulatedBackend: listing, opening and replugging emulated cameras under the maker's vendor id.
#include "sdk/platform/emulator/EmulatedBackend.h"

#include "sdk/device/ModelTable.h"
#include "sdk/platform/DeviceLog.h"
#include "sdk/platform/emulator/EmulatedDevice.h"
#include "sdk/platform/emulator/EmulatedGuideAccessory.h"
#include "sdk/platform/emulator/GigeEmulation.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pelmora::emu {
namespace {

// The USB 3 row's first product id of a model letter.
uint16_t ProductIdOf(char letter)
{
    // Puts the letter into the model id text, so 'B' looks for "MODELB", and takes the first row
    // with that id and the USB 3 flag. A result of 0 means there is no such row, and the
    // constructor then makes no camera for the letter.
    const ModelTable& table = Models();
    const char modelId[] = {'M', 'O', 'D', 'E', 'L', letter, '\0'};
    for (int i = 0; i < table.UsedRows(); ++i) {
        const ModelTableRow& row = table.Row(i);
        if (row.modelId != nullptr && std::strcmp(row.modelId, modelId) == 0 &&
            (row.model->flags & ModelFlag::Usb3) != 0)
            return row.productIds[0];
    }
    return 0;
}

} // namespace

std::vector<std::string> EmulateTokens(std::string_view setting)
{
    std::vector<std::string> tokens;
    size_t i = 0;
    // Each pass skips separators and then takes the run up to the next one, so " a,,gigeG " gives
    // "A" and "GIGEG". Separators at the end of the setting leave an empty last token, which is
    // dropped.
    while (i < setting.size()) {
        while (i < setting.size() &&
               (setting[i] == ',' || std::isspace(static_cast<unsigned char>(setting[i]))))
            ++i;
        size_t j = i;
        while (j < setting.size() && setting[j] != ',' &&
               !std::isspace(static_cast<unsigned char>(setting[j])))
            ++j;
        std::string token(setting.substr(i, j - i));
        for (char& c : token)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!token.empty())
            tokens.push_back(std::move(token));
        i = j;
    }
    return tokens;
}

std::string ParseEmulateSetting(std::string_view setting)
{
    std::string letters;
    // Letters may repeat: "all,b" gives "ABCDEFGB" and so two cameras of model B. A letter counts
    // only as a token of its own, so "ab" is logged as unknown, while the words that other parts
    // of the set-up use are passed over silently.
    for (const std::string& token : EmulateTokens(setting)) {
        if (token == "ALL")
            letters += "ABCDEFG";
        else if (token.size() == 1 && token[0] >= 'A' && token[0] <= 'G')
            letters += token[0];
        else if (!IsGigeToken(token) && token != "GUIDE" && token != "PAN" && DevErrorOn())
            DevLog("%s: unknown model \"%s\"", "PELMORA_EMULATE", token.c_str());
    }
    return letters;
}

bool EmulateSettingPans(std::string_view setting)
{
    const std::vector<std::string> tokens = EmulateTokens(setting);
    return std::find(tokens.begin(), tokens.end(), "PAN") != tokens.end();
}

EmulatedBackend::EmulatedBackend(std::string_view letters)
{
    // Advances only when a camera is made, so skipped letters leave no gap in the serial numbers.
    uint32_t serial = 1;
    for (char letter : letters) {
        const ModelProfile* profile = FindModelProfile(letter);
        const uint16_t pid = ProductIdOf(letter);
        if (profile == nullptr || pid == 0)
            continue;
        cameras_.push_back(std::make_shared<EmulatedCamera>(*profile, pid, serial++));
    }
}

void EmulatedBackend::Enumerate(uint16_t vendorId, std::vector<UsbDeviceInfo>& out)
{
    if (vendorId != kCameraVendorId)
        return;
    // Lists the cameras in the order in which Nth counts them, so an ordinal taken from this list
    // among equal product ids opens the same camera.
    for (const auto& c : cameras_) {
        UsbDeviceInfo info;
        info.vendorId = vendorId;
        info.productId = c->ProductId();
        info.revision = c->Revision();
        out.push_back(std::move(info));
    }
}

std::shared_ptr<EmulatedCamera> EmulatedBackend::Nth(uint16_t productId, uint32_t ordinal) const
{
    for (const auto& c : cameras_) {
        // The ordinal counts down only on a matching product, because && skips the decrement
        // otherwise. With cameras B, C, B, ordinal 1 of B's product passes the first and returns
        // the third.
        if (c->ProductId() == productId && ordinal-- == 0)
            return c;
    }
    return nullptr;
}

std::unique_ptr<DeviceTransport> EmulatedBackend::Open(uint16_t vendorId, uint16_t productId,
                                                       uint32_t ordinal, HRESULT* hr)
{
    // A foreign vendor id ends the same way as an absent camera: file not found.
    const auto camera = vendorId == kCameraVendorId ? Nth(productId, ordinal) : nullptr;
    if (!camera) {
        *hr = HResultFromWin32(static_cast<int32_t>(UsbError::FileNotFound));
        return nullptr;
    }
    // TryOpen claims the camera for one handle at a time. It also refuses a disconnected camera,
    // so both cases are reported as busy.
    if (!camera->TryOpen()) {
        *hr = HResultFromWin32(static_cast<int32_t>(UsbError::Busy));
        return nullptr;
    }
    *hr = HrOk;
    return std::make_unique<EmulatedDevice>(camera);
}

HRESULT EmulatedBackend::Replug(uint16_t vendorId, uint16_t productId, uint32_t ordinal)
{
    const auto camera = vendorId == kCameraVendorId ? Nth(productId, ordinal) : nullptr;
    if (!camera)
        return HrInvalidArg;
    camera->Replug();
    return HrOk;
}

std::shared_ptr<EmulatedBackend> InstallEmulatedCameras(std::string_view setting)
{
    // These two run whether or not the setting names a USB camera, so a null result from this
    // function says nothing about them.
    InstallEmulatedGigeCameras(setting);
    InstallEmulatedGuideAccessory(setting);
    auto backend = std::make_shared<EmulatedBackend>(ParseEmulateSetting(setting));
    // Options() returns a copy, so the change has to be set back. This happens before the backend
    // is registered, so the directory receives cameras that already pan.
    if (EmulateSettingPans(setting))
        for (size_t i = 0; i < backend->Count(); ++i) {
            EmulatorOptions options = backend->Camera(i)->Options();
            options.panning = true;
            backend->Camera(i)->SetOptions(options);
        }
    if (backend->Count() == 0) {
        // Clears the directory's emulated backend, so cameras from an earlier setting do not stay
        // listed when the new one names none.
        Devices().SetEmulatedBackend(nullptr);
        return nullptr;
    }
    Devices().SetEmulatedBackend(backend);
    return backend;
}

} // namespace pelmora::emu
