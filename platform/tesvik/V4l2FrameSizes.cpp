// V4l2FrameSizes: VIDIOC_ENUM_FRAMESIZES walked, and the size set with VIDIOC_S_FMT.
#include "platform/tesvik/V4l2FrameSizes.h"

#include <algorithm>
#include <iterator>

namespace {

// Sizes offered from a range: the usual sensor and display sizes.
constexpr V4l2FrameSize CommonSizes[] = {
    {160, 120},   {320, 240},   {352, 288},   {640, 360},   {640, 480},   {800, 600},
    {1024, 768},  {1280, 720},  {1280, 960},  {1280, 1024}, {1600, 1200}, {1920, 1080},
    {2048, 1536}, {2560, 1440}, {2592, 1944}, {3840, 2160}, {4096, 2160},
};

// A driver that never ends its list does not keep the caller looping.
constexpr uint32_t MaxDiscreteSizes = 256;

bool InStep(uint32_t value, uint32_t minimum, uint32_t maximum, uint32_t step)
{
    if (value < minimum || value > maximum)
        return false;
    return step <= 1 || (value - minimum) % step == 0;
}

} // namespace

std::vector<V4l2FrameSize> ListV4l2FrameSizes(int fd, uint32_t pixelformat, V4l2IoctlFn ioctlFn)
{
    std::vector<V4l2FrameSize> sizes;
    v4l2_frmsizeenum e{};
    e.index = 0;
    e.pixel_format = pixelformat;
    if (ioctlFn(fd, VIDIOC_ENUM_FRAMESIZES, &e) < 0)
        return sizes;
    if (e.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        for (uint32_t i = 0; i < MaxDiscreteSizes; ++i) {
            if (i > 0) {
                e = {};
                e.index = i;
                e.pixel_format = pixelformat;
                if (ioctlFn(fd, VIDIOC_ENUM_FRAMESIZES, &e) < 0 ||
                    e.type != V4L2_FRMSIZE_TYPE_DISCRETE)
                    break;
            }
            const V4l2FrameSize s{e.discrete.width, e.discrete.height};
            if (s.width && s.height && std::find(sizes.begin(), sizes.end(), s) == sizes.end())
                sizes.push_back(s);
        }
        return sizes;
    }
    // Stepwise or continuous (a continuous range has step 1).
    const v4l2_frmsize_stepwise& r = e.stepwise;
    for (const V4l2FrameSize& s : CommonSizes)
        if (InStep(s.width, r.min_width, r.max_width, r.step_width) &&
            InStep(s.height, r.min_height, r.max_height, r.step_height))
            sizes.push_back(s);
    if (sizes.empty() && r.max_width && r.max_height)
        sizes.push_back({r.max_width, r.max_height});
    return sizes;
}

int32_t SetV4l2FrameSize(int fd, v4l2_format& format, V4l2FrameSize size, V4l2IoctlFn ioctlFn)
{
    constexpr int32_t InvalidArg = int32_t(0x80070057u);
    constexpr int32_t Fail = int32_t(0x80004005u);
    const std::vector<V4l2FrameSize> listed =
        ListV4l2FrameSizes(fd, format.fmt.pix.pixelformat, ioctlFn);
    if (std::find(listed.begin(), listed.end(), size) == listed.end())
        return InvalidArg;
    v4l2_format asked = format;
    asked.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    asked.fmt.pix.width = size.width;
    asked.fmt.pix.height = size.height;
    // The driver computes these for the new size.
    asked.fmt.pix.bytesperline = 0;
    asked.fmt.pix.sizeimage = 0;
    if (ioctlFn(fd, VIDIOC_S_FMT, &asked) < 0)
        return Fail;
    // The driver may adjust what it was given; another pixel format is one the source does
    // not decode as it stands, so the device goes back to the old format.
    if (asked.fmt.pix.pixelformat != format.fmt.pix.pixelformat) {
        v4l2_format old = format;
        ioctlFn(fd, VIDIOC_S_FMT, &old);
        return Fail;
    }
    const bool exact = asked.fmt.pix.width == size.width && asked.fmt.pix.height == size.height;
    format = asked;
    return exact ? 0 : Fail;
}
