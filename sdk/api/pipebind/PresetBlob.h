// PresetBlob: the stored list of parameter presets, its fourteen versions, CRC and model-name
// check.
#pragma once

#include "sdk/api/pipebind/PresetRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Results of reading a blob.
constexpr int kPresetOk = 0;
constexpr int kPresetBadFormat = -5;
constexpr int kPresetOtherModel = -6;
constexpr int kPresetOtherUsb = -7;
constexpr int kPresetOtherWbMode = -8;

constexpr int kPresetCurrentVersion = 14;
// Current blob: signature, 64-unit model name, records, CRC.
constexpr size_t kPresetBlobHeaderSize = 144;
// Older blobs: signature, 32-unit model name, records, CRC.
constexpr size_t kPresetOldHeaderSize = 80;
constexpr size_t kPresetNameUnits = 64;

// The version of a blob from its first 16 bytes (1..14), or 0 for none.
int PresetBlobVersion(std::span<const uint8_t> blob);
// Record size of versions 1..14; 0 for others.
size_t PresetRecordSizeOf(int version);

// CRC-32 of IEEE 802.3 without the initial and final complement: callers start
// with 0xFFFFFFFF and complement the result.
uint32_t PresetCrc32(uint32_t running, const void* data, size_t length);

// 0 for the same name, -8 when the names differ only by "@WBRGB", -7 when they
// differ only by "(USB2.0)"/"(USB3.0)" as well, else -6.
int ComparePresetModelName(std::u16string_view inBlob, std::u16string_view presetModelName);

// The camera model name with "@WBRGB" appended in RGB-gain white-balance mode.
std::u16string PresetModelName(std::u16string_view modelName, bool rgbMode);

// Reads a blob of version 1..13 and converts its records; 0 with the list
// replaced, -5 for a bad size or CRC, or the negative name comparison.
int ReadPresetBlob(std::span<const uint8_t> blob, int version, std::u16string_view presetModelName,
                   std::vector<PresetRecord>& list);
// Reads a blob of any version; the list is replaced only on success.
int ReadAnyPresetBlob(std::span<const uint8_t> blob, std::u16string_view presetModelName,
                      std::vector<PresetRecord>& list);

// One older record converted into a current one (the record's bytes, its version).
PresetRecord ConvertPresetRecord(std::span<const uint8_t> old, int version);

// The current version's blob of a list; empty when it cannot be allocated.
std::vector<uint8_t> BuildPresetBlob(std::u16string_view presetModelName,
                                     std::span<const PresetRecord> list);

} // namespace pelmora
