// The filter sheet's settings in the image operations' key: what each page shows and what the
// previews and Apply run, with their defaults and ranges.
#pragma once

#include "platform/win/RegistryKey.h"

#include <cstdint>
#include <optional>

// The sheet's pages in their order; the number Share_Data\CurrentPage holds.
enum FilterPageIndex : int32_t {
    FilterPageEnhance = 0,
    FilterPageEdge = 1,
    FilterPageMorph = 2,
    FilterPageKernel = 3,
};
inline constexpr int32_t FilterPageCount = 4;

// A setting's inclusive range.
struct SettingRange {
    int32_t min;
    int32_t max;
    int32_t Clamp(int32_t v) const { return v < min ? min : (v > max ? max : v); }
    bool Contains(int32_t v) const { return v >= min && v <= max; }
};
inline constexpr SettingRange PassesRange{1, 10};
inline constexpr SettingRange StrengthRange{1, 10};
inline constexpr SettingRange WindowSizeRange{1, 256};
inline constexpr SettingRange MedianRankRange{1, 100};
inline constexpr SettingRange ThresholdRange{1, 100};
inline constexpr SettingRange SizeIndexRange{0, 2};

struct EnhanceSettings {
    int32_t filterType = 0; // EnhanceFilterCode 0..8
    int32_t structType = 0; // size index 0..2
    int32_t windowSize = 128;
    int32_t medianRank = 50;
    int32_t localEqualize = 0;     // 1 tiled, 0 whole image
    int32_t equalizeSelection = 0; // EqualizeMapping 0..3
    int32_t strength = 1;
    int32_t passes = 1;
};

struct EdgeSettings {
    int32_t filterType = 0; // EdgeFilterCode 0..6
    int32_t structType = 0; // size index 0..2
    int32_t passes = 1;
    int32_t strength = 1;
};

struct MorphSettings {
    int32_t filterType = 0; // MorphFilterCode 0..9
    int32_t structOne = 0;  // StructElementCode 0..6
    int32_t structTwo = 0;  // size index 0..2
    int32_t threshold = 50; // percent
    int32_t passes = 1;
    int32_t strength = 1;
};

struct KernelPageSettings {
    int32_t listType = 0;      // 0 convolution kernels, 1 structuring elements
    int32_t operation = 0;     // with an element: 0 erode, 1 dilate, 2 open, 3 close
    int32_t convolution = 0;   // selected position in the convolution list (-1 none)
    int32_t morphological = 0; // selected position in the element list (-1 none)
    int32_t passes = 1;
    int32_t strength = 1;
};

// Every value held to its range (positions: -1 and up).
EnhanceSettings Clamped(EnhanceSettings s);
EdgeSettings Clamped(EdgeSettings s);
MorphSettings Clamped(MorphSettings s);
KernelPageSettings Clamped(KernelPageSettings s);

// What a page shows when it is built: its stored values with the page's defaults (Passes and
// Strength 1, a window of 128 …), held to their ranges.
EnhanceSettings LoadEnhanceSettings(const std::optional<RegistryKey>& key);
EdgeSettings LoadEdgeSettings(const std::optional<RegistryKey>& key);
MorphSettings LoadMorphSettings(const std::optional<RegistryKey>& key);
KernelPageSettings LoadKernelPageSettings(const std::optional<RegistryKey>& key);

// What the previews and Apply run: the stored values with the readers' defaults (Strength 10,
// a window of 56 …), held to their ranges so that no stored value outside them (a window or a
// tile side of 0) ever reaches an operation.
EnhanceSettings ReadEnhanceForFilter(const std::optional<RegistryKey>& key);
EdgeSettings ReadEdgeForFilter(const std::optional<RegistryKey>& key);
MorphSettings ReadMorphForFilter(const std::optional<RegistryKey>& key);

// A page's values, each held to its range first (with Share_Data Passes and Strength).
void SaveEnhanceSettings(const EnhanceSettings& s, const std::optional<RegistryKey>& key);
void SaveEdgeSettings(const EdgeSettings& s, const std::optional<RegistryKey>& key);
void SaveMorphSettings(const MorphSettings& s, const std::optional<RegistryKey>& key);
void SaveKernelPageSettings(const KernelPageSettings& s, const std::optional<RegistryKey>& key);
// Kernel_Page\FilterType alone (the list type radios).
void SaveKernelListType(int32_t listType, const std::optional<RegistryKey>& key);

// Share_Data\CurrentPage: nothing when it cannot be read (no key, no value, another type).
std::optional<int32_t> ReadCurrentPage(const std::optional<RegistryKey>& key);
// The page a new sheet opens on: the stored page when it is one, else the first.
int32_t StartPage(const std::optional<RegistryKey>& key);
void WriteCurrentPage(int32_t page, const std::optional<RegistryKey>& key);
// Share_Data\FirstOpen: true once the kernel files were written (a stored 0).
bool KernelFilesWritten(const std::optional<RegistryKey>& key);
void MarkKernelFilesWritten(const std::optional<RegistryKey>& key);
