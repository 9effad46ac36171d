// PropertyGridModel: the four groups of the property grid and their items, shown to a tree view.
#pragma once

#include "measure/propgrid/PropertyGridItem.h"

#include <QAbstractItemModel>

#include <array>
#include <functional>
#include <memory>

class PropertyGridModel : public QAbstractItemModel {
public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    explicit PropertyGridModel(QObject* parent = nullptr);
    ~PropertyGridModel() override;

    // Adds a top-level group (the list makes four, once).
    PropertyGridItem* AddGroup(const QString& name);
    int groupCount() const { return int(m_groups.size()); }
    PropertyGridItem* group(int index) const;

    PropertyGridItem* AddSubItem(PropertyGridItem* group, std::unique_ptr<PropertyGridItem> item);
    // Removes and deletes every sub-item of one group.
    void ClearGroup(int index);

    // Stores a value without repainting; the caller repaints the grid once with Invalidate.
    bool SetValueQuiet(PropertyGridItem* item, const QVariant& value);
    // Repaints every value (open editors take the new values).
    void Invalidate();

    // An edit of the user reached the item: repaint it and tell the owner (the grid's
    // property-changed notification).
    void CommitEdit(PropertyGridItem* item);
    void SetPropertyChangedHandler(std::function<void(PropertyGridItem*)> handler)
    {
        m_changed = std::move(handler);
    }

    // The texts of truth values ("ids_true", "ids_false").
    void SetBoolLabels(const QString& trueText, const QString& falseText);
    QString BoolText(bool value) const { return value ? m_true : m_false; }
    // The text shown for an empty label-item set.
    void SetNoneText(const QString& text) { m_none = text; }
    QString ValueText(const PropertyGridItem& item) const;

    PropertyGridItem* itemFromIndex(const QModelIndex& index) const;
    QModelIndex indexOf(const PropertyGridItem* item, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    std::vector<std::unique_ptr<PropertyGridItem>> m_groups;
    std::function<void(PropertyGridItem*)> m_changed;
    QString m_true = QStringLiteral("True");
    QString m_false = QStringLiteral("False");
    QString m_none;
};
