// Implcfg: the per-camera settings store: option string, typed accessors and four backends.
#pragma once

#include "sdk/api/RegistryStore.h"
#include "sdk/api/camera/EepromAccess.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The option string is converted to 8-bit text in a buffer of this size.
constexpr size_t kOptionTextBufferSize = 4096;

// Settings live in one flat tree of text values; the option string names the
// backend it comes from and goes back to: the camera EEPROM, an ini or JSON
// file, or a registry key. Without a backend there is no tree: getters return
// their defaults and putters do nothing.
class Implcfg {
public:
    using HRESULT = pelmora::HRESULT;

    // Parses a non-empty option string, then opens its backend unless the
    // camera was opened to update its firmware.
    Implcfg(std::u16string_view cameraKey, std::u16string_view options);
    Implcfg(const Implcfg&) = delete;
    Implcfg& operator=(const Implcfg&) = delete;

    // Applies the tokens of 8-bit option text from left to right.
    void parse(std::string_view options);

    // EEPROM backend: loads the tree from the camera's EEPROM.
    void init(pelmora::EepromAccess& camera);
    // Writes the tree back to the backend it came from.
    HRESULT dump(pelmora::EepromAccess* camera);
    // Writes the tree to a file: JSON when the name ends in ".json" (any case), else ini.
    HRESULT dump_to_file(const std::string& path);
    HRESULT dump_to_eeprom(pelmora::EepromAccess& camera);
    void dump_to_registry();

    uint32_t GetUInt(const char* key, uint32_t def);
    int32_t GetPlainInt(const char* key, int32_t def);
    uint8_t GetUChar(const char* key);
    uint8_t GetRangeUChar(const char* key, uint8_t def, uint8_t min, uint8_t max);
    uint16_t GetRangeUShort(const char* key, uint16_t def, uint16_t min, uint16_t max);
    uint32_t GetRangeUInt(const char* key, uint32_t def, uint32_t min, uint32_t max);
    int32_t GetRangeInt(const char* key, int32_t def, int32_t min, int32_t max);
    // A fraction of the frame in units of 1e-7, clamped to 0..10000000.
    int32_t GetInt(const char* key, int32_t def);
    bool GetInRangeUInt(const char* key, uint32_t* out, uint32_t min, uint32_t max);
    uint16_t GetHeat(uint16_t def, uint16_t max);
    std::vector<uint8_t> GetBlob(const char* key);

    void PutUInt(const char* key, uint32_t value);
    void PutInt(const char* key, int32_t value);
    void PutUShort(const char* key, uint16_t value);
    void PutUChar(const char* key, uint8_t value);
    void PutBlob(const char* key, const uint8_t* data, size_t length);
    void PutPrecise(uint32_t value, uint32_t index, int flag);
    void PutLevelRange(uint16_t mode, const uint16_t* low, const uint16_t* high);

    std::u16string cameraKey;
    std::string backendParam;
    char backend = 0;
    bool wbTempTint = true;
    bool autoExposure = true;
    bool rawMode = false;
    bool updateFw = false;
    bool god = false;
    std::optional<boost::property_tree::ptree> tree;
    std::optional<pelmora::RegistryKey> registryKey;

private:
    void OpenBackend();
    // Steps shared by the number getters: the tree's text when it converts, else
    // a 4-byte DWORD of the registry truncated by `fit`, stored back into the tree.
    template <typename T, typename Fit> std::optional<T> Lookup(const char* key, Fit fit);
    void PutText(const char* key, const std::string& text);
};

// The settings key of the registry backend when the option string names none.
std::string DefaultRegistryKey(std::u16string_view cameraKey);

// The 8-bit option text: whole tokens only, cut before the first token that
// would not fit the 4096-byte buffer.
std::string OptionText(std::u16string_view options);
