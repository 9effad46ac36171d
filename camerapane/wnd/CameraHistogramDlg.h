// CCameraHistogramDlg: the live histogram of the camera pane with its level range edits.
#pragma once

#include "analysis/widgets/HistogramGraph.h"
#include "camerapane/records/HistogramHandoff.h"
#include "camerapane/records/LevelRange.h"
#include "camerapane/wnd/CameraBaseDlg.h"

class CMFCEditWithReturn;
class CSpinButtonCtrl;
class CVisualManagerComboBox;
class QLineEdit;

// Messages the histogram panel receives.
namespace HistogramMsg {
inline constexpr uint32_t LowReturn = 1125;
inline constexpr uint32_t HighReturn = 1126;
inline constexpr uint32_t Ready = 1127;         // wParam: the slot
inline constexpr uint32_t ChromeChanged = 1128; // also sent by the colour-mode panel
} // namespace HistogramMsg

// Level mode word of the cameras with a hardware level range.
namespace LevelRangeMode {
inline constexpr uint16_t Manual = 0;
inline constexpr uint16_t Once = 1;
inline constexpr uint16_t Continuous = 2;
inline constexpr uint16_t Off = 0xFFFE;
} // namespace LevelRangeMode

class CCameraHistogramDlg : public CCameraBaseDlg, public IHistogramGraph {
public:
    explicit CCameraHistogramDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    ~CCameraHistogramDlg() override;

    // The panel's own start (edit limits, the stored scale), then the base Init.
    void Init(const QString& dialogName) override;
    void DetachCallbacks() override;
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int factory) override;
    void OnGroupVisibilityChanged() override;

    void GetRange(uint16_t low[4], uint16_t high[4]) override;
    void SetRange(const uint16_t low[4], const uint16_t high[4]) override;

    bool ReadLevelRange(LevelRange& range);
    void ShowLevelRange(const LevelRange& range);
    void EnableLevelControls(bool on);
    // The camera finished a one-shot level range (its event 12).
    void OnLevelRangeDone();
    // Bit 0x4: a sam device changed its level range by itself.
    void OnVendorPropertyChanged(uint32_t bit) override;

    LevelRange levels;
    bool autoOncePending = false;
    CHistogramGraph* graph() const { return m_graph; }
    HistogramHandoff& handoff() { return m_handoff; }

private:
    bool levelCapable() const;
    bool hardwareLevelRange() const;
    void ApplyLevelRange(const LevelRange& range, bool off);
    void ApplyLevelEdit(bool low);
    void SetColourState(int32_t chrome);
    void FillChannelList();
    void StartHistogramDelivery();
    void OnChannelSelected();
    void OnScaleSelected();
    void OnLevelModeSelected();
    void OnLevelModeCloseUp();
    void OnHistogramReady(int slot);
    void OnChromeChanged();
    int32_t ReadChrome();
    bool groupCollapsed() const;

    static void HistogramCallback(const float* const blocks[4], void* context);
    static void ChromeCallback(void* context);

    CHistogramGraph* m_graph;
    CMFCEditWithReturn* m_lowEdit;
    CMFCEditWithReturn* m_highEdit;
    CSpinButtonCtrl* m_lowSpin;
    CSpinButtonCtrl* m_highSpin;
    CVisualManagerComboBox* m_levelModeList;
    CVisualManagerComboBox* m_channelList;
    CVisualManagerComboBox* m_scaleList;
    HistogramHandoff m_handoff;
    WindowHandle m_postTo; // read by camera threads; fixed at construction
    bool m_filling = false;
};
