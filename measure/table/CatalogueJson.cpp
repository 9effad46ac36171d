// The catalogue records as JSON objects.
#include "measure/table/CatalogueJson.h"

#include "measure/props/KindTokens.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/CatalogueText.h"

#include <algorithm>
#include <cmath>

using nlohmann::json;

namespace {

// Turns catalogue records into JSON objects and back. The readers use checked key access and throw
// on a missing key or a wrong type, so a half-read record is never returned. Reading a Lua object
// swaps guid texts for pointers into the lists given in LuaRefSources, so those lists have to be
// filled first and must outlive the object. A guid that is not found does not throw: the reference
// stays unset, and IsComplete then reports the record as incomplete.
const char* const kNullRef = "null";

std::string Text(const json& j, const char* key)
{
    return j.at(key).get<std::string>(); // throws unless a string
}

QString Name(const json& j)
{
    return Utf8ToWstring(Text(j, "name"));
}

// The first record with the guid text, or null.
template <class T>
const T* FindIn(const std::vector<std::unique_ptr<T>>* list, const std::string& guid)
{
    // A null list counts as an empty one, since the members of LuaRefSources are null by default.
    if (list)
        for (const auto& r : *list)
            if (r->guid == guid)
                return r.get();
    return nullptr;
}

} // namespace

int32_t JsonInt32(const json& j)
{
    if (j.is_boolean())
        return j.get<bool>() ? 1 : 0;
    // Keeps the low 32 bits instead of refusing a large value: 4294967295 comes back as -1, which
    // returns what UInt32sToJson wrote to its signed form.
    if (j.is_number_integer())
        return int32_t(uint32_t(j.get<int64_t>() & 0xFFFFFFFF));
    if (j.is_number_unsigned())
        return int32_t(uint32_t(j.get<uint64_t>() & 0xFFFFFFFF));
    if (j.is_number_float()) {
        const double d = std::trunc(j.get<double>());
        // Casting a double outside the int64_t range is undefined, so this bound comes before the
        // cast; such values and non-finite ones give 0.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return 0;
        // Wraps like the integers above: 3e9 becomes -1294967296.
        return int32_t(uint32_t(uint64_t(int64_t(d)) & 0xFFFFFFFF));
    }
    throw json::type_error::create(302, "type must be number, but is " + std::string(j.type_name()),
                                   &j);
}

json ToJson(const MeasurementType& t)
{
    json kinds = json::array();
    // The cast to the enum selects the JSON conversion of MeasureKind, the counterpart of
    // get<MeasureKind>() in MeasurementTypeFromJson.
    for (int32_t k : t.vec)
        kinds.push_back(json(MeasureKind(k)));
    return json{{"guid", t.guid}, {"name", WstringToUtf8(t.name)}, {"vec", kinds}};
}

json ToJson(const ColumnType& t)
{
    return json{{"guid", t.guid}, {"name", WstringToUtf8(t.name)}};
}

json ToJson(const RowType& t)
{
    return json{{"guid", t.guid}, {"name", WstringToUtf8(t.name)}};
}

json ToJson(const LuaObject& o)
{
    json j;
    // A pointer means nothing in a file, so the reference goes out as the guid of its target. The
    // text "null" is looked up like a guid on reading and, matching no record, leaves the
    // reference unset.
    j["cguid"] = o.column ? o.column->guid : std::string(kNullRef);
    // The code stops at its first NUL, as the text it was read from did.
    j["code"] = std::string(o.code.c_str());
    j["draw"] = json(MeasureKind(o.draw));
    j["e"] = json(ValueKind(uint8_t(o.valueKind)));
    j["guid"] = o.guid;
    j["mguid"] = o.mguid.empty() ? std::string(kNullRef) : o.mguid;
    j["mtype"] = o.mtype;
    j["rguid"] = o.rowType ? o.rowType->guid : std::string(kNullRef);
    return j;
}

json ToJson(const ColumnPresetEntry& e)
{
    return json{{"guid", e.guid}, {"mtype", e.mtype}, {"visible", e.visible}, {"width", e.width}};
}

json ToJson(const ColumnPreset& p)
{
    json entries = json::array();
    for (const ColumnPresetEntry& e : p.vec)
        entries.push_back(ToJson(e));
    return json{{"name", WstringToUtf8(p.name)}, {"vec", entries}};
}

MeasurementType MeasurementTypeFromJson(const json& j)
{
    MeasurementType t;
    t.guid = Text(j, "guid");
    t.name = Name(j);
    const json& vec = j.at("vec");
    // Iterating a JSON object visits its values and a lone number or string counts as one element,
    // so without this test a wrong shape could pass as a list.
    if (!vec.is_array())
        throw json::type_error::create(302, "\"vec\" must be an array", &vec);
    for (const json& k : vec)
        t.vec.push_back(ToInt(k.get<MeasureKind>()));
    return t;
}

ColumnType ColumnTypeFromJson(const json& j)
{
    ColumnType t;
    t.guid = Text(j, "guid");
    t.name = Name(j);
    return t;
}

RowType RowTypeFromJson(const json& j)
{
    RowType t;
    t.guid = Text(j, "guid");
    t.name = Name(j);
    return t;
}

LuaObject LuaObjectFromJson(const json& j, const LuaRefSources& refs)
{
    LuaObject o;
    o.guid = Text(j, "guid");
    o.mtype = JsonInt32(j.at("mtype"));
    o.valueKind = int32_t(j.at("e").get<ValueKind>());
    o.draw = ToInt(j.at("draw").get<MeasureKind>());
    // Only the reference that draw calls for is read, so for other kinds the keys mguid and rguid
    // may hold anything or be missing. The guid is stored only when a known type carries it.
    if (o.draw == kLuaDrawObjects) {
        if (const MeasurementType* t = FindIn(refs.types, Text(j, "mguid")))
            o.mguid = t->guid;
    } else if (o.draw == kLuaDrawRowType) {
        o.rowType = FindIn(refs.rows, Text(j, "rguid"));
    }
    // With mtype 0 the object fills a user column, named by cguid. Any other value is taken as a
    // built-in column id, which IsComplete checks, and cguid is not read.
    if (o.mtype == 0)
        o.column = FindIn(refs.columns, Text(j, "cguid"));
    // Kept as UTF-8 throughout; a text that is not UTF-8 fails like a bad name.
    o.code = WstringToUtf8(Utf8ToWstring(Text(j, "code")));
    return o;
}

ColumnPresetEntry ColumnPresetEntryFromJson(const json& j)
{
    ColumnPresetEntry e;
    e.mtype = JsonInt32(j.at("mtype"));
    e.width = JsonInt32(j.at("width"));
    e.guid = Text(j, "guid");
    e.visible = JsonInt32(j.at("visible"));
    return e;
}

ColumnPreset ColumnPresetFromJson(const json& j)
{
    ColumnPreset p;
    p.name = Name(j);
    const json& vec = j.at("vec");
    if (!vec.is_array())
        throw json::type_error::create(302, "\"vec\" must be an array", &vec);
    for (const json& e : vec)
        p.vec.push_back(ColumnPresetEntryFromJson(e));
    return p;
}

bool IsLuaBuiltinColumn(int32_t column)
{
    return std::any_of(kLuaBuiltinColumns.begin(), kLuaBuiltinColumns.end(),
                       [column](const LuaBuiltinColumn& c) { return c.id == column; });
}

bool IsSelectableMeasureKind(int32_t kind)
{
    return std::find(kSelectableMeasureKinds.begin(), kSelectableMeasureKinds.end(), kind) !=
           kSelectableMeasureKinds.end();
}

bool IsLuaObjectMeasureKind(int32_t kind)
{
    return std::find(kLuaObjectMeasureKinds.begin(), kLuaObjectMeasureKinds.end(), kind) !=
           kLuaObjectMeasureKinds.end();
}

bool IsComplete(const MeasurementType& t)
{
    return !t.guid.empty() && !t.name.isEmpty() && !t.vec.empty();
}

bool IsComplete(const ColumnType& t)
{
    return !t.guid.empty() && !t.name.isEmpty();
}

bool IsComplete(const RowType& t)
{
    return !t.guid.empty() && !t.name.isEmpty();
}

bool IsComplete(const LuaObject& o)
{
    if (o.guid.empty() || o.code.empty())
        return false;
    // A user column needs its resolved pointer, a built-in one an id from kLuaBuiltinColumns: 7
    // and 8, which that table skips, fail here.
    if (o.mtype == 0 ? o.column == nullptr : !IsLuaBuiltinColumn(o.mtype))
        return false;
    if (o.draw == kLuaDrawObjects)
        return !o.mguid.empty();
    if (o.draw == kLuaDrawRowType)
        return o.rowType != nullptr;
    // Any other draw value has to be a measure kind of the Lua table, which holds 39 and 41 beyond
    // the selectable kinds.
    return IsLuaObjectMeasureKind(o.draw);
}

bool TrimAndCheckPreset(ColumnPreset& p)
{
    // The entries are dropped before the test, so a preset with nothing but bad entries counts as
    // incomplete. The caller's preset stays trimmed even when the result is false. A width of 0 is
    // kept.
    std::erase_if(p.vec, [](const ColumnPresetEntry& e) {
        return e.width < 0 || (e.mtype >= kPresetUserColumn && e.guid.empty());
    });
    return !p.name.isEmpty() && !p.vec.empty();
}

json BytesToJson(const std::string& bytes)
{
    json a = json::array();
    // The step through uint8_t matters where char is signed: byte 0xFF would otherwise go out as
    // 4294967295 instead of 255.
    for (char c : bytes)
        a.push_back(unsigned(uint8_t(c)));
    return a;
}

json UInt32sToJson(const std::vector<int32_t>& values)
{
    json a = json::array();
    // Written as unsigned, so -1 goes out as 4294967295; Int32sFromJson folds it back to -1.
    for (int32_t v : values)
        a.push_back(uint32_t(v));
    return a;
}

json Int32sToJson(const std::vector<int32_t>& values)
{
    json a = json::array();
    for (int32_t v : values)
        a.push_back(v);
    return a;
}

std::string BytesFromJson(const json& j)
{
    if (!j.is_array())
        throw json::type_error::create(302, "type must be array", &j);
    std::string out;
    out.reserve(j.size());
    // Only the low byte of each number is kept, so 300 becomes 44 rather than an error.
    for (const json& e : j)
        out.push_back(char(uint8_t(JsonInt32(e) & 0xFF)));
    return out;
}

std::vector<int32_t> Int32sFromJson(const json& j)
{
    if (!j.is_array())
        throw json::type_error::create(302, "type must be array", &j);
    std::vector<int32_t> out;
    out.reserve(j.size());
    for (const json& e : j)
        out.push_back(JsonInt32(e));
    return out;
}
