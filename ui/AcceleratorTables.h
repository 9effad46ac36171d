// The main frame's key bindings (accelerator resources 128 and 129) and how a key press is
// matched against them.
#pragma once

#include <Qt>

#include <cstdint>
#include <optional>
#include <span>

// One binding: a key with its modifiers (Ctrl, Shift, Alt, and the keypad for the keypad's
// digits and operators) and the command it sends.
struct AccelKey {
    int key; // Qt::Key
    Qt::KeyboardModifiers modifiers;
    uint32_t command;
};

// The bindings of an edition, in resource order (resource 129 for the astronomy edition, 128
// for the microscope edition).
std::span<const AccelKey> FrameAccelerators(bool astronomy);

// The command a key press sends, or nothing. Ctrl, Shift and Alt must match exactly; the
// keypad flag tells the keypad's digits and operators from the main keys, and is ignored for
// every other key (a keypad Del is Del).
std::optional<uint32_t> MatchAccelerator(std::span<const AccelKey> table, int key,
                                         Qt::KeyboardModifiers modifiers);
