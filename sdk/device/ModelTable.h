// ModelTable: the static table of USB camera models, its registration and lookups by product id.
#pragma once

#include "sdk/device/ModelRecord.h"

#include <cstdint>

class Implcfg;
struct IPelmora;

namespace pelmora {

constexpr uint16_t kCameraVendorId = 0x0547;
constexpr int kModelTableSize = 1024;

// Creates the camera object of a row: device id text, settings store, the row's model.
using ModelFactory = IPelmora* (*)(const char16_t* id, Implcfg* settings, const ModelRecord* model);

struct ModelTableRow {
    uint16_t productIds[3]; // 0 marks an unused entry
    const char* modelId;
    ModelFactory factory;
    const ModelRecord* model; // null marks a free row
    const LegacyModelRecord* legacyModel;
};

// What one registration brings: the USB 3 row's values. A twin row takes the
// same values with its own display name and product ids.
struct ModelRowValues {
    const char16_t* name;
    uint64_t flags;
    uint16_t productIds[3];
    const char* modelId;
    ModelFactory factory;
    uint32_t maxSpeed;
    uint32_t previewCount;
    uint32_t stillCount;
    uint32_t maxFanSpeed;
    uint32_t ioCount;
    float pixelSizeX;
    float pixelSizeY;
    ModelResolution resolutions[kModelResolutionSlots];
};

// Rows and their records live in fixed arrays, so their addresses never move:
// callers keep and compare the record pointers for the life of the library.
class ModelTable {
public:
    ModelTable();
    ModelTable(const ModelTable&) = delete;
    ModelTable& operator=(const ModelTable&) = delete;

    // Registers a row at the first free index; twin rows move 0x40 to 0x100.
    // Returns the row index, or -1 when every row is taken.
    int Register(const ModelRowValues& values, bool twin);

    const ModelTableRow& Row(int index) const { return rows_[index]; }
    // The first row (rows in order, then the three ids in order) holding the product id.
    const ModelTableRow* FindByProductId(uint16_t productId) const;
    // The record for a USB vendor and product id; null for another vendor or id 0.
    const ModelRecord* GetModel(uint16_t vendorId, uint16_t productId) const;
    // The legacy record of the row that holds this record; null when no row does.
    const LegacyModelRecord* LegacyFor(const ModelRecord* model) const;
    // Number of rows from 0 up to the first free one.
    int UsedRows() const;
    // Gives every registered row without a factory this one.
    void SetMissingFactories(ModelFactory factory);

private:
    ModelTableRow rows_[kModelTableSize];
    ModelRecord models_[kModelTableSize];
    LegacyModelRecord legacy_[kModelTableSize];
};

// The library's table, filled with the camera rows on first use.
const ModelTable& Models();
// The camera objects live above this layer: the camera layer hands in the
// factory of the rows registered here, once, before any camera is opened (later
// calls do nothing).
void InstallRowFactory(ModelFactory factory);

} // namespace pelmora
