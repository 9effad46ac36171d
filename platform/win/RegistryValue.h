// A typed registry value: the type code and its raw little-endian bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Type codes keep their Windows numbers so that stored files and callers agree on them.
enum RegType : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_QWORD = 11,
};

// A value as the store keeps it. Strings are UTF-16LE bytes with a terminating zero
// character, as a reader of the raw bytes of REG_SZ expects.
struct RegistryValue {
    uint32_t type = REG_NONE;
    QByteArray data;

    static RegistryValue fromDword(uint32_t v);
    static RegistryValue fromQword(uint64_t v);
    static RegistryValue fromString(const QString& s);
    static RegistryValue fromBinary(const QByteArray& bytes);

    // Each returns nothing when the type differs or the size does not fit the type.
    std::optional<uint32_t> toDword() const;
    std::optional<uint64_t> toQword() const;
    std::optional<QString> toString() const;

    bool operator==(const RegistryValue&) const = default;
};
