// The column dialog: id, display name, kind, decimals, default and index of one column, with
// its value list edited in the value dialog.
#pragma once

#include "db/DbColumn.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class CDbColumnDlg : public QDialog {
public:
    // editedIndex: the column's place in columns, -1 for a new one; identityEditable: its id
    // and kind may change.
    CDbColumnDlg(const std::vector<DbColumn>& columns, int editedIndex, bool identityEditable,
                 DbColumn column, QWidget* parent = nullptr);

    const DbColumn& column() const { return m_column; }
    // Stores an accepted definition before the dialog closes; when it returns false (the
    // server refused it, and said why) the dialog stays open with the user's entries.
    void setApply(std::function<bool(const DbColumn& column)> apply) { m_apply = std::move(apply); }
    void accept() override;
    // Define...: the value list of the selected kind.
    void onDefine();

    QLineEdit* idEdit() const { return m_id; }
    QLineEdit* displayEdit() const { return m_display; }
    QComboBox* kindCombo() const { return m_kind; }
    QComboBox* defaultCombo() const { return m_default; }
    QSpinBox* scaleBox() const { return m_scale; }

private:
    void applyKindRules();
    DbValueKind selectedKind() const;

    const std::vector<DbColumn>& m_columns;
    int m_edited;
    bool m_identityEditable;
    DbColumn m_column;
    std::function<bool(const DbColumn& column)> m_apply;
    QLineEdit* m_id = nullptr;
    QLineEdit* m_display = nullptr;
    QComboBox* m_kind = nullptr;
    QPushButton* m_define = nullptr;
    QSpinBox* m_scale = nullptr;
    QComboBox* m_default = nullptr;
    QCheckBox* m_indexed = nullptr;
    QPushButton* m_ok = nullptr;
};

// The value list of a column: values added one at a time, and whether only they are allowed.
class CDbValueDlg : public QDialog {
public:
    CDbValueDlg(DbValueKind kind, QStringList values, bool enumerated, QWidget* parent = nullptr);
    const QStringList& values() const { return m_values; }
    bool enumerated() const { return m_enumerated; }
    void accept() override;
    // Adds a typed value after its checks; false (with the message shown) when refused.
    bool addValue(const QString& typed);

private:
    void updateOk();

    DbValueKind m_kind;
    QStringList m_values;
    bool m_enumerated;
    class QListWidget* m_list = nullptr;
    QCheckBox* m_enum = nullptr;
    QPushButton* m_ok = nullptr;
};
