// Colour mode, conversion gain, bit depth and pixel format panels of the camera pane.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <array>

class QRadioButton;

// Colour or grey picture.
class CCameraModeDlg : public CCameraBaseDlg {
public:
    explicit CCameraModeDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    // Shows a grey state the camera reported (network cameras).
    void ShowGrey(bool grey);

    WindowHandle histogramPanel; // told when the grey state changes

private:
    void OnMode(int32_t grey);
    QRadioButton* m_colour;
    QRadioButton* m_grey;
};

// High, low or HDR conversion gain.
class CCameraCGDlg : public CCameraBaseDlg {
public:
    explicit CCameraCGDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int) override { Refresh(); }

private:
    void OnGain(int32_t value);
    QRadioButton* m_hcg;
    QRadioButton* m_lcg;
    QRadioButton* m_hdr;
};

// The panels whose settings change with the sample format: told after a format change.
struct FormatDependants {
    std::array<WindowHandle, 5> refreshed{}; // black level, black balance x2, flat, dark: 1129
    WindowHandle frameRate;                  // precise frame rate: 1130
    std::function<void()> rebuildCaptureFormats;
    void Notify() const;
};

class CCameraBitDepthDlg : public CCameraBaseDlg {
public:
    explicit CCameraBitDepthDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    void OnCameraStateChanged(bool set, uint32_t bits) override;

    FormatDependants dependants;

private:
    void OnDepth(int32_t deep);
    QRadioButton* m_8;
    QRadioButton* m_deep;
};

class CCameraPixelFormatDlg : public CCameraBaseDlg {
public:
    explicit CCameraPixelFormatDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int) override { Refresh(); }

    FormatDependants dependants;

private:
    void OnFormat(size_t button);
    std::array<QRadioButton*, 5> m_buttons{}; // RAW8, RAW16, YUV411, YUV422, RGB888
};

// Pure rules of these panels, from the model flag word.
// The deeper bit depth a model offers: 10, 12, 14 or 16.
int ModelDeepBitDepth(uint64_t flags);
// The pixel-format code of each button (RAW8, RAW16, YUV411, YUV422, RGB888), -1 where the
// model lacks it.
std::array<int32_t, 5> ModelPixelFormatCodes(uint64_t flags);
