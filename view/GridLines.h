// Grid lines of the image views and the named grid presets with their ".grid" file.
#pragma once

#include "image/PackedDib.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// One grid line; also the record of ".grid" files and of the profile value Ruler\GridLineV2.
// Layout fixed: 16 bytes, little-endian.
struct GridLine {
    int32_t flags = 0;    // GridLineFlag bits
    int32_t position = 0; // image pixels; a spaced grid without the length bit: its spacing
    double length = 0;    // a spaced grid with the length bit: the spacing in metres
};
static_assert(sizeof(GridLine) == 16);
static_assert(offsetof(GridLine, position) == 4);
static_assert(offsetof(GridLine, length) == 8);

namespace GridLineFlag {
inline constexpr int32_t Vertical = 0x1; // at an x position; else horizontal at a y position
inline constexpr int32_t Spaced = 0x2;   // repeated at a spacing in both directions
inline constexpr int32_t Length = 0x4;   // the spacing is a length (microscope edition)
} // namespace GridLineFlag

// Grid styles of a view (profile Ruler\Grid).
enum GridStyle : int32_t {
    GridNone = 0,
    GridRegular = 1,
    GridUserLines = 2,
    GridSpaced = 3,
};

struct GridPreset {
    QString name;
    std::vector<GridLine> lines;
};

// Presets reachable by commands.
inline constexpr size_t MaxGridPresetCommands = 20;

// Reader and writer results.
inline constexpr int GridFileOk = 0;
inline constexpr int GridFileCannotOpen = -2;
inline constexpr int GridFileBad = -3;

// Current layout: 0 on success (presets replaced), -2 when the file cannot be opened, -3 for a
// wrong signature, a count larger than the bytes present, a short file or a digest mismatch;
// on failure the output is unchanged.
int ReadGridPresetFile(const QString& path, std::vector<GridPreset>& presets);
// The older layout (8-byte line records); lines get a length of 0.
int ReadOldGridPresetFile(const QString& path, std::vector<GridPreset>& presets);
// The current layout, else (after -3) the older one; any failure leaves the list empty.
int LoadGridPresets(const QString& path, std::vector<GridPreset>& presets);
// Writes the current layout through a temporary name; -2 when it cannot be written.
int WriteGridPresetFile(const QString& path, const std::vector<GridPreset>& presets);

// The process-wide preset list and its file (set at start-up; empty path: not saved).
std::vector<GridPreset>& TheGridPresets();
void SetGridPresetPath(const QString& path);
const QString& GridPresetPath();
void SaveGridPresets();

// The profile value Ruler\GridLineV2: records back to back (a trailing part is dropped).
QByteArray GridLinesToBytes(const std::vector<GridLine>& lines);
std::vector<GridLine> GridLinesFromBytes(const QByteArray& bytes);

// Burning into a 24-bit bottom-up image in the colour (COLORREF: red in the low byte).
// A line at 0 or below, or at/after the image's edge, draws nothing.
void BurnGridLineIntoDib(PackedDib* dib, int32_t position, bool vertical, uint32_t colour);
// Lines every 100 pixels (the uncalibrated regular grid).
void BurnRegularGridIntoDib(PackedDib* dib, uint32_t colour);
// Styles 2 and 3: each line of the list; resolution is the image's pixels per metre (a spaced
// length needs it), ratio multiplier/divisor converts a preview spacing to the image (0: 1:1).
void BurnGridLinesIntoDib(PackedDib* dib, const std::vector<GridLine>& lines, uint32_t colour,
                          double resolution, int32_t divisor, int32_t multiplier, bool astronomy);

// The pixel spacing of a spaced line, or 0 when it draws nothing (below 2 or above 32767).
double SpacedLineSpacing(const GridLine& line, double resolution, bool astronomy);
