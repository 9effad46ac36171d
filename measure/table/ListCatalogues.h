// What the measurement list takes from the user's catalogues: the user columns, the row types
// (the built-in statistic rows first) and the Lua objects that compute list values. The
// catalogue files fill these lists; entries are held by pointer so references stay put.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Column keys of the list: 0..25 the built-in columns, above 128 a user column.
inline constexpr int32_t kBuiltinColumnCount = 26;
inline constexpr int32_t kFirstUserColumnKey = 129;

// A user column of the list.
struct ColumnType {
    std::string guid; // UUID text
    QString name;
    bool shown = true;
    int32_t key = 0; // the column key, given once by AddColumnType
};

// A row of the list after the data rows: a built-in statistic or a user row.
struct RowType {
    std::string guid;
    QString name;
};

// A script that fills one column for the shapes of one kind, the measurement objects of one
// type or the row of one row type.
struct LuaObject {
    std::string guid;      // UUID text
    int32_t valueKind = 0; // 0 real, 1 length, 2 angle, 3 area, 4 percent, 5 bool, 6 string
    std::string code;      // UTF-8
    int32_t mtype = 0;     // built-in column 1..25, 0 for a user column
    const ColumnType* column = nullptr; // the user column when mtype is 0
    int32_t draw = 0;                   // MeasureKind; 42 measurement objects; 0 row type
    std::string mguid;                  // measurement type (draw 42)
    const RowType* rowType = nullptr;   // (draw 0)

    // The object fills the column with this key.
    bool Matches(int32_t key) const;
};
inline constexpr int32_t kLuaDrawObjects = 42;
inline constexpr int32_t kLuaDrawRowType = 0;

// One column of a saved column layout: a built-in column id, or 128 with the user column's guid.
struct ColumnPresetEntry {
    int32_t mtype = 0;
    int32_t width = 0;
    int32_t visible = 0;
    std::string guid;
    bool operator==(const ColumnPresetEntry&) const = default;
};
inline constexpr int32_t kPresetUserColumn = 128;

// A saved column layout of the list.
struct ColumnPreset {
    QString name;
    std::vector<ColumnPresetEntry> vec;
    bool operator==(const ColumnPreset&) const = default;
};

std::vector<std::unique_ptr<ColumnType>>& ColumnTypeCatalogue();
std::vector<std::unique_ptr<RowType>>& RowTypeList();
std::vector<std::unique_ptr<LuaObject>>& LuaObjectList();
std::vector<ColumnPreset>& ColumnPresetCatalogue();

// A column key no user column had before (keys are never reused while the program runs).
int32_t NewColumnTypeKey();
// Appends a user column and gives it the next free key.
ColumnType* AddColumnType(const std::string& guid, const QString& name, bool shown = true);
const ColumnType* FindColumnTypeByKey(int32_t key);
const ColumnType* FindColumnTypeByGuid(const std::string& guid);

// The six built-in statistic rows in list order: count, mean, max, min, deviation, sample
// deviation.
enum class StatisticKind { Count, Mean, Max, Min, Deviation, SampleDeviation };
// The statistic of a built-in row guid; false for any other text.
bool IsBuiltinStatRowGuid(const std::string& guid, StatisticKind* kind = nullptr);
// Removes the statistic rows from the row-type list and puts the switched-on ones at its front.
void RefreshStatisticRowTypes();
// Puts the switched-on statistic rows at the front of a list (it does not look for rows already
// there): count, mean, maximum, minimum, deviation, sample deviation.
void AddBuiltinStatisticRows(std::vector<std::unique_ptr<RowType>>& list);
