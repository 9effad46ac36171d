// IspOperations: white balance, colour matrix, gamma, statistics regions, frame memory and level
// range of the camera ISP.
#pragma once

#include "sdk/device/RegisterAccess.h"

#include <array>
#include <cstdint>
#include <span>

namespace pelmora {

// ISP operations of a USB camera, written once over its register access.
class IspOperations {
public:
    IspOperations(RegisterAccess& regs, uint8_t ispVersion, bool mono)
        : regs_(regs), ispVersion_(ispVersion), mono_(mono) {}

    // Gains red, green, blue; only the last write's result counts.
    HRESULT IspSetWB(const int32_t gains[3]);
    // Black balance and its region are not sent to the camera ISP.
    HRESULT IspSetBB(const uint16_t offsets[3]) {
        (void)offsets;
        return HrOk;
    }
    HRESULT IspSetABBRect(uint16_t, uint16_t, uint16_t, uint16_t) { return HrOk; }
    // Nine row-major coefficients.
    HRESULT IspSetMatrix(const double m[9]);
    HRESULT IspSetAWBRect(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    HRESULT IspSetAERect(uint16_t a, uint16_t b, uint16_t c, uint16_t d);
    // Sends 1 << bitDepth entries in 1024-entry chunks (at least one chunk);
    // refuses a table shorter than what would be sent.
    HRESULT IspSetGamma(std::span<const uint16_t> table, uint32_t bitDepth);
    HRESULT Pause(bool on);
    HRESULT DdrFlush();
    HRESULT DdrRealtime(bool on);
    HRESULT Reload(uint8_t triggerMode);
    // Sequencer on/off in *on (bit 0 of the register's low byte).
    HRESULT ReadSequencerOnOff(bool* on);
    HRESULT WriteSequencerNumber(uint16_t n);
    HRESULT WriteTestPattern(uint16_t n);
    HRESULT EnableLevelRange(uint16_t on);
    // `rect` already resolved by the caller (given or requested ROI; zero = full frame).
    HRESULT WriteLevelRange(uint16_t mode, LevelRangeRect rect, const uint16_t* low,
                            const uint16_t* high, uint32_t width, uint32_t height, uint32_t align,
                            uint64_t extra);

private:
    HRESULT WriteRect(const uint16_t regs[4], uint16_t a, uint16_t b, uint16_t c, uint16_t d);

    RegisterAccess& regs_;
    uint8_t ispVersion_;
    bool mono_;
};

} // namespace pelmora
