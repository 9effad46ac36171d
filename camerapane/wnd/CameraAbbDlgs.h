// The black-balance panels of SDK cameras: red, green and blue black offsets for colour
// cameras, one offset for all three channels for monochrome cameras.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QSlider;

// The offsets' slider maximum: 255 unless the camera's current pixel format is a deep one
// (pixel format 1 to 4 or 10), then by the camera's largest sample depth.
int32_t BlackBalanceMaximum(bool deepPixelFormat, int32_t maxBitDepth);
// Whether a PIXEL_FORMAT value carries more than eight bits a sample.
bool DeepPixelFormat(int32_t pixelFormat);

class CCameraAbbBaseDlg : public CCameraBaseDlg {
public:
    CCameraAbbBaseDlg(const CameraStateRefs& state, bool rgb, QWidget* parent = nullptr);
    ~CCameraAbbBaseDlg() override;
    void Refresh() override;
    void Reload(int) override { Refresh(); }

    QSlider* slider(int channel) const { return m_sliders[size_t(channel)]; }
    QString valueText(int channel) const;
    QPushButton* balanceButton() const { return m_balance; }
    QPushButton* defaultsButton() const { return m_defaults; }

private:
    bool active() const;
    void Show(const uint16_t offset[3]);
    void OnMoved(int channel);
    void OnBalance();
    void OnDefaults();
    static void AbbCallback(const uint16_t offset[3], void* context);

    bool m_rgb;
    // Red, green, blue; the mono panel has only the green one.
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLabel*, 3> m_values{};
    QPushButton* m_balance;
    QPushButton* m_defaults;
    WindowHandle m_postTo;
};

class CCameraAbbRgbDlg : public CCameraAbbBaseDlg {
public:
    explicit CCameraAbbRgbDlg(const CameraStateRefs& state, QWidget* parent = nullptr)
        : CCameraAbbBaseDlg(state, true, parent)
    {
    }
};

class CCameraAbbMonoDlg : public CCameraAbbBaseDlg {
public:
    explicit CCameraAbbMonoDlg(const CameraStateRefs& state, QWidget* parent = nullptr)
        : CCameraAbbBaseDlg(state, false, parent)
    {
    }
};
