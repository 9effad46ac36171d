// CCameraTriggerDlg: the capture panel of SDK cameras that can be triggered. Besides the
// resolution and format lists, Snap, Record, auto exposure, exposure and gain of video mode, it
// switches between video and trigger mode, chooses the trigger source, keeps the trigger-mode
// exposure and runs the software-trigger actions Single, Loop, Record and Sequence (with the
// live window's plan or the camera's sequencer) under a re-trigger watchdog.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <array>
#include <cstdint>

class CExposureButton;
class CSpinButtonCtrl;
class CVisualManagerComboBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QTimer;

namespace TriggerCtl {
inline constexpr uint32_t VideoMode = 1162;
inline constexpr uint32_t TriggerMode = 1461;
inline constexpr uint32_t Resolution = 1147;
inline constexpr uint32_t SnapResolution = 1047;
inline constexpr uint32_t Format = 1166;
inline constexpr uint32_t Snap = 1092;
inline constexpr uint32_t Record = 1101;
inline constexpr uint32_t AutoExposure = 1129;
inline constexpr uint32_t Target = 1132;
inline constexpr uint32_t TargetValue = 1139;
inline constexpr uint32_t Exposure = 1137;
inline constexpr uint32_t ExposureButton = 1144;
inline constexpr uint32_t Gain = 1142;
inline constexpr uint32_t GainButton = 1157;
inline constexpr uint32_t Source = 1496;
inline constexpr uint32_t Minutes = 1433;
inline constexpr uint32_t Seconds = 1434;
inline constexpr uint32_t Milliseconds = 1480;
inline constexpr uint32_t Microseconds = 1435;
inline constexpr uint32_t Single = 1467;
inline constexpr uint32_t Loop = 1468;
inline constexpr uint32_t Sequence = 1471;
inline constexpr uint32_t Count = 1474;
inline constexpr uint32_t Options = 1478;
} // namespace TriggerCtl

// Run states of the software-trigger actions.
namespace TriggerRun {
inline constexpr int32_t Idle = 0;
inline constexpr int32_t Single = 1;
inline constexpr int32_t Loop = 2;
inline constexpr int32_t Record = 3;
inline constexpr int32_t Sequence = 4;
} // namespace TriggerRun

class CCameraTriggerDlg : public CCameraBaseDlg {
public:
    // simple: the panel of layout 8 (no still list); otherwise the full panel of layout 13.
    CCameraTriggerDlg(const CameraStateRefs& state, bool simple, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int factory) override;

    // A frame arrived (counted) or the capture library reported a missing one (false).
    void OnFrameArrived(bool counted);
    // Re-enables Single, Loop and Sequence (after the software-trigger switch changed).
    void UpdateTriggerControls();
    // With a plan in use, the count edit shows its step count; the Sequence caption returns.
    void SetSequenceProgress(uint32_t steps);
    // Rebuilds the capture-format list from the camera's present raw format (after its bit depth
    // or pixel format changed) and sends the chosen format.
    void FillFormatCombo();

    // The actions, as their buttons run them.
    void OnVideoMode();
    void OnTriggerMode();
    void OnSingle();
    void OnLoop();
    void OnSequence();
    void OnRecord();

    int32_t runState() const;
    // 0 RGB24, 1 RAW, 2 RGB48: what stills and saved triggered frames are grabbed in.
    int32_t captureFormat() const { return m_captureFormat; }
    uint32_t triggerExposure() const { return m_triggerExposure; }
    QRadioButton* videoRadio() const { return m_video; }
    QRadioButton* triggerRadio() const { return m_trigger; }
    QPushButton* singleButton() const { return m_single; }
    QPushButton* loopButton() const { return m_loop; }
    QPushButton* sequenceButton() const { return m_sequence; }
    QPushButton* optionsButton() const { return m_options; }
    QLineEdit* countEdit() const { return m_count; }
    QLineEdit* exposureField(int i) const { return m_fields[size_t(i)]; }
    CSpinButtonCtrl* exposureSpin(int i) const { return m_spins[size_t(i)]; }
    CVisualManagerComboBox* sourceList() const { return m_source; }

private:
    bool sdkCamera() const;
    bool softwareOrMix() const;
    bool externalCamera() const;
    // Each software trigger yields one frame (the transport says so, or the model takes no count
    // above one): continuous triggering is not asked for, the panel re-triggers on each frame.
    bool oneFramePerTrigger() const;
    // The live resolution may be changed: the camera has some, and no recording runs.
    bool resolutionFree() const;
    // The capture format may be changed: no time-lapse or recording runs.
    bool formatFree() const;
    void SetRunState(int32_t state);
    void PutTrigger();
    void ApplyTriggerOptions();
    void UpdateModeControls();
    void UpdateTriggerEditControls();
    void UpdateRecordButton();
    void UpdateAutoExposureControls();
    // The typed trigger exposure (0 when none is valid); messages only when not silent.
    uint32_t ParseTriggerExposure(bool silent);
    // A trigger exposure field typed in or stepped: external mode without the sequencer sends
    // the new time at once.
    void OnTriggerExposureEdited();
    // In hidden mode the trigger mode is written to the profile for the next opening.
    void RememberTriggerMode();
    void ShowTriggerExposure(uint32_t microseconds);
    // Hands the video-mode time and a valid trigger-mode time from the fields to the camera.
    void StoreModeExposures();
    void SendTrigger(uint16_t count);
    void StartSequence(bool start);
    void NextSequenceStep();
    void ApplyPlanEntry(size_t index);
    void EndAction();
    void OnTriggerSourceChanged();
    void OnWatchdog();
    void OnPlanDelay();
    void ReadRanges();
    void ReadVideoValues();
    void FillResolutionLists();
    // A camera without still sizes of its own takes stills at the live size: the Snap list then
    // shows the live size and follows it.
    bool stillsAtLiveSize() const;
    void OnExposureMoved(int position);
    void OnGainMoved(int position);
    void OnExposureButton();
    void OnGainButton();
    void ShowVideoExposure(uint32_t microseconds);
    // A video exposure that differs from `previous` restarts the live window's countdown.
    void ShowVideoExposureProgress(uint32_t previous);
    void ShowGain(uint16_t gain);

    bool m_simple;
    bool m_filling = false;
    bool m_recordPending = false;
    int32_t m_captureFormat = 0;
    uint32_t m_expMin = 0, m_expMax = 0, m_expDefault = 0, m_maxSlider = 0;
    uint16_t m_gainMin = 0, m_gainMax = 0, m_gainDefault = 0;
    uint32_t m_videoExposure = 0;
    uint32_t m_triggerExposure = 0;
    uint16_t m_sequenceCount = 1;
    uint16_t m_framesCounted = 0;
    int64_t m_lastTriggerTick = 0;
    QString m_singleCaption, m_loopCaption, m_sequenceCaption;

    QRadioButton* m_video;
    QRadioButton* m_trigger;
    CVisualManagerComboBox* m_resolution;
    CVisualManagerComboBox* m_snapResolution = nullptr;
    CVisualManagerComboBox* m_format;
    QPushButton* m_snap;
    QPushButton* m_record;
    QCheckBox* m_auto;
    QSlider* m_target;
    QLabel* m_targetValue;
    QSlider* m_exposure;
    CExposureButton* m_exposureButton;
    QSlider* m_gain;
    CExposureButton* m_gainButton;
    CVisualManagerComboBox* m_source;
    std::array<QLineEdit*, 4> m_fields{};
    std::array<CSpinButtonCtrl*, 4> m_spins{};
    QPushButton* m_single;
    QPushButton* m_loop;
    QPushButton* m_sequence;
    QLineEdit* m_count;
    QPushButton* m_options;
    QTimer* m_watchdog;
    QTimer* m_planDelay;
};
