// The property grid's items as a two-column tree model (name, value).
#include "measure/propgrid/PropertyGridModel.h"

#include <QFont>

// Serves a two-level tree to the view: groups at the top and their sub-items below, with the name
// in column 0 and the value in column 1. Each index carries the raw pointer of its item, so index
// and indexOf translate between positions and items, while m_groups owns the groups. An edit made
// in the view arrives through setData, goes to the item and ends in CommitEdit, which signals the
// view and then calls the owner's handler. Values set with SetValueQuiet raise no signal until
// Invalidate sends one.
PropertyGridModel::PropertyGridModel(QObject* parent) : QAbstractItemModel(parent) {}

PropertyGridModel::~PropertyGridModel() = default;

PropertyGridItem* PropertyGridModel::AddGroup(const QString& name)
{
    const int row = int(m_groups.size());
    beginInsertRows({}, row, row);
    // Growing the vector moves only the unique_ptrs, not the items, so pointers handed out earlier
    // and those inside indexes remain valid.
    m_groups.push_back(
        std::make_unique<PropertyGridItem>(PropertyEditorKind::Group, name, QVariant(), 0));
    endInsertRows();
    return m_groups.back().get();
}

PropertyGridItem* PropertyGridModel::group(int index) const
{
    return index >= 0 && index < groupCount() ? m_groups[size_t(index)].get() : nullptr;
}

PropertyGridItem* PropertyGridModel::AddSubItem(PropertyGridItem* group,
                                                std::unique_ptr<PropertyGridItem> item)
{
    const QModelIndex parent = indexOf(group);
    // The size before the append is the row the new item gets: with three sub-items present it is
    // row 3.
    const int row = int(group->subItems().size());
    beginInsertRows(parent, row, row);
    PropertyGridItem* added = group->AddSubItem(std::move(item));
    endInsertRows();
    return added;
}

void PropertyGridModel::ClearGroup(int index)
{
    PropertyGridItem* g = group(index);
    // With no sub-items the last row would be -1, which is no valid range for beginRemoveRows.
    if (!g || g->subItems().empty())
        return;
    beginRemoveRows(indexOf(g), 0, int(g->subItems().size()) - 1);
    g->RemoveAllSubItems();
    endRemoveRows();
}

bool PropertyGridModel::SetValueQuiet(PropertyGridItem* item, const QVariant& value)
{
    return item && item->SetValue(value);
}

void PropertyGridModel::Invalidate()
{
    // A dataChanged range must lie under one parent, so each filled group gets its own signal,
    // from row 0, column 0 to its last row, column 1. For an empty group the last row would be -1,
    // hence the check.
    for (const auto& g : m_groups)
        if (!g->subItems().empty())
            emit dataChanged(index(0, 0, indexOf(g.get())),
                             index(int(g->subItems().size()) - 1, 1, indexOf(g.get())));
}

void PropertyGridModel::CommitEdit(PropertyGridItem* item)
{
    // The index is used up before the handler runs, so a handler that rebuilds the grid cannot
    // leave a stale one behind here.
    const QModelIndex i = indexOf(item, 1);
    emit dataChanged(i, i);
    if (m_changed)
        m_changed(item);
}

void PropertyGridModel::SetBoolLabels(const QString& trueText, const QString& falseText)
{
    m_true = trueText;
    m_false = falseText;
}

QString PropertyGridModel::ValueText(const PropertyGridItem& item) const
{
    switch (item.kind()) {
    case PropertyEditorKind::Group:
    case PropertyEditorKind::Color:
    case PropertyEditorKind::LineStyle:
    case PropertyEditorKind::LineArrow:
        return {};
    case PropertyEditorKind::Label:
        return item.FormatProperty(m_none);
    case PropertyEditorKind::Font: {
        const LOGFONTW& f = item.font();
        const QString face = QString::fromUtf16(f.lfFaceName);
        // lfHeight is negative when it gives the character height and positive for the cell
        // height. Only the size is shown, so Arial with -12 reads "Arial, 12".
        return QStringLiteral("%1, %2").arg(face).arg(f.lfHeight < 0 ? -f.lfHeight : f.lfHeight);
    }
    default:
        break;
    }
    if (item.value().typeId() == QMetaType::Bool)
        return BoolText(item.value().toBool());
    return item.value().toString();
}

PropertyGridItem* PropertyGridModel::itemFromIndex(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<PropertyGridItem*>(index.internalPointer()) : nullptr;
}

QModelIndex PropertyGridModel::indexOf(const PropertyGridItem* item, int column) const
{
    if (!item)
        return {};
    // An item without a parent is looked up among the groups; one that is not in m_groups gives an
    // invalid index.
    if (!item->parent()) {
        for (size_t i = 0; i < m_groups.size(); ++i)
            if (m_groups[i].get() == item)
                return createIndex(int(i), column, const_cast<PropertyGridItem*>(item));
        return {};
    }
    const int row = item->IndexInParent();
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<PropertyGridItem*>(item));
}

QModelIndex PropertyGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column > 1 || row < 0)
        return {};
    if (!parent.isValid())
        return row < groupCount() ? createIndex(row, column, m_groups[size_t(row)].get())
                                  : QModelIndex();
    const PropertyGridItem* p = itemFromIndex(parent);
    if (!p || row >= int(p->subItems().size()))
        return {};
    return createIndex(row, column, p->subItems()[size_t(row)].get());
}

QModelIndex PropertyGridModel::parent(const QModelIndex& child) const
{
    const PropertyGridItem* item = itemFromIndex(child);
    // A group has no parent item, so indexOf gets null and returns the invalid index that stands
    // for the root. For a sub-item the result is in column 0, the only column for which rowCount
    // reports children.
    return item ? indexOf(item->parent()) : QModelIndex();
}

int PropertyGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return groupCount();
    if (parent.column() != 0)
        return 0;
    const PropertyGridItem* p = itemFromIndex(parent);
    return p ? int(p->subItems().size()) : 0;
}

int PropertyGridModel::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant PropertyGridModel::data(const QModelIndex& index, int role) const
{
    const PropertyGridItem* item = itemFromIndex(index);
    if (!item)
        return {};
    // The pointer travels as void*, so a reader must take it out as void* before casting it back.
    if (role == ItemRole)
        return QVariant::fromValue(static_cast<void*>(const_cast<PropertyGridItem*>(item)));
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return index.column() == 0 ? item->name() : ValueText(*item);
    if (role == Qt::EditRole)
        return index.column() == 0 ? QVariant(item->name()) : item->value();
    if (role == Qt::FontRole && item->kind() == PropertyEditorKind::Group) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

bool PropertyGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    PropertyGridItem* item = itemFromIndex(index);
    if (!item || index.column() != 1 || role != Qt::EditRole)
        return false;
    // When the item's SetValue returns false, neither the view nor the handler hears of the edit.
    if (!item->SetValue(value))
        return false;
    CommitEdit(item);
    return true;
}

Qt::ItemFlags PropertyGridModel::flags(const QModelIndex& index) const
{
    const PropertyGridItem* item = itemFromIndex(index);
    if (!item)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Of the non-group kinds only a Plain item with allowEdit off stays uneditable. A Combo built
    // with AllowEdit(false) still gets the flag, so its list can open.
    if (index.column() == 1 && item->kind() != PropertyEditorKind::Group) {
        // Read-only texts are still selectable; lists and buttons open editors without typing.
        const bool editor = item->allowEdit() || item->kind() != PropertyEditorKind::Plain;
        if (editor)
            f |= Qt::ItemIsEditable;
    }
    return f;
}
