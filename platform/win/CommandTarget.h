// Command routing: a window that handles menu and toolbar commands by number, before its parent.
#pragma once

#include <cstdint>
#include <optional>

// The main frame offers each command to the active document window first; a window that
// does not handle a command leaves it to the frame. The same order decides whether a
// command is enabled.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when the command was handled.
    virtual bool OnCommand(uint32_t id) = 0;
    // Whether the command is enabled, when this window handles it; nothing otherwise.
    virtual std::optional<bool> OnUpdateCommand(uint32_t id) const = 0;
    // Whether the command shows checked, when this window decides it; nothing otherwise.
    virtual std::optional<bool> OnCheckCommand(uint32_t) const { return std::nullopt; }
};
