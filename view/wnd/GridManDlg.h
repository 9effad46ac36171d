// The grid preset manager: renames, deletes, reorders, imports and exports a working copy of the
// preset list.
#pragma once

#include "view/GridLines.h"

#include <QDialog>

#include <vector>

class QPushButton;
class QTreeWidget;

class CGridManDlg : public QDialog {
public:
    CGridManDlg(std::vector<GridPreset> presets, QWidget* parent = nullptr);

    const std::vector<GridPreset>& presets() const { return m_presets; }
    QTreeWidget* list() const { return m_list; }
    int selectedRow() const;
    void selectRow(int row);

    // The buttons' actions; the file ones take the path the file dialog chose. A failed import
    // keeps the working list; failures are told in a warning box. Results as the file readers'.
    void OnRename();
    void OnDelete();
    void OnMove(bool up);
    int ImportFrom(const QString& path);
    int ExportTo(const QString& path);

private:
    void FillRows(int selected);
    void UpdateButtons();
    void ShowFileError(int result);
    QString FileFilter() const;

    std::vector<GridPreset> m_presets;
    QTreeWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_up;
    QPushButton* m_down;
};

// The preset manager on a copy of the program's list; OK puts the copy in place and saves it.
// True when the list was replaced.
bool ManageGridPresets(QWidget* parent);
