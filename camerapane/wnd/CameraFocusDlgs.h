// The focus panels: CCameraAfDlg (a focus slider with step and value buttons, automatic,
// manual, once and calibration) for SDK cameras whose focus has modes and for network
// cameras with autofocus; CCameraMotorDlg (coarse, medium and fine steps of a focus motor)
// for SDK cameras whose focus has no modes.
#pragma once

#include "camerapane/CameraControl.h"
#include "camerapane/FocusValues.h"
#include "camerapane/wnd/CameraBaseDlg.h"

class CAfButton;
class CRepeatButton;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

namespace AfCtl {
inline constexpr uint32_t Slider = 1152;
inline constexpr uint32_t Plus = 1155;
inline constexpr uint32_t Minus = 1156;
inline constexpr uint32_t Auto = 1157;
inline constexpr uint32_t Manual = 1158;
inline constexpr uint32_t Once = 1159;
inline constexpr uint32_t Calibration = 1160;
inline constexpr uint32_t MillimetreButton = 1161;
inline constexpr uint32_t StepButton = 1162;
inline constexpr uint32_t TopMillimetres = 1163;
inline constexpr uint32_t BottomMillimetres = 1164;
inline constexpr uint32_t TopSteps = 1165;
inline constexpr uint32_t BottomSteps = 1166;
inline constexpr uint32_t CMount = 1167;
} // namespace AfCtl

namespace MotorCtl {
inline constexpr uint32_t Slider = 1152;
inline constexpr uint32_t CoarsePlus = 1170;
inline constexpr uint32_t CoarseMinus = 1171;
inline constexpr uint32_t MediumPlus = 1172;
inline constexpr uint32_t MediumMinus = 1173;
inline constexpr uint32_t FinePlus = 1174;
inline constexpr uint32_t FineMinus = 1175;
} // namespace MotorCtl

class CCameraAfDlg : public CCameraBaseDlg {
public:
    explicit CCameraAfDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    // A network camera's focus position (25) or the SDK camera's focus event (132).
    void OnNetworkParameter(int32_t id, int32_t value) override;

    // The position the slider stands for (its maximum at the top).
    int32_t position() const;
    bool busy() const { return m_busy; }
    const FocusRange& range() const { return m_range; }
    QSlider* slider() const { return m_slider; }
    QString millimetreText() const;
    QString stepText() const;

    // The commands, as the buttons run them (tests call them too).
    void OnAuto();
    void OnManual();
    void OnOnce();
    void OnCalibration();
    void OnPlus();
    void OnMinus();
    void OnSliderReleased();
    void OnMillimetreButton();
    void OnStepButton();

private:
    enum class Road { None, Sdk, Network };
    Road road() const;
    bool PositionGate() const;
    bool ModeGate() const;
    bool CalibrationGate() const;
    void SetManualControls(bool on);
    void ShowPosition(int32_t position);
    void SetSliderPosition(int32_t position);
    void WritePosition(int32_t position);
    void WriteMode(int32_t mode);
    void ShowFocusOverlay();
    void SetModeChecks(bool automatic);
    void ShowRangeLabels();
    void DisableAll();

    FocusRange m_range;
    bool m_micronsKnown = false;
    bool m_busy = false;

    QSlider* m_slider;
    CRepeatButton* m_plus;
    CRepeatButton* m_minus;
    QRadioButton* m_auto;
    QRadioButton* m_manual;
    QPushButton* m_once;
    QPushButton* m_calibration;
    CAfButton* m_mmButton;
    CAfButton* m_stepButton;
    QLabel* m_topMm;
    QLabel* m_bottomMm;
    QLabel* m_topSteps;
    QLabel* m_bottomSteps;
};

class CCameraMotorDlg : public CCameraBaseDlg {
public:
    explicit CCameraMotorDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void OnNetworkParameter(int32_t id, int32_t value) override;

    QSlider* slider() const { return m_slider; }
    // d steps on from the slider's position, within the motor's range.
    void StepFocus(int32_t d, CRepeatButton* button = nullptr);

private:
    bool Gate() const;

    AfParam m_param{};
    QSlider* m_slider;
    std::vector<CRepeatButton*> m_buttons;
};
