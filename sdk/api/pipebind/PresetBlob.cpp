// PresetBlob: version table, conversion of older records, CRC-32 and the current writer.
#include "sdk/api/pipebind/PresetBlob.h"

#include <array>
#include <cstring>
#include <new>

namespace pelmora {
namespace {

using Signature = std::array<uint8_t, 16>;

// Reads and writes the preset list as one block of bytes: a 16-byte signature, the model name, the
// records and a closing CRC-32. The signature's position in this table gives the version, and the
// layout table at the same index says how that version's records map onto the current one. Reading
// checks the size, signature, model name and checksum before the caller's list is replaced, so a
// refused blob leaves the list as it was. Writing always produces the current version. The order
// of both tables is therefore part of the stored format: new versions go at the end.
constexpr Signature kSignatures[kPresetCurrentVersion] = {
    {0x5e, 0x00, 0xdf, 0x46, 0x10, 0x5a, 0x6d, 0x49, 0xa8, 0xdb, 0x3d, 0x6e, 0xdc, 0x00, 0x74,
     0x2d},
    {0x6a, 0xfc, 0x10, 0xb5, 0x35, 0xd2, 0xe2, 0x45, 0x85, 0xe4, 0xe5, 0xe5, 0xeb, 0x39, 0x7f,
     0x15},
    {0x26, 0x26, 0xea, 0xf3, 0xa5, 0x2c, 0x00, 0x41, 0x88, 0xb4, 0x05, 0x33, 0x9a, 0xca, 0x7d,
     0x57},
    {0x31, 0xff, 0xa4, 0xda, 0x3f, 0xf6, 0xd8, 0x4b, 0x80, 0x3f, 0x0a, 0xdd, 0xb3, 0x09, 0x14,
     0x16},
    {0x03, 0x86, 0xa7, 0x33, 0x01, 0x4f, 0x53, 0x47, 0x8c, 0xff, 0x79, 0x82, 0xb7, 0x93, 0xb1,
     0xaf},
    {0xc5, 0xf5, 0x7d, 0x7b, 0xf3, 0xd0, 0x55, 0x4e, 0xbb, 0x74, 0xb8, 0xad, 0x97, 0xee, 0xb2,
     0x88},
    {0xcd, 0xa8, 0x84, 0xae, 0x7a, 0x51, 0x12, 0x40, 0x85, 0x12, 0x80, 0xe7, 0xca, 0xa4, 0x32,
     0x25},
    {0x2a, 0xec, 0x8d, 0x95, 0x7c, 0x2d, 0x85, 0x4d, 0xb4, 0xb5, 0xb7, 0x01, 0xcb, 0xc1, 0x45,
     0x5d},
    {0x38, 0xeb, 0xad, 0xff, 0xa4, 0x63, 0x38, 0x4d, 0x89, 0x14, 0x1d, 0xbd, 0x46, 0x9d, 0x32,
     0xcb},
    {0x4d, 0x12, 0x21, 0xe9, 0x59, 0xdb, 0xf4, 0x4b, 0x80, 0x73, 0x3b, 0x83, 0x45, 0xaf, 0x01,
     0x56},
    {0xbf, 0x4f, 0x5e, 0x47, 0x1b, 0x29, 0x1c, 0x45, 0x8a, 0xf3, 0xbc, 0x4f, 0x26, 0xad, 0xaf,
     0xa8},
    {0xb8, 0x06, 0x42, 0xc6, 0xe1, 0x1d, 0x4e, 0x4b, 0x9a, 0x24, 0x28, 0xd5, 0xf7, 0x35, 0xc0,
     0x4b},
    {0x17, 0xb9, 0x2e, 0xe6, 0x4c, 0x50, 0x6f, 0x4a, 0xb9, 0x23, 0xc1, 0x22, 0x6c, 0xcd, 0x06,
     0x58},
    {0xf3, 0xea, 0x1c, 0x26, 0x57, 0x0d, 0x15, 0x4e, 0xab, 0xa1, 0x83, 0x8b, 0x13, 0x71, 0x9c,
     0xd1},
};

// A run of bytes moved from an older record into the current one (inclusive ends).
struct Move {
    // Offsets are in bytes, and both ends are copied: 368 to 370 with destination 416 moves three
    // bytes to 416 to 418. An entry whose end is 0 is unused and closes the list.
    uint16_t from;
    uint16_t to;
    uint16_t dest;
};

// Describes one stored version. Either plainCopy is set and the record is taken as it stands, or
// pipelineEnd is set and the record is put together from the leading block, the moves and the
// defaults.
struct VersionLayout {
    uint16_t recordSize;
    uint16_t pipelineEnd; // last pipeline byte copied (inclusive); 0 for a plain copy
    uint16_t plainCopy;   // bytes taken as they stand; 0 for a converted record
    Move moves[6];
    bool cameraDefaults; // binning 1, AE time 350000 and gain 500
    bool aeDefaults;     // AE policy 1 and threshold 5
};

// Indexed by version minus 1. In version 1, bytes 0 to 367 stay in place and 368 to 370 go to 416.
// As the pipeline block grew, the later fields shifted; from version 9 on, the block ends at 415
// as it does now, so the moves keep their offsets.
constexpr VersionLayout kLayouts[kPresetCurrentVersion] = {
    {376, 367, 0, {{368, 370, 416}}, true, true},
    {384, 375, 0, {{376, 378, 416}}, true, true},
    {392, 375, 0, {{376, 380, 416}, {384, 387, 424}}, true, true},
    {400, 375, 0, {{376, 380, 416}, {384, 387, 424}, {388, 391, 428}, {392, 395, 432}}, true, true},
    {400,
     375,
     0,
     {{376, 380, 416}, {384, 387, 424}, {388, 391, 428}, {392, 395, 432}, {382, 383, 422}},
     true,
     true},
    {416,
     391,
     0,
     {{392, 396, 416}, {398, 399, 422}, {400, 403, 424}, {404, 407, 428}, {408, 411, 432}},
     true,
     true},
    {432, 399, 0, {{400, 405, 416}, {406, 407, 422}, {408, 427, 424}}, false, true},
    {440, 407, 0, {{408, 413, 416}, {414, 415, 422}, {416, 435, 424}}, false, true},
    {448, 415, 0, {{416, 421, 416}, {422, 423, 422}, {424, 443, 424}}, false, true},
    {456,
     415,
     0,
     {{416, 421, 416}, {422, 423, 422}, {424, 443, 424}, {449, 449, 449}},
     false,
     true},
    {456, 0, 456, {}, false, false},
    {464, 0, 464, {}, false, false},
    {464, 0, 464, {}, false, false},
    {480, 0, 480, {}, false, false},
};

// Holds the table for the reflected CRC-32, so that a byte costs one lookup instead of eight
// shifts.
const std::array<uint32_t, 256>& CrcTable() {
    // Built once on first use; a function-local static is initialised thread-safely.
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // Each pass handles one bit, lowest first. For entry 128, seven passes only shift it
            // down to 1, and the eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    return table;
}

// Put together byte by byte, so neither the pointer's alignment nor the host's byte order matters.
uint32_t PresetLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A name field read up to its terminator and at most to the end of the field.
std::u16string NameField(const uint8_t* p, size_t units) {
    std::u16string name;
    for (size_t i = 0; i < units; ++i) {
        // Units are stored low byte first: 0x41 0x00 is the letter A.
        const auto c = static_cast<char16_t>(p[2 * i] | p[2 * i + 1] << 8);
        if (c == 0)
            break;
        name += c;
    }
    return name;
}

// The last four bytes hold the checksum of everything before them. The blob must have at least
// four bytes, or the subtraction wraps; both readers check the size before calling.
bool CrcMatches(std::span<const uint8_t> blob) {
    const size_t body = blob.size() - 4;
    return ~PresetCrc32(0xFFFFFFFFu, blob.data(), body) == PresetLe32(blob.data() + body);
}

// Removes the suffix only from a name strictly longer than longerThan. The callers pass the
// suffix's own length, so a name made up of the suffix alone is not emptied.
void StripSuffix(std::u16string& s, std::u16string_view suffix, size_t longerThan) {
    if (s.size() > longerThan && s.size() >= suffix.size() &&
        std::u16string_view(s).substr(s.size() - suffix.size()) == suffix)
        s.resize(s.size() - suffix.size());
}

} // namespace

// Returns the version counted from 1; 0 means the blob is too short or its signature is unknown.
int PresetBlobVersion(std::span<const uint8_t> blob) {
    if (blob.size() < 16)
        return 0;
    for (int v = 0; v < kPresetCurrentVersion; ++v)
        if (std::memcmp(blob.data(), kSignatures[v].data(), 16) == 0)
            return v + 1;
    return 0;
}

// Gives 0 for an unknown version, so a caller must rule that out before dividing by the result.
size_t PresetRecordSizeOf(int version) {
    return version >= 1 && version <= kPresetCurrentVersion ? kLayouts[version - 1].recordSize : 0;
}

// Continues a running value without the usual inversions, so data can be fed in several pieces.
// Callers start with 0xFFFFFFFF and invert the final value.
uint32_t PresetCrc32(uint32_t running, const void* data, size_t length) {
    const auto& table = CrcTable();
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        running = table[(running ^ p[i]) & 0xFF] ^ (running >> 8);
    return running;
}

// Compares in steps and reports the first at which the names agree: as they stand, without the
// white-balance suffix, then without the USB suffix. "X(USB2.0)@WBRGB" against "X(USB3.0)" ends as
// kPresetOtherUsb, so that result does not say whether the mode also differs.
int ComparePresetModelName(std::u16string_view inBlob, std::u16string_view presetModelName) {
    if (inBlob == presetModelName)
        return kPresetOk;
    // Both names are at most 127 units, as in their 128-unit working buffers.
    std::u16string a(inBlob.substr(0, 127)), b(presetModelName.substr(0, 127));
    // The white-balance suffix is appended last, so it has to go first; only then is the USB
    // suffix at the end of the name.
    StripSuffix(a, u"@WBRGB", 6);
    StripSuffix(b, u"@WBRGB", 6);
    if (a == b)
        return kPresetOtherWbMode;
    for (std::u16string* s : {&a, &b}) {
        StripSuffix(*s, u"(USB2.0)", 8);
        StripSuffix(*s, u"(USB3.0)", 8);
    }
    return a == b ? kPresetOtherUsb : kPresetOtherModel;
}

// The result is at most kPresetNameUnits - 1 units long, which leaves room for the terminator in
// the blob's name field.
std::u16string PresetModelName(std::u16string_view modelName, bool rgbMode) {
    std::u16string name(modelName.substr(0, kPresetNameUnits - 1));
    if (rgbMode)
        name += u"@WBRGB";
    if (name.size() > kPresetNameUnits - 1)
        name.resize(kPresetNameUnits - 1);
    return name;
}

// An unknown version or too few bytes gives a record as constructed, with an empty name. In a
// converted record, bytes that no move or default covers also keep their initial value.
PresetRecord ConvertPresetRecord(std::span<const uint8_t> old, int version) {
    PresetRecord rec{};
    if (version < 1 || version > kPresetCurrentVersion)
        return rec;
    const VersionLayout& l = kLayouts[version - 1];
    auto* out = reinterpret_cast<uint8_t*>(&rec);
    if (old.size() < l.recordSize)
        return rec;
    if (l.plainCopy) {
        std::memcpy(out, old.data(), l.plainCopy);
        return rec;
    }
    // pipelineEnd is the last byte copied, hence the extra one: 367 means 368 bytes.
    std::memcpy(out, old.data(), l.pipelineEnd + 1u); // name and pipeline block
    for (const Move& m : l.moves) {
        if (m.to == 0)
            break;
        std::memcpy(out + m.dest, old.data() + m.from, m.to - m.from + 1u);
    }
    // These versions have no such fields to copy, so the values BuildDefaultPreset also uses are
    // put in.
    if (l.cameraDefaults) {
        rec.binning = 1;
        rec.maxAeTime = 350000;
        rec.maxAeGain = 500;
    }
    if (l.aeDefaults) {
        rec.aePolicy = 1;
        rec.aeThreshold = 5;
    }
    return rec;
}

// Handles the versions before the current one, whose header is shorter and has a 32-unit name
// field. The list is replaced only after every check has passed.
int ReadPresetBlob(std::span<const uint8_t> blob, int version, std::u16string_view presetModelName,
                   std::vector<PresetRecord>& list) {
    if (version < 1 || version >= kPresetCurrentVersion)
        return kPresetBadFormat;
    const size_t size = PresetRecordSizeOf(version);
    if (blob.size() < kPresetOldHeaderSize + 4)
        return kPresetBadFormat;
    // The name is checked before the checksum, so a blob of another model is reported as such.
    // Only a negative result stops the read.
    const int cmp = ComparePresetModelName(NameField(blob.data() + 16, 32), presetModelName);
    if (cmp < 0)
        return cmp;
    // What remains without header and checksum must be whole records: for version 12, 928 bytes
    // make two records of 464, while 930 are refused. The size check above keeps the subtraction
    // from wrapping.
    if ((blob.size() - kPresetOldHeaderSize - 4) % size != 0 || !CrcMatches(blob))
        return kPresetBadFormat;
    const size_t n = (blob.size() - kPresetOldHeaderSize - 4) / size;
    std::vector<PresetRecord> converted;
    converted.reserve(n);
    for (size_t i = 0; i < n; ++i)
        converted.push_back(
            ConvertPresetRecord(blob.subspan(kPresetOldHeaderSize + i * size, size), version));
    list = std::move(converted);
    return kPresetOk;
}

// Entry point for a stored blob of unknown version. The older header's size is tested first
// because it is enough to find the version; the current header has its own test further down.
int ReadAnyPresetBlob(std::span<const uint8_t> blob, std::u16string_view presetModelName,
                      std::vector<PresetRecord>& list) {
    if (blob.size() < kPresetOldHeaderSize + 4)
        return kPresetBadFormat;
    const int version = PresetBlobVersion(blob);
    if (version == 0)
        return kPresetBadFormat;
    if (version < kPresetCurrentVersion)
        return ReadPresetBlob(blob, version, presetModelName, list);
    if (blob.size() < kPresetBlobHeaderSize + 4)
        return kPresetBadFormat;
    const int cmp =
        ComparePresetModelName(NameField(blob.data() + 16, kPresetNameUnits), presetModelName);
    if (cmp < 0)
        return cmp;
    const size_t body = blob.size() - kPresetBlobHeaderSize - 4;
    if (body % kPresetRecordSize != 0 || !CrcMatches(blob))
        return kPresetBadFormat;
    // Current records need no conversion and are copied as bytes, so the layout of PresetRecord in
    // memory is the stored format.
    std::vector<PresetRecord> records(body / kPresetRecordSize);
    if (!records.empty())
        std::memcpy(records.data(), blob.data() + kPresetBlobHeaderSize, body);
    list = std::move(records);
    return kPresetOk;
}

// Returns an empty vector when memory runs out, which Preset::Save reports as a failure. An empty
// list still gives a valid blob of header and checksum.
std::vector<uint8_t> BuildPresetBlob(std::u16string_view presetModelName,
                                     std::span<const PresetRecord> list) {
    try {
        const size_t body = list.size() * kPresetRecordSize;
        // The zero fill matters: it ends the name and fixes the unused header bytes, which the
        // checksum covers too.
        std::vector<uint8_t> blob(kPresetBlobHeaderSize + body + 4, 0);
        std::memcpy(blob.data(), kSignatures[kPresetCurrentVersion - 1].data(), 16);
        const size_t units = std::min(presetModelName.size(), kPresetNameUnits - 1);
        for (size_t i = 0; i < units; ++i) {
            blob[16 + 2 * i] = static_cast<uint8_t>(presetModelName[i]);
            blob[17 + 2 * i] = static_cast<uint8_t>(presetModelName[i] >> 8);
        }
        if (body)
            std::memcpy(blob.data() + kPresetBlobHeaderSize, list.data(), body);
        // Computed once the header and records are complete, then written low byte first, as
        // PresetLe32 reads it back.
        const uint32_t crc = ~PresetCrc32(0xFFFFFFFFu, blob.data(), kPresetBlobHeaderSize + body);
        for (int i = 0; i < 4; ++i)
            blob[kPresetBlobHeaderSize + body + i] = static_cast<uint8_t>(crc >> (8 * i));
        return blob;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

} // namespace pelmora
