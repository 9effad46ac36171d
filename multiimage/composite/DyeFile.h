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
// 300..800; loose (the colour dialogs): wavelengths not -1. Under both a row must read as five
// numbers with no colour number of -1. Reading ends at the end row of five -1.
enum class DyeRowRule { Strict, Loose };

// A line that holds something but is no dye under the rule: it is skipped, and the rows after
// it are still read.
struct DyeSkippedLine {
    int line = 0; // 1 is the first line of the file
    std::string text;
};

struct DyeFileContents {
    // The first line as read, without its line break; empty when the file had none (its
    // first line was already a dye).
    std::string header;
    bool hasHeader = false;
    std::vector<DyeRow> rows;
    // Lines that were not read as dyes (blank lines and the end row aside), in file order,
    // and anything after the end row.
    std::vector<DyeSkippedLine> skipped;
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
// nullopt when neither opens. Files over 16 MB are refused. fromUserCopy tells which was read.
std::optional<std::string> ReadDyeFileText(bool programOnly, bool* fromUserCopy = nullptr);
// Whether the user's copy is there (readable or not).
bool UserDyeFileExists();
// Writes the user's copy through a temporary name; false when it cannot. keepOldAside: the
// user's copy holds what the list in memory does not (rows that did not read, or a file that
// could not be read at all), so it is first moved aside as "<file>.corrupt-<n>" and nothing is
// written when that fails.
bool WriteUserDyeFile(const DyeFileContents& contents, bool keepOldAside = false);

// Colour to dye name, the first row of a colour winning (strict rows, non-empty names).
std::map<uint32_t, std::string> LoadDyeNameMap();
std::map<uint32_t, std::string> DyeNameMapFromText(const std::string& text);
