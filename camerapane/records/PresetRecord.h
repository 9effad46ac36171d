// One camera parameter preset as the camera keeps it and as preset files store it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// 480 bytes: a NUL-terminated UTF-16LE name (at most 127 characters) in bytes 0-255, then the
// camera's parameter block, which the program copies without looking inside.
struct PresetRecord {
    static constexpr size_t Size = 480;
    static constexpr size_t NameBytes = 256;
    static constexpr size_t MaxNameLength = 127;
    std::array<uint8_t, Size> bytes{};

    std::u16string name() const;
    // Replaces the name (cut to 127 characters); the rest of the name field is zeroed.
    void setName(std::u16string_view name);
};
static_assert(sizeof(PresetRecord) == PresetRecord::Size);

// Result codes of the preset operations, the preset file reader and writer.
namespace PresetError {
inline constexpr int Generic = -1;
inline constexpr int NullName = -2;
inline constexpr int SameName = -3;
inline constexpr int OpenFile = -4;
inline constexpr int FileFormat = -5;
inline constexpr int OtherProduct = -6;
inline constexpr int OtherUsb = -7;
inline constexpr int OtherMode = -8;
} // namespace PresetError

// The localised message key shown for a preset result code.
const char* PresetErrorMessageKey(int code);
