// Implcfg: option parsing, typed lookups with registry fallback, and the backends' load and dump.
#include "sdk/api/camera/Implcfg.h"

// The JSON reader includes the old bind header; its placeholders stay global as it expects.
#define BOOST_BIND_GLOBAL_PLACEHOLDERS

#include "sdk/platform/HResult.h"
#include "sdk/api/AtomicFile.h"
#include "sdk/api/LibraryIdentity.h"
#include "sdk/api/Log.h"
#include "sdk/api/PrivateFlags.h"
#include "sdk/api/TextConvert.h"
#include "sdk/api/camera/HexText.h"
#include "sdk/api/camera/SettingsBlob.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/json_parser.hpp>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>
#include <sstream>

using namespace pelmora;
namespace pt = boost::property_tree;

namespace {

// Settings files above this size are taken as unreadable.
constexpr std::uintmax_t kMaxSettingsFileSize = 16u << 20;

// Converts only when the entire text is a decimal number: "5a", " 5" and "+5" all give nothing.
// The value is parsed in 64 bits and then checked against T, so an out-of-range number is refused
// and not wrapped.
template <typename T> std::optional<T> WholeNumber(const std::string& text) {
    if (text.empty())
        return std::nullopt;
    int64_t v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || ptr != last)
        return std::nullopt;
    // Packed 32-bit words are written signed and read unsigned: a negative text
    // of 32 bits reads as its two's complement.
    if constexpr (std::is_same_v<T, uint32_t>) {
        // "-1" read as uint32_t gives 4294967295. "-2147483649" does not fit 32 bits and is
        // refused by the range check below.
        if (v < 0 && v >= std::numeric_limits<int32_t>::min())
            return static_cast<uint32_t>(static_cast<int32_t>(v));
    }
    // The casts are right for types whose limits fit int64_t; uint64_t would not, as its maximum
    // would turn into -1.
    if (v < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(v);
}

// The leading decimal digits of an address; 0 when there are none or they overflow.
uint32_t DecimalAddress(const std::string& text) {
    uint64_t v = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + static_cast<uint64_t>(text[i] - '0');
        // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // cannot overflow 64 bits. "4096abc" gives 4096.
        if (v > 0xFFFFFFFFu)
            return 0;
    }
    return static_cast<uint32_t>(v);
}

bool EndsWithJson(const std::string& path) {
    const size_t dot = path.rfind('.');
    // Looks at the last dot of the whole path. The lambda below takes unsigned char because
    // tolower is undefined for negative values other than EOF.
    if (dot == std::string::npos)
        return false;
    std::string ext = path.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".json";
}

// Reports a missing or oversized file with the parser's own exception type, so that the caller's
// one handler covers these and malformed content alike.
void ReadSettingsFile(const std::string& path, bool json, pt::ptree& tree) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        throw pt::file_parser_error("cannot open file", path, 0);
    if (size > kMaxSettingsFileSize)
        throw pt::file_parser_error("file too large", path, 0);
    if (json)
        pt::read_json(path, tree);
    else
        pt::read_ini(path, tree);
}

// The boost writers throw when they cannot express the tree or the stream fails, so callers run
// this inside a try block.
std::string TreeText(const pt::ptree& tree, bool json) {
    std::ostringstream os;
    if (json)
        pt::write_json(os, tree, true);
    else
        pt::write_ini(os, tree);
    return os.str();
}

} // namespace

std::string OptionText(std::u16string_view options) {
    std::string text = Utf8(options);
    if (text.size() < kOptionTextBufferSize)
        return text;
    // Too long for the buffer: keep whole tokens only, so that a cut never
    // turns a path or key into another one.
    const size_t cut = text.rfind(';', kOptionTextBufferSize - 1);
    // The separator found is at index 4095 at the latest, so at most 4095 bytes are kept. When the
    // first token alone is too long there is no separator to cut at, and no options remain.
    return cut == std::string::npos ? std::string() : text.substr(0, cut);
}

// The path is relative to the user root that OpenBackend passes. With the application name in it,
// two applications keep separate settings for the same camera.
std::string DefaultRegistryKey(std::u16string_view cameraKey) {
    return "Software\\" + Utf8(kBrandCompany) + "\\" + ApplicationName() + "\\" + Utf8(cameraKey);
}

Implcfg::Implcfg(std::u16string_view key, std::u16string_view options) : cameraKey(key) {
    if (options.empty())
        return;
    const std::string text = OptionText(options);
    if (TraceOn() && text.size() < Utf8(options).size())
        LogPrintf("%s: option string cut to %zu bytes", "Implcfg", text.size());
    parse(text);
    // For an update the backend letter and parameter are still set, but no tree exists, so dump
    // returns HrInvalidArg and stored settings stay untouched.
    if (!updateFw)
        OpenBackend();
}

// Later tokens override earlier ones, and unknown keys are passed over. Fields that no token names
// keep their values, so a second call adds to the first.
void Implcfg::parse(std::string_view options) {
    size_t start = 0;
    while (start <= options.size()) {
        size_t end = options.find(';', start);
        if (end == std::string_view::npos)
            end = options.size();
        const std::string_view token = options.substr(start, end - start);
        // Moved on before the checks below, so that a skipped token cannot stall the loop. After
        // the last token start is past the size, which ends it.
        start = end + 1;
        if (token.empty())
            continue;
        const size_t eq = token.find('=');
        if (eq != std::string_view::npos && token.find('=', eq + 1) != std::string_view::npos)
            continue; // more than one '=': the token is ignored as a whole
        const std::string_view key = token.substr(0, eq);
        const bool hasValue = eq != std::string_view::npos;
        const std::string_view value = hasValue ? token.substr(eq + 1) : std::string_view();
        if (key == "eeprom" || key == "ini" || key == "json" || key == "registry") {
            // The first letters of the four names differ, so one letter is enough to tell the
            // backends apart in OpenBackend, init and dump.
            backend = key[0];
            // "ini=a;json=b" leaves 'j' with "b", but "ini=a;json" leaves 'j' with "a": a bare
            // name keeps the earlier parameter, while "json=" empties it.
            if (hasValue)
                backendParam = std::string(value);
            if (TraceOn())
                LogPrintf("%s: %c, %s", "parse", backend, backendParam.c_str());
        } else if (key == "wb" && hasValue) {
            if (value == "temptint")
                wbTempTint = true;
            else if (value == "rgb")
                wbTempTint = false;
            if (TraceOn())
                LogPrintf("%s: temptint = %s", "parse", wbTempTint ? "true" : "false");
        } else if (key == "ae" && hasValue) {
            // Only the exact text "false" has an effect; no token turns the flag on again.
            if (value == "false")
                autoExposure = false;
        } else if (key == "updatefw") {
            // The updater reopens a camera with a bare ";updatefw" token.
            updateFw = true;
        } else if (key == "god") {
            god = true;
        }
        if (end == options.size())
            break;
    }
}

void Implcfg::OpenBackend() {
    switch (backend) {
    case 'e':
    case 'i':
    case 'j':
        if (TraceOn())
            LogPrintf("%s: %c, %s", "Implcfg", backend, backendParam.c_str());
        if (backend == 'e') {
            // Starts empty; init fills it once the camera can be read.
            tree.emplace();
        } else if (!backendParam.empty()) {
            // Created before the read, so that a missing or broken file still gives a usable empty
            // tree, which dump can later write to that path. Without a path there is no tree at
            // all.
            tree.emplace();
            try {
                ReadSettingsFile(backendParam, backend == 'j', *tree);
            } catch (const std::exception& e) {
                if (TraceOn())
                    LogPrintf("%s: ex = %s, %c, %s", "Implcfg", e.what(), backend,
                              backendParam.c_str());
                // Drops whatever was stored before the error, so that half a file is never used.
                tree->clear();
            }
        }
        break;
    case 'r': {
        if (TraceOn())
            LogPrintf("%s: %c, %s", "Implcfg", backend, backendParam.c_str());
        const std::string sub = backendParam.empty() ? DefaultRegistryKey(cameraKey) : backendParam;
        registryKey = RegistryKey::Open(UserRegistryRoot(), sub, true);
        // Nothing is loaded here. Values come in one by one as getters ask for them, so
        // dump_to_registry writes back just the keys that were read or put.
        if (registryKey)
            tree.emplace();
        break;
    }
    default:
        break;
    }
}

template <typename T, typename Fit> std::optional<T> Implcfg::Lookup(const char* key, Fit fit) {
    if (!tree || key == nullptr)
        return std::nullopt;
    try {
        // The property tree takes a '.' in a key as a path separator, so keys must have none to
        // stay on the top level, the one level dump_to_registry walks.
        if (auto text = tree->get_optional<std::string>(key)) {
            if (auto v = WholeNumber<T>(*text))
                return fit(*v);
        }
        if (registryKey) {
            if (auto dword = registryKey->QueryDword(key)) {
                // The DWORD is cut to T before the fit: 300 read as uint8_t becomes 44 and is then
                // clamped. The text "300" in the tree would not convert at all.
                const T v = fit(static_cast<T>(*dword));
                // Kept in the tree, so that the next read needs no registry access and a dump
                // includes the value.
                tree->put(key, std::to_string(v));
                return v;
            }
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

uint32_t Implcfg::GetUInt(const char* key, uint32_t def) {
    return Lookup<uint32_t>(key, [](uint32_t v) { return v; }).value_or(def);
}

int32_t Implcfg::GetPlainInt(const char* key, int32_t def) {
    return Lookup<int32_t>(key, [](int32_t v) { return v; }).value_or(def);
}

uint8_t Implcfg::GetUChar(const char* key) {
    return Lookup<uint8_t>(key, [](uint8_t v) { return v; }).value_or(0);
}

// Clamps a stored value only; the default is returned as given, even outside the range. As with
// the other range getters, min must not exceed max, which std::clamp requires.
uint8_t Implcfg::GetRangeUChar(const char* key, uint8_t def, uint8_t min, uint8_t max) {
    return Lookup<uint8_t>(key, [&](uint8_t v) { return std::clamp(v, min, max); }).value_or(def);
}

uint16_t Implcfg::GetRangeUShort(const char* key, uint16_t def, uint16_t min, uint16_t max) {
    return Lookup<uint16_t>(key, [&](uint16_t v) { return std::clamp(v, min, max); }).value_or(def);
}

uint32_t Implcfg::GetRangeUInt(const char* key, uint32_t def, uint32_t min, uint32_t max) {
    return Lookup<uint32_t>(key, [&](uint32_t v) { return std::clamp(v, min, max); }).value_or(def);
}

int32_t Implcfg::GetRangeInt(const char* key, int32_t def, int32_t min, int32_t max) {
    return Lookup<int32_t>(key, [&](int32_t v) { return std::clamp(v, min, max); }).value_or(def);
}

int32_t Implcfg::GetInt(const char* key, int32_t def) {
    return GetRangeInt(key, def, 0, 10000000);
}

// Unlike the range getters it refuses a value outside the limits and does not clamp it. On false
// the output is left untouched; a null output just tests the value.
bool Implcfg::GetInRangeUInt(const char* key, uint32_t* out, uint32_t min, uint32_t max) {
    auto v = Lookup<uint32_t>(key, [](uint32_t x) { return x; });
    if (!v || *v < min || *v > max)
        return false;
    if (out)
        *out = *v;
    return true;
}

// Reads a signed 16-bit number, so "-5" gives 0 and the text "40000" does not convert. The cast of
// max is reached only when max is below x, hence below 32767, and cannot overflow.
uint16_t Implcfg::GetHeat(uint16_t def, uint16_t max) {
    auto v = Lookup<int16_t>("Heat", [&](int16_t x) -> int16_t {
        if (x < 0)
            return 0;
        return x > static_cast<int32_t>(max) ? static_cast<int16_t>(max) : x;
    });
    return v ? static_cast<uint16_t>(*v) : def;
}

std::vector<uint8_t> Implcfg::GetBlob(const char* key) {
    if (!tree || key == nullptr)
        return {};
    try {
        // A text in the tree wins over the registry, whatever it decodes to.
        if (auto text = tree->get_optional<std::string>(key))
            return DecodeHexText(*text);
        if (registryKey) {
            if (auto value = registryKey->Query(key)) {
                // Cached as hex text, the form in which PutBlob stores and dump_to_registry
                // recognises binary values.
                tree->put(key, EncodeHexText(value->data.data(), value->data.size()));
                return value->data;
            }
        }
    } catch (const std::exception&) {
    }
    return {};
}

// All putters end here. The change stays in memory until one of the dump methods writes it, and a
// failure to store it is not reported.
void Implcfg::PutText(const char* key, const std::string& text) {
    if (!tree || key == nullptr)
        return;
    try {
        tree->put(key, text);
    } catch (const std::exception&) {
    }
}

void Implcfg::PutUInt(const char* key, uint32_t v) {
    PutText(key, std::to_string(v));
}
void Implcfg::PutInt(const char* key, int32_t v) {
    PutText(key, std::to_string(v));
}
void Implcfg::PutUShort(const char* key, uint16_t v) {
    PutText(key, std::to_string(v));
}
void Implcfg::PutUChar(const char* key, uint8_t v) {
    PutText(key, std::to_string(v));
}

void Implcfg::PutBlob(const char* key, const uint8_t* data, size_t length) {
    if (data == nullptr)
        length = 0;
    PutText(key, EncodeHexText(data, length));
}

void Implcfg::PutPrecise(uint32_t value, uint32_t index, int flag) {
    // Any non-zero flag selects "A": flag 1 with index 2 gives "PreciseA2", flag 0 gives
    // "PreciseB2".
    const std::string key = std::string("Precise") + (flag ? "A" : "B") + std::to_string(index);
    PutUInt(key.c_str(), value);
}

void Implcfg::PutLevelRange(uint16_t mode, const uint16_t* low, const uint16_t* high) {
    PutUShort("LevelRange", mode);
    // Without both limit arrays only the mode is stored, and limits put earlier stay as they are.
    if (low == nullptr || high == nullptr)
        return;
    uint32_t packedLow = 0, packedHigh = 0;
    for (int i = 0; i < 4; ++i) {
        // Entry 0 goes into the lowest byte: 16, 32, 48, 64 pack to 0x40302010. Only the low 8
        // bits of an entry count, so 256 packs as 0.
        packedLow |= static_cast<uint32_t>(low[i] & 0xFF) << (8 * i);
        packedHigh |= static_cast<uint32_t>(high[i] & 0xFF) << (8 * i);
    }
    // Stored signed, so four limits of 255 are written as "-1"; GetUInt reads that back as
    // 0xFFFFFFFF through WholeNumber.
    PutInt("LevelRangeLow", static_cast<int32_t>(packedLow));
    PutInt("LevelRangeHigh", static_cast<int32_t>(packedHigh));
}

void Implcfg::init(EepromAccess& camera) {
    if (TraceOn())
        LogPrintf("%s: %c, %s", "init", backend ? backend : ' ', backendParam.c_str());
    if (!tree || backend != 'e')
        return;
    const uint32_t address = DecimalAddress(backendParam);
    uint8_t header[kSettingsBlobHeaderSize] = {};
    // A short read counts as a failure too. Every return before the ini parse leaves the tree as
    // it was.
    if (camera.ReadEeprom(address, header, sizeof header) != static_cast<int32_t>(sizeof header))
        return;
    const auto h = ParseSettingsBlobHeader(header, sizeof header);
    // Added in 64 bits, so that the sum cannot wrap: the blob may end exactly at 4 GiB but not
    // beyond. This also keeps the 32-bit address of the second read from wrapping.
    if (!h || uint64_t{address} + kSettingsBlobHeaderSize + h->compressedLength > 0x100000000ull)
        return;
    std::vector<uint8_t> packed(h->compressedLength);
    if (camera.ReadEeprom(address + kSettingsBlobHeaderSize, packed.data(), h->compressedLength) !=
        static_cast<int32_t>(h->compressedLength))
        return;
    const auto text = UnpackSettingsText(*h, packed.data(), packed.size());
    if (!text)
        return;
    try {
        std::istringstream in(*text);
        // Parsed into a separate tree, which replaces the current one only when the whole text was
        // read.
        pt::ptree loaded;
        pt::read_ini(in, loaded);
        *tree = std::move(loaded);
    } catch (const std::exception&) {
        tree->clear();
    }
}

HRESULT Implcfg::dump(EepromAccess* camera) {
    if (TraceOn())
        LogPrintf("%s: %c, %s", "dump", backend ? backend : ' ', backendParam.c_str());
    if (!tree)
        return HrInvalidArg;
    // The EEPROM is the one backend that needs the camera, so a null camera matters only here.
    if (backend == 'e')
        return camera ? dump_to_eeprom(*camera) : HrInvalidArg;
    if (registryKey) {
        dump_to_registry();
        return HrOk;
    }
    if ((backend == 'i' || backend == 'j') && !backendParam.empty()) {
        std::string error;
        try {
            // The writer returns an error text, empty on success. Exceptions are turned into the
            // same form, so one check below covers both.
            error = WriteFileAtomic(backendParam, TreeText(*tree, backend == 'j'));
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty())
            return HrOk;
        if (TraceOn())
            LogPrintf("%s: ex = %s", "dump", error.c_str());
        return HrInvalidArg;
    }
    return HrInvalidArg;
}

// Works with any backend and leaves the backend's own choice alone. Without a tree it writes an
// empty one. The format follows the file name here, while dump goes by the backend letter.
HRESULT Implcfg::dump_to_file(const std::string& path) {
    if (TraceOn())
        LogPrintf("%s: %s", "dump_to_file", path.c_str());
    std::string error;
    try {
        error = WriteFileAtomic(path, TreeText(tree ? *tree : pt::ptree(), EndsWithJson(path)));
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (error.empty())
        return HrOk;
    if (TraceOn())
        LogPrintf("%s: ex = %s", "dump_to_file", error.c_str());
    return HrFail;
}

HRESULT Implcfg::dump_to_eeprom(EepromAccess& camera) {
    std::string text;
    try {
        text = TreeText(tree ? *tree : pt::ptree(), false);
    } catch (const std::exception& e) {
        if (TraceOn())
            LogPrintf("%s: ex = %s", "dump_to_eeprom", e.what());
        text.clear();
    }
    // An empty tree gives an empty ini text, so this returns before any write and the EEPROM keeps
    // its content.
    if (text.empty())
        return HrFail;
    // Read from the parameter just as in init, so that the blob is written where init looks for
    // it. No leading digits mean address 0.
    const uint32_t address = DecimalAddress(backendParam);
    const std::vector<uint8_t> blob = PackSettingsText(text);
    if (blob.empty() || uint64_t{address} + blob.size() > 0x100000000ull)
        return HrFail;
    return camera.WriteEeprom(address, blob.data(), static_cast<uint32_t>(blob.size()));
}

void Implcfg::dump_to_registry() {
    if (!tree || !registryKey)
        return;
    for (const auto& [name, child] : *tree) {
        const std::string& text = child.data();
        // A value with empty text is skipped, which leaves an existing registry value as it is.
        if (text.empty())
            continue;
        // A leading 'x' marks hex text, which goes out as binary; other text is written only if it
        // is a whole number.
        if (text[0] == 'x') {
            const std::vector<uint8_t> bytes = DecodeHexText(text);
            registryKey->Set(name, RegType::Binary, bytes);
        } else if (auto v = WholeNumber<int64_t>(text);
                   v && *v >= std::numeric_limits<int32_t>::min() && *v <= 0xFFFFFFFFll) {
            // The accepted range covers signed and unsigned 32-bit numbers: "-1" and "4294967295"
            // both become the DWORD 0xFFFFFFFF, and the type of the later getter decides how it
            // reads.
            registryKey->SetDword(name, static_cast<uint32_t>(*v));
        }
    }
}
