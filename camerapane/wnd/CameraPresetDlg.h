// CCameraPresetDlg: the camera parameter preset panel, and ShowPresetError.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

class CVisualManagerComboBox;
class QPushButton;

// Shows the message of a preset result code (exclamation icon).
void ShowPresetError(int code, QWidget* owner);

class CCameraPresetDlg : public CCameraBaseDlg {
public:
    explicit CCameraPresetDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int) override {}

    void FillPresetList(int selection);
    void OnPresetSelected();
    void OnSaveNew();
    void OnApply();
    void OnUpdate();
    void OnManage();

private:
    bool presetsUsable() const;
    bool factoryApplyAllowed(uint32_t busyMask) const;

    CVisualManagerComboBox* m_list;
    QPushButton* m_save;
    QPushButton* m_apply;
    QPushButton* m_update;
    QPushButton* m_manage;
};
