// Tests of the vector forms of the 256-entry byte lookup against the plain table read.
#include "sdk/pipeline/ByteTableSimd.h"
#include "sdk/pipeline/PlServices.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace pel;

namespace {

using MapBytes = void (*)(const uint8_t*, uint8_t*, std::size_t);

struct Form {
    const char* name;
    MapBytes map;
    bool runs;
};

std::vector<Form> Forms()
{
    const CpuFeatures& cpu = GetCpuFeatures();
    return {{"vbmi", MapBytesVbmi, cpu.avx512vbmi}, {"avx2", MapBytesAvx2, cpu.avx2}};
}

// Tables whose faults differ: random entries; each entry its own index (a wrong sub-table
// shows as a wrong high nibble); entries that depend on the high nibble only; all 255.
std::vector<std::vector<uint8_t>> TestByteTables()
{
    std::mt19937 rng(11);
    std::vector<std::vector<uint8_t>> tables(4, std::vector<uint8_t>(256));
    for (int i = 0; i < 256; ++i) {
        tables[0][i] = static_cast<uint8_t>(rng());
        tables[1][i] = static_cast<uint8_t>(i);
        tables[2][i] = static_cast<uint8_t>(255 - (i >> 4) * 17);
        tables[3][i] = 255;
    }
    return tables;
}

} // namespace

TEST(ByteTableSimd, EveryFormEqualsTheTableAtEveryStartAndLength)
{
    // Starts 0..63 bytes past a 64-byte boundary and lengths 0..300 end at every place in and
    // after a vector of each form; the bytes on both sides of the run stay as they were, and
    // runs of 256 bytes and more meet every byte value.
    constexpr std::size_t kGuard = 64;
    std::mt19937 rng(3);
    const auto tables = TestByteTables();
    for (const Form& form : Forms()) {
        if (!form.runs) {
            continue;
        }
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const uint8_t* table = tables[t].data();
            for (std::size_t start = 0; start < 64; ++start) {
                for (std::size_t n = 0; n <= 300; n += start % 2 == 0 ? 1 : 7) {
                    alignas(64) uint8_t buffer[kGuard + 64 + 300 + kGuard];
                    const uint8_t seed = static_cast<uint8_t>(rng());
                    for (std::size_t i = 0; i < sizeof buffer; ++i) {
                        buffer[i] = static_cast<uint8_t>(i * 37 + seed);
                    }
                    std::vector<uint8_t> expected(buffer, buffer + sizeof buffer);
                    uint8_t* p = buffer + kGuard + start;
                    for (std::size_t i = 0; i < n; ++i) {
                        expected[kGuard + start + i] = table[p[i]];
                    }
                    form.map(table, p, n);
                    ASSERT_EQ(std::vector<uint8_t>(buffer, buffer + sizeof buffer), expected)
                        << form.name << ", table " << t << ", start " << start << ", length " << n;
                }
            }
        }
    }
}
