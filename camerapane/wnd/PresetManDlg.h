// CPresetManDlg: rename, delete, reorder, export and import the camera's parameter presets.
#pragma once

#include "camerapane/records/PresetRecord.h"

#include <QDialog>

#include <string>
#include <vector>

class CameraControl;
class QPushButton;
class QTreeWidget;

class CPresetManDlg : public QDialog {
public:
    CPresetManDlg(CameraControl* camera, std::u16string model, std::vector<PresetRecord> presets,
                  QWidget* parent = nullptr);

    const std::vector<PresetRecord>& presets() const { return m_presets; }
    void FillList(int selected);
    void OnRename();
    void OnDelete();
    void OnMoveUp();
    void OnMoveDown();
    void OnExport();
    void OnImport();
    // Export and import of a named file without the file dialogs.
    int ExportTo(const QString& path);
    int ImportFrom(const QString& path);
    void accept() override;

    QTreeWidget* list() const { return m_list; }

private:
    int selectedRow() const;
    void UpdateButtons();

    CameraControl* m_camera;
    std::u16string m_model;
    std::vector<PresetRecord> m_presets;
    QTreeWidget* m_list;
    QPushButton* m_rename;
    QPushButton* m_delete;
    QPushButton* m_up;
    QPushButton* m_down;
};
