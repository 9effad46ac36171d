// Building the measurement table from the list's cells.
#include "measure/table/MeasureTable.h"

#include "measure/layers/Layer.h"
#include "measure/layers/LengthUnit.h"
#include "measure/layers/MeasureController.h"
#include "measure/table/ListCells.h"
#include "platform/i18n/NumberText.h"

// Turns the shapes of the layers into table rows of text, one cell per layout slot.
// BuildAllTableRows walks the layers, BuildLayerTableRows adds the rows of one layer, and rows
// that carry a shape go through BuildShapeRowTexts. A cell sits at the index of its slot, hidden
// slots staying empty, so rows must be read with the layout they were built from.
// PruneEmptyColumns runs afterwards on finished tables and changes visibility alone, so the
// indices still match.
MeasureTableRow BuildShapeRowTexts(Shape& shape, int32_t rowIndex, const MeasureListLayout& layout)
{
    // The table feeds the files and exports: they read back the same in every locale.
    const CNotationScope files;
    MeasureTableRow row;
    for (int32_t i = 0; i < kListSlots; ++i) {
        if (!layout.IsShown(i))
            continue;
        const int32_t key = layout.key[size_t(i)];
        row.cells[size_t(i)] =
            key == 0 ? QString::number(rowIndex + 1) : ShapeCellText(shape, key, false);
    }
    row.extra = SegmentLengthsText(shape);
    return row;
}

void BuildLayerTableRows(const CLayer& layer, const MeasureListLayout& layout,
                         std::vector<MeasureTableRow>& out)
{
    const CNotationScope files;
    const LayerRows rows(&layer);
    const int32_t n = rows.totalRows();
    for (int32_t r = 0; r < n; ++r) {
        // The bound is tested first because the rows after dataRows() have no entry to index. They
        // take the cell path below, as does an entry without a shape.
        if (r < rows.dataRows() && rows.entries[size_t(r)].shape) {
            out.push_back(BuildShapeRowTexts(*rows.entries[size_t(r)].shape, r, layout));
            continue;
        }
        MeasureTableRow row;
        for (int32_t i = 0; i < kListSlots; ++i)
            if (layout.IsShown(i))
                row.cells[size_t(i)] = ListCellText(rows, r, layout.key[size_t(i)], false);
        out.push_back(std::move(row));
    }
}

bool IsTableCalibrated(const MeasureController& c)
{
    const int32_t u = CurrentLengthUnit;
    // The unit must pass its range test before it indexes LengthUnits.
    return c.resolution() > 0x1p-52 && u >= 0 && u < kLengthUnitSlots &&
           LengthUnits[size_t(u)].ratio > 0;
}

MeasureTable BuildAllTableRows(const MeasureController& c, const MeasureListLayout& layout)
{
    MeasureTable t;
    for (const auto& layer : c.layers())
        BuildLayerTableRows(*layer, layout, t.rows);
    t.calibrated = IsTableCalibrated(c);
    return t;
}

MeasureListLayout PruneEmptyColumns(const MeasureListLayout& layout,
                                    std::span<const MeasureTable* const> tables)
{
    MeasureListLayout copy = layout;
    // Starts at 1, so slot 0 stays as it is even without any rows. With no tables at all, every
    // other shown column is hidden.
    for (int32_t i = 1; i < kListSlots; ++i) {
        if (!layout.IsShown(i))
            continue;
        bool any = false;
        for (const MeasureTable* t : tables)
            for (const MeasureTableRow& r : t->rows)
                if (!r.cells[size_t(i)].isEmpty()) {
                    any = true;
                    break;
                }
        if (!any)
            copy.visible[size_t(i)] = 0;
    }
    return copy;
}
