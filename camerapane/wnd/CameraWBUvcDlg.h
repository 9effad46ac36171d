// CCameraWBUvcDlg: the colour-temperature white balance of a plain video device (its own
// white-balance control and automatic switch) and of a network camera that offers only a
// temperature (parameters 4 and 12).
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class CCameraWBUvcDlg : public CCameraBaseDlg {
public:
    explicit CCameraWBUvcDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Init(const QString& dialogName) override;
    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;
    // A network camera's temperature (id 4) as it changed; not shown while the user holds the
    // slider.
    void OnNetworkParameter(int32_t id, int32_t value) override;

    // The once-a-second follow of a video device (the panel's timer runs it).
    void OnTimer();

    // What the video device offers: bit 0x1 automatic, 0x2 manual (0 for other cameras).
    int32_t capabilities() const { return m_caps; }

private:
    enum class Road { None, VideoDevice, Network };
    Road road() const;
    void DisableAll();
    void RefreshVideoDevice();
    void RefreshNetwork();
    void Show(int32_t value);
    void ShowAuto(bool on);
    void OnMoved(int value);
    void OnAutoWhiteBalance();
    void OnDefaults();

    int32_t m_caps = 0;
    bool m_held = false;

    QSlider* m_temperature;
    QLabel* m_temperatureText;
    QCheckBox* m_auto;
    QPushButton* m_defaults;
    QTimer* m_timer;
};
