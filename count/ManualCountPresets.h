// The presets of the manual count: named lists of category templates, stored as one packed
// little-endian block behind a signature and an MD5 digest (profile value and ".cmpst" files).
#pragma once

#include "count/ManualCount.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

struct CountManualTemplate {
    QString name;
    COLORREF color = 0;
    uint8_t size = 0;
    uint8_t shape = 0;
};

struct CountManualSaveV2 {
    QString name;
    std::vector<CountManualTemplate> templates;
};

inline const QString CountManualExtension = QStringLiteral(".cmpst");

std::vector<uint8_t> WriteCountManualPresets(const std::vector<CountManualSaveV2>& list);
// Empty when the block is refused: unknown signature, wrong digest, or a count or text that
// the remaining bytes cannot hold (a cut block is refused whole).
std::vector<CountManualSaveV2> ReadCountManualPresets(const uint8_t* data, size_t length);
// The profile value "CountManual"/"save"; writing stores the whole list.
std::vector<CountManualSaveV2> LoadCountManualPresets();
bool StoreCountManualPresets(const std::vector<CountManualSaveV2>& list);

// A preset from categories, and categories (without marks) from a preset.
CountManualSaveV2 ManualPresetFromCategories(const QString& name,
                                             const std::vector<CountManualCategory>& categories);
std::vector<CountManualCategory> ManualCategoriesFromPreset(const CountManualSaveV2& preset);
