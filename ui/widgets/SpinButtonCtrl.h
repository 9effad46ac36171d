// An up-down control beside a buddy edit: each arrow click changes the buddy's number.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLineEdit;
class QToolButton;

class CSpinButtonCtrl : public QWidget {
public:
    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    // The arrows are enabled exactly when the buddy is: a disabled edit cannot be stepped.
    void SetBuddy(QLineEdit* buddy);
    QLineEdit* GetBuddy() const { return m_buddy; }
    void SetRange32(int32_t low, int32_t high);
    int32_t lower() const { return m_low; }
    int32_t upper() const { return m_high; }
    // The arrow position (the last value written to the buddy, or set by SetPos).
    int32_t GetPos() const { return m_pos; }
    void SetPos(int32_t pos) { m_pos = pos; }

    // One arrow step: +1 up, -1 down; then the stepped callback, when set.
    void Step(int delta);
    void SetStepped(std::function<void()> stepped) { m_stepped = std::move(stepped); }

    QSize sizeHint() const override;

protected:
    // What a click does with the step; the base writes the buddy's number plus the step,
    // kept within the range, into the buddy.
    virtual void OnDeltaPos(int delta);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int32_t m_low = 0;
    int32_t m_high = 100;
    int32_t m_pos = 0;
    std::function<void()> m_stepped;
};
