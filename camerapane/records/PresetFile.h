// Preset files (".pgt"): the current layout written and read, thirteen older layouts read.
#pragma once

#include "camerapane/records/PresetRecord.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Current file: 16-byte signature, 128-byte model name, 480 bytes a preset, CRC-32 trailer.
inline constexpr size_t PresetFileHeaderSize = 144;
inline constexpr size_t PresetFileModelBytes = 128;
// Older files: 16-byte signature, 64-byte model name, R bytes a preset, CRC-32 trailer.
inline constexpr size_t LegacyPresetHeaderSize = 80;
inline constexpr size_t LegacyPresetModelBytes = 64;

// 0 when the model names match, -8 when they differ only by the white-balance mode suffix,
// -7 when they differ only by the USB generation, -6 otherwise.
int ComparePresetModel(std::u16string_view fileModel, std::u16string_view cameraModel);

// Reads a whole preset file image. On success the list is replaced and 0 returned; otherwise a
// negative preset result code and the list is left as it was.
int ParsePresetFile(std::span<const uint8_t> file, std::u16string_view cameraModel,
                    std::vector<PresetRecord>& list);
int ReadPresetFile(const QString& path, std::u16string_view cameraModel,
                   std::vector<PresetRecord>& list);

// The current-version image of a list; the model name is cut to 63 characters.
std::vector<uint8_t> BuildPresetFile(std::u16string_view model,
                                     const std::vector<PresetRecord>& list);
// Writes the image under a temporary name and renames it into place: 0, or -4 when the file
// cannot be written (an old file stays whole).
int WritePresetFile(const QString& path, std::u16string_view model,
                    const std::vector<PresetRecord>& list);

// The standard CRC-32 (the one of zlib and Ethernet).
uint32_t PresetCrc32(std::span<const uint8_t> bytes);
