// RegistryStore: reading and atomically rewriting the key files of the SDK's registry stand-in.
#include "sdk/api/RegistryStore.h"

#include "sdk/api/camera/HexText.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <unistd.h>

namespace pelmora {
namespace {

// ReadEntries treats a key file larger than 16 MiB like a missing one and returns no entries.
constexpr std::uintmax_t kMaxKeyFileSize = 16u << 20;
// The limit counts the ".key" suffix. WriteEntries later appends ".tmp" and the process id, so 240
// leaves 15 bytes for that suffix where a file name may have 255.
constexpr size_t kMaxFileNameLength = 240;

// Escaping '%' along with the separators lets Unescape tell a literal percent from an escape:
// "a=5%" is stored as "a%3D5%25".
std::string Escape(std::string_view s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '%' || c == '=' || c == '\r' || c == '\n') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both hex digits must lie inside the text: "%41" passes with i = 0 and size 3, while "%4"
        // is rejected.
        if (i + 2 >= s.size())
            return std::nullopt;
        const int h = HexDigitValue(s[i + 1]), l = HexDigitValue(s[i + 2]);
        if (h < 0 || l < 0)
            return std::nullopt;
        out += static_cast<char>(h * 16 + l);
        i += 2;
    }
    return out;
}

// Folds ASCII letters only, independent of the locale, so the bytes of UTF-8 names pass through
// unchanged. ReadEntries, Query and Set must all fold this way, or lookups would miss stored
// entries.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Takes two digits per byte, so "0aff" gives 0x0A, 0xFF. An odd length or a non-hex character
// rejects the whole text; empty text is valid and gives no bytes.
std::optional<std::vector<uint8_t>> DecodeHex(std::string_view s) {
    if (s.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(s.size() / 2);
    for (size_t i = 0; i < s.size(); i += 2) {
        const int h = HexDigitValue(s[i]), l = HexDigitValue(s[i + 1]);
        if (h < 0 || l < 0)
            return std::nullopt;
        out.push_back(static_cast<uint8_t>(h * 16 + l));
    }
    return out;
}

std::optional<RegValue> ParsePayload(std::string_view p) {
    // Only the first colon separates the type from the payload, so sz text may itself contain
    // colons.
    const size_t colon = p.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    const std::string_view kind = p.substr(0, colon), body = p.substr(colon + 1);
    RegValue v;
    if (kind == "dword" || kind == "qword") {
        const size_t width = kind == "dword" ? 4 : 8;
        // Fewer digits than the full width are accepted, more are not, so n cannot overflow its 64
        // bits.
        if (body.empty() || body.size() > width * 2)
            return std::nullopt;
        uint64_t n = 0;
        for (char c : body) {
            const int d = HexDigitValue(c);
            if (d < 0)
                return std::nullopt;
            n = n * 16 + static_cast<uint64_t>(d);
        }
        v.type = width == 4 ? RegType::Dword : RegType::Qword;
        // The text has the highest digit first but the data is stored lowest byte first:
        // "dword:1f" becomes the bytes 1F 00 00 00.
        for (size_t i = 0; i < width; ++i)
            v.data.push_back(static_cast<uint8_t>(n >> (8 * i)));
        return v;
    }
    if (kind == "sz") {
        auto text = Unescape(body);
        if (!text)
            return std::nullopt;
        v.type = RegType::String;
        v.data.assign(text->begin(), text->end());
        return v;
    }
    if (kind == "hex") {
        auto bytes = DecodeHex(body);
        if (!bytes)
            return std::nullopt;
        v.type = RegType::Binary;
        v.data = std::move(*bytes);
        return v;
    }
    return std::nullopt;
}

std::string FormatPayload(const RegValue& v) {
    char buf[32];
    switch (v.type) {
    case RegType::Dword:
    case RegType::Qword: {
        uint64_t n = 0;
        // Reads at most 8 bytes, lowest first, and counts absent ones as zero: a Dword holding
        // only 34 12 is written as "dword:00001234".
        for (size_t i = 0; i < v.data.size() && i < 8; ++i)
            n |= static_cast<uint64_t>(v.data[i]) << (8 * i);
        if (v.type == RegType::Dword)
            std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(n));
        else
            std::snprintf(buf, sizeof buf, "qword:%016llx", static_cast<unsigned long long>(n));
        return buf;
    }
    case RegType::String:
        return "sz:" + Escape(std::string_view(reinterpret_cast<const char*>(v.data.data()),
                                               v.data.size()));
    // Binary leaves the switch for the hex loop below; empty data gives just "hex:", which
    // ParsePayload reads back as an empty Binary value.
    case RegType::Binary:
        break;
    }
    std::string out = "hex:";
    for (uint8_t b : v.data) {
        std::snprintf(buf, sizeof buf, "%02x", b);
        out += buf;
    }
    return out;
}

// Entries by lower-case name, each with the name as first written.
using Entries = std::map<std::string, std::pair<std::string, RegValue>>;

// Parses the whole file on each call. A missing file yields an empty map, the same result as a
// file without entries, and a line that fails to parse is skipped without affecting the others.
Entries ReadEntries(const std::filesystem::path& file) {
    Entries entries;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxKeyFileSize)
        return entries;
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // Accepts CRLF line endings; a carriage return that belongs to a name or text is stored as
        // %0D and so is not lost here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank and '#' lines do not enter the map, so a later Set does not write them back.
        if (line.empty() || line[0] == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        auto name = Unescape(std::string_view(line).substr(0, eq));
        auto value = ParsePayload(std::string_view(line).substr(eq + 1));
        // When names differ only in case, the later line replaces the earlier one, in spelling as
        // well as value.
        if (name && value)
            entries[Lower(*name)] = {*name, std::move(*value)};
    }
    return entries;
}

// Returns true only once the new content has taken the place of the old; on failure the existing
// key file is left as it was. Lines come out in the map's order, sorted by lower-case name.
bool WriteEntries(const std::filesystem::path& file, const Entries& entries) {
    std::ostringstream text;
    for (const auto& [key, entry] : entries)
        text << Escape(entry.first) << '=' << FormatPayload(entry.second) << '\n';
    const std::string body = text.str();
    // The temporary file sits in the same folder because a rename replaces the target in one step
    // only within one file system. The process id keeps two processes from writing to the same
    // temporary file.
    std::filesystem::path tmp = file;
    tmp += ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(body.data(), static_cast<std::streamsize>(body.size()));
        // Flushing before the check brings out errors, such as a full disk, that buffered output
        // would otherwise report only after the rename.
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace

std::string RegistryKeyFileName(std::string_view keyPath) {
    std::string out;
    for (size_t i = 0; i < keyPath.size(); ++i) {
        char c = keyPath[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (plain) {
            out += c;
        } else {
            char buf[4];
            // The cast keeps bytes above 0x7F from being sign-extended where char is signed, so
            // 0xC3 becomes "%C3". Separators are escaped too: "Soft\Cam" becomes "soft%5Ccam".
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        }
    }
    return out;
}

// A variable that is set but empty counts as unset, so the choice moves on to the next one.
std::filesystem::path UserRegistryRoot() {
    std::filesystem::path base;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        base = x;
    else if (const char* h = std::getenv("HOME"); h && *h)
        base = std::filesystem::path(h) / ".config";
    else
        base = "/tmp";
    return base / "pelmora" / "registry";
}

std::optional<RegistryKey> RegistryKey::Open(const std::filesystem::path& root,
                                             std::string_view keyPath, bool create) {
    if (keyPath.empty())
        return std::nullopt;
    const std::string name = RegistryKeyFileName(keyPath) + ".key";
    if (name.size() > kMaxFileNameLength)
        return std::nullopt;
    RegistryKey key(root / name);
    std::error_code ec;
    // Existence alone is enough here; the content is first parsed by a query or a Set.
    if (std::filesystem::exists(key.file_, ec))
        return key;
    if (!create)
        return std::nullopt;
    // The error code is not examined, because a folder that could not be created makes the write
    // below fail.
    std::filesystem::create_directories(root, ec);
    if (!WriteEntries(key.file_, {}))
        return std::nullopt;
    return key;
}

// Neither checks nor creates the file. Queries find nothing until it exists, and the first Set
// creates it, provided its folder is already there.
RegistryKey RegistryKey::AtFile(std::filesystem::path file) {
    return RegistryKey(std::move(file));
}

// Rereads the file instead of caching it, so each query sees changes made through other
// RegistryKey objects or processes.
std::optional<RegValue> RegistryKey::Query(std::string_view name) const {
    Entries entries = ReadEntries(file_);
    auto it = entries.find(Lower(name));
    if (it == entries.end())
        return std::nullopt;
    return it->second.second;
}

// The type must match exactly: a Qword yields nothing even if its value would fit in 32 bits.
std::optional<uint32_t> RegistryKey::QueryDword(std::string_view name) const {
    auto v = Query(name);
    if (!v || v->type != RegType::Dword || v->data.size() != 4)
        return std::nullopt;
    return static_cast<uint32_t>(v->data[0]) | static_cast<uint32_t>(v->data[1]) << 8 |
           static_cast<uint32_t>(v->data[2]) << 16 | static_cast<uint32_t>(v->data[3]) << 24;
}

std::optional<std::string> RegistryKey::QueryString(std::string_view name) const {
    auto v = Query(name);
    if (!v || v->type != RegType::String)
        return std::nullopt;
    return std::string(v->data.begin(), v->data.end());
}

// Changes one value by reading all entries, replacing one and rewriting the file, so its cost
// grows with the size of the key.
bool RegistryKey::Set(std::string_view name, RegType type, std::span<const uint8_t> data) {
    Entries entries = ReadEntries(file_);
    RegValue v;
    v.type = type;
    v.data.assign(data.begin(), data.end());
    // Setting "gain" after "Gain" leaves a single entry, now spelled "gain", and may also change
    // its type.
    entries[Lower(name)] = {std::string(name), std::move(v)};
    return WriteEntries(file_, entries);
}

bool RegistryKey::SetDword(std::string_view name, uint32_t value) {
    // Lowest byte first, the order QueryDword and FormatPayload expect: 0x12345678 is passed as 78
    // 56 34 12 and stored as "dword:12345678".
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Set(name, RegType::Dword, b);
}

} // namespace pelmora
