// Column presets of the measurement list.
#include "measure/table/ColumnPresets.h"

#include "platform/i18n/I18n.h"

#include <algorithm>
#include <set>

// Captures the column layout of the measurement list as a named preset and puts a preset back.
// User columns are stored by guid and turned into the current key of their type only when the
// preset is applied. PrepareColumnPreset has to run before ApplyColumnPresetToLayout, which does
// not check for duplicates or a wrong start itself. Both look user columns up in the shared column
// type catalogue, so that has to be loaded first.
ColumnPreset MakeColumnPreset(const MeasureListLayout& layout, const QString& name,
                              int32_t maxWidth)
{
    ColumnPreset preset;
    preset.name = name;
    for (size_t slot = 0; slot < size_t(kListSlots); ++slot) {
        const int32_t key = layout.key[slot];
        ColumnPresetEntry e;
        // std::clamp needs its low bound not above the high one; the inner max ensures it, so a
        // maxWidth of 10 gives 16.
        e.width = std::clamp(layout.width[slot], 16, std::max(16, maxWidth));
        e.visible = layout.visible[slot] ? 1 : 0;
        // Tested before the keys, because in any later slot a key of 0 marks an empty slot that is
        // left out.
        if (slot == 0) {
            e.mtype = 0;
        } else if (key > 0 && key < kPresetUserColumn) {
            e.mtype = key;
        } else if (const ColumnType* t =
                       key >= kFirstUserColumnKey ? FindColumnTypeByKey(key) : nullptr) {
            e.mtype = kPresetUserColumn;
            e.guid = t->guid;
        } else {
            continue;
        }
        preset.vec.push_back(std::move(e));
    }
    return preset;
}

void RemoveUnknownPresetColumns(ColumnPreset& preset)
{
    std::erase_if(preset.vec, [](const ColumnPresetEntry& e) {
        if (e.mtype < 0 || (e.mtype >= kBuiltinColumnCount && e.mtype < kPresetUserColumn))
            return true;
        return e.mtype >= kPresetUserColumn && !FindColumnTypeByGuid(e.guid);
    });
}

void AppendMissingPresetColumns(ColumnPreset& preset, int32_t defaultWidth)
{
    for (const auto& t : ColumnTypeCatalogue()) {
        const bool named = std::any_of(preset.vec.begin(), preset.vec.end(), [&](const auto& e) {
            return e.mtype >= kPresetUserColumn && e.guid == t->guid;
        });
        if (!named)
            preset.vec.push_back({kPresetUserColumn, defaultWidth, 0, t->guid});
    }
}

bool PrepareColumnPreset(ColumnPreset& preset, int32_t defaultWidth)
{
    // Goes first so that entries of vanished columns neither count as duplicates nor spoil the
    // test of the first two entries. The preset stays changed even when the result is false.
    RemoveUnknownPresetColumns(preset);
    std::set<int32_t> ids;
    std::set<std::string> guids;
    for (const ColumnPresetEntry& e : preset.vec) {
        // User columns share one id range and are told apart by guid, so they need a set of their
        // own.
        const bool fresh =
            e.mtype < kPresetUserColumn ? ids.insert(e.mtype).second : guids.insert(e.guid).second;
        if (!fresh)
            return false;
    }
    if (preset.vec.size() < 2 || preset.vec[0].mtype != 0 || preset.vec[1].mtype != 1)
        return false;
    AppendMissingPresetColumns(preset, defaultWidth);
    // A layout has room for 128 columns; a file may name more.
    return preset.vec.size() <= size_t(kListSlots);
}

void ApplyColumnPresetToLayout(const ColumnPreset& preset, MeasureListLayout& layout)
{
    // Clears all slots first; otherwise those past the last entry would keep columns of the old
    // layout.
    layout.width.fill(0);
    layout.visible.fill(0);
    layout.key.fill(0);
    layout.caption.fill(QString());
    const size_t n = std::min(preset.vec.size(), size_t(kListSlots));
    for (size_t j = 0; j < n; ++j) {
        const ColumnPresetEntry& e = preset.vec[j];
        layout.width[j] = e.width;
        layout.visible[j] = e.visible ? 1 : 0;
        if (e.mtype < kPresetUserColumn)
            layout.key[j] = e.mtype;
        else if (const ColumnType* t = FindColumnTypeByGuid(e.guid))
            layout.key[j] = t->key;
    }
    // Runs last, since the captions were cleared above and depend on the keys just set.
    RefreshListColumnNames(layout);
}

QString CheckPresetName(const QString& text, const std::vector<ColumnPreset>& presets,
                        const QString& original, int maxLength, QString& name)
{
    // Trimmed before the cut, so leading blanks do not use up the length. A maxLength of 1 or less
    // leaves an empty name, which is refused below.
    name = text.trimmed().left(std::max(0, maxLength - 1));
    if (name.isEmpty())
        return QStringLiteral("ids_errnullname");
    // Has to precede the loop, where a preset being renamed would otherwise clash with its own
    // entry in the list.
    if (!original.isEmpty() && name == original)
        return {};
    for (const ColumnPreset& p : presets)
        if (p.name == name)
            return QStringLiteral("ids_errsamename");
    return {};
}
