// White-balance panels of network cameras: temperature and tint (one-push button or auto
// switch) and red/green/blue gains (one-push, auto switch, or three modes), all written as the
// camera's parameters and following the camera's own parameter notices.
#pragma once

#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraBaseDlg.h"

#include <array>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

// Control ids shared by the white-balance panels.
namespace WbCtl {
inline constexpr uint32_t Temperature = 1170;
inline constexpr uint32_t TemperatureText = 1180;
inline constexpr uint32_t Tint = 1183;
inline constexpr uint32_t TintText = 1188;
inline constexpr uint32_t Red = 1451;
inline constexpr uint32_t Green = 1452;
inline constexpr uint32_t Blue = 1453;
inline constexpr uint32_t RedText = 1454;
inline constexpr uint32_t GreenText = 1455;
inline constexpr uint32_t BlueText = 1456;
inline constexpr uint32_t WhiteBalance = 1158;
inline constexpr uint32_t Defaults = 1164;
inline constexpr uint32_t AutoWhiteBalance = 1347;
inline constexpr uint32_t GlobalAuto = 1162;
inline constexpr uint32_t Manual = 1461;
inline constexpr uint32_t Region = 1463;
} // namespace WbCtl

// Temperature and tint of a network camera (parameters 4 and 5).
class CCameraWBBaseDlg : public CCameraBaseDlg {
public:
    // withAutoSwitch: the "Auto White Balance" box instead of the one-push button.
    CCameraWBBaseDlg(const CameraStateRefs& state, bool withAutoSwitch, QWidget* parent);
    void Refresh() override;
    void Reload(int factory) override;
    void OnNetworkParameter(int32_t id, int32_t value) override;

    bool tempTintEnabled() const { return m_tempTintEnabled; }

protected:
    bool colourNetworkCamera() const;
    const NetworkInfo& info() const { return *state().networkInfo; }
    bool modeExists() const { return NetworkParamEnabled(info(), NetParam::WhiteBalanceMode); }
    void EnableSliders(bool on);
    // The button or box of the variant, after the common controls were set.
    virtual void RefreshVariant() = 0;

    QSlider* m_temperature;
    QSlider* m_tint;
    QLabel* m_temperatureText;
    QLabel* m_tintText;
    QPushButton* m_defaults;
    QPushButton* m_balance = nullptr;
    QCheckBox* m_auto = nullptr;

private:
    void Show(uint32_t id, int32_t value);
    void OnMoved(uint32_t id, int value);
    void OnReleased(uint32_t id);
    void OnDefaults();

    bool m_tempTintEnabled = true;
    bool m_temperatureHeld = false, m_tintHeld = false;
};

// One-push balance: "White Balance" asks the camera for one balance (mode 1).
class CCameraNetOnceWBDlg : public CCameraWBBaseDlg {
public:
    explicit CCameraNetOnceWBDlg(const CameraStateRefs& state, QWidget* parent = nullptr);

private:
    void RefreshVariant() override;
    void OnWhiteBalance();
};

// Auto switch: the box turns the camera's automatic white balance on and off.
class CCameraNetCheckWBDlg : public CCameraWBBaseDlg {
public:
    explicit CCameraNetCheckWBDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Reload(int factory) override;

private:
    void RefreshVariant() override;
    void OnAutoWhiteBalance();
};

// Red, green and blue gains of a network camera (parameters 19, 20, 21) and its
// white-balance mode (12: 0 manual, 1 auto or one-push, 2 region).
class CCameraNetGainWBDlg : public CCameraBaseDlg {
public:
    enum class Variant { Once, Check, ThreeModes };
    CCameraNetGainWBDlg(const CameraStateRefs& state, Variant variant, QWidget* parent);
    void Refresh() override;
    void OnNetworkParameter(int32_t id, int32_t value) override;

    bool gainExists(size_t i) const { return m_exists[i]; }

private:
    bool colourNetworkCamera() const;
    const NetworkInfo& info() const { return *state().networkInfo; }
    bool modeExists() const { return NetworkParamEnabled(info(), NetParam::WhiteBalanceMode); }
    bool threeModes() const;
    void ShowMode(int32_t mode);
    void EnableGains();
    void ShowGain(size_t i, int32_t value);
    void OnMoved(size_t i, int value);
    void OnReleased(size_t i);
    void OnDefaults();
    void OnWhiteBalance();
    void OnAutoWhiteBalance();
    void OnModeRadio(int32_t mode);

    Variant m_variant;
    int32_t m_mode = 0;
    std::array<bool, 3> m_exists{};
    std::array<bool, 3> m_held{};
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLabel*, 3> m_texts{};
    QPushButton* m_defaults;
    QPushButton* m_balance = nullptr;
    QCheckBox* m_auto = nullptr;
    QRadioButton* m_globalAuto = nullptr;
    QRadioButton* m_manual = nullptr;
    QRadioButton* m_region = nullptr;
};

class CCameraNetOnceGainWBDlg : public CCameraNetGainWBDlg {
public:
    explicit CCameraNetOnceGainWBDlg(const CameraStateRefs& state, QWidget* parent = nullptr)
        : CCameraNetGainWBDlg(state, Variant::Once, parent)
    {
    }
};

class CCameraNetCheckGainWBDlg : public CCameraNetGainWBDlg {
public:
    explicit CCameraNetCheckGainWBDlg(const CameraStateRefs& state, QWidget* parent = nullptr)
        : CCameraNetGainWBDlg(state, Variant::Check, parent)
    {
    }
};

class CCameraNetHisWBDlg : public CCameraNetGainWBDlg {
public:
    explicit CCameraNetHisWBDlg(const CameraStateRefs& state, QWidget* parent = nullptr)
        : CCameraNetGainWBDlg(state, Variant::ThreeModes, parent)
    {
    }
};
