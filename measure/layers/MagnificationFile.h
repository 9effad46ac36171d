// The ".magn" file of the magnification table: current layout with an MD5 trailer, three older
// layouts read and converted.
#pragma once

#include "measure/layers/MagnificationTable.h"

#include <QString>

inline constexpr int64_t kMagnFileSize = 106516;
inline constexpr int64_t kMagnFileSizeWide = 73748; // wchar name[32], double resolution
inline constexpr int64_t kMagnFileSizeInt = 69652;  // wchar name[32], int32 resolution
inline constexpr int64_t kMagnFileSizeAnsi = 740;   // 20 x (char name[32], int32 resolution)

enum class MagnFileRead { Read, Missing, Damaged };

// Replaces table and index by the file's content; a missing, damaged or unknown file yields an
// empty table and index -1, and the answer says which. Names are always terminated within their
// fields.
MagnFileRead ReadMagnificationFile(MagnificationTable& table, int32_t& index, const QString& path);
// Writes the table, the index and the MD5 of both (through a temporary file renamed into
// place); false when it could not be written.
bool WriteMagnificationFile(const MagnificationTable& table, int32_t index, const QString& path);
