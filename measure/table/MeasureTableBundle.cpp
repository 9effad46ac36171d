// Export and import of the measurement table bundle.
#include "measure/table/MeasureTableBundle.h"

#include "measure/table/CatalogueEdits.h"
#include "measure/table/CatalogueFiles.h"
#include "measure/table/CatalogueJson.h"
#include "measure/table/CatalogueText.h"
#include "platform/win/FileByName.h"

#include <QFile>

#include <algorithm>
#include <cstring>

using nlohmann::json;

namespace {

// Packs the five catalogues and the list layout into one file, a 16-byte tag followed by JSON
// text, and unpacks it again. Export collects the live catalogues and the given layout in a
// MeasureTableBundle, turns that into JSON and writes the image. Import first parses everything
// into local records, so a read error returns before any live catalogue is touched. It then
// replaces the catalogues one by one and handles the layout last, because user columns are stored
// as positions in the column catalogue.
const FileTag kBundleTag{0x80, 0xA5, 0x90, 0x16, 0x2D, 0xB6, 0xCC, 0x43,
                         0x9A, 0x64, 0x6F, 0x2B, 0x53, 0x30, 0xF7, 0x66};
// Marks an order entry as a user column, with the position in the column catalogue in the lower
// bits: position 2 is stored as 0x80000002.
constexpr uint32_t kUserOrderBit = 0x80000000u;
// A bundle bigger than this is no bundle (each catalogue byte takes up to four characters).
constexpr qint64 kMaxBundleBytes = 256LL << 20;

void SetBundleError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

json MeasureTableToJson(const MeasureTableBundle& t)
{
    json j;
    j["colpreset"] = BytesToJson(t.colpreset);
    j["coltype"] = BytesToJson(t.coltype);
    j["luaobj"] = BytesToJson(t.luaobj);
    j["meatype"] = BytesToJson(t.meatype);
    j["order"] = UInt32sToJson(t.order);
    j["rowtype"] = BytesToJson(t.rowtype);
    j["visible"] = Int32sToJson(t.visible);
    j["width"] = UInt32sToJson(t.width);
    return j;
}

void MeasureTableFromJson(const json& j, MeasureTableBundle& t)
{
    // Thrown as a json exception so that the one catch in ImportMeasureTableImage also reports
    // this case.
    if (!j.is_object())
        throw json::type_error::create(302, "the bundle is not an object", &j);
    t.meatype = BytesFromJson(j.at("meatype"));
    t.coltype = BytesFromJson(j.at("coltype"));
    t.rowtype = BytesFromJson(j.at("rowtype"));
    t.luaobj = BytesFromJson(j.at("luaobj"));
    t.colpreset = BytesFromJson(j.at("colpreset"));
    t.width = Int32sFromJson(j.at("width"));
    t.visible = Int32sFromJson(j.at("visible"));
    t.order = Int32sFromJson(j.at("order"));
}

std::string BuildMeasureTableImage(const MeasureListLayout& layout)
{
    MeasureTableBundle t;
    // An empty catalogue leaves its image an empty string. Import skips the parser for such an
    // image and replaces the catalogue with an empty list.
    if (!MeasurementTypeCatalogue().empty())
        t.meatype = SerializeMeasurementTypes(MeasurementTypeCatalogue());
    const auto& columns = ColumnTypeCatalogue();
    if (!columns.empty())
        t.coltype = SerializeColumnTypes(columns);
    if (!RowTypeList().empty())
        t.rowtype = SerializeRowTypes(RowTypeList());
    if (!LuaObjectList().empty())
        t.luaobj = SerializeLuaObjects(LuaObjectList());
    if (!ColumnPresetCatalogue().empty())
        t.colpreset = SerializeColumnPresets(ColumnPresetCatalogue());
    // All three arrays get their full 128 entries, the size import insists on. A zero left in
    // order means that no column was found for the slot.
    t.width.assign(kListSlots, 0);
    t.visible.assign(kListSlots, 0);
    t.order.assign(kListSlots, 0);
    for (size_t i = 0; i < size_t(kListSlots); ++i) {
        t.width[i] = layout.width[i];
        t.visible[i] = layout.visible[i];
        const int32_t key = layout.key[i];
        if (key >= 0 && key < 128) {
            t.order[i] = key;
            continue;
        }
        // The position replaces the key of a user column, so the entry has meaning only together
        // with the column types written in the same bundle.
        auto it = std::find_if(columns.begin(), columns.end(),
                               [key](const auto& c) { return c->key == key; });
        if (it != columns.end())
            t.order[i] = int32_t(kUserOrderBit | uint32_t(it - columns.begin()));
    }
    std::string image(reinterpret_cast<const char*>(kBundleTag.data()), kBundleTag.size());
    // Indent -1 gives compact text. With the replace handler, a string that is not valid UTF-8
    // gets replacement characters; the default handler would throw.
    image += MeasureTableToJson(t).dump(-1, ' ', false, json::error_handler_t::replace);
    return image;
}

bool ExportMeasureTable(const MeasureListLayout& layout, const QString& path)
{
    return WriteFileAtomically(path, BuildMeasureTableImage(layout));
}

bool ImportMeasureTable(const QString& path, QString* error)
{
    QFile f;
    if (QString why; !OpenFileByName(f, path, QIODevice::ReadOnly, &why)) {
        SetBundleError(error, why);
        return false;
    }
    // Tested before readAll, so a file above 256 MiB is refused without being loaded into memory.
    if (f.size() > kMaxBundleBytes) {
        SetBundleError(error, QStringLiteral("The file is too large for a measurement table."));
        return false;
    }
    const QByteArray bytes = f.readAll();
    // The size is passed explicitly, so zero bytes in the file do not cut the string short here.
    return ImportMeasureTableImage(std::string(bytes.constData(), size_t(bytes.size())), error);
}

bool ImportMeasureTableImage(const std::string& image, QString* error)
{
    // 1. The whole file must read before anything changes.
    if (image.size() <= kBundleTag.size() ||
        std::memcmp(image.data(), kBundleTag.data(), kBundleTag.size()) != 0) {
        // A file that holds the tag and nothing after it is refused here too. The size test comes
        // first, so memcmp cannot read past a short image.
        SetBundleError(error, QStringLiteral("The file is not a measurement table."));
        return false;
    }
    // The JSON text ends at the first zero byte after the tag, or at the end of the image. With
    // that byte at offset 40, the 24 characters from offset 16 are parsed.
    const size_t end = image.find('\0', kBundleTag.size());
    const std::string text = image.substr(
        kBundleTag.size(), end == std::string::npos ? std::string::npos : end - kBundleTag.size());
    MeasureTableBundle t;
    try {
        // Bad JSON, a missing key and a wrong value type all arrive in the same catch. A
        // half-filled t does no harm, being local.
        MeasureTableFromJson(json::parse(text), t);
    } catch (const std::exception& e) {
        SetBundleError(error,
                       DescribeReadError(e, text.size(), QStringLiteral("a measurement table")));
        return false;
    }
    // The layout loop near the end indexes all three arrays up to 127 without a further test, so
    // the sizes must be settled here.
    if (t.width.size() != size_t(kListSlots) || t.visible.size() != size_t(kListSlots) ||
        t.order.size() != size_t(kListSlots)) {
        SetBundleError(
            error, QStringLiteral("the column layout does not have %1 entries").arg(kListSlots));
        return false;
    }

    // 2. Every catalogue image that is not empty must read as well. Lua objects resolve
    // against the bundle's own types.
    std::vector<std::unique_ptr<RowType>> rows;
    // These vectors own the parsed records until they are moved into the catalogues; an early
    // return simply frees them.
    std::vector<std::unique_ptr<MeasurementType>> types;
    std::vector<std::unique_ptr<ColumnType>> columns;
    std::vector<std::unique_ptr<LuaObject>> lua;
    std::vector<ColumnPreset> presets;
    QString why;
    // Captures why by reference, so the message carries what the parser that just failed wrote
    // into it.
    auto fail = [&](const char* what) {
        SetBundleError(
            error,
            QStringLiteral("The %1 in it cannot be read. %2").arg(QString::fromLatin1(what), why));
        return false;
    };
    if (!t.rowtype.empty() && !ParseRowTypes(t.rowtype, rows, &why))
        return fail("row types");
    if (!t.meatype.empty() && !ParseMeasurementTypes(t.meatype, types, &why))
        return fail("measurement types");
    if (!t.coltype.empty() && !ParseColumnTypes(t.coltype, columns, &why))
        return fail("column types");
    // Must follow the three parsers above, whose filled vectors are the sources for the
    // references.
    if (!t.luaobj.empty() &&
        !ParseLuaObjects(t.luaobj, lua, LuaRefSources{&types, &columns, &rows}, &why))
        return fail("Lua objects");
    if (!t.colpreset.empty() && !ParseColumnPresets(t.colpreset, presets, &why))
        return fail("column presets");

    // 3. Replace and save, in the order rows, types, columns, Lua objects, presets. The Lua
    // objects point at the parsed records; after the replacements those that stayed are the
    // program's records of the same guid, so they are resolved again by guid.
    std::vector<std::string> luaColumn, luaRow;
    // The guids are copied before the first replacement, while the parsed records are sure to
    // exist. An empty string stands for no reference.
    for (const auto& o : lua) {
        luaColumn.push_back(o->column ? o->column->guid : std::string());
        luaRow.push_back(o->rowType ? o->rowType->guid : std::string());
    }
    ReplaceRowTypes(std::move(rows));
    SaveCatalogue(CatalogueKind::RowTypes);
    ReplaceMeasurementTypes(std::move(types));
    SaveCatalogue(CatalogueKind::MeasurementTypes);
    ReplaceColumnTypes(std::move(columns));
    SaveCatalogue(CatalogueKind::ColumnTypes);
    for (size_t i = 0; i < lua.size(); ++i) {
        lua[i]->column = luaColumn[i].empty() ? nullptr : FindColumnTypeByGuid(luaColumn[i]);
        // Cleared first, so a guid without a match in the live list leaves null and not a pointer
        // to a parsed record.
        lua[i]->rowType = nullptr;
        if (!luaRow[i].empty())
            for (const auto& r : RowTypeList())
                if (r->guid == luaRow[i])
                    lua[i]->rowType = r.get();
    }
    // The move empties lua, so the references have to be set before it.
    ReplaceLuaObjects(std::move(lua));
    SaveCatalogue(CatalogueKind::LuaObjects);
    ColumnPresetCatalogue() = std::move(presets);
    SaveCatalogue(CatalogueKind::ColumnPresets);

    // 4. The layout, when it fits the imported column types.
    std::array<uint32_t, kListSlots> order{}, widths{}, visible{};
    // The casts keep the bit pattern: -2147483646 becomes 0x80000002, the user column at position
    // 2.
    for (size_t i = 0; i < size_t(kListSlots); ++i) {
        order[i] = uint32_t(t.order[i]);
        widths[i] = uint32_t(t.width[i]);
        visible[i] = uint32_t(t.visible[i]);
    }
    // An empty slot in the built-in range takes the column of its own number, so order[5] == 0
    // becomes 5. If 5 is already used in another slot, the validation refuses the layout as a
    // duplicate. Slot 0 is skipped because 0 is the right key there.
    for (size_t i = 1; i < size_t(kBuiltinColumnCount); ++i)
        if (order[i] == 0)
            order[i] = uint32_t(i);
    // Validated in a local copy, since a failed check leaves its output partly written. A refused
    // layout still ends in true, the catalogues having been replaced already.
    MeasureListLayout layout;
    if (ValidateListColumnLayout(layout, order, widths, visible)) {
        LiveListLayout() = layout;
        RefreshListColumnNames(LiveListLayout());
    }
    return true;
}
