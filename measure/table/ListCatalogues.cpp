// The catalogue lists of the measurement list and the built-in statistic rows.
#include "measure/table/ListCatalogues.h"

#include "measure/props/MeasureStyleDefaults.h"
#include "platform/i18n/I18n.h"

#include <array>

namespace {

// Holds the shared lists from which the measurement list takes its user columns, row types,
// scripts and saved layouts. Callers get each list by reference and change it directly. A column
// draws its key when it is added, and that key then ties it to the scripts that fill it. The
// statistic rows come from one fixed table holding their guids, text keys and switch flags; a
// refresh takes them out of the row list before adding the enabled ones again.
struct StatRow {
    const char* guid;
    const char* nameKey;
    uint8_t MeasureStyleDefaults::*flag;
    StatisticKind kind;
};

// Table order is the order of the rows in the list, and the guid is what later tells a statistic
// row from a user row.
const std::array<StatRow, 6> kStatRows{{
    {"d03e285c-b110-44b0-b434-d05b24832546", "ids_count", &MeasureStyleDefaults::StaCount,
     StatisticKind::Count},
    {"90b9e544-33fa-4be6-9a79-63098687fa88", "ids_mean", &MeasureStyleDefaults::StaMean,
     StatisticKind::Mean},
    {"cdf723dc-2708-47a8-8984-bbbefc1d9f22", "ids_max", &MeasureStyleDefaults::StaMax,
     StatisticKind::Max},
    {"7b6ece56-a36c-405a-8187-4b28217d3969", "ids_min", &MeasureStyleDefaults::StaMin,
     StatisticKind::Min},
    {"33b6c512-a57c-4175-832f-992eb2e25234", "ids_starddev", &MeasureStyleDefaults::StaPopulation,
     StatisticKind::Deviation},
    {"d310811c-a204-46aa-bfa1-ad206415bd74", "ids_samstarddev", &MeasureStyleDefaults::StaSample,
     StatisticKind::SampleDeviation},
}};

} // namespace

bool LuaObject::Matches(int32_t key) const
{
    // Up to 128 the key is compared with mtype, and only while no user column is set; key 129
    // needs a column whose own key is 129.
    if (key <= 128)
        return column == nullptr && mtype == key;
    return column != nullptr && column->key == key;
}

std::vector<std::unique_ptr<ColumnType>>& ColumnTypeCatalogue()
{
    static std::vector<std::unique_ptr<ColumnType>> list;
    return list;
}

std::vector<std::unique_ptr<RowType>>& RowTypeList()
{
    static std::vector<std::unique_ptr<RowType>> list;
    return list;
}

std::vector<std::unique_ptr<LuaObject>>& LuaObjectList()
{
    static std::vector<std::unique_ptr<LuaObject>> list;
    return list;
}

std::vector<ColumnPreset>& ColumnPresetCatalogue()
{
    static std::vector<ColumnPreset> list;
    return list;
}

int32_t NewColumnTypeKey()
{
    static int32_t nextKey = kFirstUserColumnKey;
    return nextKey++;
}

ColumnType* AddColumnType(const std::string& guid, const QString& name, bool shown)
{
    auto type = std::make_unique<ColumnType>(ColumnType{guid, name, shown, NewColumnTypeKey()});
    ColumnTypeCatalogue().push_back(std::move(type));
    // The list holds pointers, so this address stays good when later additions make the vector
    // grow.
    return ColumnTypeCatalogue().back().get();
}

const ColumnType* FindColumnTypeByKey(int32_t key)
{
    for (const auto& t : ColumnTypeCatalogue())
        if (t->key == key)
            return t.get();
    return nullptr;
}

const ColumnType* FindColumnTypeByGuid(const std::string& guid)
{
    for (const auto& t : ColumnTypeCatalogue())
        if (t->guid == guid)
            return t.get();
    return nullptr;
}

bool IsBuiltinStatRowGuid(const std::string& guid, StatisticKind* kind)
{
    for (const StatRow& r : kStatRows)
        if (guid == r.guid) {
            if (kind)
                *kind = r.kind;
            return true;
        }
    return false;
}

void AddBuiltinStatisticRows(std::vector<std::unique_ptr<RowType>>& list)
{
    // Collected first and inserted in one go, since putting each row at the front in turn would
    // reverse their order.
    std::vector<std::unique_ptr<RowType>> front;
    for (const StatRow& r : kStatRows)
        if (MeasureDefaults.*r.flag)
            front.push_back(std::make_unique<RowType>(
                RowType{r.guid, i18n_string(QString::fromLatin1(r.nameKey))}));
    list.insert(list.begin(), std::make_move_iterator(front.begin()),
                std::make_move_iterator(front.end()));
}

void RefreshStatisticRowTypes()
{
    auto& list = RowTypeList();
    // Without this removal a refresh would add the enabled rows a second time. User rows keep
    // their objects, so LuaObject::rowType pointers to them still hold.
    std::erase_if(list, [](const auto& r) { return IsBuiltinStatRowGuid(r->guid); });
    AddBuiltinStatisticRows(list);
}
