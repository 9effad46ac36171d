// CCameraCoolDlg and CCameraHeatDlg: the cooler (TEC on/off, its target temperature, the fan,
// the TEC power) and the heater of SDK cameras that have them.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

class CMFCEditWithReturn;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

class CCameraCoolDlg : public CCameraBaseDlg {
public:
    explicit CCameraCoolDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    // The user switched between Celsius and Fahrenheit: the caption and the target follow.
    void UpdateTemperatureUnit();
    // Writes the typed target (Apply, or Return in the edit).
    void ApplyTecTarget();
    // The TEC power read-out, also refreshed by the panel's timer.
    void ShowTecPower();

    QRadioButton* onButton() const { return m_on; }
    QRadioButton* offButton() const { return m_off; }
    CMFCEditWithReturn* targetEdit() const { return m_targetEdit; }
    QPushButton* applyButton() const { return m_apply; }
    QSlider* fanSlider() const { return m_fan; }
    QString powerText() const;
    QString captionText() const;

private:
    bool sdkCamera() const;
    uint64_t modelFlags() const;
    bool celsius() const;
    void ShowTecTarget();
    int32_t ReadTecState() const;
    void ReadFanIntoSlider();
    void OnOn();
    void OnOff();
    void OnFanMoved(int position);
    void OnTimer();

    QString m_targetCaption;
    bool m_targetDirty = false;
    QRadioButton* m_on;
    QRadioButton* m_off;
    QLabel* m_caption;
    CMFCEditWithReturn* m_targetEdit;
    QPushButton* m_apply;
    QSlider* m_fan;
    QLabel* m_power;
    QTimer* m_timer;
};

class CCameraHeatDlg : public CCameraBaseDlg {
public:
    explicit CCameraHeatDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Refresh() override;
    void Reload(int) override { Refresh(); }
    QSlider* slider() const { return m_slider; }

private:
    QSlider* m_slider;
};
