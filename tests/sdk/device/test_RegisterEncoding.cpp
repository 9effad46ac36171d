// Tests of the register request encodings: bytes and fields of each request form.
#include "sdk/device/RegisterEncoding.h"
#include "sdk/device/RegisterMask.h"

#include <gtest/gtest.h>

using namespace pelmora;

// The form changes between 0x00FF and 0x0100: below, the write goes out as a device-to-host
// request that carries one byte; from 0x0100 on, as a host-to-device request with no data.
TEST(RegisterEncoding, MaskedWriteFormDependsOnRevision) {
    struct Case {
        uint16_t revision;
        uint8_t direction;
        uint32_t length;
    };
    const Case cases[] = {{0x0000, kDeviceToHost, 1},
                          {0x00FF, kDeviceToHost, 1},
                          {0x0100, kHostToDevice, 0},
                          {0x0230, kHostToDevice, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revision);
        const EncodedRequest r = MaskedWrite(0x26, 0x3012, 0x00F0, 0x5A5A, c.revision);
        EXPECT_EQ(r.req.direction, c.direction);
        EXPECT_EQ(r.length, c.length);
        EXPECT_EQ(r.req.request, 0x26);
        // The mask covers both fields whatever the revision: value is 0x00F0 ^ 0x5A5A = 0x5AAA and
        // index is 0x3012 ^ 0x5A5A = 0x6A48.
        EXPECT_EQ(r.req.value, 0x00F0 ^ 0x5A5A);
        EXPECT_EQ(r.req.index, 0x3012 ^ 0x5A5A);
    }
}

TEST(RegisterEncoding, MaskedReadAndItsAnswer) {
    const EncodedRequest r = MaskedRead(0xEA50, 0x1234);
    EXPECT_EQ(r.req.direction, kDeviceToHost);
    EXPECT_EQ(r.req.request, 0x0A);
    // A read has no data to send, so value carries the mask itself; XORing index 0xF864 with it
    // gives back register 0xEA50.
    EXPECT_EQ(r.req.value, 0x1234);
    EXPECT_EQ(r.req.index, 0xEA50 ^ 0x1234);
    EXPECT_EQ(r.length, 2u);
    const uint8_t answer[2] = {0x12, 0x34};
    EXPECT_EQ(DecodeRegisterValue(answer), 0x1234); // high byte first
}

// The register is split: its high byte goes under 0x10 in index, its low byte above the data in
// value. Register 0x3012 with data 0x05 gives 0x1030 and 0x1205.
TEST(RegisterEncoding, Reg8FieldsCarryTheRegisterInIndexAndValue) {
    struct Case {
        uint16_t reg, data, index, value;
    };
    const Case cases[] = {
        {0x3012, 0x05, 0x1030, 0x1205},
        {0x0100, 0x01, 0x1001, 0x0001},
        {0xFFFF, 0xFF, 0x10FF, 0xFFFF},
        {0x30FF, 0x0102, 0x1030, 0x0002}, // kept to 16 bits: 0xFF00 + 0x102 wraps
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        const RegisterPair f = Reg8Fields(c.reg, c.data);
        EXPECT_EQ(f.reg, c.index);
        EXPECT_EQ(f.value, c.value);
    }
}

TEST(RegisterEncoding, RegisterPairsAreLittleEndianWords) {
    const RegisterPair pairs[] = {{0x3200, 25}, {0x3400, 0x0280}};
    const std::vector<uint8_t> bytes = EncodeRegisterPairs(pairs);
    // Four bytes a pair, register before value, low byte first: 0x0280 becomes 0x80, 0x02.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x00, 0x32, 25, 0, 0x00, 0x34, 0x80, 0x02}));
    const std::vector<RegisterPair> back = DecodeRegisterPairs(bytes);
    // ASSERT ends the test on a wrong count, so back[1] is not read past the end.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].reg, 0x3400);
    EXPECT_EQ(back[1].value, 0x0280);
}

// An entry is scaled by 1023 and cut to an integer: 1.5 gives 1534.5, so 1534 = 0x05FE; -0.5 gives
// -511.5, so -511 = 0xFE01, where rounding down would give 0xFE00. The product of 1e12 does not
// wrap: its low 16 bits would be 0xF000.
TEST(RegisterEncoding, MatrixEntriesTruncateTowardZero) {
    struct Case {
        double m;
        uint16_t reg;
    };
    const Case cases[] = {{1.5, 0x05FE},  {-0.5, 0xFE01}, {1.0, 1023},  {0.0, 0},
                          {-1.0, 0xFC01}, {0.0009, 0},    {-0.0009, 0}, {1e12, 0xFFFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m);
        EXPECT_EQ(MatrixRegisterValue(c.m), c.reg);
    }
}

// What the camera's processor reads back from the registers: two's complement over 1023.
TEST(RegisterEncoding, MatrixRegistersReadAsSignedThousandTwentyThirds) {
    struct Case {
        uint16_t reg;
        double m;
    };
    // Truncation makes the round trip inexact: 1.5 is written as 0x05FE and reads back as
    // 1534/1023, about 1.4995.
    const Case cases[] = {{0x05FE, 1534.0 / 1023}, {0xFE01, -511.0 / 1023}, {1023, 1.0},
                          {0, 0.0},                {0xFC01, -1.0},          {0x8000, -32768.0 / 1023}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reg);
        EXPECT_DOUBLE_EQ(MatrixFromRegister(c.reg), c.m);
    }
}

TEST(RegisterEncoding, RectPairsDivideTheFirstAndThirdArgument) {
    const uint16_t regs[4] = {0x3200, 0x3400, 0x3600, 0x3800};
    // The pairs do not follow the argument order: 100/4 = 25, then 640, then 50/4 = 12 with the
    // remainder dropped, then 480.
    const auto p = RectPairs(regs, 100, 50, 640, 480);
    EXPECT_EQ(p[0].value, 25);
    EXPECT_EQ(p[1].value, 640);
    EXPECT_EQ(p[2].value, 12);
    EXPECT_EQ(p[3].value, 480);
    EXPECT_EQ(p[2].reg, 0x3600);
}

TEST(RegisterEncoding, LevelRangePairs) {
    const uint16_t low[4] = {1, 2, 3, 4};
    const uint16_t high[4] = {11, 12, 13, 14};
    // Monochrome: the fourth low/high pair fills pairs 1-8; zero rect is the full frame.
    auto mono =
        LevelRangePairs(true, 2, low, high, {0, 0, 0, 0}, 1920, 1080, 1, 0x1111222233334444ull);
    EXPECT_EQ(mono[0].reg, 0x4E00);
    EXPECT_EQ(mono[0].value, 2);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(mono[i].reg, 0x4A00);
        EXPECT_EQ(mono[i].value, 4);
        EXPECT_EQ(mono[i + 4].reg, 0x4C00);
        EXPECT_EQ(mono[i + 4].value, 14);
    }
    EXPECT_EQ(mono[9].value, 0);
    EXPECT_EQ(mono[11].value, 1920);
    EXPECT_EQ(mono[12].value, 1080);
    // The 64-bit argument is split into four words, its lower 32 bits first, and each half starts
    // with its high word.
    EXPECT_EQ(mono[13].value, 0x3333);
    EXPECT_EQ(mono[14].value, 0x4444);
    EXPECT_EQ(mono[15].value, 0x1111);
    EXPECT_EQ(mono[16].value, 0x2222);
    EXPECT_EQ(mono[16].reg, 0x4600);

    // Colour: registers stay zero, values interleave low/high; alignment 8
    // rounds x0 up and x1 down.
    auto colour = LevelRangePairs(false, 1, low, high, {3, 10, 101, 90}, 1920, 1080, 8, 0);
    EXPECT_EQ(colour[5].reg, 0);
    const uint16_t want[8] = {1, 11, 2, 12, 3, 13, 4, 14};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(colour[1 + i].value, want[i]);
    // Pairs 9 to 12 hold left, top, width and height. 3 rounds up to 8 and 101 down to 96, so the
    // width is 88; 10 and 90 are not aligned, so the height is 80.
    EXPECT_EQ(colour[9].value, 8);
    EXPECT_EQ(colour[10].value, 10);
    EXPECT_EQ(colour[11].value, 96 - 8);
    EXPECT_EQ(colour[12].value, 80);

    // Without arrays the level values are zero.
    auto none = LevelRangePairs(true, 0xFFFF, nullptr, nullptr, {1, 2, 3, 4}, 0, 0, 0, 0);
    EXPECT_EQ(none[0].value, 0xFFFF);
    EXPECT_EQ(none[1].value, 0);
    EXPECT_EQ(none[8].value, 0);
}

TEST(RegisterMask, DiffersPerSessionAndIsStable) {
    EXPECT_EQ(RegisterMaskFor(0x1234), RegisterMaskFor(0x1234));
    EXPECT_NE(RegisterMaskFor(0x1234), RegisterMaskFor(0x1235));
}
