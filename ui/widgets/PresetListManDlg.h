// The manager of a list of named presets: one row a preset with its 1-based number and name,
// Rename... and Remove for exactly one selected row. The subclass holds its own copy of the
// presets and decides what OK does with it.
#pragma once

#include <QDialog>

#include <optional>

class QPushButton;
class QTreeWidget;

class CPresetListManDlg : public QDialog {
public:
    QTreeWidget* list() const { return m_list; }
    QPushButton* renameButton() const { return m_rename; }
    QPushButton* removeButton() const { return m_remove; }
    // Rename and remove the selected row (nothing unless exactly one row is selected).
    void OnRename();
    void OnRemove();

protected:
    // idd names the layout the dialog is localised by.
    CPresetListManDlg(const QString& idd, QWidget* parent);
    // Fills the rows from the copy; subclasses call it once their copy is in place.
    void Refill();

    virtual int Count() const = 0;
    virtual QString NameAt(int row) const = 0;
    // Asks the new name of a row; nothing when the user cancelled.
    virtual std::optional<QString> AskNewName(int row) = 0;
    virtual void SetNameAt(int row, const QString& name) = 0;
    virtual void RemoveAt(int row) = 0;

private:
    int SelectedRow() const;
    void UpdateButtons();
    QTreeWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_remove;
};
