// DefectTables: the camera's defect-pixel tables read from the EEPROM defect block, and its serial
// stamp.
#pragma once

#include "sdk/pipeline/DefectCorrection.h"
#include "sdk/platform/HResult.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pelmora {

// The zeroed buffer the device's EEPROM block read fills.
constexpr uint32_t kDefectBlockBufferSize = 131072;
constexpr int32_t kMaxDefectsPerTable = 32767;

// x, y and the valid (interior) mark: the correction kernels read the lists as they stand.
using DefectEntry = pel::DefectEntry;

struct DefectTable {
    bool prepared = false;
    int32_t count = -1; // -1: no table
    std::vector<DefectEntry> entries;
};

class DefectTables {
public:
    // tableCount: the number of readout geometries the model gives.
    explicit DefectTables(uint16_t tableCount);

    // Parses the block (the first eepromLength bytes are valid): the serial
    // stamp and the tables. On failure every table is reset (count -1).
    bool OnReadDefect(std::span<const uint8_t> block, uint32_t eepromLength);
    void Reset();

    // Marks each entry of a table valid or not for a frame size, once per table:
    // coordinates outside the frame are pinned to 0, and entries within two
    // pixels of the border are never corrected.
    void Prepare(uint32_t row, int32_t width, int32_t height);
    // The table row of a resolution: models with skip keep two rows per
    // resolution after the first (2i - 1 skip off, 2i skip on).
    static uint32_t RowFor(uint32_t resolutionIndex, bool modelHasSkip, bool skipOn);
    // Prepares the row's table for the size and returns it; null when absent.
    const DefectTable* Select(uint32_t row, int32_t width, int32_t height);

    const std::vector<DefectTable>& tables() const { return tables_; }
    bool serialValid() const { return serialValid_; }
    // The 32-byte stamp, or null when none is valid.
    const char* GetSerialNumberText() const;
    // S_OK with the 32 bytes copied, or E_NOTIMPL without a valid stamp.
    HRESULT CopySerialNumber(char out[32]) const;

private:
    bool ParsePayload(std::span<const uint8_t> payload);
    bool OnReadDefectV2(std::span<const uint8_t> block, uint32_t length, uint32_t eepromLength);

    uint16_t tableCount_;
    std::vector<DefectTable> tables_;
    bool serialValid_ = false;
    char serial_[32] = {};
};

} // namespace pelmora
