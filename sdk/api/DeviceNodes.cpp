// DeviceNodes: finding a camera's USB node in sysfs and walking its parents.
#include "sdk/api/DeviceNodes.h"

#include "sdk/api/TextConvert.h"
#include "sdk/device/ModelTable.h"
#include "sdk/platform/UsbDeviceId.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace pelmora {
namespace {

namespace fs = std::filesystem;

// Turns a camera id into text lines for its USB node and the nodes above it. DumpDeviceStack
// parses the id, gathers the sysfs nodes with a matching vendor and product, picks one by index
// and climbs its parents, while Line formats each node from its attribute files. An attribute that
// can't be read becomes empty text, and 0 once it passes through Hex.
std::string Attribute(const fs::path& node, const char* name)
{
    std::ifstream in(node / name);
    std::string line;
    std::getline(in, line);
    return line;
}

unsigned Hex(const std::string& text)
{
    unsigned v = 0;
    return std::sscanf(text.c_str(), "%x", &v) == 1 ? v : 0;
}

std::string Line(const fs::path& node)
{
    std::string name = Attribute(node, "product");
    if (name.empty())
        name = "USB device";
    std::error_code ec;
    const std::string driver = fs::read_symlink(node / "driver", ec).filename().string();
    const std::string version = Attribute(node, "bcdDevice");
    const std::string maker = Attribute(node, "manufacturer");
    char hardware[48];
    std::snprintf(hardware, sizeof hardware, "USB\\VID_%04X&PID_%04X",
                  Hex(Attribute(node, "idVendor")), Hex(Attribute(node, "idProduct")));
    std::string line = name + "[";
    // With all three empty, a node without readable ids gives "USB device[USB\VID_0000&PID_0000]".
    if (!driver.empty() || !version.empty() || !maker.empty())
        line += driver + ";" + version + ";" + maker + ";";
    return line + hardware + "]";
}

} // namespace

std::vector<std::u16string> DumpDeviceStack(std::u16string_view id, const std::string& sysfsRoot)
{
    std::vector<std::u16string> lines;
    std::u16string_view text = id;
    // At most one leading mark is dropped; a second one reaches the parser.
    if (!text.empty() && std::u16string_view(u"!@#$%&*").find(text[0]) != std::u16string_view::npos)
        text.remove_prefix(1);
    const std::optional<UsbDeviceId> parsed = ParseDeviceId(text);
    if (!parsed || parsed->productId == 0 || parsed->index >= kFirstEmulatedIndex)
        return lines;
    std::error_code ec;
    std::vector<fs::path> matches;
    for (const auto& entry : fs::directory_iterator(sysfsRoot, ec)) {
        const fs::path node = entry.path();
        if (Hex(Attribute(node, "idVendor")) == kCameraVendorId &&
            Hex(Attribute(node, "idProduct")) == parsed->productId)
            matches.push_back(node);
    }
    // Bus order, as the directory numbers the cameras.
    std::sort(matches.begin(), matches.end());
    // The index counts from 0: with two matches, 2 gives an empty result.
    if (parsed->index >= matches.size())
        return lines;
    // Bus entries are symbolic links; resolving them makes parent_path climb the real device tree.
    fs::path node = fs::canonical(matches[parsed->index], ec);
    while (!ec && lines.size() < kStackLines && fs::exists(node / "idVendor")) {
        std::u16string line = Utf16(Line(node));
        // A line of 300 units is cut to 255, leaving one for the terminator.
        if (line.size() >= kStackLineUnits)
            line.resize(kStackLineUnits - 1);
        lines.push_back(std::move(line));
        node = node.parent_path();
    }
    return lines;
}

} // namespace pelmora
