// Conversions between typed registry values and their stored bytes.
#include "platform/win/RegistryValue.h"

#include <QtEndian>

// Values are kept as a type code plus bytes in fixed little-endian order, so the stored form is
// the same on any host. The to functions check the type code and the byte count before decoding,
// and give nothing on a mismatch instead of converting between types.
RegistryValue RegistryValue::fromDword(uint32_t v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return {REG_DWORD, b};
}

RegistryValue RegistryValue::fromQword(uint64_t v) {
    QByteArray b(8, '\0');
    qToLittleEndian(v, b.data());
    return {REG_QWORD, b};
}

RegistryValue RegistryValue::fromString(const QString& s) {
    // The extra zero-filled unit is the terminator: "ab" takes (2 + 1) * 2 = 6 bytes, an empty
    // string 2.
    QByteArray b(qsizetype(s.size() + 1) * 2, '\0');
    for (qsizetype i = 0; i < s.size(); ++i)
        qToLittleEndian(s.at(i).unicode(), b.data() + i * 2);
    return {REG_SZ, b};
}

RegistryValue RegistryValue::fromBinary(const QByteArray& bytes) {
    return {REG_BINARY, bytes};
}

std::optional<uint32_t> RegistryValue::toDword() const {
    if (type != REG_DWORD || data.size() != 4)
        return std::nullopt;
    return qFromLittleEndian<uint32_t>(data.constData());
}

std::optional<uint64_t> RegistryValue::toQword() const {
    if (type != REG_QWORD || data.size() != 8)
        return std::nullopt;
    return qFromLittleEndian<uint64_t>(data.constData());
}

std::optional<QString> RegistryValue::toString() const {
    // An odd byte count cannot be whole UTF-16 units. No bytes at all passes and gives an empty
    // string, not nothing.
    if (type != REG_SZ || data.size() % 2 != 0)
        return std::nullopt;
    // The text ends at the first zero character; a value stored without one is still read whole.
    const qsizetype units = data.size() / 2;
    QString s;
    s.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = qFromLittleEndian<char16_t>(data.constData() + i * 2);
        if (c == 0)
            break;
        s.append(QChar(c));
    }
    return s;
}
