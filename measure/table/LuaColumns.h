// List values computed by the user's Lua objects: which object fills a cell, running it, caching
// its result in the shape or measurement object, and its text and number.
#pragma once

#include "measure/shapes/LuaBridge.h"
#include "measure/table/ListCatalogues.h"

#include <QString>

#include <optional>
#include <string>

class CLayer;
class Shape;
struct ShapeGroup;

// Cells of the measurement table hold at most this many characters.
inline constexpr int32_t kTableCellChars = 127;

// The text of a result: a string as is, a number in the precision's single form (angles in the
// current angle unit), a bool as "ids_true"/"ids_false", anything else (a failed script)
// "ids_typemis".
QString FormatLuaValueText(const LuaObject& object, const LuaResult& result);

// The first object of the list that fills the column for the shape (by its kind), the
// measurement object (by its type) or the row type.
const LuaObject* FindShapeLuaObject(const Shape& shape, int32_t key);
const LuaObject* FindObjectLuaObject(const ShapeGroup& group, int32_t key);

// What asking for a Lua cell's value came to.
enum class LuaColumnState {
    NotFinished, // the shape or measurement object cannot be evaluated yet
    Pending,     // being computed in the background; ask again when results arrive
    Ready,       // the cache holds it
};

// Runs the object for the shape alone and caches text and result under the key.
LuaColumnState ComputeShapeLuaColumn(Shape& shape, const LuaObject& object, int32_t key);
// The text of the shape's Lua cell: from the cache when asked and present (a number in the
// current precision and angle unit), else computed ("ids_na" for an unfinished shape, the
// pending text while it is being computed). False when no object fills the cell.
bool GetShapeLuaText(Shape& shape, int32_t key, QString& out, bool useCache);
// The number of the shape's Lua cell; false when there is none or the result is no number.
bool GetShapeLuaNumber(Shape& shape, int32_t key, double& out, bool useCache);
// The same for a measurement object, run over its members in group order.
bool GetObjectLuaText(const ShapeGroup& group, int32_t key, QString& out, bool useCache);
bool GetObjectLuaNumber(const ShapeGroup& group, int32_t key, double& out, bool useCache);
// A row-type cell: the object run once over every listed-kind shape of the layer (members of
// measurement objects included); the text cut to a table cell, or the pending text while it is
// being computed. False without such shapes.
bool ComputeRowLuaCell(const CLayer& layer, const LuaObject& object, QString& out);

// A shape's Lua cell whose value is being computed: the object and the arguments it was asked
// for, so that the value can be taken once it arrives, even after the shape is gone.
struct LuaCellRequest {
    LuaObject object;
    std::string args;
};
// The request of the shape's cell while its value is being computed; nothing when the value is
// at hand or no object fills the cell.
std::optional<LuaCellRequest> PendingShapeLuaCell(Shape& shape, int32_t key);
// The cell's text once its value has arrived; nothing while it is still being computed.
std::optional<QString> AnsweredLuaCellText(const LuaCellRequest& request);

// Lets the property list reach the Lua objects through the shapes' hooks.
void InstallLuaColumnHooks();
