// Fuzz target: the colour composite's preset lists (".ccp", the profile value) and dye lists.
#include "multiimage/composite/CompositePresets.h"
#include "multiimage/composite/DyeFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
