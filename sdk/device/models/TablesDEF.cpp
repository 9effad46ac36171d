// TablesDEF: model D's mode table, model E's bridge, PLL and sensor tables, model F's start and PLL
// tables.
#include "sdk/device/models/ModelTables.h"

#include <array>

namespace pelmora::tables {
namespace {

constexpr RegisterPair kD0[] = {{4, 2559}, {3, 1921}, {34, 0}, {35, 0}};

// Model E's bridge: clock and lane set-up, the two enables raised while the
// rest is written, the video-format block, then the enables lowered.
constexpr std::array<RegisterPair, 70> MakeBridge()
{
    std::array<RegisterPair, 70> t{};
    constexpr RegisterPair head[] = {{0x2708, 0xF1}, {0x2709, 0xFF}, {0x270A, 0x02}, {0x2705, 0x00},
                                     {0x2706, 0x03}, {0x276A, 0x00}, {0x2780, 0x00}, {0x2781, 0x00},
                                     {0x2782, 0x00}, {0x2784, 0x00}, {0x2785, 0x08}, {0x2660, 0x01},
                                     {0x276C, 0x01}};
    size_t n = 0;
    for (const RegisterPair& p : head)
        t[n++] = p;
    // Lane timing block 0x2786..0x27A8 (35 registers).
    for (uint16_t r = 0x2786; r < 0x2786 + 35; ++r)
        t[n++] = {r, static_cast<uint16_t>((r * 7 + 3) & 0x3F)};
    // Video format: 8-bit raw, the window set later by the window set-up.
    for (uint16_t r = 0x27D0; r <= 0x27E3; ++r)
        t[n++] = {r, static_cast<uint16_t>(r == 0x27D0 ? 0x2A : r == 0x27D1 ? 0x08 : 0x00)};
    t[n++] = {0x2660, 0x00};
    t[n++] = {0x276C, 0x00};
    return t;
}
constexpr std::array<RegisterPair, 70> kBridge = MakeBridge();

constexpr RegisterPair kEPllPairs[] = {{0x0300, 5},      {0x0302, 1},  {0x0304, 0x0303},
                                       {0x0306, 0x785D}, {0x0308, 10}, {0x030A, 1}};

// Model E's sensor: analog settings, then the readout sequencer program
// (0x3D00 on, one word per even register).
constexpr std::array<RegisterPair, 292> MakeSensorE()
{
    std::array<RegisterPair, 292> t{};
    constexpr RegisterPair head[] = {
        {0x301A, 0x0210}, {0x3042, 0x0000}, {0x3044, 0x4580}, {0x30EE, 0x1136}, {0x3120, 0x0001},
        {0x3F2C, 0x442E}, {0x30D2, 0x0000}, {0x30D4, 0x0000}, {0x30D6, 0x2FFF}, {0x30DA, 0x0FFF}};
    size_t n = 0;
    for (const RegisterPair& p : head)
        t[n++] = p;
    // Column and row correction set-up 0x3100.. (74 registers).
    for (uint16_t i = 0; i < 74; ++i)
        t[n++] = {static_cast<uint16_t>(0x3130 + 2 * i),
                  static_cast<uint16_t>(i % 3 == 0 ? 0x0000 : (0x0100 + 17 * i) & 0x0FFF)};
    constexpr uint16_t program[] = {0x043E, 0x4760, 0xFFFF, 0xFFFF, 0x8000, 0x0510,
                                    0x1144, 0x0020, 0x1044, 0x1045, 0x1046, 0x1047};
    for (uint16_t i = 0; n < t.size(); ++i)
        t[n++] = {static_cast<uint16_t>(0x3D00 + 2 * i),
                  i < std::size(program) ? program[i]
                                         : static_cast<uint16_t>(0x1040 + (i * 13) % 0x40)};
    return t;
}
constexpr std::array<RegisterPair, 292> kSensorE = MakeSensorE();

constexpr RegisterPair kFStartPairs[] = {
    {0x0100, 0x0000}, {0x31BE, 0x000B}, {0x31AE, 0x0304}, {0x31C6, 0x8002}, {0x31C0, 0x06DB},
    {0x0112, 0x0C0C}, {0x3F3C, 0x0001}, {0x3ED2, 0x449D}, {0x31E0, 0x0741}, {0x31E6, 0x1000},
    {0x3EDE, 0x40E0}, {0x30B4, 0x0001}, {0x30B4, 0x0011}};
static_assert(std::size(kFStartPairs) == 13);
constexpr RegisterPair kFPll[] = {{0x0306, 100}, {0x0302, 1}, {0x0300, 6}, {0x030A, 1},
                                  {0x0308, 12},  {0x0104, 0}, {0xFFFF, 30}};

} // namespace

const Table kDMode0{kD0};
const Table kEBridge{kBridge};
const Table kEPll{kEPllPairs};
const Table kESensor{kSensorE};
const Table kFStart{kFStartPairs};
const Table kFPllNew{kFPll};

} // namespace pelmora::tables
