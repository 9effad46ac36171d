// Reading and writing the catalogue files.
#include "measure/table/CatalogueFiles.h"

#include "measure/table/CatalogueJson.h"
#include "measure/table/CatalogueText.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/RegistryFile.h"
#include "platform/win/WholeFileWrite.h"

#include <QFile>
#include <QLoggingCategory>

#include <algorithm>
#include <cstring>

// Moves five catalogues between memory and files that consist of a tag and a JSON array. Loading
// reads a whole file, checks the tag, converts the records into a fresh list and puts that in
// place of the program's catalogue; saving builds the complete image first and then writes it. An
// unread flag per kind links the two: loading sets it for a file that exists but could not be
// taken, and the next save moves that file aside before replacing it. SetCatalogueBasePath has to
// come first, since without a base path loading and saving do nothing.
Q_LOGGING_CATEGORY(lcCatalogue, "orb.measure.catalogue")

using nlohmann::json;

namespace {

// The index is the numeric value of CatalogueKind, as it is for kExtensions and UnreadFiles, so
// the three arrays have to keep the order of the enum.
const std::array<FileTag, 5> kTags{{
    {0x05, 0xEB, 0x09, 0xC3, 0x92, 0x80, 0x7C, 0x47, 0xA2, 0xD5, 0xE7, 0xD1, 0x94, 0x79, 0xA2,
     0x88},
    {0xDD, 0x40, 0x2B, 0x07, 0x32, 0x5C, 0x7E, 0x4E, 0x9B, 0xCB, 0x3A, 0x78, 0x9D, 0xAB, 0x8B,
     0xB8},
    {0x00, 0x31, 0xCB, 0xD1, 0x11, 0x38, 0x9D, 0x4E, 0x88, 0xB7, 0xAE, 0xCF, 0xC8, 0x49, 0xA9,
     0xF0},
    {0x71, 0x6F, 0x42, 0x97, 0xAF, 0x4D, 0x24, 0x40, 0xA8, 0x9F, 0xCE, 0x8B, 0xFD, 0xAE, 0xCD,
     0x08},
    {0xF9, 0xC9, 0xE3, 0x60, 0xE3, 0x31, 0x18, 0x46, 0xBF, 0x43, 0x8D, 0x65, 0x62, 0xF2, 0xF2,
     0xD6},
}};
const std::array<const char*, 5> kExtensions{".joj", ".jco", ".jro", ".jlu", ".jct"};

QString& BasePath()
{
    // Empty until SetCatalogueBasePath sets it.
    static QString base;
    return base;
}

// The kind of file in the words of a reason: "… than a column preset catalogue keeps there".
QString KindText(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::MeasurementTypes:
        return QStringLiteral("a catalogue of measurement types");
    case CatalogueKind::ColumnTypes:
        return QStringLiteral("a catalogue of columns");
    case CatalogueKind::RowTypes:
        return QStringLiteral("a catalogue of rows");
    case CatalogueKind::LuaObjects:
        return QStringLiteral("a catalogue of Lua objects");
    case CatalogueKind::ColumnPresets:
        return QStringLiteral("a catalogue of column presets");
    }
    return QStringLiteral("a catalogue");
}

void SetError(QString* error, const QString& text)
{
    // Callers that do not want the reason may pass null.
    if (error)
        *error = text;
}

// The JSON array of an image, or null with the reason.
std::optional<json> ArrayOf(const std::string& image, CatalogueKind kind, QString* error)
{
    const FileTag& tag = CatalogueTag(kind);
    // At least one byte has to follow the tag. The test also keeps the memcmp below within the
    // image when the file is very short.
    if (image.size() <= tag.size()) {
        SetError(error, QStringLiteral("The file holds no records."));
        return std::nullopt;
    }
    if (std::memcmp(image.data(), tag.data(), tag.size()) != 0) {
        SetError(error, QStringLiteral("The file is not a %1 catalogue.")
                            .arg(QString::fromLatin1(CatalogueExtension(kind))));
        return std::nullopt;
    }
    // The JSON text runs to the first zero byte after the tag, or to the end of the image when
    // there is none; anything behind the zero is ignored.
    const size_t end = image.find('\0', tag.size());
    const std::string text =
        image.substr(tag.size(), end == std::string::npos ? std::string::npos : end - tag.size());
    try {
        json j = json::parse(text);
        if (!j.is_array()) {
            SetError(error, QStringLiteral("The file holds no list of records."));
            return std::nullopt;
        }
        return j;
    } catch (const json::exception& e) {
        // A parse error counts its position from the start of text, that is from behind the tag,
        // not from the start of the file.
        SetError(error, DescribeReadError(e, text.size(), KindText(kind)));
    }
    return std::nullopt;
}

// Converts every element or nothing; then drops the incomplete records.
template <class T, class Read>
bool ReadAll(const std::string& image, CatalogueKind kind, std::vector<std::unique_ptr<T>>& out,
             QString* error, Read read)
{
    // Cleared before anything can fail, and filled only at the end from a local list: if the tenth
    // element throws, the nine converted before it are discarded and out stays empty.
    out.clear();
    std::optional<json> array = ArrayOf(image, kind, error);
    if (!array)
        return false;
    std::vector<std::unique_ptr<T>> list;
    try {
        for (const json& e : *array)
            list.push_back(std::make_unique<T>(read(e)));
    } catch (const std::exception& e) {
        SetError(error, DescribeReadError(e, 0, KindText(kind)));
        return false;
    }
    // An incomplete record is not a failure: a file of three records with one incomplete gives two
    // records and true.
    std::erase_if(list, [](const auto& r) { return !IsComplete(*r); });
    out = std::move(list);
    return true;
}

std::string Image(CatalogueKind kind, const json& array)
{
    const FileTag& tag = CatalogueTag(kind);
    // The length is passed because a tag may hold zero bytes (one starts with 0x00), which would
    // cut a C string short. No zero is added behind the JSON; ArrayOf accepts the text without
    // one.
    std::string image(reinterpret_cast<const char*>(tag.data()), tag.size());
    // Never throws: text that is not UTF-8 (it cannot come from a read file) is replaced.
    image += array.dump(4, ' ', false, json::error_handler_t::replace);
    return image;
}

template <class T>
std::string SerializeList(CatalogueKind kind, const std::vector<std::unique_ptr<T>>& list)
{
    json array = json::array();
    for (const auto& r : list)
        array.push_back(ToJson(*r));
    return Image(kind, array);
}

std::optional<std::string> ReadWholeFile(const QString& path)
{
    QFile f;
    // The empty result covers both a missing file and one that does not open; the loader tells
    // them apart with PathExists. An empty file gives an empty string instead, which ArrayOf then
    // refuses.
    if (!OpenFileByName(f, path, QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = f.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

bool RemoveIfThere(const QString& path)
{
    // A file that is already absent counts as removed.
    return !PathExists(path) || RemoveFileByName(path);
}

// The kinds whose file the last load found but could not read.
std::array<bool, 5>& UnreadFiles()
{
    static std::array<bool, 5> unread{};
    return unread;
}

// A file that did not read holds the user's entries in a form we could not take: before the
// first save replaces it, it goes aside under a name of its own. False when it had to go and
// could not.
bool KeepUnreadFile(CatalogueKind kind, const QString& path)
{
    // Held by reference, so that clearing it below changes the stored flag.
    bool& unread = UnreadFiles()[size_t(kind)];
    // If the unread file has vanished since the load, there is nothing left to keep and the flag
    // is dropped.
    if (!unread || !PathExists(path)) {
        unread = false;
        return true;
    }
    const std::optional<QString> aside = SetAsideCorruptFile(path);
    // The flag stays set on this path, so a later save tries again instead of overwriting the
    // file.
    if (!aside) {
        qCWarning(lcCatalogue) << "catalogue not saved: the unread file stays" << path;
        return false;
    }
    qCInfo(lcCatalogue) << "unread catalogue kept as" << *aside;
    unread = false;
    return true;
}

template <class T> bool SaveList(CatalogueKind kind, const std::vector<std::unique_ptr<T>>& list)
{
    const QString path = CataloguePath(kind);
    // Without a base path there is nowhere to store the list, and that counts as success.
    if (path.isEmpty())
        return true;
    // This has to come before both the removal and the write, since either would destroy the
    // contents of the unread file.
    if (!KeepUnreadFile(kind, path))
        return false;
    // An empty list is stored as no file at all; the loader takes a missing file without reporting
    // a problem.
    if (list.empty())
        return RemoveIfThere(path);
    return WriteFileAtomically(path, SerializeList(kind, list));
}

} // namespace

const FileTag& CatalogueTag(CatalogueKind kind)
{
    return kTags[size_t(kind)];
}

const char* CatalogueExtension(CatalogueKind kind)
{
    return kExtensions[size_t(kind)];
}

void SetCatalogueBasePath(const QString& base)
{
    BasePath() = base;
    UnreadFiles().fill(false); // other files: nothing is known of them yet
}

QString CataloguePath(CatalogueKind kind)
{
    // Callers test for this empty path to skip their file work. Otherwise the extension is simply
    // appended: base "a/b" with ".jlu" gives "a/b.jlu".
    if (BasePath().isEmpty())
        return {};
    return BasePath() + QString::fromLatin1(CatalogueExtension(kind));
}

LuaRefSources ProgramLuaRefSources()
{
    // These are the addresses of the program's own lists, not copies, so a reference is looked up
    // in what the lists hold at the time of parsing.
    return {&MeasurementTypeCatalogue(), &ColumnTypeCatalogue(), &RowTypeList()};
}

bool ParseMeasurementTypes(const std::string& image,
                           std::vector<std::unique_ptr<MeasurementType>>& out, QString* error)
{
    return ReadAll(image, CatalogueKind::MeasurementTypes, out, error, MeasurementTypeFromJson);
}

bool ParseColumnTypes(const std::string& image, std::vector<std::unique_ptr<ColumnType>>& out,
                      QString* error)
{
    return ReadAll(image, CatalogueKind::ColumnTypes, out, error, ColumnTypeFromJson);
}

bool ParseRowTypes(const std::string& image, std::vector<std::unique_ptr<RowType>>& out,
                   QString* error)
{
    return ReadAll(image, CatalogueKind::RowTypes, out, error, RowTypeFromJson);
}

bool ParseLuaObjects(const std::string& image, std::vector<std::unique_ptr<LuaObject>>& out,
                     const LuaRefSources& refs, QString* error)
{
    return ReadAll(image, CatalogueKind::LuaObjects, out, error,
                   [&refs](const json& j) { return LuaObjectFromJson(j, refs); });
}

bool ParseColumnPresets(const std::string& image, std::vector<ColumnPreset>& out, QString* error)
{
    // Presets are held by value, not by pointer, so the steps of ReadAll are repeated here with
    // the same rule: all elements convert or out stays empty.
    out.clear();
    std::optional<json> array = ArrayOf(image, CatalogueKind::ColumnPresets, error);
    if (!array)
        return false;
    std::vector<ColumnPreset> list;
    try {
        for (const json& e : *array)
            list.push_back(ColumnPresetFromJson(e));
    } catch (const std::exception& e) {
        SetError(error, DescribeReadError(e, 0, KindText(CatalogueKind::ColumnPresets)));
        return false;
    }
    // A preset that fails the check is left out, and the read still succeeds.
    std::erase_if(list, [](ColumnPreset& p) { return !TrimAndCheckPreset(p); });
    out = std::move(list);
    return true;
}

std::string SerializeMeasurementTypes(const std::vector<std::unique_ptr<MeasurementType>>& list)
{
    return SerializeList(CatalogueKind::MeasurementTypes, list);
}

std::string SerializeColumnTypes(const std::vector<std::unique_ptr<ColumnType>>& list)
{
    return SerializeList(CatalogueKind::ColumnTypes, list);
}

std::string SerializeRowTypes(const std::vector<std::unique_ptr<RowType>>& list)
{
    return SerializeList(CatalogueKind::RowTypes, list);
}

std::string SerializeLuaObjects(const std::vector<std::unique_ptr<LuaObject>>& list)
{
    return SerializeList(CatalogueKind::LuaObjects, list);
}

std::string SerializeColumnPresets(const std::vector<ColumnPreset>& list)
{
    json array = json::array();
    for (const ColumnPreset& p : list)
        array.push_back(ToJson(p));
    return Image(CatalogueKind::ColumnPresets, array);
}

std::vector<CatalogueProblem> LoadMeasureCatalogues()
{
    std::vector<CatalogueProblem> problems;
    auto load = [&problems](CatalogueKind kind, auto parse) {
        // Forgets the result of an earlier load before any return, so the flag speaks only of this
        // one.
        UnreadFiles()[size_t(kind)] = false;
        const QString path = CataloguePath(kind);
        if (path.isEmpty())
            return;
        const std::optional<std::string> image = ReadWholeFile(path);
        // parse is not run on this path, so the list in memory stays as it was. Only a file that
        // exists but does not open is marked and reported; a missing one is a normal state.
        if (!image) {
            if (PathExists(path)) {
                UnreadFiles()[size_t(kind)] = true;
                problems.push_back({path, QStringLiteral("The file cannot be opened.")});
            }
            return;
        }
        QString error;
        if (!parse(*image, &error)) {
            qCWarning(lcCatalogue) << "catalogue not read:" << path << error;
            // Marked so that the next save sets the file aside. By now parse has already put an
            // empty list into the catalogue.
            UnreadFiles()[size_t(kind)] = true;
            problems.push_back({path, error});
        }
    };
    load(CatalogueKind::MeasurementTypes, [](const std::string& image, QString* error) {
        std::vector<std::unique_ptr<MeasurementType>> list;
        const bool ok = ParseMeasurementTypes(image, list, error);
        // Assigned on failure too: the parser then leaves list empty, so no entries of an earlier
        // load remain. The other kinds below work the same way.
        MeasurementTypeCatalogue() = std::move(list);
        return ok;
    });
    load(CatalogueKind::ColumnTypes, [](const std::string& image, QString* error) {
        std::vector<std::unique_ptr<ColumnType>> list;
        const bool ok = ParseColumnTypes(image, list, error);
        // Each column gets a fresh key, whatever the reader gave it, before the records become
        // visible in the catalogue.
        for (auto& t : list)
            t->key = NewColumnTypeKey();
        ColumnTypeCatalogue() = std::move(list);
        return ok;
    });
    load(CatalogueKind::RowTypes, [](const std::string& image, QString* error) {
        std::vector<std::unique_ptr<RowType>> list;
        const bool ok = ParseRowTypes(image, list, error);
        RowTypeList() = std::move(list);
        return ok;
    });
    // Placed after the row list has been replaced and before the Lua objects are read, so that
    // their row references are looked up in the refreshed list. It runs even when there was no row
    // file.
    RefreshStatisticRowTypes();
    load(CatalogueKind::LuaObjects, [](const std::string& image, QString* error) {
        std::vector<std::unique_ptr<LuaObject>> list;
        // The Lua objects refer to measurement types, columns and rows, which is why those three
        // are loaded first.
        const bool ok = ParseLuaObjects(image, list, ProgramLuaRefSources(), error);
        LuaObjectList() = std::move(list);
        return ok;
    });
    load(CatalogueKind::ColumnPresets, [](const std::string& image, QString* error) {
        std::vector<ColumnPreset> list;
        const bool ok = ParseColumnPresets(image, list, error);
        ColumnPresetCatalogue() = std::move(list);
        return ok;
    });
    return problems;
}

bool SaveCatalogue(CatalogueKind kind)
{
    switch (kind) {
    case CatalogueKind::MeasurementTypes:
        return SaveList(kind, MeasurementTypeCatalogue());
    case CatalogueKind::ColumnTypes:
        return SaveList(kind, ColumnTypeCatalogue());
    case CatalogueKind::RowTypes: {
        // Built-in statistic rows are not stored. The others are copied because SaveList needs a
        // list that owns its records while RowTypeList keeps its own. With built-in rows alone,
        // user is empty and the file is removed.
        std::vector<std::unique_ptr<RowType>> user;
        for (const auto& r : RowTypeList())
            if (!IsBuiltinStatRowGuid(r->guid))
                user.push_back(std::make_unique<RowType>(*r));
        return SaveList(kind, user);
    }
    case CatalogueKind::LuaObjects:
        return SaveList(kind, LuaObjectList());
    case CatalogueKind::ColumnPresets: {
        const QString path = CataloguePath(kind);
        if (path.isEmpty())
            return true;
        // The same order as in SaveList: keep the unread file first, then remove or write.
        if (!KeepUnreadFile(kind, path))
            return false;
        if (ColumnPresetCatalogue().empty())
            return RemoveIfThere(path);
        return WriteFileAtomically(path, SerializeColumnPresets(ColumnPresetCatalogue()));
    }
    }
    return false;
}

bool WriteFileAtomically(const QString& path, const std::string& image)
{
    // The size is passed explicitly, so zero bytes in the tag are written like any others.
    return WriteWholeFile(path, QByteArray(image.data(), qsizetype(image.size())), nullptr);
}
