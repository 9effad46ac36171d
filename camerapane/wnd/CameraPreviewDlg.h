// CCameraPreviewDlg: preview and still resolution, capture format, capture and record buttons.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

class CVisualManagerComboBox;
class QPushButton;

// 0 RGB24, 1 RAW, 2 RGB48.
namespace CaptureFormat {
inline constexpr int32_t Rgb24 = 0;
inline constexpr int32_t Raw = 1;
inline constexpr int32_t Rgb48 = 2;
} // namespace CaptureFormat

// The capture format kept after the list was filled: offered RAW and RGB48, the stored value
// and Settings\CaptureRGB48.
int32_t ChooseCaptureFormat(bool raw, bool rgb48, int32_t current, bool preferRgb48);

class CCameraPreviewDlg : public CCameraBaseDlg {
public:
    explicit CCameraPreviewDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    void Reload(int factory) override;
    void FillCaptureFormats();

    int32_t captureFormat() const { return m_format; }
    CVisualManagerComboBox* previewList() const { return m_preview; }
    CVisualManagerComboBox* formatList() const { return m_formats; }

    // Starts or stops recording once; further requests wait until the recording state changed.
    void ToggleRecording();
    // Whether a capture must take the camera's separate still path: the still size chosen
    // differs from the preview size.
    bool NeedsStillPath() const;
    // Still mode bits: 0x1 the camera has still resolutions of its own, 0x2 it has exactly one
    // while having several preview resolutions (the still list then offers the preview sizes),
    // 0x4 a network camera with a fixed capture size.
    uint32_t stillMode() const { return m_stillMode; }
    CVisualManagerComboBox* stillList() const { return m_still; }

private:
    void OnPreviewSelected();
    void OnStillSelected();
    void FillStillResolutions();
    // A video device's sizes from the capture library; item data is the packed size.
    void FillVideoDeviceResolutions();
    // A network camera's video sizes by index, and its fixed capture size when it has one.
    void FillNetworkResolutions();
    void DetectStillMode();
    void OnFormatSelected();
    QString SizeText(int32_t width, int32_t height) const;

    CVisualManagerComboBox* m_preview;
    CVisualManagerComboBox* m_still;
    CVisualManagerComboBox* m_formats;
    QPushButton* m_capture;
    QPushButton* m_record;
    int32_t m_format = 0;
    bool m_refreshing = false;
    bool m_recordLatch = false;
    uint32_t m_stillMode = 0;
    int m_rememberedStill = -1;
    bool m_rememberedSet = false;
    bool m_duplicate = false; // the model lists one size twice
};
