// Whole-catalogue replacements that keep every reference valid.
#include "measure/table/CatalogueEdits.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"
#include "measure/shapes/Shape.h"

#include <QUuid>

#include <algorithm>

namespace {

// Moves the old record of each guid that stays into the new list (after update), so its
// address survives; returns the records that are gone.
template <class T, class Update>
std::vector<std::unique_ptr<T>> Merge(std::vector<std::unique_ptr<T>>& catalogue,
                                      std::vector<std::unique_ptr<T>>& list, Update update)
{
    std::vector<std::unique_ptr<T>> next;
    next.reserve(list.size());
    for (auto& incoming : list) {
        // An entry matched earlier is null by now, because its record was moved out, hence the
        // test on t. A second incoming record with the same guid therefore finds no match and is
        // added as a new one.
        auto same = std::find_if(catalogue.begin(), catalogue.end(),
                                 [&](const auto& t) { return t && t->guid == incoming->guid; });
        if (same != catalogue.end()) {
            // The update has to come before the move, which leaves *same null.
            update(**same, *incoming);
            next.push_back(std::move(*same));
        } else {
            next.push_back(std::move(incoming));
        }
    }
    std::vector<std::unique_ptr<T>> gone;
    // What is still here was matched by no incoming record. It is handed back alive so that
    // callers can clear references by comparing addresses before it is destroyed.
    for (auto& t : catalogue)
        if (t)
            gone.push_back(std::move(t));
    // The catalogue takes the order of the incoming list, not its old one.
    catalogue = std::move(next);
    return gone;
}

} // namespace

void RemoveLayoutSlot(MeasureListLayout& layout, int32_t slot)
{
    if (slot < 0 || slot >= kListSlots)
        return;
    // Going upwards reads each source before it is overwritten: for slot 2, slot 3 is copied to 2,
    // then 4 to 3, up to the last.
    for (int32_t i = slot; i + 1 < kListSlots; ++i) {
        const auto a = size_t(i), b = size_t(i + 1);
        layout.width[a] = layout.width[b];
        layout.visible[a] = layout.visible[b];
        layout.caption[a] = layout.caption[b];
        layout.key[a] = layout.key[b];
    }
    const auto last = size_t(kListSlots - 1);
    // The last slot has no successor to copy from and would otherwise stay as a duplicate of the
    // one before it.
    layout.width[last] = 0;
    layout.visible[last] = 0;
    layout.caption[last].clear();
    layout.key[last] = 0;
}

void ReplaceMeasurementTypes(std::vector<std::unique_ptr<MeasurementType>> list)
{
    // The catalogue is replaced first because the sweep below looks up each mguid in the new one.
    ReplaceMeasurementTypeCatalogue(std::move(list));
    std::erase_if(LuaObjectList(), [](const auto& o) {
        return o->draw == kLuaDrawObjects && !FindMeasurementType(o->mguid);
    });
}

void ReplaceColumnTypes(std::vector<std::unique_ptr<ColumnType>> list)
{
    // This lookup needs the old catalogue, so it runs before Merge. A guid that stays gets no new
    // key: Merge keeps the old record with its key and takes over only the name.
    for (auto& t : list)
        if (!FindColumnTypeByGuid(t->guid))
            t->key = NewColumnTypeKey();
    auto gone = Merge(ColumnTypeCatalogue(), list,
                      [](ColumnType& old, const ColumnType& in) { old.name = in.name; });
    // gone owns the removed records until the function returns, so p and its key stay valid while
    // the references are cleared.
    for (const auto& t : gone) {
        const ColumnType* p = t.get();
        std::erase_if(LuaObjectList(), [p](const auto& o) { return o->column == p; });
        MeasureListLayout& layout = LiveListLayout();
        // Counting down matters: RemoveLayoutSlot pulls the next slot into the freed place, and
        // that one has already been tested. Counting up would skip it. Slot 0 is left out of the
        // search.
        for (int32_t slot = kListSlots - 1; slot >= 1; --slot)
            if (layout.key[size_t(slot)] == p->key)
                RemoveLayoutSlot(layout, slot);
    }
}

void ReplaceRowTypes(std::vector<std::unique_ptr<RowType>> list)
{
    auto gone =
        Merge(RowTypeList(), list, [](RowType& old, const RowType& in) { old.name = in.name; });
    // As with columns, the removed rows outlive the Lua objects that point at them.
    for (const auto& t : gone) {
        const RowType* p = t.get();
        std::erase_if(LuaObjectList(), [p](const auto& o) { return o->rowType == p; });
    }
}

void ReplaceLuaObjects(std::vector<std::unique_ptr<LuaObject>> list)
{
    // Nothing is merged by guid here: the old objects are destroyed and their addresses become
    // invalid, even for a guid that is also in the new list.
    LuaObjectList() = std::move(list);
}

std::vector<std::unique_ptr<MeasurementType>> CopyMeasurementTypes()
{
    std::vector<std::unique_ptr<MeasurementType>> out;
    for (const auto& t : MeasurementTypeCatalogue())
        out.push_back(std::make_unique<MeasurementType>(*t));
    return out;
}

std::vector<std::unique_ptr<ColumnType>> CopyColumnTypes()
{
    std::vector<std::unique_ptr<ColumnType>> out;
    for (const auto& t : ColumnTypeCatalogue())
        out.push_back(std::make_unique<ColumnType>(*t));
    return out;
}

std::vector<std::unique_ptr<RowType>> CopyRowTypes()
{
    std::vector<std::unique_ptr<RowType>> out;
    for (const auto& t : RowTypeList())
        out.push_back(std::make_unique<RowType>(*t));
    return out;
}

std::vector<std::unique_ptr<LuaObject>> CopyLuaObjects()
{
    std::vector<std::unique_ptr<LuaObject>> out;
    for (const auto& o : LuaObjectList())
        out.push_back(std::make_unique<LuaObject>(*o));
    return out;
}

std::string NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

void DropAllLuaCaches()
{
    for (MeasureController* c : MeasureHost().controllers)
        for (const auto& layer : c->layers()) {
            for (const auto& s : layer->shapes())
                s->luaCache().clear();
            for (ShapeGroup& g : layer->groups()) {
                // Groups keep values and numbers in two separate caches; both have to go, or one
                // would still serve results from before the change.
                g.cachedValues.clear();
                g.cachedNumbers.clear();
            }
        }
}
