// CUpDownControl: the small up-down arrows beside a value edit: a 64-bit position within a
// range, stepped by the arrows or by the arrow keys in its buddy edit.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLineEdit;

class CUpDownControl : public QWidget {
public:
    explicit CUpDownControl(QWidget* parent = nullptr);

    void setRange(int64_t minimum, int64_t maximum);
    int64_t minimum() const { return m_min; }
    int64_t maximum() const { return m_max; }
    void setPosition(int64_t position); // held inside the range; no notification
    int64_t position() const { return m_pos; }
    // The edit whose arrow keys step the control; with setBuddyInt the position is written
    // into it as an integer after every step.
    void setBuddy(QLineEdit* edit, bool setBuddyInt);

    // Called after the user stepped the position.
    std::function<void(int64_t position)> onStep;

    void step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int64_t m_min = 0;
    int64_t m_max = 100;
    int64_t m_pos = 0;
    QLineEdit* m_buddy = nullptr;
    bool m_buddyInt = false;
};
