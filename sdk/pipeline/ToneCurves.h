// Tone table (contrast, brightness, gamma, curve), level tables, tone curves and their stages.
#pragma once

#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// Fills out[0..tmax], tmax = 255 >> (8 - bitDepth) (bit depth 1..8); curve (tmax + 1 entries)
// or null.
void CalcToneCurveLut(uint8_t* out, uint8_t bitDepth, int32_t contrast, int32_t brightness,
                      int32_t gamma, const uint8_t* curve);
// Deep form: tmax = 65535 >> (16 - bitDepth), bit depth 9..16.
void CalcToneCurveLut(uint16_t* out, uint8_t bitDepth, int32_t contrast, int32_t brightness,
                      int32_t gamma, const uint16_t* curve);

// ACES tone curve of 256 byte entries, or of 2^bits 16-bit entries.
void GenerateACESCurve(double a, double b, double c, uint8_t* out);
void GenerateACESCurve(double a, double b, double c, uint32_t bits, uint16_t* out);

// Writes a table to the log when both the LUT-log and the verbose bit are set.
void DumpLut(const char* name, const uint8_t* table, uint32_t tmax);
void DumpLut(const char* name, const uint16_t* table, uint32_t tmax);

// A tone-mapping table of either entry width, with its length in entries.
struct ToneTableRef {
    const uint8_t* t8 = nullptr;
    const uint16_t* t16 = nullptr;
    uint32_t count = 0;
    explicit operator bool() const { return t8 != nullptr || t16 != nullptr; }
};

// The tone-mapping table in force for a bit depth: none unless options has 0x80 or 0x100; the
// caller's curve first (only when it holds 2^depth entries), then the fixed or ACES table.
template <typename Sample> ToneTableRef ToneTableFor(const PL<Sample>* pl, uint32_t bitDepth);

// Rebuilds toneLut and hands a tone table to a camera whose processor takes it.
template <typename Sample> void PL_UpdateLut(PL<Sample>* pl);
// Rebuilds the four level tables for the byte order in colorBgr. A channel whose high end is
// not above its low end takes the full range 0..255.
template <typename Sample> void PL_BuildLevelLut(PL<Sample>* pl);

// Maps samples 0..2 of every pixel through table (count entries; larger samples take the last
// entry). Rows follow the bitmap stride rule.
template <typename Sample>
void ApplyToneTable(const Sample* table, uint32_t count, int32_t width, int32_t rows,
                    Sample* firstRow, uint8_t bytesPerPixel);

// Level-range stage; tables are levelLut 0..3 of the PL (every sample value indexes them).
template <typename Sample>
void ApplyLevelLuts(bool mono, bool bgr, const Sample* const luts[4], int32_t width, int32_t rows,
                    Sample* firstRow, uint8_t bytesPerPixel);

} // namespace pel
