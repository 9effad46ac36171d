// The small one-property panels of the camera pane: speed or precise frame rate, bin or skip
// sampling, black level, sharpening and noise reduction of SDK cameras.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

#include <cstdint>

class QLabel;
class QRadioButton;
class QSlider;

// The black-level slider's maximum for a model's flag word, with the camera's deep sample
// depth switched on (option BITDEPTH non-zero) or off.
int32_t BlackLevelMaximum(uint64_t modelFlags, bool deepBitDepth);
// A frame rate in tenths of a frame per second as shown ("12.5").
QString FrameRateText(int32_t tenths);

// Speed: one slider from Low to High.
class CCameraSpeedDlg : public CCameraBaseDlg {
public:
    explicit CCameraSpeedDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    QSlider* slider() const { return m_slider; }

private:
    bool sdkCamera() const;
    QSlider* m_slider;
};

// Precise frame rate with the USB bandwidth it may use.
class CCameraPreciseDlg : public CCameraBaseDlg {
public:
    explicit CCameraPreciseDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override { Reload(0); }
    void Reload(int) override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    QSlider* frameRate() const { return m_rate; }
    QSlider* bandwidth() const { return m_bandwidth; }
    QString rangeText() const;

private:
    bool preciseCamera() const;
    QSlider* m_rate;
    QSlider* m_bandwidth;
    QLabel* m_rateText;
    QLabel* m_rangeText;
    QLabel* m_bandwidthText;
};

// Sampling: Bin or Skip (SDK cameras, network cameras with parameter 13).
class CCameraSampleDlg : public CCameraBaseDlg {
public:
    explicit CCameraSampleDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    QRadioButton* bin() const { return m_bin; }
    QRadioButton* skip() const { return m_skip; }
    // The precise frame-rate panel told after a change (its range depends on the sampling).
    WindowHandle frameRatePanel;

private:
    void OnClick(int32_t skip);
    QRadioButton* m_bin;
    QRadioButton* m_skip;
};

// One slider over one camera option, its value shown beside it: black level, sharpening and
// noise reduction.
class CCameraOptionSliderDlg : public CCameraBaseDlg {
public:
    QSlider* slider() const { return m_slider; }
    QString valueText() const;

protected:
    CCameraOptionSliderDlg(const CameraStateRefs& state, QWidget* parent);
    bool sdkCamera() const;
    void Disable();
    QSlider* m_slider;
    QLabel* m_value;
    QLabel* m_low;
    QLabel* m_high;
};

class CCameraBlackLevelDlg : public CCameraOptionSliderDlg {
public:
    explicit CCameraBlackLevelDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int) override { Refresh(); }

private:
    void OnMoved(int value);
    int32_t m_maximum = 31;
};

class CCameraUsmDlg : public CCameraOptionSliderDlg {
public:
    explicit CCameraUsmDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int) override { Refresh(); }
};

class CCameraNrDlg : public CCameraOptionSliderDlg {
public:
    explicit CCameraNrDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int) override { Refresh(); }
};
