// CCameraLightSourceDlg: the brightness of a camera's own light source on one slider, for SDK
// cameras whose model has a light source and for network cameras that offer parameter 40.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

class QLabel;
class QSlider;

namespace LightSourceCtl {
inline constexpr uint32_t Slider = 1409;
inline constexpr uint32_t Off = 1337;
inline constexpr uint32_t High = 1341;
inline constexpr uint32_t Value = 1576;
} // namespace LightSourceCtl

class CCameraLightSourceDlg : public CCameraBaseDlg {
public:
    explicit CCameraLightSourceDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int) override { Refresh(); }
    // A network camera told its parameter 40: shown unless the user holds the slider.
    void OnNetworkParameter(int32_t id, int32_t value) override;

    QSlider* slider() const { return m_slider; }
    QString valueText() const;

private:
    enum class Road { None, Sdk, Network };
    Road road() const;
    void Show(int32_t value);
    void OnMoved(int value);
    void OnReleased();

    QSlider* m_slider;
    QLabel* m_value;
    bool m_held = false; // the user drags the slider: camera notices wait
};
