// CCameraExposureUvcDlg: exposure, gain and low-light compensation of a plain video device,
// driven through the device's own controls and followed once a second.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <functional>

class QCheckBox;
class QLabel;
class QSlider;
class QTimer;

namespace ExposureUvcCtl {
inline constexpr uint32_t AutoExposure = 1129;
inline constexpr uint32_t Exposure = 1137;
inline constexpr uint32_t ExposureText = 1144;
inline constexpr uint32_t Gain = 1142;
inline constexpr uint32_t GainText = 1157;
inline constexpr uint32_t Defaults = 1316;
inline constexpr uint32_t LowLight = 1411;
} // namespace ExposureUvcCtl

class CCameraExposureUvcDlg : public CCameraBaseDlg {
public:
    explicit CCameraExposureUvcDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;

    // The once-a-second follow of the device (the panel's timer runs it).
    void OnTimer();

    // "Stitch"/"Edf" DisableAutoExpo of the profile: live stitching or EDF switch auto
    // exposure off while they run.
    std::function<bool(uint32_t bit)> autoExposureDisabledFor;

private:
    bool IsPlainVideoDevice() const;
    void RefreshDevice();
    void UpdateEnabling();
    void OnAutoExposure();
    void OnLowLight();
    void OnDefaults();
    void OnExposureMoved(int position);
    void OnGainMoved(int position);
    void ShowExposureTime();
    void ShowGain(int32_t gain);
    void DisableAll();
    bool IsAutoExposureDisabledFor(uint32_t flags) const;
    // Writes through the camera-control interface, else through camera property 4.
    int32_t PutExposure(int32_t value, int32_t flags);
    int32_t GetExposure(int32_t* value, int32_t* flags);

    int32_t m_gainMin = 0, m_gainMax = 0, m_gainDefault = 0;
    int32_t m_exposureMin = 0, m_exposureMax = 0, m_exposureDefault = 0, m_exposureCurrent = 0;
    bool m_exposureAvailable = false, m_gainAvailable = false, m_lowLightAvailable = false;
    bool m_aeRestorePending = false;

    QCheckBox* m_auto;
    QCheckBox* m_lowLight;
    QSlider* m_exposure;
    QLabel* m_exposureText;
    QSlider* m_gain;
    QLabel* m_gainText;
    QPushButton* m_defaults;
    QTimer* m_timer;
};
