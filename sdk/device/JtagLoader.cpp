// JtagLoader: data checks, programming-mode entry and 128-bit chunk shifting through the JTAG
// bridge.
#include "sdk/device/JtagLoader.h"

#include <cstring>

namespace pelmora {

namespace {

// Status codes of a run; the caller sees only S_OK or E_FAIL.
enum Status : uint8_t {
    kGood = 0,
    kErrorScan = 2,
    kIdcode = 6,
    kBridge = 7,
    kKeyCheck = 19,
    kDeviceCheck = 20,
    kEnterProgramming = 25,
    kDataCheck = 100,
    kNotStarted = 150,
    kBadAction = 151,
};

constexpr uint32_t kHeaderBytes = 56;
constexpr uint32_t kChunkBits = 128;
constexpr uint32_t kChunkBytes = 16;

constexpr const char kSignatures[5][5] = {"G4M-", "G5M-", "RTG4", "Acte", "Desi"};

// Holds the state of a single run: Run identifies the device, RunAction checks the data and
// carries out the action, and the shift helpers talk to the bridge. instruction_, out_ and in_
// work as shared registers: a step loads the first two and shifts, and a successful ScanRead
// overwrites all three. Transport and data are borrowed and must outlive the run.
class JtagRun {
public:
    JtagRun(DeviceTransport& t, uint8_t action, const uint8_t* data, uint32_t length,
            ProgressCallback fn, void* ctx)
        : t_(t), action_(action), data_(data), length_(length), fn_(fn), ctx_(ctx) {}

    uint8_t Run();

private:
    // ---- data access, bounded by the total size and by what the caller holds
    uint32_t Limit() const { return total_ < length_ ? total_ : length_; }
    uint32_t ReadFileValue(uint64_t offset, uint32_t bytes) const;
    // Offset of a block, false when the table lacks it; id 0 is the raw data.
    bool LocateBlock(uint8_t id, uint32_t* offset) const;

    // ---- bridge requests
    bool StatusOk(uint16_t index);
    bool Shift(uint8_t instruction, uint32_t bits, const uint8_t* out);
    bool StatusShift(uint32_t bits);
    bool ScanRead(uint32_t bitsOut, uint32_t bitsIn);
    bool ShiftChunk(uint8_t block, uint32_t bitOffset);
    void ClearBuffers() {
        std::memset(out_, 0, sizeof(out_));
        std::memset(in_, 0, sizeof(in_));
    }
    // Keeps the first failure, so a bridge error during the closing steps can't hide what went
    // wrong before it. Code that must replace an earlier status assigns status_ directly.
    void SetStatus(uint8_t s) {
        if (status_ == kGood)
            status_ = s;
    }

    // ---- steps
    void RunAction();
    bool CheckProgrammingData();
    void EnterProgramming();
    void KeyCheck(uint8_t block, uint8_t checkInstruction);
    void ProgramComponents(uint8_t block, uint32_t first, uint32_t last);

    DeviceTransport& t_;
    uint8_t action_;
    const uint8_t* data_;
    uint32_t length_;
    ProgressCallback fn_;
    void* ctx_;

    uint32_t total_ = kHeaderBytes;
    uint32_t idcode_ = 0;
    uint8_t instruction_ = 0x0F;
    uint8_t out_[kChunkBytes] = {};
    uint8_t in_[kChunkBytes] = {};
    uint8_t info_[kChunkBytes] = {};
    uint8_t status_ = kGood;
    bool programming_ = false;
    // Set once an action from 3 to 7 gets past the data and id checks; while it is false, Run
    // answers kNotStarted whatever status_ holds.
    bool started_ = false;
    uint8_t mode_ = 0;
};

// Little-endian read of up to four bytes. A range outside Limit() yields 0, so a caller can't tell
// a missing field from a stored zero.
uint32_t JtagRun::ReadFileValue(uint64_t offset, uint32_t bytes) const {
    if (data_ == nullptr || offset + bytes > Limit())
        return 0;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        v |= uint32_t{data_[offset + i]} << (8 * i);
    return v;
}

bool JtagRun::LocateBlock(uint8_t id, uint32_t* offset) const {
    if (id == 0) {
        *offset = 0;
        return true;
    }
    // Byte 24 gives the table's position, the byte just before the table its entry count. Entries
    // are 9 bytes long, of which the id and a 4-byte offset are read: with the table at 70, the
    // count is at 69, entry 2 at 88 and its offset at 89.
    const uint32_t table = ReadFileValue(24, 1);
    if (table == 0)
        return false;
    const uint32_t entries = ReadFileValue(table - 1, 1);
    for (uint32_t k = 0; k < entries; ++k) {
        const uint64_t entry = uint64_t{table} + 9ull * k;
        if (entry + 5 > Limit())
            return false;
        if (ReadFileValue(entry, 1) == id) {
            *offset = ReadFileValue(entry + 1, 4);
            return true;
        }
    }
    return false;
}

bool JtagRun::StatusOk(uint16_t index) {
    uint8_t byte = 0;
    const VendorRequest req{kDeviceToHost, kReqJtagStatus, 0, index};
    if (Failed(t_.VenReq(req, &byte, 1, nullptr, true)))
        return false;
    return byte != 0x99 && (byte & 0x0C) == 0;
}

bool JtagRun::Shift(uint8_t instruction, uint32_t bits, const uint8_t* out) {
    t_.Pause(0); // lets the bridge finish the previous scan
    uint8_t buf[1 + kChunkBytes] = {instruction};
    const uint32_t bytes = bits / 8;
    if (bytes > 0)
        std::memcpy(buf + 1, out, bytes);
    const VendorRequest req{kHostToDevice, kReqJtagScan, 0, 0};
    return Succeeded(t_.VenReq(req, buf, 1 + bytes, nullptr, true));
}

bool JtagRun::StatusShift(uint32_t bits) {
    return StatusOk(1) && Shift(instruction_, bits, out_);
}

// Shifts out_ under instruction_, then captures bitsIn bits into in_. The buffers are cleared only
// after the shift, since out_ is what gets sent. The first captured byte replaces instruction_, so
// callers must set it again before their next shift.
bool JtagRun::ScanRead(uint32_t bitsOut, uint32_t bitsIn) {
    if (!StatusShift(bitsOut) || !StatusOk(3))
        return false;
    ClearBuffers();
    uint8_t buf[1 + kChunkBytes] = {};
    const VendorRequest req{kDeviceToHost, kReqJtagCapture, 0, 1};
    if (Failed(t_.VenReq(req, buf, 1 + bitsIn / 8, nullptr, true)))
        return false;
    instruction_ = buf[0];
    std::memcpy(in_, buf + 1, bitsIn / 8);
    return true;
}

bool JtagRun::ShiftChunk(uint8_t block, uint32_t bitOffset) {
    uint32_t offset = 0;
    if (!LocateBlock(block, &offset)) {
        SetStatus(kDataCheck);
        return false;
    }
    const uint64_t start = uint64_t{offset} + bitOffset / 8;
    if (start >= Limit()) {
        // A chunk outside the data is a fault of the data, never shifted as zeros.
        SetStatus(kDataCheck);
        return false;
    }
    // The zero fill completes a last chunk that runs short: with 1000 bytes of data and start at
    // 992, 8 bytes are copied and 8 stay zero.
    uint8_t chunk[kChunkBytes] = {};
    const uint64_t left = Limit() - start;
    std::memcpy(chunk, data_ + start, left < kChunkBytes ? left : kChunkBytes);
    if (!StatusOk(1) || !Shift(instruction_, kChunkBits, chunk)) {
        SetStatus(kBridge);
        return false;
    }
    return true;
}

bool JtagRun::CheckProgrammingData() {
    bool ok = false;
    if (data_ != nullptr && length_ >= 4) {
        for (const char* sig : kSignatures) {
            if (std::memcmp(data_, sig, 4) == 0)
                ok = true;
        }
    }
    const uint32_t size = ReadFileValue(25, 4);
    // The data's own size must fit in what the caller handed over.
    if (!ok || size < kHeaderBytes || size > length_)
        return false;
    // Must be set before the checksum is read: until then Limit() stops at the header, and
    // ReadFileValue would return 0 for the last two bytes of longer data.
    total_ = size;
    const uint16_t stored = static_cast<uint16_t>(ReadFileValue(size - 2, 2));
    return Crc16Kermit({data_, size - 2}) == stored;
}

// Sends the block's first 32 bytes as two chunks, then reads one result byte whose low two bits
// must be 01: 0x05 passes, 0x03 fails. A chunk that can't be sent keeps the status ShiftChunk gave
// it.
void JtagRun::KeyCheck(uint8_t block, uint8_t checkInstruction) {
    instruction_ = 0xEB;
    if (!ShiftChunk(block, 0))
        return;
    instruction_ = 0xEC;
    if (!ShiftChunk(block, kChunkBits))
        return;
    ClearBuffers();
    instruction_ = checkInstruction;
    if (!ScanRead(0, 8) || (in_[0] & 3) != 1)
        SetStatus(kKeyCheck);
}

void JtagRun::EnterProgramming() {
    ClearBuffers();
    instruction_ = 0xB8;
    if (!StatusShift(0)) {
        SetStatus(kBridge);
        return;
    }
    ClearBuffers();
    out_[0] = 0;
    instruction_ = 0xF2;
    if (!ScanRead(128, 128)) {
        SetStatus(kBridge);
        return;
    }
    // Saved because the key checks and the next scan overwrite in_; action 7 looks at it again
    // after this method returns.
    std::memcpy(info_, in_, sizeof(info_));

    uint32_t offset = 0;
    // A key check runs only when the device's flag is set and the data carries the block; if
    // either is lacking, it is skipped.
    if ((info_[7] & 0x02) && LocateBlock(6, &offset)) {
        KeyCheck(6, 0xA8);
        if (status_ != kGood)
            return;
    }
    if ((info_[7] & 0x04) && LocateBlock(7, &offset)) {
        KeyCheck(7, 0xAA);
        if (status_ != kGood)
            return;
    }

    // Set before the scan, not after it, so that RunAction sends the leaving instruction even when
    // this step fails.
    programming_ = true;
    ClearBuffers();
    out_[0] |= 1;
    out_[3] |= 0x29;
    instruction_ = 0x0B;
    if (!ScanRead(32, 32)) {
        SetStatus(kBridge);
        return;
    }
    if (in_[0] & 1)
        SetStatus(kEnterProgramming);
}

void JtagRun::ProgramComponents(uint8_t block, uint32_t first, uint32_t last) {
    uint32_t counts = 0;
    const bool haveCounts = LocateBlock(5, &counts);
    // Runs on across components: their chunks are read back to back, beginning with component
    // `first` at the start of the block.
    uint32_t bitOffset = 0;
    for (uint32_t c = first; c <= last && c >= 1; ++c) {
        uint32_t chunks = 0;
        if (haveCounts) {
            // Chunk counts are packed as 22-bit fields, component 1 first. Component 3 starts at
            // bit 44, which is byte 5 with a shift of 4. The shift is at most 6, so shift and
            // field together fit the 4 bytes read.
            const uint64_t bit = uint64_t{c - 1} * 22;
            chunks = (ReadFileValue(counts + bit / 8, 4) >> (bit % 8)) & 0x3FFFFF;
        }
        int lastPercent = 0;
        for (uint32_t k = 1; k <= chunks; ++k) {
            // The percentage restarts for each component and ends at 99. The callback is called
            // only when it changes: with 200 chunks, first at k = 3, as 297 / 200 = 1.
            const int percent = static_cast<int>(uint64_t{k} * 99 / chunks);
            if (percent != lastPercent) {
                lastPercent = percent;
                if (fn_ != nullptr)
                    fn_(percent, ctx_);
            }
            instruction_ = 0xEE;
            if (!ShiftChunk(block, bitOffset)) {
                ClearBuffers();
                instruction_ = 0xD8;
                if (ScanRead(0, 64) && (in_[0] & 0x04))
                    status_ = kErrorScan;
                return;
            }
            bitOffset += kChunkBits;
        }
    }
}

void JtagRun::RunAction() {
    programming_ = false;
    mode_ = 0;
    if (action_ < 1 || action_ > 7) {
        status_ = kBadAction;
        return;
    }
    if (!CheckProgrammingData())
        SetStatus(kDataCheck);
    if (status_ == kGood) {
        const uint32_t expected = ReadFileValue(37, 4);
        const uint32_t mask = ReadFileValue(41, 4);
        if ((idcode_ & mask) != (expected & mask))
            SetStatus(kIdcode);
    }

    if (status_ == kGood && action_ >= 3 && action_ <= 6) {
        // Both tables are indexed by action - 3: action 5 sends mode 2, and any failure inside it
        // ends as status 10.
        static constexpr uint8_t kModes[] = {1, 1, 2, 0};
        static constexpr uint8_t kFailures[] = {8, 10, 10, 18};
        started_ = true;
        EnterProgramming();
        if (status_ == kGood) {
            mode_ = kModes[action_ - 3];
            std::memset(out_, 0, sizeof(out_));
            instruction_ = 0xAE;
            out_[0] = mode_;
            if (!StatusShift(8))
                SetStatus(kBridge);
        }
        if (status_ == kGood) {
            if (action_ == 3) {
                const uint32_t last = ReadFileValue(53, 2);
                const uint32_t count = ReadFileValue(57, 2);
                // Last 7 and count 3 give components 5 to 7. A count above last makes the start 0
                // or wraps it past last, and the loop then does nothing.
                ProgramComponents(9, last - count + 1, last);
            } else {
                ProgramComponents(8, 1, ReadFileValue(55, 2));
            }
        }
        if (status_ != kGood)
            status_ = kFailures[action_ - 3];
    } else if (status_ == kGood && action_ == 7) {
        started_ = true;
        EnterProgramming();
        if (status_ == kGood) {
            if (info_[1] & 0x04) {
                status_ = kDeviceCheck;
            } else {
                ClearBuffers();
                instruction_ = 0xBC;
                out_[0] = 1;
                if (!ScanRead(16, 16) || in_[1] == 0x40)
                    status_ = kDeviceCheck;
            }
        }
        if (status_ != kGood)
            status_ = kDeviceCheck;
    }

    // Leave the device in a defined state whatever happened above.
    if (programming_) {
        std::memset(out_, 0, sizeof(out_));
        instruction_ = 0x0C;
        if (!StatusShift(0))
            SetStatus(kBridge);
        t_.Pause(10);
    }
    // Reached after failed checks too. An error here turns a good run into a failed one but leaves
    // an earlier status alone.
    for (int i = 0; i < 2; ++i) {
        instruction_ = 0x23;
        if (!StatusShift(0))
            SetStatus(kBridge);
    }
}

uint8_t JtagRun::Run() {
    if (ScanRead(0, 32)) {
        idcode_ = uint32_t{in_[0]} | (uint32_t{in_[1]} << 8) | (uint32_t{in_[2]} << 16) |
                  (uint32_t{in_[3]} << 24);
        if ((idcode_ & 0xFFF) != 0x1CF)
            SetStatus(kIdcode);
    } else {
        SetStatus(kBridge);
    }
    // Bits 12 to 15 and 28 to 31 are ignored, so 0x1F8131CF passes. An id that fails here never
    // reaches RunAction and ends as kNotStarted.
    if (status_ == kGood && (idcode_ & 0x0FFF0FFF) == 0x0F8101CF)
        RunAction();
    if (!started_)
        return kNotStarted;
    return status_;
}

} // namespace

uint16_t Crc16Kermit(std::span<const uint8_t> bytes) {
    uint16_t crc = 0;
    for (uint8_t b : bytes) {
        crc ^= b;
        // Works from the low bit up, so 0x8408 is 0x1021 with its bits reversed. A single byte
        // 0x01 gives 0x8408 after the first step and 0x1189 after the eighth; empty input gives 0.
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : (crc >> 1);
    }
    return crc;
}

HRESULT JtagLoadFpga(DeviceTransport& transport, uint8_t action, const uint8_t* data,
                     uint32_t length, ProgressCallback fn, void* ctx) {
    const VendorRequest select{kHostToDevice, kReqJtagTarget, 0, 1};
    const HRESULT hr = transport.VenReq(select, nullptr, 0, nullptr, true);
    if (Failed(hr))
        return hr;
    JtagRun run(transport, action, data, length, fn, ctx);
    const uint8_t status = run.Run();
    const VendorRequest deselect{kHostToDevice, kReqJtagTarget, 0, 0};
    // The result is dropped so that the caller gets the outcome of the run itself.
    transport.VenReq(deselect, nullptr, 0, nullptr, true);
    return status == kGood ? HrOk : HrFail;
}

} // namespace pelmora
