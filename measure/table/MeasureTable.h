// The measurement table that every export is built from: one row per list row, a cell per
// layout slot (empty for a slot not shown), and the segment lengths of multi-segment shapes.
#pragma once

#include "measure/table/MeasureListLayout.h"

#include <QString>

#include <array>
#include <span>
#include <vector>

class CLayer;
class MeasureController;
class Shape;

struct MeasureTableRow {
    std::array<QString, kListSlots> cells;
    QString extra; // segment lengths joined by ';'
};

struct MeasureTable {
    std::vector<MeasureTableRow> rows;
    bool calibrated = false;
};

// The rows of a shape as the list shows it (row index numbers the index column).
MeasureTableRow BuildShapeRowTexts(Shape& shape, int32_t rowIndex, const MeasureListLayout& layout);
// Every row the list shows for the layer, data rows then row types; values computed afresh.
void BuildLayerTableRows(const CLayer& layer, const MeasureListLayout& layout,
                         std::vector<MeasureTableRow>& out);
// Every layer in order, hidden ones included.
MeasureTable BuildAllTableRows(const MeasureController& c, const MeasureListLayout& layout);
// A resolution and a calibrated current unit.
bool IsTableCalibrated(const MeasureController& c);

// A copy of the layout in which every column 1..127 that is empty in every row is hidden.
MeasureListLayout PruneEmptyColumns(const MeasureListLayout& layout,
                                    std::span<const MeasureTable* const> tables);
