// The device-node stack of a camera, read from a sysfs tree made in a temporary folder.
#include "sdk/api/DeviceNodes.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace pelmora;

namespace {

// Writes one device folder with the attribute files the dump reads. The fixed bcdDevice text 0110
// comes back as the second field of each line. Each stream is a temporary that closes at the end
// of its statement, so the files are complete before they are read.
void Node(const std::filesystem::path& dir, const char* vid, const char* pid, const char* product,
          const char* maker)
{
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "idVendor") << vid << "\n";
    std::ofstream(dir / "idProduct") << pid << "\n";
    std::ofstream(dir / "product") << product << "\n";
    std::ofstream(dir / "manufacturer") << maker << "\n";
    std::ofstream(dir / "bcdDevice") << "0110\n";
}

TEST(DeviceNodes, StackFromTheCameraToTheRootHub)
{
    TempDir dir;
    // devices/usb1 (root hub) / 1-2 (hub) / 1-2.3 (camera); the bus folder links to them.
    const auto root = dir.path() / "devices" / "usb1";
    Node(root, "1d6b", "0003", "xHCI Host Controller", "Linux");
    Node(root / "1-2", "05e3", "0626", "USB3.1 Hub", "GenesysLogic");
    Node(root / "1-2" / "1-2.3", "0547", "12f6", "Zeplo G", "Maker");
    const auto bus = dir.path() / "bus";
    std::filesystem::create_directories(bus);
    // The bus folder is flat, so the hubs above the camera can be found only by following the link
    // to its real, nested folder.
    std::filesystem::create_directory_symlink(root / "1-2" / "1-2.3", bus / "1-2.3");
    std::filesystem::create_directory_symlink(root / "1-2", bus / "1-2");
    std::filesystem::create_directory_symlink(root, bus / "usb1");

    // The id is a position among cameras with the same product id, then that product id in hex.
    const auto lines = DumpDeviceStack(u"0-12f6", bus.string());
    ASSERT_EQ(lines.size(), 3u);
    // The camera comes first and the root hub last. Ids are printed in capitals although the files
    // hold 12f6.
    EXPECT_EQ(lines[0], u"Zeplo G[;0110;Maker;USB\\VID_0547&PID_12F6]");
    EXPECT_EQ(lines[2], u"xHCI Host Controller[;0110;Linux;USB\\VID_1D6B&PID_0003]");
    EXPECT_TRUE(DumpDeviceStack(u"1-12f6", bus.string()).empty()) << "no second camera";
    EXPECT_TRUE(DumpDeviceStack(u"10-12f6", bus.string()).empty()) << "emulated: no node";
    EXPECT_TRUE(DumpDeviceStack(u"@0-12f6", bus.string()).size() == 3u) << "prefix skipped";
}

} // namespace
