// The magnification table dialog (list, reorder, delete, edit, import and export) and its entry
// dialog; both work on a copy of the table.
#pragma once

#include "measure/layers/MagnificationTable.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

class CMagDlg : public QDialog {
public:
    CMagDlg(const MagnificationTable& table, QWidget* parent = nullptr);

    // The reference points into the dialog, so the caller must copy the table before the dialog is
    // destroyed.
    const MagnificationTable& table() const { return *m_table; }

    QTreeWidget* list() const { return m_list; }
    QPushButton* button(int id) const;

    void FillList();
    void UpdateButtons();
    void OnItemChanged();
    void OnClearAll();
    void OnDelete();
    // delta is -1 for up and 1 for down; a move past either end does nothing.
    void SwapEntries(int delta);
    void OnEdit();
    void OnExport();
    void OnImport();

private:
    int SelectedRow() const;
    bool Ask(const char* key);

    std::unique_ptr<MagnificationTable> m_table; // 106 KB: kept off the stack
    // The widgets are children of the dialog, and Qt deletes them with it.
    QTreeWidget* m_list;
    QPushButton* m_clearAll;
    QPushButton* m_delete;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_edit;
    QPushButton* m_export;
    QPushButton* m_import;
};

class CMagEditDlg : public QDialog {
public:
    CMagEditDlg(MagnificationTable& table, int index, QWidget* parent = nullptr);

    QComboBox* magnificationCombo() const { return m_magnification; }
    QLineEdit* resolutionEdit() const { return m_resolution; }
    QComboBox* unitCombo() const { return m_unit; }

    // Hides the base slot so that OK closes the dialog only after the input has passed every
    // check.
    void accept() override;

private:
    void Refuse(QWidget* control, const QString& text);

    // Refers to the caller's table, which must outlive this dialog; accept() writes to it
    // directly.
    MagnificationTable& m_table;
    // Slot being edited; it must be a valid index, as it is used without a check.
    int m_index;
    QComboBox* m_magnification;
    QLineEdit* m_resolution;
    QComboBox* m_unit;
};
