// White-balance panels of SDK cameras: temperature/tint and RGB gains.
#pragma once

#include "camerapane/wnd/CameraBaseDlg.h"

// Declares the temperature/tint panel and the RGB gain panel, which follow one pattern. Refresh
// and Reload bring the camera's values to the sliders, OnSlider takes them back, and the static
// AwbCallback announces a finished one-shot balance with a message from WhiteBalanceMsg.
class QLabel;
class QPushButton;
class QSlider;

namespace WhiteBalanceMsg {
inline constexpr uint32_t TempTintDone = 1025; // wParam temperature, lParam tint
// Carries no values; the receiver reads the gains from the camera.
inline constexpr uint32_t GainsDone = 1026;
} // namespace WhiteBalanceMsg

// Temperature and tint, their defaults and the one-shot balance.
inline constexpr int32_t DefaultTemperature = 6503;
inline constexpr int32_t DefaultTint = 1000;

class CCameraWBTemptintDlg : public CCameraBaseDlg {
public:
    explicit CCameraWBTemptintDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Init(const QString& dialogName) override;
    void Refresh() override;
    void Reload(int factory) override;

private:
    bool colourSdkCamera() const;
    void Show(int32_t temperature, int32_t tint);
    void OnSlider();
    void OnWhiteBalance();
    void OnDefaults();
    static void AwbCallback(int32_t temperature, int32_t tint, void* context);

    QSlider* m_temperature;
    QSlider* m_tint;
    QLabel* m_temperatureText;
    QLabel* m_tintText;
    QPushButton* m_balance;
    QPushButton* m_defaults;
    // Set in the constructor; its id, not the panel's address, is the context given to
    // AwbCallback.
    WindowHandle m_postTo;
    // True only while Show runs; OnSlider returns at once when it is set.
    bool m_showing = false;
};

class CCameraWBRgbgainDlg : public CCameraBaseDlg {
public:
    explicit CCameraWBRgbgainDlg(const CameraStateRefs& state, QWidget* parent = nullptr);
    void Refresh() override;
    void Reload(int factory) override;

private:
    bool colourSdkCamera() const;
    void Show(const int32_t gains[3]);
    void ReadGains();
    void OnSlider();
    static void AwbCallback(const int32_t gains[3], void* context);

    // Same index order as the gains array: red, green, blue.
    std::array<QSlider*, 3> m_sliders{};
    std::array<QLabel*, 3> m_texts{};
    QPushButton* m_balance;
    QPushButton* m_defaults;
    WindowHandle m_postTo;
    bool m_showing = false;
};
