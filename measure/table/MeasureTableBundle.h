// The measurement table bundle (".jmt"): the five catalogue file images and the column layout
// of the list in one file, to carry a whole measurement sheet to another installation.
#pragma once

#include "measure/table/MeasureListLayout.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

struct MeasureTableBundle {
    std::string meatype, coltype, rowtype, luaobj, colpreset; // file images, or empty
    std::vector<int32_t> width, visible, order;               // 128 each in a valid bundle
};

// The eight keys in byte order of their names; "visible" as signed, the rest unsigned.
nlohmann::json MeasureTableToJson(const MeasureTableBundle& t);
// Fills the fields in the order meatype, coltype, rowtype, luaobj, colpreset, width, visible,
// order; a missing key or a value of the wrong type throws, the fields before keep their content.
void MeasureTableFromJson(const nlohmann::json& j, MeasureTableBundle& t);

// The bundle image of the program's catalogues and the layout: tag, then compact JSON.
std::string BuildMeasureTableImage(const MeasureListLayout& layout);
// Writes it through a temporary name and a rename; false when it could not be written.
bool ExportMeasureTable(const MeasureListLayout& layout, const QString& path);

// Reads a bundle and, only when the whole file reads (tag, JSON, every key, 128 layout entries,
// every catalogue image that is not empty), replaces the five catalogues and saves their
// files; the bundle's layout then becomes the live layout when it is valid for the imported
// column types (else the live layout only loses the columns whose types are gone). False with
// the reason in error, and nothing changed, when the file does not read.
bool ImportMeasureTable(const QString& path, QString* error = nullptr);
bool ImportMeasureTableImage(const std::string& image, QString* error = nullptr);
