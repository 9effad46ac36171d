// The measurement-type catalogue: named recipes of drawing steps whose runs make measurement
// objects. Groups point at a type's guid text, so entries never move while the list grows.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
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

// Called with each type a replacement removes, before it is destroyed (the measurement-object
// tool stops a run of it). Set once at start-up; may be empty.
std::function<void(const MeasurementType&)>& MeasurementTypeRemovedHook();

// Puts the list in place of the catalogue. A record whose guid was already there is updated in
// place, so whatever points at it (groups, a running measurement-object tool) stays valid; the
// measurement-object groups of a type that is gone are dissolved in every open controller and
// the removed records are destroyed last. Returns the number of groups dissolved.
int32_t ReplaceMeasurementTypeCatalogue(std::vector<std::unique_ptr<MeasurementType>> list);
