// The five catalogue files of the per-user data folder: a 16-byte kind tag, then the records as
// a four-space-indented JSON array in UTF-8.
#pragma once

#include "measure/layers/MeasurementTypes.h"
#include "measure/table/ListCatalogues.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class CatalogueKind { MeasurementTypes, ColumnTypes, RowTypes, LuaObjects, ColumnPresets };

using FileTag = std::array<uint8_t, 16>;
const FileTag& CatalogueTag(CatalogueKind kind);
// ".joj", ".jco", ".jro", ".jlu", ".jct".
const char* CatalogueExtension(CatalogueKind kind);

// The folder and base name the files go to: "<folder>/<program>" without extension. Empty
// (the default) loads and saves nothing.
void SetCatalogueBasePath(const QString& base);
QString CataloguePath(CatalogueKind kind);

// Where a Lua object's references are looked up while it is read.
struct LuaRefSources {
    const std::vector<std::unique_ptr<MeasurementType>>* types = nullptr;
    const std::vector<std::unique_ptr<ColumnType>>* columns = nullptr;
    const std::vector<std::unique_ptr<RowType>>* rows = nullptr;
};
// The program's catalogues.
LuaRefSources ProgramLuaRefSources();

// Parse a whole file image (tag first). False, with the reason in error when asked, when the
// image is 16 bytes or less, has another tag, is not one JSON array (text after it, cut short,
// not UTF-8) or holds a record that does not read; out is then empty. On success out holds the
// complete records in file order. The text ends at the first NUL byte.
bool ParseMeasurementTypes(const std::string& image,
                           std::vector<std::unique_ptr<MeasurementType>>& out,
                           QString* error = nullptr);
bool ParseColumnTypes(const std::string& image, std::vector<std::unique_ptr<ColumnType>>& out,
                      QString* error = nullptr);
bool ParseRowTypes(const std::string& image, std::vector<std::unique_ptr<RowType>>& out,
                   QString* error = nullptr);
bool ParseLuaObjects(const std::string& image, std::vector<std::unique_ptr<LuaObject>>& out,
                     const LuaRefSources& refs, QString* error = nullptr);
bool ParseColumnPresets(const std::string& image, std::vector<ColumnPreset>& out,
                        QString* error = nullptr);

// The complete file image of a collection, tag first.
std::string SerializeMeasurementTypes(const std::vector<std::unique_ptr<MeasurementType>>& list);
std::string SerializeColumnTypes(const std::vector<std::unique_ptr<ColumnType>>& list);
// The whole list, statistic rows included (the row-type file leaves them out).
std::string SerializeRowTypes(const std::vector<std::unique_ptr<RowType>>& list);
std::string SerializeLuaObjects(const std::vector<std::unique_ptr<LuaObject>>& list);
std::string SerializeColumnPresets(const std::vector<ColumnPreset>& list);

// A catalogue file that is there but could not be read, and why.
struct CatalogueProblem {
    QString path;
    QString reason;
};

// Loads all five from their files in the order types, columns, rows, Lua objects, presets (a
// Lua object resolves against the types loaded before it), then refreshes the statistic rows.
// A file that is missing or does not read leaves its collection empty; the files that did not
// read are given back, in that order, and stay as they are on disk.
std::vector<CatalogueProblem> LoadMeasureCatalogues();
// Writes the program's collection to its file through a temporary name and a rename, so a
// failed write leaves the old file; an empty collection (row types: without the statistic
// rows) deletes the file. A file the last load could not read is first moved aside as
// "<file>.corrupt-<n>" (nothing is written when that fails), so what the user had is never lost.
// False when the file could not be written or deleted.
bool SaveCatalogue(CatalogueKind kind);

// Writes a whole image to path through a temporary file and a rename.
bool WriteFileAtomically(const QString& path, const std::string& image);
