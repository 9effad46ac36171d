// Colour composite presets and their binary list (the ".ccp" file and the profile value).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CompositePresetChannel {
    int32_t colour = 0xFFFFFF;
    int32_t brightness = 50;
    int32_t contrast = 50;
    int32_t gamma = 50;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    int32_t background = 0;
    int32_t autoExposure = 0;
    int32_t exposureTime = 0; // microseconds
    int32_t gain = 0;
    std::u16string dyeName;

    bool operator==(const CompositePresetChannel&) const = default;
};

struct CompositePreset {
    std::u16string name;
    int32_t brightness = 0;
    int32_t contrast = 0;
    int32_t gamma = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    std::vector<CompositePresetChannel> channels;

    bool operator==(const CompositePreset&) const = default;
};

// Presets the menu offers and a save accepts.
inline constexpr size_t MaxCompositePresets = 32;
// Longest preset name the name dialog accepts.
inline constexpr size_t MaxCompositePresetName = 63;

// The version 3 layout: signature, MD5 of everything from offset 32, count, presets.
std::vector<uint8_t> SerializeCompositePresets(const std::vector<CompositePreset>& presets);

// Reads versions 1, 2 and 3; an empty list for another signature, a wrong digest or fewer
// than 36 bytes. Reading stops at the first field that would run past the end; the presets
// after it keep empty defaults. A preset count (or channel count) larger than the bytes left
// could hold is refused before anything is allocated. Dye names longer than a channel holds
// are cut to it.
std::vector<CompositePreset> ParseCompositePresets(const uint8_t* data, size_t size);

// "R&D" becomes "R&&D" so that a menu shows the ampersand.
std::u16string EscapeMenuAmpersands(const std::u16string& text);
