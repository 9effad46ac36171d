// The options of one counting category: object and label colours, the area and perimeter
// filters.
#pragma once

#include "count/CountRecords.h"

#include <QDialog>

#include <vector>

class CColorButton;
class CountPresetButton;
class QCheckBox;
class QLineEdit;
class QPushButton;

class CCountOptionDlg : public QDialog {
public:
    CCountOptionDlg(QWidget* parent, uint32_t objectColor, const CountOptions& options);

    uint32_t objectColor() const { return m_objectColor; }
    const CountOptions& options() const { return m_options; }
    // Reads the controls into the record; false (focus on the bad edit, message shown) when a
    // bound is not a number.
    bool ReadControls();
    void accept() override;

    QCheckBox* areaCheck() const { return m_area; }
    QCheckBox* perimeterCheck() const { return m_perimeter; }
    QLineEdit* edit(int index) const { return m_edits[index]; }
    QPushButton* okButton() const { return m_ok; }
    CountPresetButton* presetButton() const { return m_preset; }
    const std::vector<CountOptionsSave>& presets() const { return m_presets; }
    // A command of the preset menu: save, manage, or load preset i.
    void OnPreset(uint32_t command);

private:
    void SavePreset();
    void ManagePresets();
    void ShowOptions();
    void Changed();
    void EnableEdits();

    uint32_t m_objectColor;
    CountOptions m_options;
    CColorButton* m_labelColor = nullptr;
    CColorButton* m_color = nullptr;
    QCheckBox* m_area = nullptr;
    QCheckBox* m_perimeter = nullptr;
    QLineEdit* m_edits[4] = {};
    QPushButton* m_ok = nullptr;
    CountPresetButton* m_preset = nullptr;
    std::vector<CountOptionsSave> m_presets;
};
