// The measurement-type catalogue held by the program.
#include "measure/layers/MeasurementTypes.h"

#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/layers/MeasureHost.h"

#include <algorithm>

// Keeps the measurement types in one program-wide list and swaps in a new list without moving the
// records that stay. Groups hold the address of a record's guid, so a replacement matches incoming
// types by guid text, updates the old record and carries it over. Groups of types that did not
// return are erased and the removal hook is called before those records are destroyed.
std::vector<std::unique_ptr<MeasurementType>>& MeasurementTypeCatalogue()
{
    static std::vector<std::unique_ptr<MeasurementType>> list;
    return list;
}

MeasurementType* FindMeasurementType(const std::string& guid)
{
    for (const auto& t : MeasurementTypeCatalogue())
        if (t->guid == guid)
            return t.get();
    return nullptr;
}

std::function<void(const MeasurementType&)>& MeasurementTypeRemovedHook()
{
    static std::function<void(const MeasurementType&)> hook;
    return hook;
}

int32_t ReplaceMeasurementTypeCatalogue(std::vector<std::unique_ptr<MeasurementType>> list)
{
    auto& catalogue = MeasurementTypeCatalogue();
    std::vector<std::unique_ptr<MeasurementType>> next;
    next.reserve(list.size());
    for (auto& incoming : list) {
        auto same = std::find_if(catalogue.begin(), catalogue.end(), [&](const auto& t) {
            return t && t->guid == incoming->guid;
        });
        // Only the unique_ptr moves, so the record keeps its address. The null it leaves in the
        // old list marks the type as kept, and the loop over leftovers skips it.
        if (same != catalogue.end()) {
            (*same)->name = incoming->name;
            (*same)->vec = incoming->vec;
            next.push_back(std::move(*same));
        } else {
            next.push_back(std::move(incoming));
        }
    }
    // What is left in the old catalogue is gone: nothing may point at it afterwards.
    int32_t dissolved = 0;
    for (const auto& gone : catalogue) {
        if (!gone)
            continue;
        // Groups are matched by this address, not by text, so a Combine group with its null key is
        // never erased.
        const std::string* key = &gone->guid;
        for (MeasureController* c : MeasureHost().controllers)
            for (const auto& layer : c->layers())
                dissolved += int32_t(std::erase_if(
                    layer->groups(), [key](const ShapeGroup& g) { return g.catalogueKey == key; }));
        if (MeasurementTypeRemovedHook())
            MeasurementTypeRemovedHook()(*gone);
    }
    // The assignment destroys the leftover records, so it must follow the loop that reads them.
    catalogue = std::move(next);
    return dissolved;
}
