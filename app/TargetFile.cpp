// Reads and writes the observation target file.
#include "app/TargetFile.h"

#include "libsrc/md5/Md5.h"
#include "platform/win/FileByName.h"
#include "platform/win/WholeFileWrite.h"

#include <QFile>

#include <cstring>

namespace {

// {C89614E2-6CDA-4EC2-A0FE-DC3E9A86C4EA} in its binary layout.
constexpr uint8_t TargetSignature[16] = {0xE2, 0x14, 0x96, 0xC8, 0xDA, 0x6C, 0xC2, 0x4E,
                                         0xA0, 0xFE, 0xDC, 0x3E, 0x9A, 0x86, 0xC4, 0xEA};

// A short read and a read error (-1) both differ from size, so both give false.
bool ReadExact(QFile& file, void* data, qint64 size)
{
    return file.read(static_cast<char*>(data), size) == size;
}

// Reads a little-endian number whatever the machine's byte order: bytes 0A 00 00 00 give 10. The
// raw bytes also go into the running digest, so fields must be read in file order.
bool ReadU32(QFile& file, Md5Context& md5, uint32_t& value)
{
    uint8_t bytes[4];
    if (!ReadExact(file, bytes, 4))
        return false;
    Md5Update(&md5, bytes, 4);
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
            uint32_t(bytes[3]) << 24;
    return true;
}

// The mirror of ReadU32: the same four bytes go to the output and into the digest, lowest byte
// first.
void PutU32(QByteArray& out, Md5Context& md5, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    Md5Update(&md5, bytes, 4);
    out.append(reinterpret_cast<const char*>(bytes), 4);
}

} // namespace

QStringList DefaultTargetList()
{
    return {"Sun",     "Moon",   "Mercury", "Venus",   "Mars",
            "Jupiter", "Saturn", "Uranus",  "Neptune", "Pluto"};
}

// The layout is signature, name count, then for each name its length in UTF-16 units and the
// units, and last a 16-byte MD5. The digest covers everything between signature and trailer. The
// list fills up before the digest is compared, so the caller must go by the result and not by the
// list.
bool ReadTargetFile(const QString& path, QStringList& list)
{
    list.clear();
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return false;
    uint8_t signature[16];
    if (!ReadExact(file, signature, 16) || std::memcmp(signature, TargetSignature, 16) != 0)
        return false;

    Md5Context md5;
    Md5Init(&md5);
    uint32_t count = 0;
    if (!ReadU32(file, md5, count))
        return false;
    // Every name takes at least its 4-byte length: a larger count cannot be
    // true, so it is refused before anything is sized from it.
    const qint64 remaining = file.size() - file.pos();
    // The 16 bytes are the digest trailer. With 24 bytes left, at most (24 - 16) / 4 = 2 names can
    // follow, so a count of 3 is refused.
    if (remaining < 16 || qint64(count) > (remaining - 16) / 4)
        return false;
    list.reserve(qsizetype(count));

    for (uint32_t i = 0; i < count; ++i) {
        uint32_t length = 0;
        if (!ReadU32(file, md5, length))
            return false;
        // Doubled in 64 bits, since a length of 0x80000000 would wrap to 0 in 32. A length that
        // reaches into the trailer passes here, but then too few bytes are left for the digest and
        // the read fails at the end.
        if (qint64(length) * 2 > file.size() - file.pos())
            return false;
        QByteArray units(qsizetype(length) * 2, Qt::Uninitialized);
        if (!ReadExact(file, units.data(), units.size()))
            return false;
        Md5Update(&md5, units.constData(), uint32_t(units.size()));
        QString name(qsizetype(length), Qt::Uninitialized);
        for (uint32_t k = 0; k < length; ++k) {
            const auto lo = uint8_t(units[2 * k]);
            const auto hi = uint8_t(units[2 * k + 1]);
            // Low byte first: 53 00 becomes "S".
            name[k] = QChar(char16_t(lo | hi << 8));
        }
        list.append(name);
    }

    uint8_t stored[16];
    uint8_t computed[16];
    Md5Final(computed, &md5);
    return ReadExact(file, stored, 16) && std::memcmp(stored, computed, 16) == 0;
}

bool WriteTargetFile(const QString& path, const QStringList& list, QString* reason)
{
    // The signature goes out without entering the digest, because ReadTargetFile starts its digest
    // only after it.
    QByteArray out(reinterpret_cast<const char*>(TargetSignature), 16);
    Md5Context md5;
    Md5Init(&md5);
    PutU32(out, md5, uint32_t(list.size()));
    for (const QString& name : list) {
        // The length counts UTF-16 units, neither bytes nor characters: a character outside the
        // basic plane counts as 2.
        PutU32(out, md5, uint32_t(name.size()));
        QByteArray units(name.size() * 2, Qt::Uninitialized);
        for (qsizetype k = 0; k < name.size(); ++k) {
            const char16_t u = name[k].unicode();
            units[2 * k] = char(u & 0xFF);
            units[2 * k + 1] = char(u >> 8);
        }
        Md5Update(&md5, units.constData(), uint32_t(units.size()));
        out.append(units);
    }
    uint8_t digest[16];
    Md5Final(digest, &md5);
    out.append(reinterpret_cast<const char*>(digest), 16);

    // Every byte on the disk before it takes the old file's place, or the old file stays.
    return WriteWholeFile(path, out, reason);
}
