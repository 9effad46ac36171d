// Fuzz target: the colour composite's preset lists (".ccp", the profile value) and dye lists.
#include "libsrc/md5/Md5.h"
#include "multiimage/composite/CompositePresets.h"
#include "multiimage/composite/DyeFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// The input as a list a writer sealed: a known signature (picked by the first byte) and the
// digest of the rest, so the fuzzer reaches the counts and texts behind the digest check.
std::vector<uint8_t> Sealed(const uint8_t* data, size_t size)
{
    static const uint8_t signatures[3][16] = {{0x9C, 0xAF, 0x1A, 0xB6, 0x7D, 0xEE, 0x46, 0x4C, 0xAB,
                                               0x56, 0x85, 0x88, 0x79, 0x57, 0x90, 0xB2},
                                              {0x50, 0xAD, 0xDB, 0x63, 0xA3, 0xE8, 0xBB, 0x47, 0x9C,
                                               0x49, 0xC7, 0xE1, 0xAC, 0x68, 0x87, 0x70},
                                              {0x24, 0x88, 0x2E, 0x52, 0x42, 0x28, 0x63, 0x4A, 0xB2,
                                               0x19, 0x95, 0x16, 0x07, 0x88, 0x5D, 0xF9}};
    std::vector<uint8_t> out(signatures[size ? data[0] % 3 : 0],
                             signatures[size ? data[0] % 3 : 0] + 16);
    out.resize(32, 0);
    if (size > 1)
        out.insert(out.end(), data + 1, data + size);
    Md5Context ctx;
    Md5Init(&ctx);
    Md5Update(&ctx, out.data() + 32, uint32_t(out.size() - 32));
    Md5Final(out.data() + 16, &ctx);
    return out;
}

void CheckPresets(const uint8_t* data, size_t size)
{
    const std::vector<CompositePreset> presets = ParseCompositePresets(data, size);
    for (const CompositePreset& p : presets)
        for (const CompositePresetChannel& c : p.channels)
            if (c.dyeName.size() > 200)
                __builtin_trap();
    // Whatever was read is written and read again unchanged.
    if (!presets.empty()) {
        const std::vector<uint8_t> again = SerializeCompositePresets(presets);
        if (ParseCompositePresets(again.data(), again.size()) != presets)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CheckPresets(data, size);
    const std::vector<uint8_t> sealed = Sealed(data, size);
    CheckPresets(sealed.data(), sealed.size());
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (DyeRowRule rule : {DyeRowRule::Strict, DyeRowRule::Loose}) {
        const DyeFileContents dyes = ParseDyeFile(text, rule);
        for (const DyeRow& row : dyes.rows)
            if (row.name.size() > MaxDyeNameBytes)
                __builtin_trap();
    }
    DyeNameMapFromText(text);
    return 0;
}
