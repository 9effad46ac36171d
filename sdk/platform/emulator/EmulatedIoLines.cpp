// EmulatedIoLines: line abilities, fixed directions and power-on values of the camera's IO lines.
#include "sdk/platform/emulator/EmulatedIoLines.h"

namespace pelmora::emu {
namespace {

constexpr uint32_t kAbilities = 1;
constexpr uint32_t kDirection = 4; // 0 input, 1 output
constexpr uint32_t kCanInput = 1;
constexpr uint32_t kCanOutput = 2;

uint32_t AbilitiesOf(uint32_t line)
{
    switch (line) {
    case 0:
        return kCanInput;
    case 1:
        return kCanOutput;
    default:
        return kCanInput | kCanOutput;
    }
}

// What a setting holds before the host writes it: the counter and the frame count start at 1,
// their smallest value; everything else starts at 0.
uint32_t PowerOnValue(uint32_t setting)
{
    switch (setting) {
    case 18: // frames per trigger
    case 22: // counter value
        return 1;
    default:
        return 0;
    }
}

} // namespace

void EmulatedIoLines::Write(uint32_t line, uint32_t type, uint32_t value)
{
    if ((type & 1) != 0)
        return;
    // The isolated lines are wired one way; the camera keeps their direction whatever it is told.
    if (type == kDirection && AbilitiesOf(line) != (kCanInput | kCanOutput))
        return;
    settings_[Key(line, type)] = value;
}

uint32_t EmulatedIoLines::Read(uint32_t line, uint32_t type) const
{
    if (type == kAbilities)
        return AbilitiesOf(line);
    const uint32_t setting = (type & 1) != 0 ? type + 1 : type;
    if (setting == kDirection && AbilitiesOf(line) != (kCanInput | kCanOutput))
        return AbilitiesOf(line) == kCanOutput ? 1 : 0;
    const auto it = settings_.find(Key(line, setting));
    return it != settings_.end() ? it->second : PowerOnValue(setting);
}

} // namespace pelmora::emu
