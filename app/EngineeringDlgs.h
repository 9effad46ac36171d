// The hidden service dialogs: factory mode with the capture library's frame-rate limit and the
// camera SDK's processing switches, and one raw USB vendor request to the live SDK camera.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class CameraControl;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class WholeNumberSpinBox;

// Factory mode is off until a user turns it on here; it lasts for the run.
bool FactoryModeEnabled();

// The calls the factory-mode dialog makes beyond the capture library; each may be empty when
// the library behind it is not loaded.
struct SecretDlgHooks {
    std::function<int32_t()> getSdkPrivateFlag;
    std::function<void(int32_t value, int32_t mask)> putSdkPrivateFlag;
    std::function<void(uint32_t value, uint32_t mask)> putNetworkPrivateFlag;
};

inline constexpr int32_t SdkFlagIpp = 0x2000;
inline constexpr int32_t SdkFlagSimd = 0x4000;
inline constexpr uint32_t NetworkFlagFactory = 0x20;

class CSecretDlg : public QDialog {
public:
    explicit CSecretDlg(SecretDlgHooks hooks, QWidget* parent = nullptr);

    void accept() override;

    QRadioButton* disableRadio() const { return m_disable; }
    QRadioButton* enableRadio() const { return m_enable; }
    QLineEdit* frameRateEdit() const;
    QCheckBox* ippCheck() const { return m_ipp; }
    QCheckBox* simdCheck() const { return m_simd; }

private:
    SecretDlgHooks m_hooks;
    QRadioButton* m_disable;
    QRadioButton* m_enable;
    WholeNumberSpinBox* m_frameRate;
    QCheckBox* m_ipp;
    QCheckBox* m_simd;
};

class CVenReqDlg : public QDialog {
public:
    // camera returns the live window's SDK camera, or null when there is none; confirmWrite
    // asks the user before a request that sends data to the camera (it may write its memory).
    CVenReqDlg(std::function<std::shared_ptr<CameraControl>()> camera,
               std::function<bool()> confirmWrite, QWidget* parent = nullptr);

    // Send: the dialog stays open.
    void accept() override;

    QLineEdit* requestEdit() const { return m_request; }
    QComboBox* directionCombo() const { return m_direction; }
    QLineEdit* indexEdit() const { return m_index; }
    QLineEdit* valueEdit() const { return m_value; }
    QLineEdit* lengthEdit() const { return m_length; }
    QLineEdit* bufferEdit() const { return m_buffer; }
    QLabel* resultText() const { return m_result; }
    QCheckBox* obscureCheck() const { return m_obscure; }

private:
    void Refuse(QLineEdit* field);

    std::function<std::shared_ptr<CameraControl>()> m_camera;
    std::function<bool()> m_confirmWrite;
    QLineEdit* m_request;
    QComboBox* m_direction;
    QLineEdit* m_index;
    QLineEdit* m_value;
    QLineEdit* m_length;
    QLineEdit* m_buffer;
    QLabel* m_result;
    QCheckBox* m_obscure;
};
