// CRoimanDlg: rename, delete, choose the default of, import and export the ROI presets of one
// model resolution.
#pragma once

#include "camerapane/records/RoiPresetStore.h"

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class CRoimanDlg : public QDialog {
public:
    CRoimanDlg(std::vector<RoiPreset> presets, RoiModel model, uint32_t resolutionIndex,
               QWidget* parent = nullptr);

    const std::vector<RoiPreset>& presets() const { return m_presets; }
    QTreeWidget* list() const { return m_list; }
    // Ticks or clears the default of a row; at most one row is the default.
    void ToggleDefault(int row);
    void OnDelete();
    void OnRename();
    // 0, or the preset result code that was shown.
    int ImportFrom(const QString& path);
    bool ExportTo(const QString& path) const;

private:
    void FillRows();
    int selectedRow() const;
    void UpdateButtons();

    std::vector<RoiPreset> m_presets;
    RoiModel m_model;
    uint32_t m_index;
    QTreeWidget* m_list;
    QPushButton* m_delete;
    QPushButton* m_rename;
    QPushButton* m_export;
};

// The message shown for a result of reading an ROI preset file: another resolution of the same
// model has a message of its own.
const char* RoiImportMessageKey(int code);
