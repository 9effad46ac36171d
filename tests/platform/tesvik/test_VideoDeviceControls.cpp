// The kernel's control calls on a real video device, where the machine has one.
#include "platform/tesvik/V4l2ControlIo.h"
#include "platform/tesvik/V4l2Source.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(VideoDeviceControls, RealDeviceAnswersQueriesAndRefusesUnknownControls)
{
    const std::vector<V4l2DeviceEntry> devices = EnumerateV4l2Devices();
    if (devices.empty())
        GTEST_SKIP() << "no /dev/video capture device on this machine";
    const int fd = open(devices.front().path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0) << devices.front().path;
    // A number past the user class is no control of any device.
    TesvikControlRange r;
    EXPECT_EQ(V4l2ControlIo::Query(fd, V4L2_CID_USER_BASE + 0xFFF, &r), int32_t(0x80004001u));
    int32_t v = 0;
    EXPECT_LT(V4l2ControlIo::Get(fd, V4L2_CID_USER_BASE + 0xFFF, &v), 0);
    // Whatever the device reports for brightness is a consistent range holding its value.
    if (V4l2ControlIo::Query(fd, V4L2_CID_BRIGHTNESS, &r) == 0) {
        EXPECT_LE(r.minimum, r.maximum);
        ASSERT_EQ(V4l2ControlIo::Get(fd, V4L2_CID_BRIGHTNESS, &v), 0);
        EXPECT_GE(v, r.minimum);
        EXPECT_LE(v, r.maximum);
    }
    close(fd);
}
