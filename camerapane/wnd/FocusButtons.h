// The focus panels' buttons: CRepeatButton keeps firing while held and, once its command
// handler re-arms it, follows the keyboard repeat rate; CAfButton is a value shown as plain
// text that becomes a push button under the mouse.
#pragma once

#include <QPushButton>

#include <cstdint>

class CRepeatButton : public QPushButton {
public:
    explicit CRepeatButton(const QString& text, QWidget* parent = nullptr);
    // The wait before the first repeat (the panels use 1000 ms).
    void SetAutoRepeatDelay(int ms);
    // Called by the command handler: while the button is held, the next repeats follow at
    // the keyboard repeat period.
    void Accelerate();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The keyboard repeat speed 0..31 from the desktop's repeat rate, or -1 when unknown.
int32_t KeyboardRepeatSpeed();

class CAfButton : public QPushButton {
public:
    explicit CAfButton(Qt::Alignment alignment, QWidget* parent = nullptr);
    bool hovered() const { return m_hovered; }
    // The text as drawn while not hovered: its first 15 characters.
    QString shownText() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment m_alignment;
    bool m_hovered = false;
};
