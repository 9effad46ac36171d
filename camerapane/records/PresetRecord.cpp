// The name field of a preset record and the message keys of the preset result codes.
#include "camerapane/records/PresetRecord.h"

#include <algorithm>

// Reads and writes a preset's name as little-endian UTF-16 in its first 256 bytes. Reading stops
// at a zero unit or at the field's end, so an unterminated name still comes back. Result codes are
// translated to message keys separately, without touching a record.
std::u16string PresetRecord::name() const
{
    std::u16string out;
    for (size_t i = 0; i + 1 < NameBytes; i += 2) {
        const char16_t c = char16_t(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0)
            break;
        out.push_back(c);
    }
    return out;
}

void PresetRecord::setName(std::u16string_view name)
{
    // Clearing first leaves bytes 254 and 255 zero, since at most 127 units follow.
    std::fill(bytes.begin(), bytes.begin() + NameBytes, uint8_t(0));
    const size_t n = std::min(name.size(), MaxNameLength);
    for (size_t i = 0; i < n; ++i) {
        bytes[2 * i] = uint8_t(name[i] & 0xFF);
        bytes[2 * i + 1] = uint8_t(name[i] >> 8);
    }
}

const char* PresetErrorMessageKey(int code)
{
    switch (code) {
    case PresetError::OtherMode:
        return "ids_errmode";
    case PresetError::OtherUsb:
        return "ids_errusb";
    case PresetError::OtherProduct:
        return "ids_errmsgproduct";
    case PresetError::FileFormat:
        return "ids_errfileformat";
    case PresetError::OpenFile:
        return "ids_erropenfile";
    case PresetError::SameName:
        return "ids_errsamename";
    case PresetError::NullName:
        return "ids_errnullname";
    // Generic, 0 and unknown codes land here.
    default:
        return "ids_errgeneric";
    }
}
