// The in-place editors of the browser's cells: a date-time field for dates and timestamps, a
// combo box for bits and columns with a value list, a text box otherwise.
#pragma once

#include <QStyledItemDelegate>

class CDb;
class DbRecordModel;

class DbCellDelegate : public QStyledItemDelegate {
public:
    DbCellDelegate(CDb& db, DbRecordModel& model, QObject* parent = nullptr);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    CDb& m_db;
    DbRecordModel& m_model;
};
