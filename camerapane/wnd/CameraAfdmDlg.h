// CCameraAfdmDlg: focus and zoom of a network camera that drives both (record flag 0x8000): a
// focus slider and a zoom slider, each with step and value buttons, and the focus modes
// "Auto", "Manual", "Once" and "Reset".
#pragma once

#include "camerapane/CameraControl.h"
#include "camerapane/FocusValues.h"
#include "camerapane/wnd/CameraBaseDlg.h"

class CAfButton;
class CRepeatButton;
class QPushButton;
class QRadioButton;
class QSlider;

namespace AfdmCtl {
inline constexpr uint32_t FocusValue = 1141;
inline constexpr uint32_t FocusSlider = 1585;
inline constexpr uint32_t ZoomSlider = 1726;
inline constexpr uint32_t FocusLabel = 1727;
inline constexpr uint32_t ZoomLabel = 1728;
inline constexpr uint32_t FocusPlus = 1729;
inline constexpr uint32_t FocusMinus = 1730;
inline constexpr uint32_t ZoomPlus = 1731;
inline constexpr uint32_t ZoomMinus = 1732;
inline constexpr uint32_t ZoomValue = 1733;
inline constexpr uint32_t Auto = 1734;
inline constexpr uint32_t Manual = 1735;
inline constexpr uint32_t Once = 1736;
inline constexpr uint32_t Reset = 1737;
} // namespace AfdmCtl

class CCameraAfdmDlg : public CCameraBaseDlg {
public:
    explicit CCameraAfdmDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    // The camera's focus position (25) and zoom (41) as the pane forwards them.
    void OnNetworkParameter(int32_t id, int32_t value) override;

    int32_t position() const;
    int32_t zoom() const;
    bool busy() const { return m_busy; }
    bool resetPending() const { return m_resetPending; }
    QSlider* focusSlider() const { return m_focusSlider; }
    QSlider* zoomSlider() const { return m_zoomSlider; }
    QString focusText() const;
    QString zoomText() const;

    // The commands, as the buttons run them (tests call them too).
    void OnAuto();
    void OnManual();
    void OnOnce();
    void OnReset();
    void OnFocusPlus();
    void OnFocusMinus();
    void OnFocusSliderReleased();
    void OnFocusValueButton();
    void OnZoomPlus();
    void OnZoomMinus();
    void OnZoomSliderReleased();
    void OnZoomValueButton();

private:
    bool Gate() const;
    bool ModeGate() const;
    void EnterAutoState();
    void LeaveAutoState();
    void FinishReset();
    void ShowAutoAfterZoom();
    void SetFocusPosition(int32_t position);
    void WriteFocus(int32_t position);
    void SetZoomPosition(int32_t zoom);
    void WriteZoom(int32_t zoom);
    void SetModeChecks(bool automatic);
    void EnableAll(bool on);

    FocusRange m_focus;
    FocusRange m_zoom;
    bool m_busy = false;
    bool m_resetPending = false;

    QSlider* m_focusSlider;
    QSlider* m_zoomSlider;
    CRepeatButton* m_focusPlus;
    CRepeatButton* m_focusMinus;
    CRepeatButton* m_zoomPlus;
    CRepeatButton* m_zoomMinus;
    CAfButton* m_focusValue;
    CAfButton* m_zoomValue;
    QRadioButton* m_auto;
    QRadioButton* m_manual;
    QPushButton* m_once;
    QPushButton* m_reset;
};
