// FirmwareUpdate: erasing, writing and verifying a camera's flash from a checked update file.
#pragma once

#include "sdk/device/UpdateDevice.h"
#include "sdk/device/UpdateFile.h"

#include <cstdint>
#include <span>

namespace pelmora {

constexpr uint32_t kFlashPageBytes = 4096;
constexpr uint32_t kFlashBlockBytes = 65536;
// Busy polls allowed per page (with a 10 ms pause between them) before the write counts as failed.
constexpr int kFlashBusyPolls = 500;

// Running progress of one image, reported as a truncated percent limited to 100.
struct UpdateProgress {
    double value = 0;
    ProgressCallback fn = nullptr;
    void* ctx = nullptr;
    void Add(double amount);
    void Report(int percent) const;
};

// Writes the image in 4096-byte pages, then reads every page back and compares.
// Request failures end the flash with their result; a differing read-back
// gives HrCrcMismatch.
HRESULT FlashImage(UpdateDevice& device, std::span<const uint8_t> image, UpdateProgress& progress,
                   double step);

// The whole update on an open camera: open-result and model checks, then the
// writing with one retry. The caller opens and closes the camera.
HRESULT RunFirmwareUpdate(UpdateDevice& device, const UpdateFile& file, ProgressCallback fn,
                          void* ctx);

} // namespace pelmora
