// Evaluating and caching the Lua values of the measurement list.
#include "measure/table/LuaColumns.h"

#include "measure/layers/Layer.h"
#include "measure/shapes/LuaEvaluations.h"
#include "measure/shapes/MeasureKind.h"
#include "measure/shapes/Shape.h"
#include "measure/shapes/ShapeHooks.h"
#include "measure/shapes/ValueFormat.h"
#include "measure/table/ListCatalogues.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/I18n.h"

#include <string>

namespace {

// Finds the script that fills a cell, asks for its result and keeps the answer on the shape or
// group. A request has three outcomes: ready, still pending, or not finished because the shape or
// group is incomplete; only a ready one changes the cache. Text readers show a placeholder for the
// other two, while number readers return false so that statistics leave the cell out. Kept numbers
// are formatted again on each read. Row scripts keep nothing here, and the deferred cell requests
// carry encoded arguments so that they can be asked for again without the shape.
QString LuaColumnText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

bool ResultNumber(const LuaResult& r, double& out)
{
    // The type is tested first because any_cast to a value throws on a mismatch. Strings and
    // booleans therefore never count as numbers.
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

LuaColumnState ComputeObjectColumn(const ShapeGroup& group, const LuaObject& object, int32_t key)
{
    const std::vector<Shape*> members = Members(group);
    if (members.empty())
        return LuaColumnState::NotFinished;
    const std::optional<LuaResult> r = RequestLuaMeasurement(members, object.code);
    if (!r)
        return LuaColumnState::Pending;
    // The group's caches are part of its computed state, not of what it means.
    auto& g = const_cast<ShapeGroup&>(group);
    // The text is kept for every ready result and the number only for numeric ones; a text without
    // a number tells GetObjectLuaNumber that the script ran but gave no number.
    g.cachedValues[key] = FormatLuaValueText(object, *r);
    double v = 0;
    if (ResultNumber(*r, v))
        g.cachedNumbers[key] = v;
    else
        g.cachedNumbers.erase(key);
    return LuaColumnState::Ready;
}

// The text of a kept result as the current precision and angle unit show it: a number is
// formatted anew, so a change of either reaches every cell without running a script.
QString KeptText(const LuaObject* object, const QString& text, const std::optional<double>& number)
{
    // Without the script's object its value kind is unknown, and without a number there is nothing
    // to format again, so the kept text is shown as it is.
    if (!object || !number)
        return text;
    return FormatLuaValueText(*object, LuaResult(*number));
}

QString StateText(LuaColumnState state)
{
    // Meant for the two states without a value: pending has its own text, and an unfinished shape
    // or group shows the not-available text.
    return state == LuaColumnState::Pending ? LuaPendingText() : LuaColumnText("ids_na");
}

// Text boxes, scale bars and arrows are annotations, so row scripts do not receive them.
bool IsListedKind(const Shape& s)
{
    const ShapeGeometryType t = s.GetGeometryType();
    return t != ShapeGeometryType::TextBox && t != ShapeGeometryType::Scalebar &&
           t != ShapeGeometryType::Arrow;
}

} // namespace

// The type of the result decides the form, not the declared value kind, which matters only for
// angles: kind 2 converts a number to the angle unit in use. A result that is neither string,
// number nor boolean gives the type-mismatch text.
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
        return LuaColumnText(boost::any_cast<bool>(result) ? "ids_true" : "ids_false");
    return LuaColumnText("ids_typemis");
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
    // A group without a catalogue key has no measurement type, so no script can apply to it.
    if (!group.catalogueKey)
        return nullptr;
    for (const auto& o : LuaObjectList())
        if (!o->mguid.empty() && o->mguid == *group.catalogueKey && o->Matches(key))
            return o.get();
    return nullptr;
}

LuaColumnState ComputeShapeLuaColumn(Shape& shape, const LuaObject& object, int32_t key)
{
    if (!shape.isFinished())
        return LuaColumnState::NotFinished;
    // The evaluator takes a list of shapes, so the single shape is passed as a span of length one.
    Shape* one = &shape;
    const std::optional<LuaResult> r =
        RequestLuaMeasurement(std::span<Shape* const>(&one, 1), object.code);
    if (!r)
        return LuaColumnState::Pending;
    // Both text and raw result are kept: the text for display, the result so that numbers can be
    // formatted again and read by the statistics.
    shape.luaCache()[key] = LuaCacheEntry{FormatLuaValueText(object, *r), *r};
    return LuaColumnState::Ready;
}

bool GetShapeLuaText(Shape& shape, int32_t key, QString& out, bool useCache)
{
    auto& cache = shape.luaCache();
    const LuaObject* o = FindShapeLuaObject(shape, key);
    // The cache comes before the test for a script, so a kept value is still shown when no script
    // matches the column any more. With useCache false the result is asked for again.
    if (useCache)
        if (auto it = cache.find(key); it != cache.end()) {
            double v = 0;
            out = KeptText(o, it->second.text,
                           ResultNumber(it->second.result, v) ? std::optional(v) : std::nullopt);
            return true;
        }
    if (!o)
        return false;
    const LuaColumnState state = ComputeShapeLuaColumn(shape, *o, key);
    // A ready state means the call above has just stored this key, so the lookup finds the new
    // entry.
    out = state == LuaColumnState::Ready ? cache[key].text : StateText(state);
    // True also covers the pending and not-available texts; false means only that the column has
    // no script and no usable kept value.
    return true;
}

bool GetShapeLuaNumber(Shape& shape, int32_t key, double& out, bool useCache)
{
    auto& cache = shape.luaCache();
    if (useCache)
        if (auto it = cache.find(key); it != cache.end())
            return ResultNumber(it->second.result, out);
    const LuaObject* o = FindShapeLuaObject(shape, key);
    if (!o || ComputeShapeLuaColumn(shape, *o, key) != LuaColumnState::Ready)
        return false;
    return ResultNumber(cache[key].result, out);
}

bool GetObjectLuaText(const ShapeGroup& group, int32_t key, QString& out, bool useCache)
{
    const LuaObject* o = FindObjectLuaObject(group, key);
    if (useCache)
        if (auto it = group.cachedValues.find(key); it != group.cachedValues.end()) {
            const auto number = group.cachedNumbers.find(key);
            out = KeptText(o, it->second,
                           number != group.cachedNumbers.end() ? std::optional(number->second)
                                                               : std::nullopt);
            return true;
        }
    if (!o)
        return false;
    const LuaColumnState state = ComputeObjectColumn(group, *o, key);
    out = state == LuaColumnState::Ready ? group.cachedValues.at(key) : StateText(state);
    return true;
}

bool GetObjectLuaNumber(const ShapeGroup& group, int32_t key, double& out, bool useCache)
{
    // The kept text, not the number, tells whether the script has run: a string result has a text
    // but no number, and must not be asked for again on every statistic.
    if (useCache && group.cachedValues.count(key)) {
        auto it = group.cachedNumbers.find(key);
        if (it == group.cachedNumbers.end())
            return false;
        out = it->second;
        return true;
    }
    const LuaObject* o = FindObjectLuaObject(group, key);
    if (!o || ComputeObjectColumn(group, *o, key) != LuaColumnState::Ready)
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
    // With no shape to measure, the script is not asked and out is left untouched, so the caller's
    // cell stays empty.
    if (shapes.empty())
        return false;
    const std::optional<LuaResult> r = RequestLuaMeasurement(shapes, object.code);
    // The text is cut to the cell limit. A pending row also returns true, with the pending text in
    // out.
    out = r ? FormatLuaValueText(object, *r).left(kTableCellChars) : LuaPendingText();
    return true;
}

std::optional<LuaCellRequest> PendingShapeLuaCell(Shape& shape, int32_t key)
{
    const LuaObject* o = FindShapeLuaObject(shape, key);
    if (!o || !shape.isFinished())
        return std::nullopt;
    Shape* one = &shape;
    std::optional<std::string> args = EncodeLuaMainArguments(std::span<Shape* const>(&one, 1));
    // Null here means there is nothing to wait for, either because the arguments could not be
    // encoded or because the answer is already there. Otherwise the caller gets a request to ask
    // again later.
    if (!args || LuaEvaluations::Request(o->code, *args))
        return std::nullopt;
    return LuaCellRequest{*o, std::move(*args)};
}

std::optional<QString> AnsweredLuaCellText(const LuaCellRequest& request)
{
    // Asks with the same code and arguments as PendingShapeLuaCell did, so it needs no shape and
    // can be answered after the shape is gone. Null means still waiting.
    const std::optional<LuaResult> r = LuaEvaluations::Request(request.object.code, request.args);
    if (!r)
        return std::nullopt;
    return FormatLuaValueText(request.object, *r);
}

void InstallLuaColumnHooks()
{
    ShapeHookTable& hooks = ShapeHooks();
    // Lists the columns that scripts fill for a shape's kind. Scripts for measurement objects are
    // skipped, as in FindShapeLuaObject, so each column offered here can also be looked up.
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
                // A built-in column without a caption key is still listed, with an empty caption.
                if (const char* key = BuiltinColumnCaptionKey(o->mtype))
                    c.caption = LuaColumnText(key);
            }
            columns.push_back(c);
        }
        return columns;
    };
    // The return value is dropped on purpose: a column without a script simply gives an empty
    // text.
    hooks.luaCellText = [](Shape& shape, int32_t key, bool useCache) {
        QString text;
        GetShapeLuaText(shape, key, text, useCache);
        return text;
    };
}
