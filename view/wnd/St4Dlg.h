// CSt4Dlg: the small modeless ST4 guiding window over the live window: four direction buttons,
// a stop button and the pulse duration. The pulses go to the camera's guide port through its
// ST4 side interface; the buttons stay grey while a pulse runs.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// What the dialog asks of the window that owns it.
struct St4DlgOwner {
    // The live camera's camera object (null when none).
    std::function<void*()> camera;
    // Set while the dialog shows a message, so the owner's ST4 command does not close it.
    std::function<void(bool)> setMessageFlag;
};

class CSt4Dlg : public QDialog {
public:
    CSt4Dlg(St4DlgOwner owner, QWidget* parent = nullptr);
    ~CSt4Dlg() override;

    // A direction 0..3: checks the duration, then starts the pulse unless one runs.
    void SendGuidePulse(uint32_t direction);
    void Stop();
    uint32_t duration() const { return m_duration; }
    QLineEdit* durationEdit() const { return m_edit; }
    QPushButton* directionButton(int i) const { return m_buttons[size_t(i)]; }

private:
    void EnableDirections(bool on);
    void OnTimer();

    St4DlgOwner m_owner;
    uint32_t m_duration;
    std::array<QPushButton*, 4> m_buttons{};
    QPushButton* m_stop;
    QLineEdit* m_edit;
    QSpinBox* m_spin;
    QTimer* m_timer;
};
