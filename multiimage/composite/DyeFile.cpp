// The ".dye" list: parsing, writing through a temporary name, and the colour-to-name map.
#include "multiimage/composite/DyeFile.h"

#include "platform/win/RegistryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace {

// Turns the text of a dye list into rows and back, and finds, reads and replaces the files that
// hold it. Reading goes from the installed places through the whole file's text to ParseDyeFile,
// which sorts lines into header, dye, end row or skipped; writing formats the rows and puts the
// finished file in place by renaming. The two paths are the shared state, kept under a mutex.
// Until InstallDyeFilePlaces has set them both are empty, so reads find nothing and writes fail.
std::mutex placesMutex;
DyeFilePlaces places;

constexpr std::uintmax_t MaxDyeFileBytes = 16u << 20;

// One line without its CR LF (or LF); false at the end of the text.
bool NextLine(const std::string& text, size_t& at, std::string& line)
{
    // A text ending in a line break gives no extra empty line. The >= also covers at standing one
    // past the end, where a last line without a break leaves it.
    if (at >= text.size())
        return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos)
        end = text.size();
    line.assign(text, at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

// A decimal integer as the C library reads "%d": leading blanks, sign, digits.
bool ReadNumber(const std::string& line, size_t& at, int32_t& value)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    const char* begin = line.c_str() + at;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(begin, &end, 10);
    // strtol reports overflow through errno, which is why it is cleared first; the INT32 tests
    // matter where long has 64 bits, so 3000000000 is refused with either width.
    if (end == begin || errno == ERANGE || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    at += size_t(end - begin);
    return true;
}

// Cuts a name to the bytes a row holds without splitting a UTF-8 sequence.
std::string CutName(std::string name)
{
    if (name.size() <= MaxDyeNameBytes)
        return name;
    size_t cut = MaxDyeNameBytes;
    // name[cut] is the first byte dropped. If it continues a character, the cut moves back to that
    // character's lead byte, so a two-byte character at bytes 197 and 198 goes whole and 197 bytes
    // remain.
    while (cut > 0 && (uint8_t(name[cut]) & 0xC0) == 0x80)
        --cut;
    name.resize(cut);
    return name;
}

enum class RowResult { Dye, NotADye, End };

RowResult ParseRow(const std::string& line, DyeRowRule rule, DyeRow& row)
{
    size_t at = 0;
    int32_t v[5];
    for (int i = 0; i < 5; ++i)
        if (!ReadNumber(line, at, v[i]))
            return RowResult::NotADye;
    // Tested before the colour check below, which would otherwise turn the end row into a line
    // that is no dye.
    if (std::all_of(std::begin(v), std::end(v), [](int32_t n) { return n == -1; }))
        return RowResult::End;
    if (v[2] == -1 || v[3] == -1 || v[4] == -1)
        return RowResult::NotADye;
    if (rule == DyeRowRule::Strict) {
        for (int i = 0; i < 2; ++i)
            if (v[i] < MinDyeWavelength || v[i] > MaxDyeWavelength)
                return RowResult::NotADye;
    } else if (v[0] == -1 || v[1] == -1) {
        return RowResult::NotADye;
    }
    row.emission = v[0];
    row.excitation = v[1];
    row.red = v[2];
    row.green = v[3];
    row.blue = v[4];
    // The name follows the tab after the fifth number.
    if (at < line.size() && line[at] == '\t')
        ++at;
    // Only one tab is taken off, so further blanks stay in the name. For 520, 490, 0, 255, 0 and
    // FITC parted by tabs the row gets emission 520, excitation 490, pure green and the name FITC.
    row.name = CutName(line.substr(std::min(at, line.size())));
    return RowResult::Dye;
}

} // namespace

DyeFileContents ParseDyeFile(const std::string& text, DyeRowRule rule)
{
    DyeFileContents out;
    size_t at = 0;
    std::string line;
    int number = 0;
    bool ended = false;
    while (NextLine(text, at, line)) {
        ++number;
        DyeRow row;
        const RowResult result = ParseRow(line, rule, row);
        // Decided before the blank-line test, so an empty first line is kept as an empty header.
        // Five -1 on the first line are a header too and do not end the list.
        if (number == 1) {
            // A header is free text; a line that is a whole dye row with a name is a dye.
            if (result != RowResult::Dye || row.name.empty()) {
                out.header = line;
                out.hasHeader = true;
                continue;
            }
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // A row that does not read costs only itself: the dyes after it are still the user's.
        if (ended || result == RowResult::NotADye)
            out.skipped.push_back({number, line});
        else if (result == RowResult::End)
            ended = true;
        else
            out.rows.push_back(std::move(row));
    }
    return out;
}

std::string DefaultDyeHeader()
{
    return "Emission\tExcitation\tRed\tGreen\tBlue\tName";
}

std::string FormatDyeFile(const DyeFileContents& contents)
{
    std::string out = contents.hasHeader ? contents.header : DefaultDyeHeader();
    out += "\r\n";
    char numbers[80];
    for (const DyeRow& r : contents.rows) {
        std::snprintf(numbers, sizeof numbers, "%d\t%d\t%d\t%d\t%d\t", r.emission, r.excitation,
                      r.red, r.green, r.blue);
        out += numbers;
        out += CutName(r.name);
        out += "\r\n";
    }
    out += "-1\t-1\t-1\t-1\t-1";
    return out;
}

void InstallDyeFilePlaces(DyeFilePlaces p)
{
    std::lock_guard lock(placesMutex);
    places = std::move(p);
}

DyeFilePlaces TheDyeFilePlaces()
{
    std::lock_guard lock(placesMutex);
    return places;
}

namespace {

std::optional<std::string> ReadWhole(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size > MaxDyeFileBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    // An empty file puts nothing in and sets the fail bit of text, not of in, so it gives an empty
    // string rather than nullopt.
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return std::move(text).str();
}

} // namespace

bool DyeFileExists()
{
    const DyeFilePlaces p = TheDyeFilePlaces();
    std::error_code ec;
    return (!p.user.empty() && std::filesystem::is_regular_file(p.user, ec)) ||
           (!p.program.empty() && std::filesystem::is_regular_file(p.program, ec));
}

std::optional<std::string> ReadDyeFileText(bool programOnly, bool* fromUserCopy)
{
    const DyeFilePlaces p = TheDyeFilePlaces();
    // Cleared first so that the caller's flag is defined on every way out. A user's copy that is
    // there but does not read falls through to the program's copy with the flag still false.
    if (fromUserCopy)
        *fromUserCopy = false;
    if (!programOnly)
        if (auto text = ReadWhole(p.user)) {
            if (fromUserCopy)
                *fromUserCopy = true;
            return text;
        }
    return ReadWhole(p.program);
}

bool UserDyeFileExists()
{
    const DyeFilePlaces p = TheDyeFilePlaces();
    std::error_code ec;
    return !p.user.empty() && std::filesystem::exists(p.user, ec);
}

bool WriteUserDyeFile(const DyeFileContents& contents, bool keepOldAside)
{
    const DyeFilePlaces p = TheDyeFilePlaces();
    if (p.user.empty())
        return false;
    if (keepOldAside && UserDyeFileExists() && !SetAsideCorruptFile(QString::fromStdString(p.user)))
        return false;
    const std::string temporary = p.user + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        const std::string text = FormatDyeFile(contents);
        out.write(text.data(), std::streamsize(text.size()));
        // Flushing before the test brings out write errors, such as a full disk, before the
        // rename. The end of the block then closes the stream, so the temporary is no longer open
        // when it is renamed.
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, p.user, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

std::map<uint32_t, std::string> DyeNameMapFromText(const std::string& text)
{
    std::map<uint32_t, std::string> map;
    for (const DyeRow& row : ParseDyeFile(text, DyeRowRule::Strict).rows)
        if (!row.name.empty())
            map.emplace(row.colour(), row.name);
    return map;
}

std::map<uint32_t, std::string> LoadDyeNameMap()
{
    const std::optional<std::string> text = ReadDyeFileText(false);
    return text ? DyeNameMapFromText(*text) : std::map<uint32_t, std::string>{};
}
