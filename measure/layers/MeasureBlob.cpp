// Writing and reading the measurement blob in every version the program has stored.
#include "measure/layers/MeasureBlob.h"

#include "libsrc/md5/Md5.h"
#include "measure/layers/GroupRecord.h"
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/layers/MeasurementTypes.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeRecord.h"
#include "measure/shapes/ShapeRecordIo.h"

#include <QString>

#include <array>
#include <cstring>

namespace {

// Format GUIDs of versions 1..19.
constexpr std::array<const char*, 19> kFormatGuids = {
    "A5A25390-C89A-4756-A9CE-03A8F42B2E6A", "26263E8A-F615-4F65-8768-C7D7DA92E908",
    "DC6D964B-6E6C-450C-88B6-A93C52442948", "10A469D3-3742-4739-956A-0E2D8A5553BA",
    "2EA102E1-6BCF-4FAE-90A7-7208805EADE6", "191A6C78-EA07-4FEA-9B79-B63D9B097990",
    "DF762651-9B6E-44C8-A79B-86AA8B9070B2", "874F227C-B2B4-4B30-8CB6-BCCC35B73436",
    "42EF2147-9322-47C3-8CAF-3CE4E2B8A49E", "A3601C06-86DA-4057-B0E1-BD6465FC6AB6",
    "B5B72D78-EFCB-47EF-906D-0BE7E95194B5", "89501F7B-954E-4DB5-8E54-C404083800BA",
    "ED884ABD-5B65-4B3F-A5A7-E2CFA0EB8141", "0FEF1BE0-1295-41F7-9CC4-3DB19AD301AA",
    "B026CA70-2B05-4D06-8952-6571FBA2771C", "6153AA44-4835-4A40-9293-8707409E7DC6",
    "3C571422-04C9-47A3-BE02-7D70FE79E473", "AA633A7D-96C5-4E44-BF47-DFB6FDC28244",
    "431030FF-6846-48CE-83DE-C420F6661988",
};

// Reads two hex digits of either case: "2E" gives 2 << 4 | 14 = 46, bit 0x20 turning 'E' into 'e'.
// The characters are not checked, so the texts must hold hex digits at the offsets GuidBytes uses.
uint8_t HexByte(const char* s)
{
    auto nibble = [](char c) { return uint8_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10); };
    return uint8_t(nibble(s[0]) << 4 | nibble(s[1]));
}

// The text's bytes in stored order: the first three fields little-endian, the rest as written.
std::array<uint8_t, 16> GuidBytes(const char* text)
{
    // A text starting with 00112233 is stored as 33 22 11 00, so the loop reads from offset 6 back
    // to 0. The dashes at offsets 8, 13, 18 and 23 are stepped over.
    std::array<uint8_t, 16> b{};
    for (int i = 0; i < 4; ++i)
        b[size_t(i)] = HexByte(text + 6 - 2 * i);
    b[4] = HexByte(text + 11);
    b[5] = HexByte(text + 9);
    b[6] = HexByte(text + 16);
    b[7] = HexByte(text + 14);
    b[8] = HexByte(text + 19);
    b[9] = HexByte(text + 21);
    for (int i = 0; i < 6; ++i)
        b[size_t(10 + i)] = HexByte(text + 24 + 2 * i);
    return b;
}

// Covers the size field and everything behind the header, but not the GUID or the digest itself.
// The caller must have checked that size is at least 36, or the subtraction wraps, and that it
// lies within the blob.
void Digest(std::span<const uint8_t> blob, uint32_t size, uint8_t out[16])
{
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, blob.data() + 32, 4);
    Md5Update(&ctx, blob.data() + kBlobHeaderSize, size - uint32_t(kBlobHeaderSize));
    Md5Final(out, &ctx);
}

void WriteName(RecordWriter& w, const QString& name)
{
    // A fixed field of 128 bytes: a longer name is cut to 63 units so that a zero still ends it.
    for (int i = 0; i < 64; ++i)
        w.PutU16(i < 63 && i < name.size() ? name.at(i).unicode() : 0);
}

} // namespace

int32_t BlobVersionOfGuid(std::span<const uint8_t> guid)
{
    // Only the first 16 bytes are compared, so ReadBlob can pass the whole blob.
    if (guid.size() < 16)
        return 0;
    for (size_t v = 0; v < kFormatGuids.size(); ++v)
        if (std::memcmp(GuidBytes(kFormatGuids[v]).data(), guid.data(), 16) == 0)
            return int32_t(v + 1);
    return 0;
}

std::vector<uint8_t> BlobGuidBytes(int32_t version)
{
    if (version < 1 || version > int32_t(kFormatGuids.size()))
        return {};
    const auto b = GuidBytes(kFormatGuids[size_t(version - 1)]);
    return std::vector<uint8_t>(b.begin(), b.end());
}

const std::string* FindMeasurementTypeKey(const std::string& key)
{
    const MeasurementType* t = FindMeasurementType(key);
    return t ? &t->guid : nullptr;
}

uint32_t GetBlobSize(const MeasureController& c)
{
    // 56 is the 36-byte header, three 4-byte numbers and the 8-byte resolution. A layer adds 136
    // (count, visibility, 128-byte name) and 4 for its group count, so one empty layer makes 196.
    uint64_t size = 56;
    for (const auto& layer : c.layers()) {
        size += 136;
        for (const auto& s : layer->shapes())
            size += s->GetSerializedSize();
        size += 4;
        for (const ShapeGroup& g : layer->groups())
            size += GroupRecordReserve(g);
    }
    // A total too large for the 32-bit size field becomes 0, which WriteBlob takes as failure.
    return size > 0xFFFFFFFFu ? 0 : uint32_t(size);
}

bool WriteBlob(const MeasureController& c, std::span<uint8_t> buffer)
{
    const uint32_t size = GetBlobSize(c);
    if (size < 56 || buffer.size() < size)
        return false;
    // The digest covers all bytes behind the header up to size, so a byte that no record fills
    // must not keep what the buffer held before.
    std::memset(buffer.data(), 0, size);
    RecordWriter w(buffer.first(size));
    w.PutZeros(36);
    w.PutI32(int32_t(c.layers().size()));
    w.PutI32(c.currentLayerIndex());
    w.PutI32(c.storedValue());
    w.PutDouble(c.resolution());
    for (const auto& layer : c.layers()) {
        w.PutI32(int32_t(layer->shapes().size()));
        w.PutI32(layer->IsVisible() ? 1 : 0);
        WriteName(w, layer->name());
        for (const auto& s : layer->shapes()) {
            // Each shape must write exactly the size it reported, because the total was added up
            // from these sizes.
            const size_t start = w.position();
            if (!s->Serialize(w, 0, 0) || w.failed() ||
                w.position() - start != s->GetSerializedSize())
                return false;
        }
        w.PutI32(int32_t(layer->groups().size()));
        // Members are stored as positions in the layer's shape list, which the reader must have
        // rebuilt first; hence groups follow shapes.
        for (const ShapeGroup& g : layer->groups())
            WriteGroupRecord(w, g, [&](const Shape* s) { return layer->IndexOf(s); });
    }
    if (w.failed())
        return false;
    const auto guid = GuidBytes(kFormatGuids.back());
    // The header comes last. The size must be in place before Digest runs, because bytes 32 to 35
    // are part of the digest.
    std::memcpy(buffer.data(), guid.data(), 16);
    std::memcpy(buffer.data() + 32, &size, 4);
    Digest(buffer, size, buffer.data() + 16);
    return true;
}

std::vector<uint8_t> WriteBlob(const MeasureController& c)
{
    std::vector<uint8_t> blob(GetBlobSize(c));
    if (blob.size() < 56 || !WriteBlob(c, blob))
        return {};
    return blob;
}

// Reads the layer's head, then its shapes, then (from version 9) its groups. Shapes enter the
// layer as they are read, so a false return can leave a partly filled layer, which ReadBlob keeps
// only for a cut blob.
bool ReadLayerRecord(CLayer& layer, RecordReader& r, int32_t version, bool salvage)
{
    layer.Clear();
    int32_t count = 0, visible = 1;
    if (!r.GetI32(count) || !r.GetI32(visible) || count < 0)
        return false;
    layer.SetVisible(visible != 0);
    // Versions 1 and 2 hold the name as 64 bytes in the local 8-bit encoding; version 1 has 212
    // more bytes here, which are skipped.
    if (version <= 2) {
        char name[64] = {};
        if (!r.Get(name, 64))
            return false;
        name[63] = 0;
        layer.SetName(QString::fromLocal8Bit(name));
        if (version == 1 && !r.Skip(212))
            return false;
    } else {
        char16_t name[64] = {};
        if (!r.Get(name, 128))
            return false;
        name[63] = 0;
        layer.SetName(QString::fromUtf16(name));
    }
    // Every record is at least a size and a type: a count beyond the bytes is damage (unless
    // the bytes are known to be cut short, and the records are read as far as they go).
    if (size_t(count) > r.remaining() / 8 && !salvage)
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const size_t start = r.position();
        // The size is looked at without moving the reader, because ReadShape starts at the same
        // position.
        uint32_t size = 0;
        if (r.bytes(start, 4).size() == 4)
            std::memcpy(&size, r.bytes(start, 4).data(), 4);
        std::unique_ptr<Shape> shape = ReadShape(r, version, &layer);
        // The next record starts where this one says it ends, whatever the kind read.
        if (shape && r.position() <= start + size)
            r.Skip(start + size - r.position());
        // A record at 200 with size 120 whose reader stops at 300 was skipped on to 320. A reader
        // that went past 320 ends in this branch.
        if (!shape || r.position() != start + size) {
            if (salvage)
                return false; // the shapes before the cut stay
            layer.Clear();
            MeasureMessage("ids_errorfile", MeasureBox::IconStop);
            return false;
        }
        Shape* s = layer.AppendReadShape(std::move(shape));
        s->SetFinished(true);
        s->DropPixelStats();
        s->luaCache().clear();
        s->NotifyPanes(MeasureEvent::ShapeCompleted);
    }
    if (version < 9)
        return true;
    int32_t groups = 0;
    // This bound holds for a cut blob too; the false return still leaves the shapes in the layer.
    if (!r.GetI32(groups) || groups < 0 || size_t(groups) > r.remaining() / 5)
        return false;
    std::vector<Shape*> shapes;
    for (const auto& s : layer.shapes())
        shapes.push_back(s.get());
    for (int32_t i = 0; i < groups; ++i) {
        ShapeGroup g;
        const GroupReadResult res = ReadGroupRecord(r, version, shapes, FindMeasurementTypeKey, g);
        if (res == GroupReadResult::Damaged)
            return false;
        if (res == GroupReadResult::Unresolved) {
            // The rest of this layer's groups are skipped; the record's own bytes are gone
            // already, so the next layer still starts at its beginning.
            MeasureMessage("ids_errorfile", MeasureBox::IconStop);
            for (++i; i < groups; ++i) {
                ShapeGroup skipped;
                if (ReadGroupRecord(r, version, shapes, nullptr, skipped) ==
                    GroupReadResult::Damaged)
                    return false;
            }
            break;
        }
        if (!g.members.empty())
            layer.groups().push_back(std::move(g));
    }
    return true;
}

// What the GUID, size and digest can reject is rejected before the controller is touched. From
// DeleteAllLayers on its old layers are gone, and a Damaged result leaves it empty.
BlobReadResult ReadBlob(MeasureController& c, std::span<const uint8_t> blob, bool cutShort)
{
    const int32_t version = BlobVersionOfGuid(blob);
    if (version == 0) {
        MeasureMessage("ids_errorfile", MeasureBox::IconStop);
        return BlobReadResult::UnknownFormat;
    }
    uint32_t size = 0;
    if (blob.size() >= kBlobHeaderSize)
        std::memcpy(&size, blob.data() + 32, 4);
    const size_t fixed = version >= 5 ? 56 : 48;
    // Cut short: the digest cannot be checked, and the records are read as far as they go.
    const bool cut = cutShort && size >= fixed && size > blob.size() && blob.size() >= fixed;
    uint8_t digest[16];
    // The size tests come first: Digest reads up to size and must not run before size is known to
    // lie within the blob.
    if (!cut && (size < fixed || size > blob.size() ||
                 (Digest(blob, size, digest), std::memcmp(digest, blob.data() + 16, 16) != 0))) {
        MeasureMessage("ids_errordata", MeasureBox::IconStop);
        return BlobReadResult::Damaged;
    }
    MeasureHostState& host = MeasureHost();
    host.loading = true;
    c.DeleteAllLayers();
    // The reader ends at the stored size, so bytes that follow the blob are not taken for records.
    RecordReader r(cut ? blob : blob.first(size));
    r.Skip(36);
    int32_t layers = 0, current = -1, stored = 0;
    double resolution = 0;
    r.GetI32(layers);
    r.GetI32(current);
    r.GetI32(stored);
    bool ok = current >= -1 && layers >= 0 && (cut || size_t(layers) <= r.remaining() / 8);
    bool salvaged = false;
    if (ok) {
        c.SetStoredValue(stored);
        // For older versions the controller keeps the resolution it had, as DeleteAllLayers does
        // not reset it.
        if (version >= 5) {
            r.GetDouble(resolution);
            c.SetResolution(resolution);
        }
        for (int32_t i = 0; i < layers && ok; ++i) {
            std::unique_ptr<CLayer> layer = c.CreateLayerObject();
            ok = ReadLayerRecord(*layer, r, version, cut);
            // Cut short: the layer in which the bytes end keeps the shapes read before.
            if (ok || (cut && !layer->shapes().empty()))
                c.AppendLayerObject(std::move(layer));
        }
        // A cut blob counts as read even when no layer survived; the caller gets Partial.
        if (cut) {
            salvaged = true;
            ok = true;
        }
    }
    if (!ok) {
        c.DeleteAllLayers();
        host.loading = false;
        // This second call runs with loading off, so its LayersDeleted announcement is not made
        // under that flag.
        c.DeleteAllLayers();
        MeasureMessage("ids_errordata", MeasureBox::IconStop);
        return BlobReadResult::Damaged;
    }
    c.RestoreCurrentLayer(current);
    host.loading = false;
    c.InvalidateView();
    // Comes after the layers, the current layer and the flag are set, and makes the controller
    // active again after DeleteAllLayers dropped it.
    c.Announce(MeasureEvent::DataLoaded, &c);
    if (salvaged) {
        MeasureMessage("ids_errordata", MeasureBox::IconStop);
        return BlobReadResult::Partial;
    }
    return BlobReadResult::Ok;
}

bool ReadBlobFromStream(MeasureController& c, std::FILE* file)
{
    if (!file)
        return false;
    uint8_t header[kBlobHeaderSize];
    const long start = std::ftell(file);
    const size_t got = std::fread(header, 1, sizeof header, file);
    uint32_t size = 0;
    std::memcpy(&size, header + 32, 4);
    // The blob may start anywhere in the file: with start 100 and end 600, at most 500 bytes can
    // belong to it. The position then goes back to just behind the header.
    long end = -1;
    if (got == sizeof header && std::fseek(file, 0, SEEK_END) == 0) {
        end = std::ftell(file);
        std::fseek(file, start + long(kBlobHeaderSize), SEEK_SET);
    }
    // Checked before the vector is made, so a damaged size cannot ask for up to 4 GB; below 36 the
    // subtraction further down would wrap.
    if (got != sizeof header || size < kBlobHeaderSize || end < 0 ||
        uint64_t(size) > uint64_t(end - start)) {
        MeasureMessage("ids_errordata", MeasureBox::IconStop);
        return false;
    }
    std::vector<uint8_t> blob(size);
    std::memcpy(blob.data(), header, kBlobHeaderSize);
    if (std::fread(blob.data() + kBlobHeaderSize, 1, size - kBlobHeaderSize, file) !=
        size - kBlobHeaderSize) {
        MeasureMessage("ids_errordata", MeasureBox::IconStop);
        return false;
    }
    return ReadBlob(c, blob) == BlobReadResult::Ok;
}

uint32_t MeasureController::GetBlobSize() const
{
    // The :: is needed here and below, since inside the class the member's name hides the free
    // function.
    return ::GetBlobSize(*this);
}

bool MeasureController::WriteBlob(std::span<uint8_t> buffer) const
{
    return ::WriteBlob(*this, buffer);
}

bool MeasureController::ReadBlob(std::span<const uint8_t> blob, bool cutShort)
{
    // Partial also gives false, although the layers read before the cut are then in the
    // controller.
    return ::ReadBlob(*this, blob, cutShort) == BlobReadResult::Ok;
}

bool MeasureController::ReadBlobFromStream(std::FILE* file)
{
    return ::ReadBlobFromStream(*this, file);
}
