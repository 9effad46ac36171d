// The left and right Ctrl and Shift keys told apart by the key symbols of their presses.
#include "view/wnd/ModifierSides.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t ShiftL = 0xffe1, ShiftR = 0xffe2, CtrlL = 0xffe3, CtrlR = 0xffe4;

struct Step {
    uint32_t keysym;
    bool press;
};

TEST(ModifierSides, EndMovedByTheKeysHeld)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    const struct {
        const char* what;
        std::vector<Step> steps;
        Qt::KeyboardModifiers modifiers;
        int end;
    } cases[] = {
        {"left Ctrl", {{CtrlL, true}}, ctrl, 0},
        {"right Ctrl", {{CtrlR, true}}, ctrl, 1},
        {"left Shift", {{ShiftL, true}}, shift, 0},
        {"right Shift", {{ShiftR, true}}, shift, 1},
        // Some keyboards' drivers press the left key before the right one: the last one counts.
        {"left then right Ctrl", {{CtrlL, true}, {CtrlR, true}}, ctrl, 1},
        {"right then left Shift", {{ShiftR, true}, {ShiftL, true}}, shift, 0},
        // A repeated press keeps its first time.
        {"right held, left, right repeats", {{CtrlR, true}, {CtrlL, true}, {CtrlR, true}}, ctrl, 0},
        {"right released", {{CtrlR, true}, {CtrlL, true}, {CtrlR, false}}, ctrl, 0},
        // A side whose modifier the event no longer has does not count.
        {"left Ctrl but only Shift down", {{CtrlL, true}}, shift, 1},
        // No side known: Ctrl moves the first end, Shift the second.
        {"unknown Ctrl", {}, ctrl, 0},
        {"unknown Shift", {}, shift, 1},
        {"no modifier", {{CtrlL, true}}, Qt::NoModifier, -1},
    };
    for (const auto& c : cases) {
        HeldModifierSides held;
        for (const Step& s : c.steps)
            EXPECT_TRUE(NoteModifierKey(held, s.keysym, s.press)) << c.what;
        EXPECT_EQ(CalibrationEndOfKeys(c.modifiers, held), c.end) << c.what;
    }
}

TEST(ModifierSides, OtherKeysAndReleasesSeenElsewhere)
{
    HeldModifierSides held;
    EXPECT_FALSE(NoteModifierKey(held, 0xff53, true)); // an arrow key
    EXPECT_TRUE(NoteModifierKey(held, CtrlR, true));
    // An arrow pressed without Ctrl shows the right Ctrl went up where this program did not see.
    ForgetReleased(held, Qt::NoModifier);
    EXPECT_EQ(held.rightCtrl, 0u);
    EXPECT_EQ(CalibrationEndOfKeys(Qt::ControlModifier, held), 0);
}

} // namespace
