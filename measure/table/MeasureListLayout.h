// The column layout of the measurement list: 128 slots in display order, each with a width, a
// visible flag, a caption and a column key (0..25 built-in, above 128 a user column, 0 empty).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class RegistryKey;

inline constexpr int32_t kListSlots = 128;

struct MeasureListLayout {
    std::array<int32_t, kListSlots> width{};
    std::array<int32_t, kListSlots> visible{};
    std::array<QString, kListSlots> caption;
    std::array<int32_t, kListSlots> key{};

    // Shown: visible with a key, or slot 0 while visible.
    bool IsShown(int32_t slot) const;
};

// The one layout of the program.
MeasureListLayout& LiveListLayout();

// Caption key of a built-in column ("ids_index" ... "ids_type"); null out of range.
const char* BuiltinColumnCaptionKey(int32_t key);

// Columns 0..25, 0..12 visible, 96 pixels at 96 dpi.
MeasureListLayout MakeDefaultListLayout();
// Appends every shown user column after the built-in ones (slots 26..127, the rest are left
// out).
void AppendShownUserColumns(MeasureListLayout& layout);

// Checks a stored layout (order, widths, visibility) and writes it into out: slots 0 and 1 are
// the index and name columns, no key twice, no key after an empty slot, keys 1..25 or a user
// column of the catalogue (0x80000000 | its position), and every column type present. Widths
// are kept within 16..512 pixels at 96 dpi (0 gives 96). False leaves out partly written.
bool ValidateListColumnLayout(MeasureListLayout& out, const std::array<uint32_t, kListSlots>& order,
                              const std::array<uint32_t, kListSlots>& widths,
                              const std::array<uint32_t, kListSlots>& visible);
// Reads "MeasureListOrder", "MeasureListVisible" and "MeasureListWidth" (512 bytes, or the
// shorter arrays of older versions) and validates them into layout.
bool LoadListColumnLayout(const RegistryKey& key, MeasureListLayout& layout);
// Writes the three values; a user column no longer in the catalogue is left out (the slots after
// it move up) so the layout stays valid for the next start.
void SaveListColumnLayout(const RegistryKey& key, const MeasureListLayout& layout);
// Captions from the language texts and the column types' names; the column types' shown flags
// follow the slots.
void RefreshListColumnNames(MeasureListLayout& layout);

// Start-up: the default layout, the shown user columns, then the stored layout when it is valid.
void InitMeasureListLayout(const RegistryKey* key);
