// The miscellaneous switches panels: negative picture, tone mapping, low noise, demosaic and
// the anti-shutter effect of SDK (and network) cameras in the microscope and astronomy
// editions, and negative, sharpness and denoise of video devices and network cameras.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace MiscCtl {
inline constexpr uint32_t Defaults = 1352;
inline constexpr uint32_t Negative = 1351;
inline constexpr uint32_t ToneMapping = 1143;
inline constexpr uint32_t LowNoise = 1354;
inline constexpr uint32_t Debayer = 1147;
inline constexpr uint32_t AntiShutter = 1059;
inline constexpr uint32_t Sharpness = 1233;
inline constexpr uint32_t SharpnessText = 1235;
inline constexpr uint32_t Denoise = 1238;
inline constexpr uint32_t DenoiseText = 1241;
} // namespace MiscCtl

// The SDK cameras' switches; the microscope edition's panel adds tone mapping and the
// anti-shutter effect.
class CCameraMiscSdkDlg : public CCameraBaseDlg {
public:
    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int factory) override;

    QCheckBox* negative() const { return m_negative; }
    QCheckBox* lowNoise() const { return m_lowNoise; }
    QComboBox* debayer() const { return m_debayer; }
    QComboBox* toneMapping() const { return m_toneMapping; }
    QCheckBox* antiShutter() const { return m_antiShutter; }

protected:
    CCameraMiscSdkDlg(const CameraStateRefs& state, bool micro, QWidget* parent);

private:
    bool sdkCamera() const;
    bool networkCamera() const;
    // A colour model demosaics; a monochrome one has nothing to choose.
    bool colourModel() const;
    void FillDebayer();
    void OnDefaults();

    bool m_micro;
    QPushButton* m_defaults;
    QCheckBox* m_negative;
    QCheckBox* m_lowNoise;
    QComboBox* m_debayer;
    QComboBox* m_toneMapping = nullptr;
    QCheckBox* m_antiShutter = nullptr;
};

class CCameraMiscMicroDlg : public CCameraMiscSdkDlg {
public:
    explicit CCameraMiscMicroDlg(const CameraStateRefs& state, QWidget* parent = nullptr)
        : CCameraMiscSdkDlg(state, true, parent)
    {
    }
};

class CCameraMiscAstroDlg : public CCameraMiscSdkDlg {
public:
    explicit CCameraMiscAstroDlg(const CameraStateRefs& state, QWidget* parent = nullptr)
        : CCameraMiscSdkDlg(state, false, parent)
    {
    }
};

// Sharpness (a video device's picture control or the network parameter), denoise (network
// cameras) and the negative picture.
class CCameraMiscUvcNetDlg : public CCameraBaseDlg {
public:
    explicit CCameraMiscUvcNetDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    // Network parameters 18 (sharpness) and 22 (denoise); a held slider keeps still.
    void OnNetworkParameter(int32_t id, int32_t value) override;

    QSlider* sharpness() const { return m_sharpness; }
    QSlider* denoise() const { return m_denoise; }
    QCheckBox* negative() const { return m_negative; }
    QString sharpnessText() const;
    QString denoiseText() const;

private:
    struct Setting {
        bool supported = false;
        int32_t defaultValue = 0;
        bool dragging = false;
    };
    bool videoDevice() const;
    bool networkCamera() const;
    void ClearState();
    void RefreshVideoDevice();
    void RefreshNetwork();
    void ShowSetting(QSlider* slider, QLabel* text, int32_t value);
    void Unsupported(QSlider* slider, QLabel* text);
    void OnMoved(bool sharpness, int32_t value);
    void OnReleased(bool sharpness);
    void OnDefaults();
    void OnNegative();

    Setting m_sharp, m_noise;
    QPushButton* m_defaults;
    QCheckBox* m_negative;
    QSlider* m_sharpness;
    QLabel* m_sharpnessText;
    QSlider* m_denoise;
    QLabel* m_denoiseText;
};
