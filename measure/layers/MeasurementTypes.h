// The measurement-type catalogue: named recipes of drawing steps whose runs make measurement
// objects. Groups point at a type's guid text, so entries never move while the list grows.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct MeasurementType {
    std::string guid; // UUID text, unique
    QString name;
    std::vector<int32_t> vec; // MeasureKind codes, the steps
};

// The program-wide list in catalogue order.
std::vector<std::unique_ptr<MeasurementType>>& MeasurementTypeCatalogue();
// The type with this guid text, or null.
MeasurementType* FindMeasurementType(const std::string& guid);
