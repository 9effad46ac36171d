// The measurement list's table model.
#include "measure/panes/MeasureListModel.h"

#include "measure/table/MeasureListLayout.h"

// Serves the rows of one layer to a table view. The rows come from a LayerRows object built by
// ResetItems or SyncItemCount, the columns from m_slots, which InsertColumns fills with the shown
// layout slots. A cell's column is mapped to a slot, the slot to the key in the live layout, and
// that key to the text. Since keys and captions are read live, InsertColumns must run again after
// the layout changes, or columns would point at the wrong slots.
MeasureListModel::MeasureListModel(QObject* parent) : QAbstractTableModel(parent)
{
    InsertColumns();
}

void MeasureListModel::ResetItems(const CLayer* layer)
{
    beginResetModel();
    m_layer = layer;
    m_rows = m_layer ? std::make_unique<LayerRows>(m_layer) : nullptr;
    endResetModel();
}

void MeasureListModel::SyncItemCount()
{
    const int before = rowCount();
    m_rows = m_layer ? std::make_unique<LayerRows>(m_layer) : nullptr;
    const int after = m_rows ? m_rows->totalRows() : 0;
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        endRemoveRows();
    }
    // Rows that stay can change as well: with 5 shapes and 2 row types, a sixth shape takes row 5,
    // where the first row type stood.
    RedrawItems();
}

void MeasureListModel::RedrawItems()
{
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void MeasureListModel::InsertColumns()
{
    beginResetModel();
    m_slots.clear();
    const MeasureListLayout& l = LiveListLayout();
    // With slots 0, 1 and 4 shown, m_slots is {0, 1, 4} and column 2 stands for slot 4.
    for (int32_t i = 0; i < kListSlots; ++i)
        if (l.IsShown(i))
            m_slots.push_back(i);
    endResetModel();
}

// The pointer refers into m_rows and must not be kept across ResetItems or SyncItemCount, which
// replace it.
const ListedEntry* MeasureListModel::EntryAt(int32_t listRow) const
{
    if (!m_rows || listRow < 0 || listRow >= m_rows->dataRows())
        return nullptr;
    return &m_rows->entries[size_t(listRow)];
}

int32_t MeasureListModel::SlotOf(int32_t column) const
{
    return column >= 0 && column < int32_t(m_slots.size()) ? m_slots[size_t(column)] : -1;
}

// Row types have texts too, so the limit is rowCount() and not dataRows().
QString MeasureListModel::CellText(int32_t listRow, int32_t column) const
{
    const int32_t slot = SlotOf(column);
    if (!m_rows || slot < 0 || listRow < 0 || listRow >= rowCount())
        return {};
    return ListCellText(*m_rows, listRow, LiveListLayout().key[size_t(slot)], true);
}

int MeasureListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_rows ? 0 : m_rows->totalRows();
}

int MeasureListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_slots.size());
}

QVariant MeasureListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return CellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    return {};
}

QVariant MeasureListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    const int32_t slot = SlotOf(section);
    if (slot < 0)
        return {};
    if (role == Qt::DisplayRole)
        return LiveListLayout().caption[size_t(slot)];
    if (role == Qt::TextAlignmentRole)
        return int((section == 0 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    return {};
}
