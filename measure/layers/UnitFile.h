// The per-user ".unit" file: user length units and both current units, MD5-checked.
#pragma once

#include "measure/layers/LengthUnit.h"

#include <QString>

#include <cstddef>
#include <cstdint>

struct Md5Context;
class QIODevice;

// One table entry as stored (176 bytes; the display abbreviation is not stored).
struct UnitFileRecord {
    int32_t builtIn;
    int32_t inUse;
    double ratio;
    char16_t name[64];
    char16_t key[16];
};
static_assert(sizeof(UnitFileRecord) == 176);
static_assert(offsetof(UnitFileRecord, ratio) == 8);
static_assert(offsetof(UnitFileRecord, name) == 16);
static_assert(offsetof(UnitFileRecord, key) == 144);

// Every record and value is preceded by a marker: 38 ASCII characters and a NUL.
inline constexpr char kUnitFileMarker[] = "{D67AA8E2-D559-4B75-9C1B-D03F58D42DE7}";
inline constexpr char kOldUnitFileMarker[] = "{064E3698-563A-4457-AB34-2A4B85014F4B}";
inline constexpr size_t kUnitMarkerSize = 39;
inline constexpr int64_t kUnitFileSize = 5262;    // 24 records
inline constexpr int64_t kOldUnitFileSize = 2682; // 12 records

enum class UnitFileRead { Read, Missing, Damaged };

// Fills the predefined texts, then reads the file at path when it opens. A file that does not
// open leaves both current units as they are (Damaged when it is there all the same); a damaged
// one drops every user unit and resets the angle unit to degrees and the length unit to pixels.
UnitFileRead LoadUnitTable(const QString& path);
// Writes all 24 entries and both current units (through a temporary file renamed into place);
// false when it could not be written.
bool SaveUnitTable(const QString& path);

// Reads count marker-and-record pairs into the table's free slots (user records with a name
// and a ratio in 1e-36..1e36 only); false on a short read or a marker mismatch.
bool ReadUnitRecords(QIODevice& file, Md5Context& digest, int count, const char* marker);
