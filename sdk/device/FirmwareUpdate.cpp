// FirmwareUpdate: the flash sequence of an update, with read-back verification and one retry.
#include "sdk/device/FirmwareUpdate.h"

#include "sdk/platform/DeviceLog.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pelmora {

namespace {

constexpr uint16_t kLed = 0;
constexpr uint16_t kLedOff = 0;
constexpr uint16_t kLedBlink = 2;
constexpr uint8_t kJtagActionProgram = 4;

// Once writing has begun the LED blinks; every way out switches it off.
class LedGuard {
public:
    explicit LedGuard(UpdateDevice& d) : device_(d) {}
    ~LedGuard() { device_.SetLedState(kLed, kLedOff, 0); }
    LedGuard(const LedGuard&) = delete;
    LedGuard& operator=(const LedGuard&) = delete;

private:
    UpdateDevice& device_;
};

// Polls until the device answers with something other than HrPending and returns that answer,
// errors included. The pauses alone add up to 500 × 10 ms, so a page gets at least 5 seconds
// before HrFail.
HRESULT WaitNotBusy(UpdateDevice& device) {
    for (int i = 0; i < kFlashBusyPolls; ++i) {
        const HRESULT hr = device.VenReqBusy34();
        if (hr != HrPending)
            return hr;
        device.Sleep(10);
    }
    return HrFail;
}

// Erase of the 64 KiB blocks an image of `length` bytes covers.
HRESULT EraseBlocks(UpdateDevice& device, uint32_t length, UpdateProgress& progress, double step) {
    device.Sleep(10);
    HRESULT hr = device.VenReqRead33(0);
    if (Failed(hr))
        return hr;
    // Subtracting 1 keeps an exact fit from erasing one block too many: 65536 bytes end at block
    // 0, 65537 at block 1. The length must not be 0, or the subtraction wraps; RunFirmwareUpdate
    // skips empty images.
    const uint32_t lastBlock = (length - 1) / kFlashBlockBytes;
    for (uint32_t b = 0; b <= lastBlock; ++b) {
        device.Sleep(10);
        hr = device.VenReqRead33(b & 0xFF);
        if (Failed(hr))
            return hr;
        // One erased block counts as a tenth of its 65536 bytes. Erase, write and read-back thus
        // weigh about 0.1, 1 and 1 times the image size, which is where the 2.1 in the step
        // calculation comes from.
        progress.Add(step * 6553.6);
    }
    return HrOk;
}

// Erase and flash of one image after its target was selected.
HRESULT EraseAndFlash(UpdateDevice& device, std::span<const uint8_t> image,
                      UpdateProgress& progress, double step, uint16_t erasePeriod) {
    // With a period of 500 no LED request is sent before the erase. LED results are ignored
    // throughout, so a failing LED does not stop an update.
    if (erasePeriod != 500)
        device.SetLedState(kLed, kLedBlink, erasePeriod);
    HRESULT hr = EraseBlocks(device, static_cast<uint32_t>(image.size()), progress, step);
    if (Failed(hr))
        return hr;
    device.Sleep(10);
    device.SetLedState(kLed, kLedBlink, 500);
    return FlashImage(device, image, progress, step);
}

} // namespace

void UpdateProgress::Add(double amount) {
    value += amount;
    // The sum can pass 100 because erasing counts whole blocks: a 4096-byte image adds up to about
    // 169. Only the reported figure is limited, not value itself.
    Report(static_cast<int>(std::min(value, 100.0)));
}

void UpdateProgress::Report(int percent) const {
    if (fn != nullptr)
        fn(percent, ctx);
}

HRESULT FlashImage(UpdateDevice& device, std::span<const uint8_t> image, UpdateProgress& progress,
                   double step) {
    const size_t n = image.size();
    // An image of 10000 bytes gives 2 full pages and a rest of 1808, so 3 pages are written.
    const size_t fullPages = n / kFlashPageBytes;
    const size_t rest = n % kFlashPageBytes;
    const size_t pages = fullPages + (rest != 0 ? 1 : 0);
    // The device counts flash addresses in 256-byte units.
    auto pageIndex = [](size_t k) { return static_cast<int>(static_cast<uint16_t>(k * 16)); };

    std::vector<uint8_t> page(kFlashPageBytes);
    for (size_t k = 0; k < pages; ++k) {
        const size_t bytes = k < fullPages ? kFlashPageBytes : rest;
        // The buffer is reused for each page. Without the fill, a short last page would carry
        // leftover bytes of the page before it.
        std::fill(page.begin(), page.end(), uint8_t{0xFF});
        std::memcpy(page.data(), image.data() + k * kFlashPageBytes, bytes);
        HRESULT hr = device.VenReqWrite31(page.data(), kFlashPageBytes, pageIndex(k));
        if (Failed(hr))
            return hr;
        device.Sleep(10);
        hr = WaitNotBusy(device);
        if (Failed(hr))
            return hr;
        progress.Add(step * static_cast<double>(bytes));
    }

    // Sized in whole pages because each read asks for 4096 bytes, even where the image ends inside
    // the last page.
    std::vector<uint8_t> readBack(pages * kFlashPageBytes);
    for (size_t k = 0; k < pages; ++k) {
        const size_t bytes = k < fullPages ? kFlashPageBytes : rest;
        const uint32_t got = device.VenReqRead32(readBack.data() + k * kFlashPageBytes,
                                                 kFlashPageBytes, pageIndex(k));
        // A failed or short read is reported in the same way as differing content.
        if (got != kFlashPageBytes)
            return HrCrcMismatch;
        device.Sleep(10);
        progress.Add(step * static_cast<double>(bytes));
    }
    // Compares the image's own bytes only; the 0xFF padding of the last page is left out.
    if (std::memcmp(readBack.data(), image.data(), n) != 0)
        return HrCrcMismatch;
    return HrOk;
}

HRESULT RunFirmwareUpdate(UpdateDevice& device, const UpdateFile& file, ProgressCallback fn,
                          void* ctx) {
    HRESULT openHr = HrOk;
    // Only a result that is known and failed stops the update here; when OpenResult gives none,
    // the work goes on.
    if (device.OpenResult(&openHr) && Failed(openHr)) {
        if (DevErrorOn())
            DevLog("%s: hr = 0x%08x", "update", static_cast<uint32_t>(openHr));
        return openHr;
    }
    if (!UpdateMatchesModel(file.header, device.ModelName()))
        return HrInvalidArg;

    const std::span<const uint8_t> firmware = file.FirmwareImage();
    const std::span<const uint8_t> fpga = file.FpgaImage();
    // Created after the checks, so a refused file leaves the LED alone, while each return below
    // switches it off.
    LedGuard led(device);
    // Lives outside the loop: once the firmware was written in either attempt, the final reset is
    // due.
    bool firmwareWritten = false;
    HRESULT hr = HrOk;
    // A retry starts over with the firmware, even if only the FPGA part failed, and the progress
    // goes back to 0.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UpdateProgress progress{0, fn, ctx};
        hr = HrOk;
        if (!firmware.empty()) {
            const double step = 99.0 / (static_cast<double>(firmware.size()) * 2.1);
            hr = device.VenReqCommand35(0);
            if (Succeeded(hr))
                hr = EraseAndFlash(device, firmware, progress, step, 500);
            if (Succeeded(hr))
                firmwareWritten = true;
        }
        if (Succeeded(hr) && !fpga.empty()) {
            if (file.header.fpgaThroughJtag) {
                device.SetLedState(kLed, kLedBlink, 500);
                hr = device.JtagLoad(kJtagActionProgram, fpga.data(),
                                     static_cast<uint32_t>(fpga.size()), fn, ctx);
                if (Failed(hr))
                    return hr; // no second attempt for the JTAG load
            } else {
                // The FPGA image gets its own run of percentages, so the reported figure falls
                // back after the firmware.
                progress.value = 0;
                const double step = 99.0 / (static_cast<double>(fpga.size()) * 2.1);
                hr = device.VenReqCommand35(1);
                if (Succeeded(hr))
                    hr = EraseAndFlash(device, fpga, progress, step, 1500);
                if (Succeeded(hr)) {
                    // The target goes back to 0 before the closing command. A failure in either
                    // request fails the attempt and so leads to the retry.
                    hr = device.VenReqCommand35(0);
                    if (Succeeded(hr)) {
                        device.Sleep(10);
                        hr = device.VenReqCommandFE();
                    }
                }
            }
        }
        if (Succeeded(hr))
            break;
        if (attempt == 0)
            device.Sleep(5000);
    }
    if (Failed(hr))
        return hr;

    device.Sleep(2000);
    // An update that wrote only the FPGA image ends without a reset. The reset's own result does
    // not change the outcome.
    if (firmwareWritten) {
        device.Sleep(10);
        device.DeviceReset();
    }
    UpdateProgress{100, fn, ctx}.Report(100);
    return HrOk;
}

} // namespace pelmora
