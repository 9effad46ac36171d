// EmulatedIoLines: the IO lines of an emulated GigE camera: which way each line can work, the
// settings the host writes and what the camera reads back for them.
#pragma once

#include <cstdint>
#include <map>

namespace pelmora::emu {

class EmulatedIoLines {
public:
    // An isolated input, an isolated output and two GPIO lines that work either way.
    static constexpr uint32_t kLineCount = 4;

    // An even type sets a value of the line; the odd type just below it reads that value back.
    void Write(uint32_t line, uint32_t type, uint32_t value);
    // Type 1 reads the line's abilities (bit 0 input, bit 1 output); any other odd type reads
    // the setting one above it, as written or as the camera starts.
    uint32_t Read(uint32_t line, uint32_t type) const;

private:
    static uint64_t Key(uint32_t line, uint32_t setting) { return uint64_t{line} << 32 | setting; }

    std::map<uint64_t, uint32_t> settings_;
};

} // namespace pelmora::emu
