// The length-unit page (list of units, current-unit marks, Add and Delete) and its add dialog;
// the page edits a copy that Apply puts into effect.
#pragma once

#include "measure/layers/UnitEditing.h"

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QTreeWidget;

class CAddunitDlg : public QDialog {
public:
    CAddunitDlg(const LengthUnitTable& table, QWidget* parent = nullptr);

    QString name() const;
    QString symbol() const;
    double ratio() const { return m_ratio; }

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* symbolEdit() const { return m_symbol; }
    QLineEdit* ratioEdit() const { return m_ratioEdit; }
    QPushButton* okButton() const { return m_ok; }

    void accept() override;

private:
    void OnInputChanged();

    const LengthUnitTable& m_table;
    double m_ratio = 1.0;
    QLineEdit* m_name;
    QLineEdit* m_symbol;
    QLineEdit* m_ratioEdit;
    QPushButton* m_ok;
};

class CUnitPage : public QWidget {
public:
    explicit CUnitPage(QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* deleteButton() const { return m_delete; }
    const LengthUnitTable& table() const { return m_table; }
    int32_t current() const { return m_current; }
    bool modified() const { return m_modified; }

    void RefreshList(bool markModified);
    void MakeCurrent(int row);
    void OnAdd();
    void OnDelete();
    // Puts the copy into effect; always succeeds.
    bool OnApply();

private:
    int SelectedRow() const;

    LengthUnitTable m_table;
    int32_t m_current;
    bool m_modified = false;
    QTreeWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_delete;
};

// The length-unit customisation command: the page in a sheet of its own with OK, Cancel and
// Apply.
void RunUnitSheet(QWidget* owner);
