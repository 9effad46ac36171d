// The program-wide magnification table: named objectives with their pixels per metre, and the
// active entry that calibrates live video and captured stills.
#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

struct MagnificationEntry {
    char16_t name[32];             // "10X"; an empty name marks a free entry
    double resolution;             // pixels per metre
    char16_t unitAbbreviation[16]; // symbol of the unit it was calibrated in; may be empty
};
static_assert(sizeof(MagnificationEntry) == 104);
static_assert(offsetof(MagnificationEntry, resolution) == 64);
static_assert(offsetof(MagnificationEntry, unitAbbreviation) == 72);

inline constexpr int32_t kMagnificationSlots = 1024;
using MagnificationTable = std::array<MagnificationEntry, kMagnificationSlots>;

// The table of the process (entries in use form a prefix) and its active index (-1: none).
extern MagnificationTable Magnifications;
extern int32_t ActiveMagnification;

// Entries before the first empty name.
int32_t CountMagnificationsInUse(const MagnificationTable& table = Magnifications);
// With entries in use, a negative index becomes -1 and one past the end the last entry; with
// none the index is kept.
int32_t ClampMagnificationIndex(int32_t index, const MagnificationTable& table = Magnifications);

// A resolution that can calibrate anything: positive and finite.
bool UsableResolution(double resolution);

// The active entry's resolution scaled from the frame size it refers to (first) to the image at
// hand (second) when both are non-zero; 0 without a usable active entry.
double GetActiveCalibrationScale(int32_t first, int32_t second);
// The active entry's resolution; 0 and false without a usable active entry.
bool TryGetActiveCalibrationScale(double& resolution);
// The active entry's name and resolution; false without a usable active entry.
bool ActiveMagnificationEntry(QString& name, double& resolution);

QString MagnificationName(const MagnificationEntry& entry);
QString MagnificationUnit(const MagnificationEntry& entry);
void SetMagnificationEntry(MagnificationEntry& entry, const QString& name, double resolution,
                           const QString& unitAbbreviation);
// Index of the entry in use whose name equals name ignoring case, skipping one index; -1 none.
int32_t FindMagnification(const MagnificationTable& table, const QString& name, int32_t skip = -1);
