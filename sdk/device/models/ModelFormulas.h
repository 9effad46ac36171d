// ModelFormulas: the exposure, gain, speed and ROI arithmetic of each camera model, free of any
// request.
#pragma once

#include "sdk/device/ICam.h"

#include <cstdint>

namespace pelmora {

// Sensor timing of one exposure: integration lines, frame length and shutter
// (the line at which integration starts, counted from the frame's end).
struct ExposureTiming {
    uint32_t lines = 0;
    uint32_t frameLength = 0;
    uint32_t shutter = 0;
    uint32_t clocks = 0; // model G: the exposure in pixel clocks
};

// --- Model G ---
ExposureTiming GExposure(uint32_t us, uint32_t lineLength, uint32_t mode, uint32_t windowHeight);
uint16_t GGainCode(uint16_t percent);
uint32_t GLineLength(uint16_t level, bool usb3, uint32_t mode, bool deep);
struct TransferGeometry {
    uint16_t rowBlocks = 0; // camera 0x5A00: rest << 8 | whole blocks per row
    uint32_t total = 0;     // blocks of the whole window
};
TransferGeometry GTransferGeometry(uint32_t width, uint32_t height, bool deep);
RoiRect GAlignRoi(const RoiRect& in, uint32_t mode);

// --- Model A ---
ExposureTiming AExposure(uint32_t us, uint32_t lineLength, uint32_t mode);
uint16_t AGainCode(uint16_t percent);
uint32_t ALineLength(uint16_t level, bool usb3, uint32_t mode, bool deep);

// --- Models B and C (same gain code) ---
ExposureTiming BExposure(uint32_t us, uint32_t lineLength, uint32_t mode);
uint16_t BGainCode(uint16_t percent);
uint32_t BLineLength(uint16_t level, bool usb3, uint32_t mode, bool deep);
ExposureTiming CExposure(uint32_t us, uint32_t lineLength, uint32_t mode);
uint32_t CLineLength(uint16_t level, bool usb3, uint32_t mode, bool deep);

// --- Model D ---
uint32_t DExposureLines(uint32_t us, uint16_t level, uint32_t mode, bool usb3, bool skip);
// Gain registers 43..46.
struct DGainCodes {
    uint16_t r43, r44, r45, r46;
};
DGainCodes DGain(uint16_t percent);
uint16_t DPllMultiplier(uint16_t level);
struct DModeSetup {
    uint16_t reg4, reg3, reg34, hblank;
};
DModeSetup DMode(uint32_t mode, bool usb3, bool skip);

// --- Model E ---
struct CountAndLine {
    uint32_t count = 0;
    uint32_t lineLength = 0;
};
// Exposure count of models E and F: halved, with the line length doubled,
// until it fits 16 bits.
CountAndLine HalveToFit(uint64_t count, uint32_t lineLength);
CountAndLine EExposure(uint32_t us, uint32_t lineLength);
uint16_t EGainValue(uint16_t percent);
uint32_t EModeLineLength(uint32_t mode, bool usb3, uint32_t width);
uint32_t ELineLength(uint16_t level, bool usb3, uint32_t modeLineLength);
RoiRect EAlignRoi(const RoiRect& in, uint32_t fullWidth, uint32_t fullHeight);

// --- Model F ---
// FPGA versions 1281..4095 are the new FPGA.
constexpr bool FNewFpga(int32_t fpga)
{
    return fpga >= 1281 && fpga <= 4095;
}
uint32_t FPixelClock(bool newFpga, bool usb3, bool halfRate);
CountAndLine FExposure(uint32_t us, uint32_t lineLength, uint32_t clock);
struct FGainCode {
    uint16_t multiplier, code;
    uint16_t Register() const { return static_cast<uint16_t>(multiplier * 128 + code); }
};
FGainCode FGain(uint16_t percent, uint32_t mode);
uint32_t FLineLength(uint16_t level, uint32_t mode, bool usb3, bool newFpga, bool halfRate);

} // namespace pelmora
