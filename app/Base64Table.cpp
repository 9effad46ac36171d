// The Base64 decode table, built from the alphabet at compile time.
#include "app/Base64Table.h"

namespace {

constexpr std::array<Base64Entry, 256> MakeTable()
{
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::array<Base64Entry, 256> table{};
    for (int i = 0; i < 64; ++i)
        table[uint8_t(alphabet[i])] = {uint8_t(i), true};
    table[0] = {64, true};
    return table;
}

} // namespace

const std::array<Base64Entry, 256> Base64DecodeTable = MakeTable();
