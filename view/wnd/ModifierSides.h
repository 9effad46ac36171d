// ModifierSides: which of the left and right Ctrl and Shift keys are held. Key events say only
// "Ctrl" or "Shift"; the presses of the keys themselves carry the X11 key symbol of their side.
#pragma once

#include <QObject>
#include <Qt>

#include <cstdint>

// When each key went down (a count of presses), 0 while it is up: with both sides held, the key
// pressed last decides.
struct HeldModifierSides {
    uint64_t leftCtrl = 0;
    uint64_t rightCtrl = 0;
    uint64_t leftShift = 0;
    uint64_t rightShift = 0;
    uint64_t presses = 0;
};

// Updates `held` for a press or release of a key with that native key symbol; other keys change
// nothing. Returns whether the symbol was a Ctrl or Shift key.
bool NoteModifierKey(HeldModifierSides& held, uint32_t nativeKey, bool press);

// Clears the sides of a modifier that another key's event shows is no longer held.
void ForgetReleased(HeldModifierSides& held, Qt::KeyboardModifiers modifiers);

// The end of the calibration line the arrow keys move with these modifiers: 0 the first (left
// Ctrl or Shift), 1 the second (right Ctrl or Shift), -1 none. The sides held count only while
// the event's own modifiers still have their key (a release seen elsewhere is not missed), and
// of several the last pressed; where no side is known, Ctrl moves the first end and Shift the
// second.
int CalibrationEndOfKeys(Qt::KeyboardModifiers modifiers, const HeldModifierSides& held);

// Watches every key press and release of the application for the two sides' keys.
class ModifierSideWatch : public QObject {
public:
    // The application's watch, installed on first use.
    static ModifierSideWatch& Instance();
    const HeldModifierSides& Held() const { return m_held; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModifierSideWatch();
    HeldModifierSides m_held;
};
