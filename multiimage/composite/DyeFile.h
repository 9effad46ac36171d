// The ".dye" list of fluorescence dyes: its text layout, the two places it lives, the name map.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct DyeRow {
    int32_t emission = 0;   // nm
    int32_t excitation = 0; // nm
    int32_t red = 0;
    int32_t green = 0;
    int32_t blue = 0;
    std::string name; // bytes in the file's code page

    uint32_t colour() const
    {
        return uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(blue & 0xFF) << 16;
    }
};

// Bytes of name a row holds: a longer name would not read back whole.
inline constexpr size_t MaxDyeNameBytes = 198;
inline constexpr int32_t MinDyeWavelength = 300;
inline constexpr int32_t MaxDyeWavelength = 800;

// Which rows a reader accepts. Strict (the editor and the name map): wavelengths within
// 300..800; loose (the colour dialogs): wavelengths not -1. Both stop at the first row that
// does not read as five numbers or has a colour number of -1.
enum class DyeRowRule { Strict, Loose };

struct DyeFileContents {
    // The first line as read, without its line break; empty when the file had none (its
    // first line was already a dye).
    std::string header;
    bool hasHeader = false;
    std::vector<DyeRow> rows;
};

// A first line that reads as a whole dye row under the rule is a dye, not a header (a file
// written without one loses no dye). Names are cut to MaxDyeNameBytes.
DyeFileContents ParseDyeFile(const std::string& text, DyeRowRule rule);
// Header (a default one when none), one row a dye, the end row of five -1; CR LF line breaks.
std::string FormatDyeFile(const DyeFileContents& contents);
// The header written when the list had none.
std::string DefaultDyeHeader();

// The user's copy (read first, the only one written) and the program's copy, installed by the
// application at start-up; UTF-8 paths.
struct DyeFilePlaces {
    std::string user;
    std::string program;
};
void InstallDyeFilePlaces(DyeFilePlaces places);
DyeFilePlaces TheDyeFilePlaces();
// Whether either copy exists.
bool DyeFileExists();

// The text of the user's copy, else the program's copy (programOnly: only the latter);
// nullopt when neither opens. Files over 16 MB are refused.
std::optional<std::string> ReadDyeFileText(bool programOnly);
// Writes the user's copy through a temporary name; false when it cannot.
bool WriteUserDyeFile(const DyeFileContents& contents);

// Colour to dye name, the first row of a colour winning (strict rows, non-empty names).
std::map<uint32_t, std::string> LoadDyeNameMap();
std::map<uint32_t, std::string> DyeNameMapFromText(const std::string& text);
