// V4l2FrameSizes: the frame sizes a video device offers in one pixel format, and choosing one
// of them (the kernel calls come through a function so tests can stand in for the device).
#pragma once

#include <linux/videodev2.h>

#include <cstdint>
#include <vector>

using V4l2IoctlFn = int (*)(int fd, unsigned long request, void* arg);

struct V4l2FrameSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const V4l2FrameSize&) const = default;
};

// Discrete sizes as the device lists them; for a stepwise or continuous range the common
// sizes inside it (the largest size of the range when none fits).
std::vector<V4l2FrameSize> ListV4l2FrameSizes(int fd, uint32_t pixelformat, V4l2IoctlFn ioctlFn);

// Sets the size of format (which keeps its pixel format) with VIDIOC_S_FMT and reads back what
// the device took. The stream must be stopped. HRESULT: E_INVALIDARG for a size the device
// does not list, E_FAIL when the device refuses or answers with another size or format.
int32_t SetV4l2FrameSize(int fd, v4l2_format& format, V4l2FrameSize size, V4l2IoctlFn ioctlFn);
