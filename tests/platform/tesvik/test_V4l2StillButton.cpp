// The still button of a video device: key events as the input layer hands them over, through a
// pipe standing in for the device's input node.
#include "platform/tesvik/V4l2StillButton.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <vector>

namespace {

input_event Event(uint16_t type, uint16_t code, int32_t value)
{
    input_event e{};
    e.type = type;
    e.code = code;
    e.value = value;
    return e;
}

// A button reading the far end of a pipe; the test writes events into the near end.
struct PipeButton {
    PipeButton()
    {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
        button = V4l2StillButton(fds[0]);
        writer = fds[1];
    }
    ~PipeButton() { close(writer); }
    void Write(const std::vector<input_event>& events)
    {
        const auto bytes = ssize_t(events.size() * sizeof(input_event));
        ASSERT_EQ(write(writer, events.data(), size_t(bytes)), bytes);
    }
    V4l2StillButton button;
    int writer = -1;
};

} // namespace

TEST(V4l2StillButton, OnlyThePressOfTheCameraKeyCounts)
{
    struct Case {
        const char* what;
        std::vector<input_event> events;
        bool pressed;
    };
    const input_event sync = Event(EV_SYN, SYN_REPORT, 0);
    const Case cases[] = {
        {"press", {Event(EV_KEY, KEY_CAMERA, 1), sync}, true},
        {"release", {Event(EV_KEY, KEY_CAMERA, 0), sync}, false},
        {"auto repeat", {Event(EV_KEY, KEY_CAMERA, 2), sync}, false},
        {"another key", {Event(EV_KEY, KEY_A, 1), sync}, false},
        {"not a key", {Event(EV_MSC, KEY_CAMERA, 1), sync}, false},
        {"press among others",
         {Event(EV_KEY, KEY_A, 1), sync, Event(EV_KEY, KEY_CAMERA, 1), sync,
          Event(EV_KEY, KEY_CAMERA, 0), sync},
         true},
        {"nothing waiting", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PipeButton b;
        if (!c.events.empty())
            b.Write(c.events);
        EXPECT_EQ(b.button.ReadPressed(), c.pressed);
        // What was read is gone.
        EXPECT_FALSE(b.button.ReadPressed());
    }
}

TEST(V4l2StillButton, ManyEventsAtOnceAreAllRead)
{
    PipeButton b;
    std::vector<input_event> events(40, Event(EV_SYN, SYN_REPORT, 0));
    events[37] = Event(EV_KEY, KEY_CAMERA, 1);
    b.Write(events);
    EXPECT_TRUE(b.button.ReadPressed());
}

TEST(V4l2StillButton, OnlyVideoNodesAreLookedUp)
{
    for (const char* node : {"/dev/video", "/dev/videox", "/dev/video0/../../etc", "/tmp/video0",
                             "/dev/video1 ", ""}) {
        SCOPED_TRACE(node);
        EXPECT_EQ(V4l2StillButton::ForVideoNode(node).fd(), -1);
    }
}
