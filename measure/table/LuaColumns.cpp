// Evaluating and caching the Lua values of the measurement list.
#include "measure/table/LuaColumns.h"

#include "measure/layers/Layer.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeHooks.h"
#include "measure/shapes/ValueFormat.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/I18n.h"

#include <string>

namespace {

QString Text(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

bool ResultNumber(const LuaResult& r, double& out)
{
    if (r.type() != typeid(double))
        return false;
    out = boost::any_cast<double>(r);
    return true;
}

// The members of the group as the script's shape list; empty when the group cannot run.
std::vector<Shape*> Members(const ShapeGroup& g)
{
    if (!g.finished || g.members.empty())
        return {};
    return g.members;
}

bool ComputeObjectColumn(const ShapeGroup& group, const LuaObject& object, int32_t key)
{
    const std::vector<Shape*> members = Members(group);
    if (members.empty())
        return false;
    const LuaResult r = RunLuaMeasurement(members, object.code);
    // The group's caches are part of its computed state, not of what it means.
    auto& g = const_cast<ShapeGroup&>(group);
    g.cachedValues[key] = FormatLuaValueText(object, r);
    double v = 0;
    if (ResultNumber(r, v))
        g.cachedNumbers[key] = v;
    else
        g.cachedNumbers.erase(key);
    return true;
}

bool IsListedKind(const Shape& s)
{
    const ShapeGeometryType t = s.GetGeometryType();
    return t != ShapeGeometryType::TextBox && t != ShapeGeometryType::Scalebar &&
           t != ShapeGeometryType::Arrow;
}

} // namespace

QString FormatLuaValueText(const LuaObject& object, const LuaResult& result)
{
    if (result.type() == typeid(std::string))
        return QString::fromStdString(boost::any_cast<const std::string&>(result));
    double x = 0;
    if (ResultNumber(result, x)) {
        if (object.valueKind == 2)
            x *= CurrentAngleFactor();
        return FormatSingle(x);
    }
    if (result.type() == typeid(bool))
        return Text(boost::any_cast<bool>(result) ? "ids_true" : "ids_false");
    return Text("ids_typemis");
}

const LuaObject* FindShapeLuaObject(const Shape& shape, int32_t key)
{
    const int32_t kind = ToInt(shape.GetKind());
    for (const auto& o : LuaObjectList())
        if (o->mguid.empty() && o->draw != kLuaDrawRowType && o->draw == kind && o->Matches(key))
            return o.get();
    return nullptr;
}

const LuaObject* FindObjectLuaObject(const ShapeGroup& group, int32_t key)
{
    if (!group.catalogueKey)
        return nullptr;
    for (const auto& o : LuaObjectList())
        if (!o->mguid.empty() && o->mguid == *group.catalogueKey && o->Matches(key))
            return o.get();
    return nullptr;
}

bool ComputeShapeLuaColumn(Shape& shape, const LuaObject& object, int32_t key)
{
    if (!shape.isFinished())
        return false;
    Shape* one = &shape;
    const LuaResult r = RunLuaMeasurement(std::span<Shape* const>(&one, 1), object.code);
    shape.luaCache()[key] = LuaCacheEntry{FormatLuaValueText(object, r), r};
    return true;
}

bool GetShapeLuaText(Shape& shape, int32_t key, QString& out, bool useCache)
{
    auto& cache = shape.luaCache();
    if (useCache)
        if (auto it = cache.find(key); it != cache.end()) {
            out = it->second.text;
            return true;
        }
    const LuaObject* o = FindShapeLuaObject(shape, key);
    if (!o)
        return false;
    if (!ComputeShapeLuaColumn(shape, *o, key)) {
        out = Text("ids_na");
        return true;
    }
    out = cache[key].text;
    return true;
}

bool GetShapeLuaNumber(Shape& shape, int32_t key, double& out, bool useCache)
{
    auto& cache = shape.luaCache();
    if (useCache)
        if (auto it = cache.find(key); it != cache.end())
            return ResultNumber(it->second.result, out);
    const LuaObject* o = FindShapeLuaObject(shape, key);
    if (!o || !ComputeShapeLuaColumn(shape, *o, key))
        return false;
    return ResultNumber(cache[key].result, out);
}

bool GetObjectLuaText(const ShapeGroup& group, int32_t key, QString& out, bool useCache)
{
    if (useCache)
        if (auto it = group.cachedValues.find(key); it != group.cachedValues.end()) {
            out = it->second;
            return true;
        }
    const LuaObject* o = FindObjectLuaObject(group, key);
    if (!o)
        return false;
    if (!ComputeObjectColumn(group, *o, key)) {
        out = Text("ids_na");
        return true;
    }
    out = group.cachedValues.at(key);
    return true;
}

bool GetObjectLuaNumber(const ShapeGroup& group, int32_t key, double& out, bool useCache)
{
    if (useCache && group.cachedValues.count(key)) {
        auto it = group.cachedNumbers.find(key);
        if (it == group.cachedNumbers.end())
            return false;
        out = it->second;
        return true;
    }
    const LuaObject* o = FindObjectLuaObject(group, key);
    if (!o || !ComputeObjectColumn(group, *o, key))
        return false;
    auto it = group.cachedNumbers.find(key);
    if (it == group.cachedNumbers.end())
        return false;
    out = it->second;
    return true;
}

bool ComputeRowLuaCell(const CLayer& layer, const LuaObject& object, QString& out)
{
    std::vector<Shape*> shapes;
    for (const auto& s : layer.shapes())
        if (IsListedKind(*s))
            shapes.push_back(s.get());
    if (shapes.empty())
        return false;
    out = FormatLuaValueText(object, RunLuaMeasurement(shapes, object.code)).left(kTableCellChars);
    return true;
}

void InstallLuaColumnHooks()
{
    ShapeHookTable& hooks = ShapeHooks();
    hooks.luaColumns = [](const Shape& shape) {
        std::vector<ShapeLuaColumn> columns;
        const int32_t kind = ToInt(shape.GetKind());
        for (const auto& o : LuaObjectList()) {
            if (!o->mguid.empty() || o->draw != kind)
                continue;
            ShapeLuaColumn c;
            if (o->column) {
                c.caption = o->column->name;
                c.columnKey = o->column->key;
            } else {
                c.columnKey = o->mtype;
                if (const char* key = BuiltinColumnCaptionKey(o->mtype))
                    c.caption = Text(key);
            }
            columns.push_back(c);
        }
        return columns;
    };
    hooks.computeLuaColumn = [](Shape& shape, int32_t key) {
        if (const LuaObject* o = FindShapeLuaObject(shape, key))
            ComputeShapeLuaColumn(shape, *o, key);
    };
}
