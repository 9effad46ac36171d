// Fuzz target: the readers of the five catalogue files and of the measurement table bundle.
// The first byte picks the reader; the rest follows the reader's own tag, so the JSON is
// reached. A refused file gives nothing; what is read writes out and reads back the same.
#include "measure/table/CatalogueFiles.h"
#include "measure/table/MeasureTableBundle.h"

#include <string>

namespace {

std::string Tagged(CatalogueKind kind, const std::string& text)
{
    const FileTag& tag = CatalogueTag(kind);
    return std::string(reinterpret_cast<const char*>(tag.data()), tag.size()) + text;
}

template <class List, class Parse, class Serialize>
void RoundTrip(const std::string& image, Parse parse, Serialize serialize)
{
    List first;
    if (!parse(image, first)) {
        if (!first.empty())
            __builtin_trap();
        return;
    }
    List second;
    if (!parse(serialize(first), second) || second.size() != first.size())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    using Types = std::vector<std::unique_ptr<MeasurementType>>;
    using Columns = std::vector<std::unique_ptr<ColumnType>>;
    using Rows = std::vector<std::unique_ptr<RowType>>;
    using Lua = std::vector<std::unique_ptr<LuaObject>>;
    switch (data[0] % 6) {
    case 0:
        RoundTrip<Types>(
            Tagged(CatalogueKind::MeasurementTypes, text),
            [](const std::string& i, Types& o) { return ParseMeasurementTypes(i, o); },
            [](const Types& l) { return SerializeMeasurementTypes(l); });
        break;
    case 1:
        RoundTrip<Columns>(
            Tagged(CatalogueKind::ColumnTypes, text),
            [](const std::string& i, Columns& o) { return ParseColumnTypes(i, o); },
            [](const Columns& l) { return SerializeColumnTypes(l); });
        break;
    case 2:
        RoundTrip<Rows>(
            Tagged(CatalogueKind::RowTypes, text),
            [](const std::string& i, Rows& o) { return ParseRowTypes(i, o); },
            [](const Rows& l) { return SerializeRowTypes(l); });
        break;
    case 3: {
        // Against references that exist, so the objects that name them are kept.
        static const Types types = [] {
            Types t;
            t.push_back(
                std::make_unique<MeasurementType>(MeasurementType{"t", QStringLiteral("T"), {5}}));
            return t;
        }();
        static const Columns columns = [] {
            Columns c;
            c.push_back(
                std::make_unique<ColumnType>(ColumnType{"c", QStringLiteral("C"), true, 129}));
            return c;
        }();
        static const Rows rows = [] {
            Rows r;
            r.push_back(std::make_unique<RowType>(RowType{"r", QStringLiteral("R")}));
            return r;
        }();
        const LuaRefSources refs{&types, &columns, &rows};
        RoundTrip<Lua>(
            Tagged(CatalogueKind::LuaObjects, text),
            [&refs](const std::string& i, Lua& o) { return ParseLuaObjects(i, o, refs); },
            [](const Lua& l) { return SerializeLuaObjects(l); });
        break;
    }
    case 4: {
        std::vector<ColumnPreset> first, second;
        if (!ParseColumnPresets(Tagged(CatalogueKind::ColumnPresets, text), first)) {
            if (!first.empty())
                __builtin_trap();
            break;
        }
        if (!ParseColumnPresets(SerializeColumnPresets(first), second) || second != first)
            __builtin_trap();
        break;
    }
    default: {
        // The bundle's record: whatever the text, a conversion either fills it or throws.
        MeasureTableBundle t;
        try {
            MeasureTableFromJson(nlohmann::json::parse(text), t);
        } catch (const std::exception&) {
        }
        break;
    }
    }
    return 0;
}
