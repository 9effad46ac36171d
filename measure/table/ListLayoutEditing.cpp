// Editing the list layout on the measurement-sheet page.
#include "measure/table/ListLayoutEditing.h"

#include "measure/table/CatalogueEdits.h"
#include "measure/table/ListCatalogues.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"

#include <utility>

namespace {

// Rearranges the slots of a list layout in place. A slot is one index across four parallel arrays
// (width, visibility, caption and key), so every move has to touch all four. Used slots are
// expected to lie together from the front, as a zero key after slot 0 marks the end. Reset builds
// the layout anew from the catalogue, while syncing keeps the user's order and only drops, renames
// or adds user columns.
void SwapSlots(MeasureListLayout& l, size_t a, size_t b)
{
    std::swap(l.width[a], l.width[b]);
    std::swap(l.visible[a], l.visible[b]);
    std::swap(l.caption[a], l.caption[b]);
    std::swap(l.key[a], l.key[b]);
}

} // namespace

int32_t UsedListSlots(const MeasureListLayout& layout)
{
    // Counting starts at 1 because slot 0 holds the index column, whose key is 0 just like that of
    // an empty slot.
    int32_t n = 1;
    while (n < kListSlots && layout.key[size_t(n)] != 0)
        ++n;
    return n;
}

bool MoveListSlotUp(MeasureListLayout& layout, int32_t a)
{
    // With a = 3 slots 2 and 3 change places; a = 2 would push the name column out of slot 1.
    if (a < 3 || a >= UsedListSlots(layout))
        return false;
    SwapSlots(layout, size_t(a - 1), size_t(a));
    return true;
}

bool MoveListSlotDown(MeasureListLayout& layout, int32_t a)
{
    // The bound on a + 1 is tested before the key is read, so the last slot never looks past the
    // array.
    if (a < 2 || a + 1 >= kListSlots || layout.key[size_t(a + 1)] == 0 ||
        a >= UsedListSlots(layout))
        return false;
    SwapSlots(layout, size_t(a), size_t(a + 1));
    return true;
}

void ResetListLayout(MeasureListLayout& layout)
{
    size_t slot = 0;
    for (; slot < size_t(kBuiltinColumnCount); ++slot) {
        // Built-in columns have their slot number as key, so after a reset slot 4 holds column 4.
        layout.key[slot] = int32_t(slot);
        layout.visible[slot] = slot <= 12 ? 1 : 0;
        layout.caption[slot] =
            i18n_string(QString::fromLatin1(BuiltinColumnCaptionKey(int32_t(slot))));
    }
    for (const auto& t : ColumnTypeCatalogue()) {
        // Column types beyond the last slot get no place, and their shown flag stays as it was.
        if (slot >= size_t(kListSlots))
            break;
        layout.key[slot] = t->key;
        layout.visible[slot] = 1;
        layout.caption[slot] = t->name;
        t->shown = true;
        ++slot;
    }
    for (; slot < size_t(kListSlots); ++slot) {
        layout.key[slot] = 0;
        layout.visible[slot] = 0;
        layout.caption[slot].clear();
    }
}

void SyncUserColumnSlots(MeasureListLayout& layout)
{
    // Goes from the last slot down, so that a removal which moves later slots forward cannot make
    // the loop pass over one. Built-in and empty slots have keys below 129 and are left alone.
    for (int32_t slot = kListSlots - 1; slot >= 1; --slot) {
        const int32_t key = layout.key[size_t(slot)];
        if (key < kFirstUserColumnKey)
            continue;
        if (const ColumnType* t = FindColumnTypeByKey(key))
            layout.caption[size_t(slot)] = t->name;
        else
            RemoveLayoutSlot(layout, slot);
    }
    for (const auto& t : ColumnTypeCatalogue()) {
        bool placed = false;
        for (int32_t slot = 1; slot < kListSlots && !placed; ++slot)
            placed = layout.key[size_t(slot)] == t->key;
        if (placed)
            continue;
        // Worked out anew for each column, since the one placed before has taken the previous free
        // slot.
        const int32_t free = UsedListSlots(layout);
        if (free >= kListSlots)
            break;
        layout.key[size_t(free)] = t->key;
        layout.visible[size_t(free)] = 1;
        layout.caption[size_t(free)] = t->name;
        // 96 pixels scaled to the screen: at 144 dpi the column is 144 wide.
        layout.width[size_t(free)] = MulDiv(96, ScreenDpi.horizontalDpi, 96);
        t->shown = true;
    }
}

bool ListLayoutsDiffer(const MeasureListLayout& a, const MeasureListLayout& b)
{
    return a.width != b.width || a.visible != b.visible || a.caption != b.caption || a.key != b.key;
}
