// EmulatedMemory: an emulated camera's EEPROM, its factory settings area, its flash images and its
// JTAG bridge.
#pragma once

#include "sdk/device/models/ModelProfile.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pelmora::emu {

constexpr uint32_t kEepromSize = 0x10000;
constexpr uint32_t kFlashLimit = 16u << 20;
// IDCODE of the FPGA behind the JTAG bridge.
constexpr uint32_t kFpgaIdcode = 0x0F8101CF;

class EmulatedMemory {
public:
    EmulatedMemory(const ModelProfile& profile, uint32_t serial);

    // User EEPROM: the name block at 0 ("$NAMEV1$" and an empty name), the
    // rest erased (0xFF). False for a range outside it.
    bool ReadEeprom(uint32_t address, uint8_t* out, uint32_t length, uint32_t* got) const;
    bool WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length);

    // Factory settings area: the defect block (length word, '2', unpacked
    // size, bzip2 tables, one table per readout row) and the serial stamp.
    uint32_t ReadSettings(uint32_t offset, uint8_t* out, uint32_t length) const;
    std::span<const uint8_t> SettingsArea() const { return settings_; }
    const char* Serial() const { return serial_; }

    // Flash: target 0 firmware, 1 FPGA image (and the JTAG bridge).
    void SelectTarget(uint16_t target);
    uint16_t Target() const { return target_; }
    bool EraseBlock(uint16_t block);
    // Pages of 4096 bytes at index x 256.
    bool WritePage(uint16_t index, const uint8_t* data, uint32_t length);
    bool ReadPage(uint16_t index, uint8_t* out, uint32_t length) const;
    const std::vector<uint8_t>& Flash(uint16_t target) const { return flash_[target & 1]; }

    // The JTAG bridge: one instruction scan with its data, and the capture of the last one.
    bool JtagScan(const uint8_t* data, uint32_t length);
    uint32_t JtagCapture(uint8_t* out, uint32_t length) const;
    uint32_t JtagChunks() const { return chunks_; }

private:
    std::vector<uint8_t> eeprom_;
    std::vector<uint8_t> settings_;
    char serial_[32] = {};
    std::vector<uint8_t> flash_[2];
    uint16_t target_ = 0;
    uint8_t instruction_ = 0;
    uint32_t chunks_ = 0;
};

} // namespace pelmora::emu
