// RegisterEncoding: pure encoders and decoders of the register requests and register payloads.
#pragma once

#include "sdk/platform/DeviceTransport.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace pelmora {

// Register request codes.
constexpr uint8_t kReqRegRead = 0x0A;
constexpr uint8_t kReqRegWrite = 0x0B;
constexpr uint8_t kReqRegWriteD = 0x0D;
constexpr uint8_t kReqSensorWrite = 0x26;
constexpr uint8_t kReqDdrFlush = 0x2A;
constexpr uint8_t kReqPause = 0x89;
constexpr uint8_t kReqGammaChunk = 0xD9;
constexpr uint8_t kReqRegBulk = 0xDA;

// Devices below this revision take writes as device-to-host requests with one byte.
constexpr uint16_t kRevisionOutWrites = 0x0100;

// A vendor request with the length of its data stage.
struct EncodedRequest {
    VendorRequest req;
    uint32_t length;
};

struct RegisterPair {
    uint16_t reg;
    uint16_t value;
};

// Request in the write form of the revision, without masking (also used for plain commands).
EncodedRequest WriteFormRequest(uint8_t request, uint16_t value, uint16_t index, uint16_t revision);
// Masked write: value = data ^ mask, index = reg ^ mask.
EncodedRequest MaskedWrite(uint8_t request, uint16_t reg, uint16_t data, uint16_t mask,
                           uint16_t revision);
// Masked read of a register: two bytes, high byte first.
EncodedRequest MaskedRead(uint16_t reg, uint16_t mask);
uint16_t DecodeRegisterValue(const uint8_t bytes[2]);

// Register and value fields (before masking) of an 8-bit sensor register write:
// the register's high byte travels in the index, its low byte in the value's high byte.
RegisterPair Reg8Fields(uint16_t reg, uint16_t data);

// (register, value) pairs as uint16 little-endian words, unmasked.
std::vector<uint8_t> EncodeRegisterPairs(std::span<const RegisterPair> pairs);
std::vector<RegisterPair> DecodeRegisterPairs(std::span<const uint8_t> bytes);

// The camera processor's colour-matrix registers, row-major.
constexpr uint16_t kIspMatrixRegisters[9] = {0x6000, 0x6200, 0x6400, 0x6600, 0x6800,
                                             0x6A00, 0x6C00, 0x6E00, 0x7000};
// Colour-matrix entry: value x 1023 truncated toward zero, two's complement in 16 bits.
uint16_t MatrixRegisterValue(double m);
// The entry a colour-matrix register holds (1023 = 1).
double MatrixFromRegister(uint16_t value);

// Statistics region as four pairs: (r0 = a / 4, r1 = c, r2 = b / 4, r3 = d).
std::array<RegisterPair, 4> RectPairs(const uint16_t regs[4], uint16_t a, uint16_t b, uint16_t c,
                                      uint16_t d);

struct LevelRangeRect {
    uint16_t x0, y0, x1, y1;
};

// Register numbers of the hardware level range: monochrome models have them,
// colour models leave them zero.
std::array<uint16_t, 17> LevelRangeRegisters(bool mono);

// The 17 pairs of one hardware level-range write. `rect` is already resolved
// (the given one or the requested ROI); an all-zero rect means the full frame.
std::array<RegisterPair, 17> LevelRangePairs(bool mono, uint16_t mode, const uint16_t* low,
                                             const uint16_t* high, LevelRangeRect rect,
                                             uint32_t width, uint32_t height, uint32_t align,
                                             uint64_t extra);

} // namespace pelmora
