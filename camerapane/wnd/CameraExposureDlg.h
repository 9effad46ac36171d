// CCameraExposureDlg: the exposure and gain panel of SDK and network cameras: auto exposure and
// its target (or exposure compensation), exposure time on the cube-law slider, gain, value
// dialogs and defaults.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <QRect>

#include <functional>

class CExposureButton;
class QCheckBox;
class QLabel;
class QSlider;

namespace ExposureCtl {
inline constexpr uint32_t AutoExposure = 1129;
inline constexpr uint32_t TargetCaption = 1141;
inline constexpr uint32_t Target = 1132;
inline constexpr uint32_t TargetValue = 1139;
inline constexpr uint32_t Exposure = 1137;
inline constexpr uint32_t ExposureButton = 1144;
inline constexpr uint32_t Gain = 1142;
inline constexpr uint32_t GainButton = 1157;
inline constexpr uint32_t Defaults = 1316;
} // namespace ExposureCtl

// Posted to the panel when exposure or gain may have changed (lParam 0: from the camera's
// auto exposure; 1: read them again).
inline constexpr uint32_t MsgExposureChanged = 1125;

class CCameraExposureDlg : public CCameraBaseDlg {
public:
    CCameraExposureDlg(const CameraStateRefs& state, bool astronomy, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void DetachCallbacks() override;
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int factory) override;

    void UpdateAutoExposureControls();
    // Sets a stored exposure (microseconds) and gain; values outside the range are ignored.
    void SetExposureTime(uint32_t microseconds, uint16_t gain);
    // A network camera changed exposure (1), gain (2), target (3), compensation (17) or auto
    // exposure (11) by itself; a slider the user holds is not moved.
    void OnNetworkParameter(int32_t id, int32_t value) override;

    // The program's auto-exposure policy, used when the camera does not report its own.
    int32_t defaultPolicy = 1;
    // Runs a value dialog; tests replace it. Returns whether it ended with OK.
    std::function<bool(QDialog& dialog)> runDialog;
    // "Stitch"/"Edf" DisableAutoExpo of the profile (default 1): live stitching or EDF switch
    // auto exposure off while they run.
    std::function<bool(uint32_t bit)> autoExposureDisabledFor;

    uint32_t exposureMin() const { return m_expMin; }
    uint32_t exposureMax() const { return m_expMax; }

private:
    void ReloadRanges();
    void ApplyAutoExposureState(bool on);
    void OnAutoExposure();
    void OnDefaults();
    void OnExposureButton();
    void OnGainButton();
    void OnTargetMoved(int position);
    void OnExposureMoved(int position);
    void OnGainMoved(int position);
    void OnExposureChanged(intptr_t lParam);
    void ShowExposureTime();
    void ShowGain(uint16_t gain);
    void RestartExposureCountdown(uint32_t previous);
    void SetSlider(QSlider* slider, int position);
    void FitValueButtons();
    bool IsAutoExposureDisabledFor(uint32_t flags) const;
    static void ExposureCallback(void* context);
    // Network cameras: the record's entries, the parameter that drives the target slider
    // (3, else 17, else 0) and the release of a held slider.
    bool network() const;
    bool entryEnabled(uint32_t id) const;
    uint32_t targetParameter() const;
    void RefreshNetwork();
    void OnSliderReleased(QSlider* slider);
    // The current exposure, gain and target as the camera kind keeps them.
    bool ReadExposure(uint32_t& microseconds) const;
    bool ReadGain(uint16_t& gain) const;
    bool ReadTarget(int32_t& target) const;

    bool m_astronomy;
    uint16_t m_gainMin = 0, m_gainMax = 0, m_gainDefault = 0;
    uint32_t m_expMin = 0, m_expMax = 0, m_expDefault = 0;
    uint32_t m_expCurrent = 0;
    uint32_t m_expShown = 0;
    bool m_expShownValid = false;
    bool m_aeRestorePending = false;
    bool m_control = false;
    bool m_gainDragging = false, m_exposureDragging = false, m_targetDragging = false;
    AnchorRect m_initialExposureRect;
    AnchorRect m_initialGainRect;

    QCheckBox* m_auto;
    QLabel* m_targetCaption;
    QSlider* m_target;
    QLabel* m_targetValue;
    QSlider* m_exposure;
    CExposureButton* m_exposureButton;
    QSlider* m_gain;
    CExposureButton* m_gainButton;
    QPushButton* m_defaults;
};
