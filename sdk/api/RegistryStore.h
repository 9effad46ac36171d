// RegistryStore: the SDK's own typed key/value store standing in for registry keys, one file a key.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Value types with their registry numbers.
enum class RegType : uint32_t { String = 1, Binary = 3, Dword = 4, Qword = 11 };

struct RegValue {
    RegType type = RegType::Binary;
    std::vector<uint8_t> data; // Dword: 4 bytes little-endian; Qword: 8; String: 8-bit text
};

// One key. A key file holds lines "name=type:payload" (dword:%08x, qword:%016x,
// sz:text, hex:bytes); names and text escape '%', '=', CR and LF as %XX. Every
// change rewrites the file through a temporary name, so a reader never sees half
// of it.
class RegistryKey {
public:
    // The key of a key path below a root folder (the path is the caller's
    // choice: it becomes one escaped file name and never leaves the root).
    // Nothing when the key does not exist and create is false, or when the path
    // is empty or too long for a file name.
    static std::optional<RegistryKey> Open(const std::filesystem::path& root,
                                           std::string_view keyPath, bool create);
    // A key kept in the given file (the system settings file).
    static RegistryKey AtFile(std::filesystem::path file);

    std::optional<RegValue> Query(std::string_view name) const;
    std::optional<uint32_t> QueryDword(std::string_view name) const;
    std::optional<std::string> QueryString(std::string_view name) const;
    bool Set(std::string_view name, RegType type, std::span<const uint8_t> data);
    bool SetDword(std::string_view name, uint32_t value);

    const std::filesystem::path& file() const { return file_; }

private:
    explicit RegistryKey(std::filesystem::path file) : file_(std::move(file)) {}
    std::filesystem::path file_;
};

// The file name of a key path: ASCII letters folded to lower case (key names
// ignore case), every byte outside [a-z0-9_-] written as %XX.
std::string RegistryKeyFileName(std::string_view keyPath);

// Root of the per-user keys: $XDG_CONFIG_HOME (else $HOME/.config) + "/pelmora/registry".
std::filesystem::path UserRegistryRoot();

} // namespace pelmora
