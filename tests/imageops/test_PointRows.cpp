// The byte-run forms of the point operations: each one the CPU runs against a plain byte loop,
// on odd lengths, unaligned starts and with the fourth byte of each pixel kept or not.
#include "imageops/PointRows.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kPointRowLengths[] = {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 1001};
constexpr uint8_t kEvery[4] = {0, 0, 0, 0};
constexpr uint8_t kSkipFourth[4] = {0, 0, 0, 1};

// Bytes around the run that no form may touch.
constexpr int kGuard = 40;

std::vector<uint8_t> Noise(size_t n, uint32_t& seed)
{
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    return v;
}

} // namespace

TEST(PointRows, EveryFormLooksUpEveryByteOfTheRun)
{
    uint32_t seed = 7;
    // A table without structure, one with the top bit of every entry set (the lookup must not
    // read its own results as indexes) and the identity.
    std::vector<std::vector<uint8_t>> tables = {Noise(256, seed), Noise(256, seed),
                                                std::vector<uint8_t>(256)};
    for (int i = 0; i < 256; ++i) {
        tables[1][size_t(i)] |= 0x80;
        tables[2][size_t(i)] = uint8_t(i);
    }
    for (const auto& table : tables)
        for (const uint8_t* keep : {kEvery, kSkipFourth})
            for (int len : kPointRowLengths)
                for (int offset : {0, 1, 3}) {
                    // Every level appears in the longer runs, the ends of both halves included.
                    std::vector<uint8_t> data = Noise(size_t(len + 2 * kGuard + 3), seed);
                    for (int i = 0; i < len && i < 256; ++i)
                        data[size_t(kGuard + offset + i)] = uint8_t(255 - i);
                    std::vector<uint8_t> expected = data;
                    for (int i = 0; i < len; ++i) {
                        uint8_t& b = expected[size_t(kGuard + offset + i)];
                        if (!keep[i % 4])
                            b = table[b];
                    }
                    for (RowForm form : kRowForms) {
                        if (!RowFormAvailable(form))
                            continue;
                        std::vector<uint8_t> got = data;
                        MapBytesForm(form, table.data(), got.data() + kGuard + offset, len, keep);
                        EXPECT_EQ(got, expected)
                            << "form " << int(form) << " len " << len << " offset " << offset
                            << " keep " << int(keep[3]);
                    }
                }
}

TEST(PointRows, EveryFormInvertsThePatternBytesOnly)
{
    uint32_t seed = 11;
    const uint8_t invertAll[4] = {255, 255, 255, 255};
    const uint8_t invertColours[4] = {255, 255, 255, 0};
    for (const uint8_t* pattern : {invertAll, invertColours})
        for (int len : kPointRowLengths)
            for (int offset : {0, 1, 3}) {
                std::vector<uint8_t> data = Noise(size_t(len + 2 * kGuard + 3), seed);
                std::vector<uint8_t> expected = data;
                for (int i = 0; i < len; ++i) {
                    uint8_t& b = expected[size_t(kGuard + offset + i)];
                    if (pattern[i % 4])
                        b = uint8_t(255 - b);
                }
                for (RowForm form : kRowForms) {
                    if (!RowFormAvailable(form))
                        continue;
                    std::vector<uint8_t> got = data;
                    XorBytesForm(form, got.data() + kGuard + offset, len, pattern);
                    EXPECT_EQ(got, expected)
                        << "form " << int(form) << " len " << len << " offset " << offset;
                }
            }
}

TEST(PointRows, TheCpuRunsTheVectorForms)
{
    // The forms above prove nothing on a machine that skips them; the build machines have both.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 here";
    EXPECT_TRUE(RowFormAvailable(RowForm::Sse4));
    EXPECT_TRUE(RowFormAvailable(RowForm::Avx2));
}
