// DeviceNodes: the chain of device nodes between a camera and the system bus, read from sysfs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Longest text a line of the stack takes, and most lines written, terminator included.
constexpr size_t kStackLineUnits = 256;
constexpr size_t kStackLines = 16;

// One line per node from the camera towards the root: "name[provider;version;manufacturer;
// hardware id]". Empty when the id names no device on the bus (emulated cameras have none).
std::vector<std::u16string> DumpDeviceStack(std::u16string_view id,
                                            const std::string& sysfsRoot = "/sys/bus/usb/devices");

} // namespace pelmora
