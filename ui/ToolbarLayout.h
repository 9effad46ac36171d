// The main toolbar's buttons as the user arranged them, kept in the profile as text, and the
// text a command gets when it is dropped onto the toolbar as a button.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct ToolbarSlot {
    uint32_t id = 0;     // command id; 0 is a separator
    bool visible = true; // hidden through the quick add/remove list
    bool operator==(const ToolbarSlot&) const = default;
};

// "id,id,..." in order; a hidden button is written "!id", a separator "0".
QString ToolbarLayoutText(const std::vector<ToolbarSlot>& layout);
// The layout of a stored text; empty when the text is empty or any part of it is not a
// button, so that a damaged entry falls back to the toolbar's own buttons.
std::vector<ToolbarSlot> ParseToolbarLayout(const QString& text);

// Whether a stored arrangement is the resource's own buttons, in order, with exactly one more
// button after them. Such a state is dropped at start-up instead of being restored (visibility
// is not compared: only what each place holds).
bool IsResourcePlusOneButton(const std::vector<ToolbarSlot>& stored,
                             const std::vector<uint32_t>& resource);

// A menu command's text as a toolbar button shows it: without "...", without the first "(X)"
// (X a capital letter) found after the second character, without its "&" markers and its
// shortcut text.
QString CleanDroppedButtonText(const QString& menuText);
