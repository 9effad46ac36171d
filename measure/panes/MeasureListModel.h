// The measurement list's table model: one column per shown slot of the live layout, one row per
// data row of the active controller's current layer in drawing order, then the row types. Cells
// are produced when the view asks for them. The rows are never sorted: the index column is the
// row number, and new shapes take their place at the end.
#pragma once

#include "measure/table/ListCells.h"

#include <QAbstractTableModel>

#include <memory>
#include <vector>

class CLayer;

class MeasureListModel : public QAbstractTableModel {
public:
    explicit MeasureListModel(QObject* parent = nullptr);

    // Shows the layer (null: nothing) from scratch.
    void ResetItems(const CLayer* layer);
    // The same layer with rows added or removed at the end; every row is asked again.
    void SyncItemCount();
    // Every cell is asked again.
    void RedrawItems();
    // The columns follow the live layout again.
    void InsertColumns();

    const CLayer* layer() const { return m_rows ? m_rows->layer : nullptr; }
    int32_t dataRows() const { return m_rows ? m_rows->dataRows() : 0; }
    // The entry of a list row; null for a row type or out of range.
    const ListedEntry* EntryAt(int32_t listRow) const;
    // The layout slot of a column.
    int32_t SlotOf(int32_t column) const;
    // The cell text of a list row and column.
    QString CellText(int32_t listRow, int32_t column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const CLayer* m_layer = nullptr;
    std::unique_ptr<LayerRows> m_rows;
    std::vector<int32_t> m_slots;
};
