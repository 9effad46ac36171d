// ModelTable: registration of the camera rows and the product-id lookups.
#include "sdk/device/ModelTable.h"

#include "sdk/device/ModelRows.h"

#include <cstring>
#include <mutex>

namespace pelmora {

// Register and the lookups rely on zeroed rows: a null model pointer marks a row as free.
ModelTable::ModelTable() {
    std::memset(rows_, 0, sizeof(rows_));
    std::memset(models_, 0, sizeof(models_));
    std::memset(legacy_, 0, sizeof(legacy_));
}

// Takes the first free row and fills the same index in rows_, models_ and legacy_; a full table
// returns -1 and changes nothing. The rows point into this object's own arrays, so the table must
// stay where it is.
int ModelTable::Register(const ModelRowValues& values, bool twin) {
    int index = -1;
    for (int i = 0; i < kModelTableSize; ++i) {
        if (rows_[i].model == nullptr) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return -1;

    ModelTableRow& row = rows_[index];
    ModelRecord& m = models_[index];
    m = ModelRecord{};
    m.name = values.name;
    m.flags = values.flags;
    // A twin trades the USB 3 flag for its USB 2 counterpart: 0x81004041 becomes 0x81004101. This
    // and the implied flags below must be settled before the legacy record is filled from them.
    if (twin && (m.flags & ModelFlag::Usb3)) {
        m.flags &= ~ModelFlag::Usb3;
        m.flags |= ModelFlag::Usb3OnUsb2;
    }
    if (m.flags & ModelFlag::FrameMemory)
        m.flags |= ModelFlag::NoCpuPolicy;
    if (m.flags & ModelFlag::CgExtended)
        m.flags |= ModelFlag::ConversionGain;
    if (m.flags & (ModelFlag::CcdKind1 | ModelFlag::CcdKind2))
        m.flags |= ModelFlag::CcdDerived;

    m.previewCount = values.previewCount;
    for (int i = 0; i < kModelResolutionSlots; ++i)
        m.resolutions[i] = values.resolutions[i];
    row.productIds[0] = values.productIds[0];
    row.productIds[1] = 0;
    row.productIds[2] = values.productIds[2];
    m.maxFanSpeed = values.maxFanSpeed;
    m.maxSpeed = values.maxSpeed;
    m.ioCount = values.ioCount;
    m.stillCount = values.stillCount;
    m.pixelSizeX = values.pixelSizeX;
    m.pixelSizeY = values.pixelSizeY;
    row.factory = values.factory;
    row.modelId = values.modelId;
    row.model = &m;

    LegacyModelRecord& l = legacy_[index];
    l.name = m.name;
    // Flags above bit 31 are lost here: 0x2081000461 becomes 0x81000461.
    l.flags = static_cast<uint32_t>(m.flags);
    l.maxSpeed = m.maxSpeed;
    l.previewCount = m.previewCount;
    l.stillCount = m.stillCount;
    std::memcpy(l.resolutions, m.resolutions, sizeof(l.resolutions));
    row.legacyModel = &l;
    return index;
}

const ModelTableRow* ModelTable::FindByProductId(uint16_t productId) const {
    if (productId == 0)
        return nullptr; // 0 marks unused id entries, it never names a camera
    // The first match in row order wins, and each of a row's ids counts: 0x3511 finds the row
    // whose first id is 0x3510.
    for (const ModelTableRow& row : rows_) {
        if (row.model == nullptr)
            continue;
        for (uint16_t id : row.productIds) {
            if (id == productId)
                return &row;
        }
    }
    return nullptr;
}

const ModelRecord* ModelTable::GetModel(uint16_t vendorId, uint16_t productId) const {
    if (vendorId != kCameraVendorId || productId == 0)
        return nullptr;
    const ModelTableRow* row = FindByProductId(productId);
    return row != nullptr ? row->model : nullptr;
}

// Matches by address, not content, so only a pointer into this table finds its legacy record; a
// caller's own copy gives null.
const LegacyModelRecord* ModelTable::LegacyFor(const ModelRecord* model) const {
    if (model == nullptr)
        return nullptr;
    for (const ModelTableRow& row : rows_) {
        if (row.model == model)
            return row.legacyModel;
    }
    return nullptr;
}

// Counting up to the first free row is enough, because Register fills from the front without gaps.
int ModelTable::UsedRows() const {
    int n = 0;
    while (n < kModelTableSize && rows_[n].model != nullptr)
        ++n;
    return n;
}

namespace {

ModelTable& Storage() {
    // Filled once, on first use (thread-safe); static storage, so the records
    // stay where they are for the life of the library.
    static ModelTable& table = []() -> ModelTable& {
        static ModelTable storage;
        // Runs inside the initializer, so no caller sees a half-filled table. Registration must
        // not call Models() itself, as that would re-enter the initializer.
        RegisterCameraRows(storage);
        return storage;
    }();
    return table;
}

} // namespace

const ModelTable& Models() {
    return Storage();
}

void InstallRowFactory(ModelFactory factory) {
    static std::once_flag once;
    // Only the first call takes effect; a factory passed later is ignored. Storage() registers the
    // rows before returning, so they exist by the time factories are set.
    std::call_once(once, [factory] { Storage().SetMissingFactories(factory); });
}

void ModelTable::SetMissingFactories(ModelFactory factory) {
    for (int i = 0; i < UsedRows(); ++i) {
        if (rows_[i].factory == nullptr)
            rows_[i].factory = factory;
    }
}

} // namespace pelmora
