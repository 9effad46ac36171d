// DefectTables: decompression and parsing of the defect block, table preparation and the stamp.
#include "sdk/api/pipebind/DefectTables.h"

#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/pipebind/SerialStamp.h"

#include <algorithm>
#include <bzlib.h>
#include <cstring>

namespace pelmora {
namespace {

// Reads the camera's defect block into lists of pixel coordinates, one list per readout geometry.
// OnReadDefect checks the outer length, takes the serial stamp behind it and passes the block to
// OnReadDefectV2, which decompresses it for ParsePayload to fill the tables. The lists are then
// sorted by row and column, and Select later fits one to a frame size through Prepare. A count of
// -1 marks a table that was not read. The stamp is kept apart from the tables, so it can be valid
// even when they fail to parse.
uint32_t DefectLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

DefectTables::DefectTables(uint16_t tableCount) : tableCount_(tableCount), tables_(tableCount) {}

void DefectTables::Reset() {
    for (DefectTable& t : tables_)
        t = DefectTable{};
}

bool DefectTables::OnReadDefect(std::span<const uint8_t> block, uint32_t eepromLength) {
    if (TraceOn())
        LogPrintf("%s: eepromlength = %u", "OnReadDefect", eepromLength);
    Reset();
    if (eepromLength > block.size())
        return false; // the reported length overruns the buffer it claims to fill
    // Nine bytes are the fixed part: a 4-byte length, a version character and the 4-byte unpacked
    // size.
    if (eepromLength < 9)
        return false;
    const uint32_t length = DefectLe32(block.data());
    // The length counts from the start of the block and includes its own four bytes, so
    // block.data() + length is where the stamp begins.
    if (length <= 8 || length > eepromLength || block[4] != '2')
        return false;
    if (uint64_t{length} + kSerialStampSize <= eepromLength) {
        serialValid_ = IsValidSerialStamp(block.data() + length);
        if (serialValid_)
            std::memcpy(serial_, block.data() + length, sizeof serial_);
    } else {
        serialValid_ = false;
    }
    if (!OnReadDefectV2(block, length, eepromLength)) {
        Reset();
        return false;
    }
    for (DefectTable& t : tables_) {
        std::sort(t.entries.begin(), t.entries.end(),
                  [](const DefectEntry& a, const DefectEntry& b) {
                      return a.y != b.y ? a.y < b.y : a.x < b.x;
                  });
    }
    return true;
}

bool DefectTables::OnReadDefectV2(std::span<const uint8_t> block, uint32_t length,
                                  uint32_t eepromLength) {
    const uint8_t* p = block.data() + 4;
    if (TraceOn())
        LogPrintf("%s: length = %u, eepromlength = %u", "OnReadDefectV2", length, eepromLength);
    const uint32_t expected = DefectLe32(p + 1);
    // Bounds the allocation below by what was read: 1000 bytes may announce at most 16000 bytes of
    // payload.
    if (uint64_t{eepromLength} * 16 < expected)
        return false;
    std::vector<uint8_t> payload(expected);
    unsigned int got = expected;
    // The stream starts after the nine fixed bytes, hence length - 9; the caller has ensured that
    // length is above 8.
    const int rc = BZ2_bzBuffToBuffDecompress(
        reinterpret_cast<char*>(payload.data()), &got,
        const_cast<char*>(reinterpret_cast<const char*>(p + 5)), length - 9, 0, 0);
    if (rc != BZ_OK) {
        if (TraceOn())
            LogPrintf("%s: decompress failed", "OnReadDefectV2");
        return false;
    }
    if (got != expected) {
        if (TraceOn())
            LogPrintf("%s: bad length, %u, %u", "OnReadDefectV2", got, expected);
        return false;
    }
    return ParsePayload(payload);
}

bool DefectTables::ParsePayload(std::span<const uint8_t> payload) {
    if (payload.empty() || payload[0] != '2') {
        if (TraceOn())
            LogPrintf("%s: bad ver, %c", "OnReadDefectV2", payload.empty() ? '?' : payload[0]);
        return false;
    }
    // The tables are matched to geometries by position alone, so a payload with another number of
    // tables is refused.
    if (payload.size() < 3 || Le16(payload.data() + 1) != tableCount_) {
        if (TraceOn())
            LogPrintf("%s: bad number, %hu, %u", "OnReadDefectV2",
                      payload.size() < 3 ? static_cast<unsigned short>(0)
                                         : Le16(payload.data() + 1),
                      static_cast<unsigned>(tableCount_));
        return false;
    }
    size_t pos = 3;
    auto fail = [&](int read, int32_t n) {
        if (TraceOn())
            LogPrintf("%s: bad defect, %hu, %d", "OnReadDefectV2",
                      static_cast<unsigned short>(read), n);
        return false;
    };
    for (DefectTable& table : tables_) {
        if (pos + 4 > payload.size())
            return fail(0, -1);
        const auto n = static_cast<int32_t>(DefectLe32(payload.data() + pos));
        pos += 4;
        if (n < 0 || n > kMaxDefectsPerTable) {
            if (TraceOn())
                LogPrintf("%s: bad defect, %d", "OnReadDefectV2", n);
            return false;
        }
        std::vector<DefectEntry> entries(static_cast<size_t>(n), DefectEntry{});
        int32_t read = 0;
        // Entries come in groups that share their high bytes: xHigh, yHigh, a 2-byte count k, then
        // k low bytes of y followed by k low bytes of x. A group with k of 0 still moves pos by 4,
        // so the loop ends at the payload's end at the latest.
        while (read < n) {
            if (pos + 4 > payload.size())
                return fail(read, n);
            const int xHigh = payload[pos], yHigh = payload[pos + 1];
            const int32_t k = Le16(payload.data() + pos + 2);
            pos += 4;
            // Keeps a group from writing past the n entries allocated above or reading past the
            // payload.
            if (k > n - read || pos + 2 * static_cast<size_t>(k) > payload.size())
                return fail(read, n);
            for (int32_t i = 0; i < k; ++i) {
                DefectEntry& e = entries[static_cast<size_t>(read + i)];
                // The high byte is weighted by 255: yHigh 2 with low byte 10 gives 520.
                e.y = static_cast<int16_t>(yHigh * 255 + payload[pos + static_cast<size_t>(i)]);
                e.x = static_cast<int16_t>(xHigh * 255 + payload[pos + static_cast<size_t>(k + i)]);
            }
            pos += 2 * static_cast<size_t>(k);
            read += k;
        }
        table.count = n;
        table.entries = std::move(entries);
    }
    if (TraceOn())
        LogPrintf("%s: ok", "OnReadDefectV2");
    return true;
}

uint32_t DefectTables::RowFor(uint32_t index, bool modelHasSkip, bool skipOn) {
    if (!modelHasSkip || index == 0)
        return index;
    // Index 0 has a single row, so later ones come in pairs: index 2 maps to row 3 with skip off
    // and row 4 with skip on.
    return skipOn ? 2 * index : 2 * index - 1;
}

void DefectTables::Prepare(uint32_t row, int32_t w, int32_t h) {
    if (row >= tables_.size())
        return;
    DefectTable& t = tables_[row];
    if (t.prepared)
        return;
    // Set on the first call, so a later call with another frame size leaves the marks and
    // coordinates as they are.
    t.prepared = true;
    for (DefectEntry& e : t.entries) {
        e.interior = 1;
        // Pinning comes before the border test, so a pinned coordinate of 0 also clears the
        // interior mark.
        if (e.x < 0 || e.x >= w - 1)
            e.x = 0;
        if (e.x < 2 || e.x >= w - 2)
            e.interior = 0;
        if (e.y < 0 || e.y >= h - 1)
            e.y = 0;
        if (e.y < 2 || e.y >= h - 2)
            e.interior = 0;
    }
}

const DefectTable* DefectTables::Select(uint32_t row, int32_t width, int32_t height) {
    // A table read with no defects has count 0 and is still returned; null stands for a row that
    // is out of range or was not read.
    if (row >= tables_.size() || tables_[row].count < 0)
        return nullptr;
    Prepare(row, width, height);
    return &tables_[row];
}

const char* DefectTables::GetSerialNumberText() const {
    // Points into this object, so the text lasts no longer than it does and a later OnReadDefect
    // can overwrite it.
    return serialValid_ ? serial_ : nullptr;
}

HRESULT DefectTables::CopySerialNumber(char out[32]) const {
    if (!serialValid_)
        return HrNotImpl;
    if (out == nullptr)
        return HrInvalidArg;
    std::memcpy(out, serial_, sizeof serial_);
    return HrOk;
}

} // namespace pelmora
