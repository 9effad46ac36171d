// V4l2StillButton: the still-image button of a kernel video device. A USB camera's button
// reaches the kernel as a camera key on an input device that belongs to the same USB
// interface as the video node; the capture thread watches it while the device streams.
#pragma once

#include <string>

class V4l2StillButton {
public:
    // The button of the device behind a video node (/dev/videoN); without a button, or when
    // its input node cannot be read, the result watches nothing.
    static V4l2StillButton ForVideoNode(const std::string& node);

    // Takes over an open, non-blocking input node (-1: nothing to watch).
    explicit V4l2StillButton(int fd = -1) : m_fd(fd) {}
    ~V4l2StillButton();
    V4l2StillButton(V4l2StillButton&& other) noexcept;
    V4l2StillButton& operator=(V4l2StillButton&& other) noexcept;
    V4l2StillButton(const V4l2StillButton&) = delete;
    V4l2StillButton& operator=(const V4l2StillButton&) = delete;

    // The node to poll, -1 when there is none.
    int fd() const { return m_fd; }
    // Reads the events waiting on the node; true when the button went down among them.
    bool ReadPressed();

private:
    int m_fd;
};
