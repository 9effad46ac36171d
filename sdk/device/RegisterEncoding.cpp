// RegisterEncoding: request and payload layouts of register access.
#include "sdk/device/RegisterEncoding.h"

#include <cmath>

namespace pelmora {

// Converts between register operations and the fields or bytes that carry them, without touching a
// device or keeping state. Single accesses become an EncodedRequest whose length tells the sender
// how large the data stage is. Larger settings become lists of register pairs, which the caller
// writes one by one or packs with EncodeRegisterPairs.
EncodedRequest WriteFormRequest(uint8_t request, uint16_t value, uint16_t index,
                                uint16_t revision) {
    if (revision < kRevisionOutWrites)
        return {{kDeviceToHost, request, value, index}, 1};
    return {{kHostToDevice, request, value, index}, 0};
}

// XOR undoes itself, so a receiver with the same mask recovers both fields. With mask 0x00FF,
// register 0x0200 and data 0x0005 travel as index 0x02FF and value 0x00FA.
EncodedRequest MaskedWrite(uint8_t request, uint16_t reg, uint16_t data, uint16_t mask,
                           uint16_t revision) {
    return WriteFormRequest(request, static_cast<uint16_t>(data ^ mask),
                            static_cast<uint16_t>(reg ^ mask), revision);
}

// A read has no data to hide, so the value field carries the bare mask, the same as masking 0.
EncodedRequest MaskedRead(uint16_t reg, uint16_t mask) {
    return {{kDeviceToHost, kReqRegRead, mask, static_cast<uint16_t>(reg ^ mask)}, 2};
}

uint16_t DecodeRegisterValue(const uint8_t bytes[2]) {
    return static_cast<uint16_t>(bytes[0] * 256 + bytes[1]);
}

// Register 0x3012 with data 0x34 gives register field 0x1030 and value 0x1234. The data is added,
// not masked, so it must stay within 0xFF or it carries into the register's low byte.
RegisterPair Reg8Fields(uint16_t reg, uint16_t data) {
    return {static_cast<uint16_t>(0x1000 | (reg >> 8)),
            static_cast<uint16_t>(((reg & 0xFF) << 8) + data)};
}

// Low byte first, the reverse of the order DecodeRegisterValue expects: register 0x0200 with value
// 0x0102 becomes 00 02 02 01.
std::vector<uint8_t> EncodeRegisterPairs(std::span<const RegisterPair> pairs) {
    std::vector<uint8_t> out;
    out.reserve(pairs.size() * 4);
    for (const RegisterPair& p : pairs) {
        out.push_back(static_cast<uint8_t>(p.reg));
        out.push_back(static_cast<uint8_t>(p.reg >> 8));
        out.push_back(static_cast<uint8_t>(p.value));
        out.push_back(static_cast<uint8_t>(p.value >> 8));
    }
    return out;
}

std::vector<RegisterPair> DecodeRegisterPairs(std::span<const uint8_t> bytes) {
    std::vector<RegisterPair> out;
    // An incomplete group at the end is dropped: 10 bytes give two pairs.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
        out.push_back({static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8)),
                       static_cast<uint16_t>(bytes[i + 2] | (bytes[i + 3] << 8))});
    }
    return out;
}

uint16_t MatrixRegisterValue(double m) {
    // Out-of-range values wrap like the register does; the conversion itself
    // must not overflow an int.
    const double scaled = std::trunc(m * 1023.0);
    // fmin and fmax prefer a number over NaN, so a NaN entry ends at the upper limit and the cast
    // stays defined. For m = -0.5 the scaled value is -511 and the result 0xFE01.
    const double limited = std::fmax(-2147483648.0, std::fmin(2147483647.0, scaled));
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(limited)));
}

double MatrixFromRegister(uint16_t value) {
    // The signed cast restores negative entries: 0xFE01 reads as -511, about -0.4995.
    return static_cast<int16_t>(value) / 1023.0;
}

std::array<RegisterPair, 4> RectPairs(const uint16_t regs[4], uint16_t a, uint16_t b, uint16_t c,
                                      uint16_t d) {
    return {{{regs[0], static_cast<uint16_t>(a / 4)},
             {regs[1], c},
             {regs[2], static_cast<uint16_t>(b / 4)},
             {regs[3], d}}};
}

std::array<uint16_t, 17> LevelRangeRegisters(bool mono) {
    if (!mono)
        return {};
    // The order must match the value slots in LevelRangePairs: mode, eight limits, four rectangle
    // fields, four extra words. The four lower limits share one register and the four upper limits
    // another.
    return {0x4E00, 0x4A00, 0x4A00, 0x4A00, 0x4A00, 0x4C00, 0x4C00, 0x4C00, 0x4C00,
            0x3C00, 0x3E00, 0x3800, 0x3A00, 0x4400, 0x4200, 0x4800, 0x4600};
}

std::array<RegisterPair, 17> LevelRangePairs(bool mono, uint16_t mode, const uint16_t* low,
                                             const uint16_t* high, LevelRangeRect rect,
                                             uint32_t width, uint32_t height, uint32_t align,
                                             uint64_t extra) {
    const std::array<uint16_t, 17> regs = LevelRangeRegisters(mono);
    std::array<uint16_t, 17> v{};
    v[0] = mode;
    // Both arrays are needed; if either is null, all eight limits stay 0. Monochrome takes only
    // entry 3 of each, while colour alternates low and high for the four channels.
    if (low != nullptr && high != nullptr) {
        if (mono) {
            for (int i = 1; i <= 4; ++i) {
                v[i] = low[3];
                v[i + 4] = high[3];
            }
        } else {
            for (int k = 0; k < 4; ++k) {
                v[1 + 2 * k] = low[k];
                v[2 + 2 * k] = high[k];
            }
        }
    }
    if (rect.x0 == 0 && rect.y0 == 0 && rect.x1 == 0 && rect.y1 == 0)
        rect = {0, 0, static_cast<uint16_t>(width), static_cast<uint16_t>(height)};
    // Runs after the full-frame default, so that is aligned too. The left edge rounds up and the
    // right edge down, keeping the region inside the requested one: with align 16, 10 to 100
    // becomes 16 to 96.
    if (align > 1) {
        rect.x0 = static_cast<uint16_t>((rect.x0 + align - 1) / align * align);
        rect.x1 = static_cast<uint16_t>(rect.x1 / align * align);
    }
    v[9] = rect.x0;
    v[10] = rect.y0;
    v[11] = static_cast<uint16_t>(rect.x1 - rect.x0);
    v[12] = static_cast<uint16_t>(rect.y1 - rect.y0);
    // The low half goes first, each half with its upper word leading: 0x1122334455667788 is sent
    // as 0x5566, 0x7788, 0x1122, 0x3344.
    v[13] = static_cast<uint16_t>(extra >> 16);
    v[14] = static_cast<uint16_t>(extra);
    v[15] = static_cast<uint16_t>(extra >> 48);
    v[16] = static_cast<uint16_t>(extra >> 32);
    std::array<RegisterPair, 17> pairs{};
    for (int i = 0; i < 17; ++i)
        pairs[i] = {regs[i], v[i]};
    return pairs;
}

} // namespace pelmora
