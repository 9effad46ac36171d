// The text of every cell of the measurement list, the one road the list and every export take:
// data rows (shapes and measurement objects), then the row types with their statistics.
#pragma once

#include "measure/layers/Layer.h"
#include "measure/table/ListCatalogues.h"

#include <QString>

#include <vector>

struct RowType;

// The rows of one layer as the list shows them: its data rows and, when there is at least one,
// the row types after them.
struct LayerRows {
    const CLayer* layer = nullptr;
    std::vector<ListedEntry> entries;

    explicit LayerRows(const CLayer* l);
    int32_t dataRows() const { return int32_t(entries.size()); }
    // Data rows plus the row types (none without data rows).
    int32_t totalRows() const;
    // The row type of a row past the data rows, null for a data row.
    const RowType* rowTypeAt(int32_t row) const;
};

// The text of column key of a shape (never the index column). useCache false computes pixel
// statistics and Lua values again.
QString ShapeCellText(Shape& shape, int32_t key, bool useCache);
// The text of a measurement object's cell: its name (or its type's name and number) for key 1,
// else its Lua value.
QString ObjectCellText(const CLayer& layer, const ShapeGroup& object, int32_t key, bool useCache);
// A cell of any row; key 0 gives the row number.
QString ListCellText(const LayerRows& rows, int32_t row, int32_t key, bool useCache);

// The value an entry gives to column key for the statistics; false when it has none.
bool EntryColumnValue(const ListedEntry& entry, int32_t key, bool useCache, double& out);
// One statistic over the entries in column key, in the precision's single form; empty when no
// entry has a value (a count of 0 included; a sample deviation needs two values).
QString StatisticCellText(StatisticKind kind, const std::vector<ListedEntry>& entries, int32_t key,
                          bool useCache);

// The name of every data row at once (Shape::GetName's automatic names counted in one pass over
// the layer rather than one pass a shape), for sorting long lists.
std::vector<QString> ListedNames(const LayerRows& rows);

// Segment lengths of multi-segment shapes (multi-line, curve through points, polygon) joined by
// ';', at most 1023 characters; empty for other shapes.
QString SegmentLengthsText(const Shape& shape);
