// CCameraFlipDlg and CCameraRotateDlg: mirror and rotate the camera image.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

class QCheckBox;
class QRadioButton;

class CCameraFlipDlg : public CCameraBaseDlg {
public:
    explicit CCameraFlipDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int factory) override;
    // The pane shows a flip the camera reported by itself.
    void ShowFlips(bool horizontal, bool vertical);
    // Bit 0x20: a sam device flipped its picture by itself.
    void OnVendorPropertyChanged(uint32_t bit) override;

private:
    void ReadFlips();
    void OnHorizontal();
    void OnVertical();

    QCheckBox* m_horizontal;
    QCheckBox* m_vertical;
};

class CCameraRotateDlg : public CCameraBaseDlg {
public:
    explicit CCameraRotateDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int factory) override;

private:
    bool sdkCamera() const;
    int32_t ReadRotation() const;
    void OnAngle(int angle);

    std::array<QRadioButton*, 4> m_angles{}; // 0, 90, 180, 270 degrees
};
