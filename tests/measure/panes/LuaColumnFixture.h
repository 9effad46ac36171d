// A user column filled by a Lua script for points (or another kind), shown in the live list
// layout, for the list and export tests; everything it changes goes back when it ends.
#pragma once

#include "measure/props/MeasureStyleDefaults.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"

#include <memory>
#include <string>

struct LuaPointColumn {
    // The column goes into the first free slot, or into slot 2 alone (every other column but
    // the index and name hidden) when alone is set.
    LuaPointColumn(const std::string& guid, const QString& name, const std::string& code,
                   int32_t width = 80, bool alone = false,
                   MeasureKind kind = MeasureKind::Point)
        : saved(LiveListLayout())
    {
        MeasureDefaults = MakeInitialMeasureDefaults();
        column = AddColumnType(guid, name);
        auto lua = std::make_unique<LuaObject>();
        lua->code = code;
        lua->column = column;
        lua->draw = ToInt(kind);
        LuaObjectList().push_back(std::move(lua));
        MeasureListLayout& layout = LiveListLayout();
        int32_t slot = 2;
        if (alone) {
            for (int32_t i = 2; i < kListSlots; ++i)
                layout.visible[size_t(i)] = 0;
        } else {
            while (slot < kListSlots && layout.key[size_t(slot)] != 0)
                ++slot;
        }
        layout.key[size_t(slot)] = column->key;
        layout.visible[size_t(slot)] = 1;
        layout.caption[size_t(slot)] = column->name;
        layout.width[size_t(slot)] = width;
    }
    ~LuaPointColumn()
    {
        LiveListLayout() = saved;
        LuaObjectList().clear();
        ColumnTypeCatalogue().clear();
        MeasureDefaults = MakeInitialMeasureDefaults();
        RefreshStatisticRowTypes();
    }
    LuaPointColumn(const LuaPointColumn&) = delete;
    LuaPointColumn& operator=(const LuaPointColumn&) = delete;

    MeasureListLayout saved;
    ColumnType* column = nullptr;
};
