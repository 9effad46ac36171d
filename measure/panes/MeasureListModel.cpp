// The measurement list's table model.
#include "measure/panes/MeasureListModel.h"

#include "measure/table/MeasureListLayout.h"

#include <algorithm>
#include <numeric>
#include <optional>

MeasureListModel::MeasureListModel(QObject* parent) : QAbstractTableModel(parent)
{
    InsertColumns();
}

void MeasureListModel::Collect()
{
    m_rows = m_layer ? std::make_unique<LayerRows>(m_layer) : nullptr;
    ApplySort();
}

void MeasureListModel::ResetItems(const CLayer* layer)
{
    beginResetModel();
    m_layer = layer;
    Collect();
    endResetModel();
}

void MeasureListModel::SyncItemCount()
{
    const int before = rowCount();
    m_rows = m_layer ? std::make_unique<LayerRows>(m_layer) : nullptr;
    const int after = m_rows ? m_rows->totalRows() : 0;
    // The counts change first, the sort order with them, so the view never asks past the end.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        ApplySort();
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        ApplySort();
        endRemoveRows();
    } else {
        ApplySort();
    }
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
    for (int32_t i = 0; i < kListSlots; ++i)
        if (l.IsShown(i))
            m_slots.push_back(i);
    if (m_sortColumn >= int(m_slots.size()))
        m_sortColumn = -1;
    ApplySort();
    endResetModel();
}

int32_t MeasureListModel::DataRowAt(int32_t listRow) const
{
    if (listRow < 0 || listRow >= rowCount())
        return -1;
    return listRow < int32_t(m_order.size()) ? m_order[size_t(listRow)] : listRow;
}

int32_t MeasureListModel::ListRowOf(int32_t dataRow) const
{
    if (dataRow < 0 || dataRow >= rowCount())
        return -1;
    return dataRow < int32_t(m_inverse.size()) ? m_inverse[size_t(dataRow)] : dataRow;
}

const ListedEntry* MeasureListModel::EntryAt(int32_t listRow) const
{
    const int32_t r = DataRowAt(listRow);
    if (!m_rows || r < 0 || r >= m_rows->dataRows())
        return nullptr;
    return &m_rows->entries[size_t(r)];
}

int32_t MeasureListModel::SlotOf(int32_t column) const
{
    return column >= 0 && column < int32_t(m_slots.size()) ? m_slots[size_t(column)] : -1;
}

QString MeasureListModel::CellText(int32_t listRow, int32_t column) const
{
    const int32_t slot = SlotOf(column);
    if (!m_rows || slot < 0)
        return {};
    return ListCellText(*m_rows, DataRowAt(listRow), LiveListLayout().key[size_t(slot)], true);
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

void MeasureListModel::sort(int column, Qt::SortOrder order)
{
    emit layoutAboutToBeChanged();
    m_sortColumn = column;
    m_sortOrder = order;
    ApplySort();
    emit layoutChanged();
}

void MeasureListModel::ApplySort()
{
    const int32_t n = m_rows ? m_rows->dataRows() : 0;
    m_order.resize(size_t(n));
    std::iota(m_order.begin(), m_order.end(), 0);
    const int32_t slot = SlotOf(m_sortColumn);
    const int32_t key = slot >= 0 ? LiveListLayout().key[size_t(slot)] : 0;
    if (key != 0 && n > 1) {
        // A number where the column has one (from the cached values), else the text.
        struct SortKey {
            std::optional<double> number;
            QString text;
        };
        std::vector<SortKey> keys(static_cast<size_t>(n));
        const std::vector<QString> names = key == 1 ? ListedNames(*m_rows) : std::vector<QString>();
        for (int32_t r = 0; r < n; ++r) {
            if (key == 1) {
                keys[size_t(r)].text = names[size_t(r)];
                continue;
            }
            double v = 0;
            if (EntryColumnValue(m_rows->entries[size_t(r)], key, true, v))
                keys[size_t(r)].number = v;
            else
                keys[size_t(r)].text = ListCellText(*m_rows, r, key, true);
        }
        const bool descending = m_sortOrder == Qt::DescendingOrder;
        std::stable_sort(m_order.begin(), m_order.end(), [&](int32_t a, int32_t b) {
            const SortKey& x = keys[size_t(descending ? b : a)];
            const SortKey& y = keys[size_t(descending ? a : b)];
            // Numbers before texts, empty cells last either way.
            if (x.number && y.number)
                return *x.number < *y.number;
            if (x.number != std::nullopt || y.number != std::nullopt)
                return x.number.has_value() != descending;
            return QString::localeAwareCompare(x.text, y.text) < 0;
        });
    }
    m_inverse.assign(size_t(n), -1);
    for (int32_t i = 0; i < n; ++i)
        m_inverse[size_t(m_order[size_t(i)])] = i;
}
