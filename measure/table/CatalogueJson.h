// The JSON objects of the catalogue records, their complete-record tests and the number arrays
// of the measurement table bundle.
#pragma once

#include "measure/layers/MeasurementTypes.h"
#include "measure/table/ListCatalogues.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// Record to object: every key, always; keys in byte order of their names. Names go to UTF-8,
// Lua code is UTF-8 already; an unset Lua reference is written as the string "null".
nlohmann::json ToJson(const MeasurementType& t);
nlohmann::json ToJson(const ColumnType& t);
nlohmann::json ToJson(const RowType& t);
nlohmann::json ToJson(const LuaObject& o);
nlohmann::json ToJson(const ColumnPresetEntry& e);
nlohmann::json ToJson(const ColumnPreset& p);

// Object to record with checked key access: a missing key, a value of the wrong type or a name
// that is not UTF-8 throws (a JSON library exception or std::range_error). A Lua object resolves
// its references against the program's catalogues; an unknown guid leaves the reference unset.
MeasurementType MeasurementTypeFromJson(const nlohmann::json& j);
ColumnType ColumnTypeFromJson(const nlohmann::json& j);
RowType RowTypeFromJson(const nlohmann::json& j);
struct LuaRefSources;
LuaObject LuaObjectFromJson(const nlohmann::json& j, const LuaRefSources& refs);
ColumnPresetEntry ColumnPresetEntryFromJson(const nlohmann::json& j);
ColumnPreset ColumnPresetFromJson(const nlohmann::json& j);

// An integer field: any JSON number or boolean, a fraction cut toward zero, narrowed to 32
// bits; anything else throws.
int32_t JsonInt32(const nlohmann::json& j);

// Complete-record tests of the readers.
bool IsComplete(const MeasurementType& t);
bool IsComplete(const ColumnType& t);
bool IsComplete(const RowType& t);
bool IsComplete(const LuaObject& o);
// Drops the preset's incomplete entries first (negative width, or a user column without guid);
// then complete when it has a name and an entry left.
bool TrimAndCheckPreset(ColumnPreset& p);

// The 17 built-in columns a Lua object may fill (with their caption keys), and the 36 kinds a
// user may choose, in display order.
struct LuaBuiltinColumn {
    int32_t id;
    const char* captionKey;
};
inline constexpr std::array<LuaBuiltinColumn, 17> kLuaBuiltinColumns{{
    {3, "ids_sheet3"},
    {4, "ids_sheet4"},
    {5, "ids_sheet5"},
    {6, "ids_angle"},
    {9, "ids_sheet9"},
    {10, "ids_width"},
    {11, "ids_height"},
    {12, "ids_ecce"},
    {13, "ids_avgang"},
    {14, "ids_avglength"},
    {15, "ids_starddev"},
    {16, "ids_radius"},
    {17, "ids_hollowness"},
    {18, "ids_pdegree"},
    {19, "ids_fratio"},
    {20, "ids_perimeter"},
    {21, "ids_ttllength"},
}};
inline constexpr std::array<int32_t, 36> kSelectableMeasureKinds{
    2,  3,  4,  5,  19, 20, 27, 28, 29, 30, 6,  33, 7,  31, 32, 8,  34, 40,
    10, 23, 11, 18, 12, 13, 14, 15, 16, 17, 21, 22, 24, 25, 35, 36, 37, 38};
// The kinds a Lua object can be written for: the selectable ones and the two constructions of
// any number of points (Parallel and Vertical, Arbitrary), in the same order.
inline constexpr std::array<int32_t, 38> kLuaObjectMeasureKinds{
    2,  3,  4,  5,  19, 20, 27, 28, 29, 30, 6,  33, 7,  31, 32, 8,  34, 40, 10,
    23, 39, 11, 18, 41, 12, 13, 14, 15, 16, 17, 21, 22, 24, 25, 35, 36, 37, 38};
bool IsLuaBuiltinColumn(int32_t column);
bool IsSelectableMeasureKind(int32_t kind);
bool IsLuaObjectMeasureKind(int32_t kind);

// Number arrays of the bundle: one element per byte or per 32-bit value (read as unsigned).
nlohmann::json BytesToJson(const std::string& bytes);
nlohmann::json UInt32sToJson(const std::vector<int32_t>& values);
nlohmann::json Int32sToJson(const std::vector<int32_t>& values);
std::string BytesFromJson(const nlohmann::json& j);
std::vector<int32_t> Int32sFromJson(const nlohmann::json& j);
