// The colour adjustment panels: hue, saturation, brightness, contrast and gamma on sliders.
// CCameraHSBDlg serves SDK and network cameras, CCameraHSBUvcDlg video devices (their picture
// controls) and the network cameras of the video-device layouts.
#pragma once

#include "camerapane/ColourAdjust.h"
#include "camerapane/wnd/CameraBaseDlg.h"

#include <array>

class QLabel;
class QPushButton;
class QSlider;

namespace HsbCtl {
inline constexpr uint32_t Defaults = 1024;
// Slider, value text and label of each property, in ColourAdjust::Property order.
inline constexpr std::array<uint32_t, 5> Sliders = {1388, 1227, 1389, 1223, 1217};
inline constexpr std::array<uint32_t, 5> Texts = {1391, 1211, 1393, 1208, 1203};
inline constexpr std::array<uint32_t, 5> Labels = {1390, 1109, 1392, 1198, 1193};
} // namespace HsbCtl

// The five rows and "Defaults" both panels share, and the network cameras' road.
class CCameraHSBBase : public CCameraBaseDlg {
public:
    using Property = ColourAdjust::Property;

    QSlider* slider(Property p) const { return m_rows[size_t(p)].slider; }
    QString valueText(Property p) const;
    bool dragging(Property p) const { return m_rows[size_t(p)].dragging; }

    // A network camera's parameter 6..10 as it changed; a slider the user holds keeps still.
    void OnNetworkParameter(int32_t id, int32_t value) override;

protected:
    CCameraHSBBase(const CameraStateRefs& state, bool gammaAsFactor, QWidget* parent);

    bool networkCamera() const;
    bool colour() const { return colorMode() == 1; }
    // Moves a slider and shows its value without writing anything.
    void Show(Property p, int32_t value);
    void SetRange(Property p, int32_t minimum, int32_t maximum);
    void EnableRow(Property p, bool on);
    // The fixed range and default of every property on every slider.
    void ShowFixedDefaults();

    // A slider the user moved (or a keyboard step); the panel writes it.
    virtual void OnMoved(Property p, int32_t value) = 0;
    virtual void OnDefaults() = 0;
    // The network road of a move: the parameter is written unless the camera locks it.
    void PutNetwork(Property p, int32_t value);

    QPushButton* m_defaults;

private:
    void OnReleased(Property p);

    struct Row {
        QSlider* slider = nullptr;
        QLabel* text = nullptr;
        bool dragging = false;
    };
    std::array<Row, ColourAdjust::PropertyCount> m_rows;
    bool m_gammaAsFactor;
};

class CCameraHSBDlg : public CCameraHSBBase {
public:
    explicit CCameraHSBDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Refresh() override;
    void Reload(int factory) override;

private:
    void OnMoved(Property p, int32_t value) override;
    void OnDefaults() override;
    bool sdkCamera() const;
};

class CCameraHSBUvcDlg : public CCameraHSBBase {
public:
    explicit CCameraHSBUvcDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

    void Refresh() override;
    void OnCameraStateChanged(bool set, uint32_t bits) override;

    bool supported(Property p) const { return m_supported[size_t(p)]; }

private:
    void OnMoved(Property p, int32_t value) override;
    void OnDefaults() override;
    bool videoDevice() const;
    void RefreshVideoDevice();
    void RefreshNetwork();
    void ClearSupport();
    // Enables rows and "Defaults" by support and colour.
    void EnableSupported();

    std::array<bool, ColourAdjust::PropertyCount> m_supported{};
    std::array<int32_t, ColourAdjust::PropertyCount> m_defaultValues{};
};
