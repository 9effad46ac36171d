// What shapes ask of the drawing tools and of the Lua columns, answered by those modules when they
// start.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class Shape;

// One Lua object that applies to a shape: the caption of its column and the column key under
// which the shape caches the value.
struct ShapeLuaColumn {
    QString caption;
    int32_t columnKey = 0;
};

// Every hook may be empty: a shape then behaves as if no tool, dialog or Lua object existed.
struct ShapeHookTable {
    // True while a tool draws the shape or drags it, a handle or a part of it.
    std::function<bool(const Shape&)> isBeingEdited;
    // Makes every tool forget the shape (called as a shape is destroyed).
    std::function<void(const Shape&)> forgetShapeInTools;
    // The Lua objects of the catalogue that apply to the shape's kind, in catalogue order.
    std::function<std::vector<ShapeLuaColumn>(const Shape&)> luaColumns;
    // The text of the shape's Lua cell as the measurement list shows it (evaluated, and its
    // result kept, when not cached or when useCache is false).
    std::function<QString(Shape&, int32_t columnKey, bool useCache)> luaCellText;
};

ShapeHookTable& ShapeHooks();
