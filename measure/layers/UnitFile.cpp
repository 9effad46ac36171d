// Reading and writing the ".unit" file of the length units.
#include "measure/layers/UnitFile.h"

#include "libsrc/md5/Md5.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/WholeFileWrite.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Loads and saves the unit table and both current units, with an MD5 digest over the records and
// the two values but not over the markers. Loading writes user records straight into the program's
// table while reading and can compare the digest only at the end, so every failure after opening
// clears the user units again. Saving builds the complete file in memory and hands it over in one
// write.
bool ReadExact(QIODevice& file, void* out, qint64 size)
{
    return file.read(static_cast<char*>(out), size) == size;
}

bool ReadMarker(QIODevice& file, const char* marker)
{
    char buf[kUnitMarkerSize];
    return ReadExact(file, buf, qint64(kUnitMarkerSize)) &&
           std::memcmp(buf, marker, kUnitMarkerSize) == 0;
}

// Every slot that is not predefined is cleared to zero bytes.
void DropUserUnits()
{
    for (LengthUnit& u : LengthUnits)
        if (u.builtIn == 0) {
            u = LengthUnit{};
            u.ratio = 0;
        }
}

} // namespace

// A false return leaves the records taken so far in the table; LoadUnitTable relies on
// DropUserUnits to remove them.
bool ReadUnitRecords(QIODevice& file, Md5Context& digest, int count, const char* marker)
{
    for (int i = 0; i < count; ++i) {
        UnitFileRecord rec;
        std::memset(&rec, 0, sizeof rec);
        if (!ReadMarker(file, marker) || !ReadExact(file, &rec, qint64(sizeof rec)))
            return false;
        // Hashed before it is judged: the writer hashes predefined and empty slots too, so
        // skipping them here would change the digest.
        Md5Update(&digest, &rec, uint32_t(sizeof rec));
        // A NaN fails both comparisons and is refused.
        const bool take = rec.inUse != 0 && rec.builtIn == 0 && rec.ratio >= 1e-36 &&
                          rec.ratio <= 1e36 && rec.name[0] != 0;
        if (!take)
            continue;
        const auto slot = std::find_if(LengthUnits.begin(), LengthUnits.end(),
                                       [](const LengthUnit& u) { return u.inUse == 0; });
        if (slot == LengthUnits.end())
            continue; // no free slot: the surplus is dropped
        *slot = LengthUnit{};
        slot->builtIn = 0;
        slot->inUse = 1;
        slot->ratio = rec.ratio;
        // The file need not contain terminators, so the last character of each text is forced to
        // zero before copying.
        rec.name[63] = 0;
        rec.key[15] = 0;
        std::copy(std::begin(rec.name), std::end(rec.name), slot->name);
        std::copy(std::begin(rec.key), std::end(rec.key), slot->key);
        // The abbreviation is not in the file; the key stands in for it.
        std::copy(std::begin(rec.key), std::end(rec.key), slot->displayAbbreviation);
    }
    return true;
}

UnitFileRead LoadUnitTable(const QString& path)
{
    FillPredefinedUnitTexts();
    if (path.isEmpty())
        return UnitFileRead::Missing;
    QFile file;
    if (!OpenFileByName(file, path, QIODevice::ReadOnly))
        return PathExists(path) ? UnitFileRead::Damaged : UnitFileRead::Missing;

    auto load = [&]() -> bool {
        char first[kUnitMarkerSize];
        if (!ReadExact(file, first, qint64(kUnitMarkerSize)))
            return false;
        const bool old = std::memcmp(first, kOldUnitFileMarker, kUnitMarkerSize) == 0;
        // Any marker other than the old one is treated as the current format, and ReadUnitRecords
        // then refuses it if it does not match.
        const char* marker = old ? kOldUnitFileMarker : kUnitFileMarker;
        // The marker just read belongs to the first record and is read again with it.
        if (!file.seek(0))
            return false;
        Md5Context digest;
        Md5Init(&digest);
        if (!ReadUnitRecords(file, digest, old ? 12 : 24, marker))
            return false;
        int32_t angle = 0, unit = 0;
        if (!ReadMarker(file, marker) || !ReadExact(file, &angle, 4))
            return false;
        Md5Update(&digest, &angle, 4);
        if (!ReadMarker(file, marker) || !ReadExact(file, &unit, 4))
            return false;
        Md5Update(&digest, &unit, 4);
        uint8_t stored[16], computed[16];
        if (!ReadExact(file, stored, 16))
            return false;
        // The digest must have taken in the records, the angle unit and the length unit in exactly
        // the order SaveUnitTable uses.
        Md5Final(computed, &digest);
        if (std::memcmp(stored, computed, 16) != 0)
            return false;
        CurrentAngleUnit = std::clamp(angle, 0, 2);
        // Needs the loaded records, since the limit depends on the units in use: with 15 in use, a
        // stored 20 becomes 14. The inner max keeps the upper limit from going below 0.
        CurrentLengthUnit = std::clamp(unit, 0, std::max(CountUnitsInUse() - 1, 0));
        return true;
    };
    if (load())
        return UnitFileRead::Read;
    DropUserUnits();
    CurrentAngleUnit = AngleDegrees;
    CurrentLengthUnit = 0;
    return UnitFileRead::Damaged;
}

bool SaveUnitTable(const QString& path)
{
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    Md5Context digest;
    Md5Init(&digest);
    auto put = [&](const void* data, qint64 size) {
        bytes.append(static_cast<const char*>(data), qsizetype(size));
        // Appending to memory reports no failure, so the function's result is in effect that of
        // WriteWholeFile.
        return true;
    };
    bool ok = true;
    for (const LengthUnit& u : LengthUnits) {
        UnitFileRecord rec;
        std::memset(&rec, 0, sizeof rec);
        rec.builtIn = u.builtIn;
        rec.inUse = u.inUse;
        rec.ratio = u.ratio;
        // Strings up to their terminator; the bytes after it stay zero.
        for (size_t i = 0; i < 63 && u.name[i]; ++i)
            rec.name[i] = u.name[i];
        for (size_t i = 0; i < 15 && u.key[i]; ++i)
            rec.key[i] = u.key[i];
        ok = ok && put(kUnitFileMarker, qint64(kUnitMarkerSize)) && put(&rec, qint64(sizeof rec));
        Md5Update(&digest, &rec, uint32_t(sizeof rec));
    }
    // With the two values and the digest the file comes to 24 x (39 + 176) + 2 x (39 + 4) + 16 =
    // 5262 bytes.
    ok = ok && put(kUnitFileMarker, qint64(kUnitMarkerSize)) && put(&CurrentAngleUnit, 4);
    Md5Update(&digest, &CurrentAngleUnit, 4);
    ok = ok && put(kUnitFileMarker, qint64(kUnitMarkerSize)) && put(&CurrentLengthUnit, 4);
    Md5Update(&digest, &CurrentLengthUnit, 4);
    uint8_t out[16];
    Md5Final(out, &digest);
    ok = ok && put(out, 16);
    return ok && WriteWholeFile(path, bytes, nullptr);
}
