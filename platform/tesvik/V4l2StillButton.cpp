// V4l2StillButton: finding a video device's button through sysfs and reading its key events.
#include "platform/tesvik/V4l2StillButton.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Names of the entries of a folder that start with a prefix followed only by digits.
std::vector<std::string> NumberedEntries(const std::string& folder, const char* prefix)
{
    std::vector<std::string> out;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return out;
    const size_t n = std::strlen(prefix);
    while (dirent* e = readdir(dir)) {
        const char* name = e->d_name;
        if (std::strncmp(name, prefix, n) != 0 || name[n] == 0)
            continue;
        bool digits = true;
        for (const char* c = name + n; *c; ++c)
            digits = digits && *c >= '0' && *c <= '9';
        if (digits)
            out.emplace_back(name);
    }
    closedir(dir);
    return out;
}

} // namespace

V4l2StillButton V4l2StillButton::ForVideoNode(const std::string& node)
{
    // Only "/dev/video<digits>" names a device whose sysfs entry can be looked up.
    const std::string prefix = "/dev/video";
    if (node.rfind(prefix, 0) != 0 || node.size() == prefix.size() ||
        node.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
        return V4l2StillButton();
    const std::string inputs =
        "/sys/class/video4linux/" + node.substr(5) + "/device/input"; // "video<n>"
    for (const std::string& input : NumberedEntries(inputs, "input"))
        for (const std::string& event : NumberedEntries(inputs + "/" + input, "event")) {
            const std::string path = "/dev/input/" + event;
            const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                return V4l2StillButton(fd);
        }
    return V4l2StillButton();
}

V4l2StillButton::~V4l2StillButton()
{
    if (m_fd >= 0)
        close(m_fd);
}

V4l2StillButton::V4l2StillButton(V4l2StillButton&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
{
}

V4l2StillButton& V4l2StillButton::operator=(V4l2StillButton&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

bool V4l2StillButton::ReadPressed()
{
    if (m_fd < 0)
        return false;
    bool pressed = false;
    input_event events[16];
    for (;;) {
        const ssize_t got = read(m_fd, events, sizeof events);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        // The input layer hands over whole events; a stray tail is not one.
        const size_t count = size_t(got) / sizeof(input_event);
        for (size_t i = 0; i < count; ++i)
            if (events[i].type == EV_KEY && events[i].code == KEY_CAMERA && events[i].value == 1)
                pressed = true;
        if (size_t(got) < sizeof events)
            break;
    }
    return pressed;
}
