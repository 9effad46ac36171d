// HidReportDevice: hidraw nodes found through udev, reports through the hidraw control requests.
#include "sdk/platform/HidReportDevice.h"

#include <libudev.h>
#include <linux/hidraw.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace pelmora {
namespace {

// Finds a USB accessory's hidraw node by its ids and exchanges HID reports with it through ioctl
// calls. OpenHidrawDevice walks udev's hidraw entries, climbs from each to its USB device to
// compare ids, and passes the opened descriptor to a Hidraw. That object owns the descriptor and
// closes it when destroyed, hence no copying.
class Hidraw final : public HidReportDevice {
public:
    explicit Hidraw(int fd) : fd_(fd) {}
    ~Hidraw() override { ::close(fd_); }
    Hidraw(const Hidraw&) = delete;
    Hidraw& operator=(const Hidraw&) = delete;

    bool SetOutputReport(std::span<const uint8_t> report) override
    {
        if (report.empty())
            return false;
        // The request writes its buffer back; keep the caller's report as it is.
        uint8_t buf[64];
        // 64 bytes, id included, still pass; a longer report is refused before the copy could
        // overrun buf.
        if (report.size() > sizeof buf)
            return false;
        std::copy(report.begin(), report.end(), buf);
        return ::ioctl(fd_, HIDIOCSOUTPUT(report.size()), buf) >= 0;
    }
    bool GetInputReport(std::span<uint8_t> report) override
    {
        if (report.empty())
            return false;
        // Success returns a byte count, not 0, so the test is for non-negative.
        return ::ioctl(fd_, HIDIOCGINPUT(report.size()), report.data()) >= 0;
    }

private:
    int fd_;
};

// One overload per udev type lets a single deleter serve every UdevPtr and release on each early
// return.
struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T> using UdevPtr = std::unique_ptr<T, UdevDeleter>;

// sysfs gives ids as hex text without a prefix: "1234" becomes 0x1234. A missing attribute reads
// as 0.
uint32_t HexAttribute(udev_device* d, const char* name)
{
    const char* v = udev_device_get_sysattr_value(d, name);
    return v ? static_cast<uint32_t>(std::strtoul(v, nullptr, 16)) : 0;
}

} // namespace

std::unique_ptr<HidReportDevice> OpenHidrawDevice(uint16_t vendorId, uint16_t productId)
{
    UdevPtr<udev> u(udev_new());
    if (!u)
        return nullptr;
    UdevPtr<udev_enumerate> e(udev_enumerate_new(u.get()));
    if (!e || udev_enumerate_add_match_subsystem(e.get(), "hidraw") < 0 ||
        udev_enumerate_scan_devices(e.get()) < 0)
        return nullptr;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e.get()))
    {
        UdevPtr<udev_device> dev(
            udev_device_new_from_syspath(u.get(), udev_list_entry_get_name(entry)));
        // An entry may vanish between the scan and this lookup; the search goes on.
        if (!dev)
            continue;
        // The parent is owned by the child; it is not unreferenced here.
        udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(dev.get(), "usb", "usb_device");
        if (usb == nullptr || HexAttribute(usb, "idVendor") != vendorId ||
            HexAttribute(usb, "idProduct") != productId)
            continue;
        // The string belongs to dev, which outlives the open below.
        const char* node = udev_device_get_devnode(dev.get());
        if (node == nullptr)
            return nullptr;
        const int fd = ::open(node, O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        return std::make_unique<Hidraw>(fd);
    }
    return nullptr;
}

} // namespace pelmora
