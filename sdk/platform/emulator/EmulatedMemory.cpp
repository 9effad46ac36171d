// EmulatedMemory: the name block, the defect block with its serial stamp, flash pages and JTAG
// answers.
#include "sdk/platform/emulator/EmulatedMemory.h"

#include <algorithm>
#include <bzlib.h>
#include <cstdio>
#include <cstring>

namespace pelmora::emu {
namespace {

// Keeps a camera's memories as byte vectors and answers reads and writes on them. The constructor
// builds the EEPROM image and the settings area once: defect coordinates are laid out per readout
// row, compressed with bzip2 and followed by the serial stamp. Flash and JTAG calls depend on
// earlier ones, since SelectTarget picks the image that the block and page calls work on and
// JtagCapture answers for the last accepted scan. The class has no lock, so calls from several
// threads need one outside it.
void PutLe16(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}
void PutLe32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// The readout geometry of each defect table row: full frame, then for each
// reduced resolution one row (models without bin/skip) or a binning and a
// skipping row.
std::vector<std::pair<uint32_t, uint32_t>> RowSizes(const ModelProfile& p)
{
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    const bool twoPerResolution = p.rowEntries > p.resolutionCount;
    for (uint32_t i = 0; i < p.resolutionCount; ++i) {
        // With 3 resolutions and 5 row entries this gives 1 + 2 + 2 rows.
        const uint32_t copies = i > 0 && twoPerResolution ? 2 : 1;
        for (uint32_t c = 0; c < copies; ++c)
            rows.emplace_back(p.resolutions[i].width, p.resolutions[i].height);
    }
    // The table must have exactly rowEntries rows, so a short list repeats its last size and a
    // long one is cut. back() needs at least one resolution.
    rows.resize(p.rowEntries, rows.back());
    return rows;
}

// Tables of a few hot pixels per row, grouped by the high parts of x and y
// (value = high x 255 + low byte), as the camera stores them.
std::vector<uint8_t> DefectPayload(const ModelProfile& p)
{
    std::vector<uint8_t> out{'2'};
    const auto rows = RowSizes(p);
    PutLe16(out, static_cast<uint32_t>(rows.size()));
    for (const auto& [w, h] : rows) {
        constexpr uint32_t kCount = 6;
        PutLe32(out, kCount);
        for (uint32_t i = 0; i < kCount; ++i) {
            // Keeps x within 4 to w - 5, clear of the edges, which needs w above 8. For w = 3000
            // and i = 1, x is (428 + 211) % 2992 + 4 = 643.
            const uint32_t x = (w / 7 + 211 * i) % (w - 8) + 4;
            const uint32_t y = (h / 5 + 157 * i) % (h - 8) + 4;
            // Each pixel is a group of its own: x = 643 and y = 561 give the high parts 2 and 2, a
            // count of 1, then the low parts with y first, 51 and 133.
            out.push_back(static_cast<uint8_t>(x / 255));
            out.push_back(static_cast<uint8_t>(y / 255));
            PutLe16(out, 1);
            out.push_back(static_cast<uint8_t>(y % 255));
            out.push_back(static_cast<uint8_t>(x % 255));
        }
    }
    return out;
}

} // namespace

EmulatedMemory::EmulatedMemory(const ModelProfile& p, uint32_t serial) : eeprom_(kEepromSize, 0xFF)
{
    std::memset(eeprom_.data(), 0, 192);
    std::memcpy(eeprom_.data(), "$NAMEV1$", 8);

    // Stamp: maker letters, build date and time, 17 characters of serial.
    std::snprintf(serial_, sizeof serial_, "ZP221011093000EMU%c%013u", p.letter, serial);

    const std::vector<uint8_t> payload = DefectPayload(p);
    // bzip2 needs at most the input size plus 1% plus 600 bytes, so this is enough even for data
    // that does not shrink.
    std::vector<uint8_t> packed(payload.size() + payload.size() / 100 + 700);
    auto packedLength = static_cast<unsigned int>(packed.size());
    BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(packed.data()), &packedLength,
                             const_cast<char*>(reinterpret_cast<const char*>(payload.data())),
                             static_cast<unsigned int>(payload.size()), 9, 0, 30);
    packed.resize(packedLength);
    // The 9 bytes are this length word (4), the '2' (1) and the unpacked size (4), so the serial
    // stamp begins at offset length.
    const uint32_t length = 9 + packedLength;
    PutLe32(settings_, length);
    settings_.push_back('2');
    PutLe32(settings_, static_cast<uint32_t>(payload.size()));
    settings_.insert(settings_.end(), packed.begin(), packed.end());
    settings_.insert(settings_.end(), serial_, serial_ + sizeof serial_);
}

bool EmulatedMemory::ReadEeprom(uint32_t address, uint8_t* out, uint32_t length,
                                uint32_t* got) const
{
    if (address >= eeprom_.size())
        return false;
    // A read across the end is shortened: address 0xFFF0 with length 32 yields 16 bytes.
    const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(eeprom_.size()) - address);
    if (n > 0 && out != nullptr)
        std::memcpy(out, eeprom_.data() + address, n);
    *got = n;
    return true;
}

bool EmulatedMemory::WriteEeprom(uint32_t address, const uint8_t* data, uint32_t length)
{
    // Unlike a read, a write across the end is refused whole. The 64-bit sum cannot wrap round to
    // a small value.
    if (uint64_t{address} + length > eeprom_.size() || (data == nullptr && length > 0))
        return false;
    if (length > 0)
        std::memcpy(eeprom_.data() + address, data, length);
    return true;
}

uint32_t EmulatedMemory::ReadSettings(uint32_t offset, uint8_t* out, uint32_t length) const
{
    // Past the written part the area reads as erased.
    for (uint32_t i = 0; i < length; ++i) {
        const uint64_t at = uint64_t{offset} + i;
        out[i] = at < settings_.size() ? settings_[at] : 0xFF;
    }
    return length;
}

void EmulatedMemory::SelectTarget(uint16_t target)
{
    target_ = target;
    // A capture after switching targets must not answer for a scan made before it.
    instruction_ = 0;
}

bool EmulatedMemory::EraseBlock(uint16_t block)
{
    std::vector<uint8_t>& f = flash_[target_ & 1];
    const uint64_t end = (uint64_t{block} + 1) * 65536;
    // Blocks are 64 KiB, so 255 is the last one within the 16 MiB limit.
    if (end > kFlashLimit)
        return false;
    if (f.size() < end)
        f.resize(end, 0xFF);
    std::fill(f.begin() + static_cast<ptrdiff_t>(end - 65536),
              f.begin() + static_cast<ptrdiff_t>(end), 0xFF);
    return true;
}

bool EmulatedMemory::WritePage(uint16_t index, const uint8_t* data, uint32_t length)
{
    std::vector<uint8_t>& f = flash_[target_ & 1];
    const uint64_t at = uint64_t{index} * 256;
    if (at + length > kFlashLimit)
        return false;
    // The image grows on demand, and new bytes start as 0xFF so that the AND below stores the data
    // unchanged.
    if (f.size() < at + length)
        f.resize(at + length, 0xFF);
    // Flash bits only go from 1 to 0 until the block is erased.
    for (uint32_t i = 0; i < length; ++i)
        f[at + i] &= data[i];
    return true;
}

bool EmulatedMemory::ReadPage(uint16_t index, uint8_t* out, uint32_t length) const
{
    const std::vector<uint8_t>& f = flash_[target_ & 1];
    const uint64_t at = uint64_t{index} * 256;
    if (at + length > kFlashLimit)
        return false;
    for (uint32_t i = 0; i < length; ++i)
        out[i] = at + i < f.size() ? f[at + i] : 0xFF;
    return true;
}

bool EmulatedMemory::JtagScan(const uint8_t* data, uint32_t length)
{
    // One instruction byte and at most 16 bytes of data.
    if (length < 1 || length > 17)
        return false;
    instruction_ = data[0];
    if (instruction_ == 0xEE)
        ++chunks_;
    return true;
}

uint32_t EmulatedMemory::JtagCapture(uint8_t* out, uint32_t length) const
{
    if (length == 0)
        return 0;
    std::memset(out, 0, length);
    out[0] = instruction_;
    uint8_t* in = out + 1;
    const uint32_t room = length - 1;
    switch (instruction_) {
    case 0x0F: // IDCODE
        // Low byte first: CF 01 81 0F, cut short if the caller's buffer is smaller.
        for (uint32_t i = 0; i < 4 && i < room; ++i)
            in[i] = static_cast<uint8_t>(kFpgaIdcode >> (8 * i));
        break;
    case 0xA8: // key checks pass
    case 0xAA:
        if (room > 0)
            in[0] = 1;
        break;
    default: // device information without keys, programming entered, no errors
        break;
    }
    return length;
}

} // namespace pelmora::emu
