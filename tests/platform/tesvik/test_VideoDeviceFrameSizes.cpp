// A video device's frame sizes and the change of size, against a stand-in for the kernel's
// calls: what the sizes list offers, a chosen size reaching the device, a size it does not
// list refused.
#include "platform/tesvik/PackedSize.h"
#include "platform/tesvik/TesvikCapability.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/tesvik/V4l2FrameSizes.h"
#include "platform/tesvik/V4l2Source.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The device the stand-in answers for: one pixel format, its sizes as a discrete list or as
// a range, and the streaming calls it saw.
struct FakeDevice {
    uint32_t pixelformat = V4L2_PIX_FMT_YUYV;
    std::vector<V4l2FrameSize> discrete;
    bool stepwise = false;
    v4l2_frmsize_stepwise range{};
    V4l2FrameSize current{1280, 720};
    // What S_FMT makes of a size (the driver's own rounding); empty: takes it as given.
    V4l2FrameSize adjustTo{};
    std::vector<std::string> calls;
    std::mutex mutex;
};

FakeDevice* g_device = nullptr;

int FakeIoctl(int, unsigned long request, void* arg)
{
    FakeDevice& d = *g_device;
    std::unique_lock lock(d.mutex);
    switch (request) {
    case VIDIOC_ENUM_FRAMESIZES: {
        auto* e = static_cast<v4l2_frmsizeenum*>(arg);
        if (e->pixel_format != d.pixelformat)
            break;
        if (d.stepwise) {
            if (e->index != 0)
                break;
            e->type = d.range.step_width == 1 && d.range.step_height == 1
                          ? V4L2_FRMSIZE_TYPE_CONTINUOUS
                          : V4L2_FRMSIZE_TYPE_STEPWISE;
            e->stepwise = d.range;
            return 0;
        }
        if (e->index >= d.discrete.size())
            break;
        e->type = V4L2_FRMSIZE_TYPE_DISCRETE;
        e->discrete = {d.discrete[e->index].width, d.discrete[e->index].height};
        return 0;
    }
    case VIDIOC_S_FMT: {
        auto* f = static_cast<v4l2_format*>(arg);
        V4l2FrameSize s{f->fmt.pix.width, f->fmt.pix.height};
        if (d.adjustTo.width)
            s = d.adjustTo;
        d.current = s;
        f->fmt.pix.width = s.width;
        f->fmt.pix.height = s.height;
        f->fmt.pix.pixelformat = d.pixelformat;
        f->fmt.pix.bytesperline = s.width * 2;
        f->fmt.pix.sizeimage = s.width * s.height * 2;
        d.calls.push_back("S_FMT " + std::to_string(s.width) + "x" + std::to_string(s.height));
        return 0;
    }
    case VIDIOC_REQBUFS: {
        auto* r = static_cast<v4l2_requestbuffers*>(arg);
        if (r->count)
            r->count = 2;
        return 0;
    }
    case VIDIOC_QUERYBUF: {
        auto* b = static_cast<v4l2_buffer*>(arg);
        b->length = 4096;
        b->m.offset = b->index * 4096;
        return 0;
    }
    case VIDIOC_QBUF:
        return 0;
    case VIDIOC_DQBUF:
        // No frame yet: the streaming thread asks again.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        errno = EAGAIN;
        return -1;
    case VIDIOC_STREAMON:
        d.calls.push_back("STREAMON");
        return 0;
    case VIDIOC_STREAMOFF:
        d.calls.push_back("STREAMOFF");
        return 0;
    default:
        break;
    }
    errno = EINVAL;
    return -1;
}

class VideoDeviceSizes : public ::testing::Test {
protected:
    VideoDeviceSizes() { g_device = &device; }
    ~VideoDeviceSizes() override { g_device = nullptr; }

    v4l2_format Format() const
    {
        v4l2_format f{};
        f.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        f.fmt.pix.width = device.current.width;
        f.fmt.pix.height = device.current.height;
        f.fmt.pix.pixelformat = device.pixelformat;
        f.fmt.pix.bytesperline = device.current.width * 2;
        return f;
    }
    // The streaming source over the stand-in; its buffers are mapped from a memory file.
    std::unique_ptr<CaptureSource> OpenSource()
    {
        const int fd = memfd_create("fake-video", MFD_CLOEXEC);
        if (fd < 0 || ftruncate(fd, 2 * 4096) != 0)
            return nullptr;
        return V4l2Source::Adopt(
            fd, Format(), FakeIoctl,
            [this](uint32_t m, uint64_t w, int64_t l) {
                std::lock_guard lock(device.mutex);
                posted.push_back(std::to_string(m) + " " + std::to_string(w) + " " +
                                 std::to_string(l));
            },
            TesvikMessages{});
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(device.mutex);
        return device.calls;
    }

    FakeDevice device;
    std::vector<std::string> posted;
};

} // namespace

TEST(PackedSize, HeightHighWidthLow)
{
    // 720 x 65536 + 1280.
    EXPECT_EQ(PackSize(1280, 720), 47187200u);
    EXPECT_EQ(PackedWidth(47187200u), 1280u);
    EXPECT_EQ(PackedHeight(47187200u), 720u);
    EXPECT_EQ(PackedHeight(PackSize(65535, 65535)), 65535u);
}

TEST_F(VideoDeviceSizes, ListsDiscreteSizesAndCommonSizesInsideARange)
{
    using Sizes = std::vector<V4l2FrameSize>;
    device.discrete = {{1280, 720}, {640, 480}, {640, 480}, {320, 240}};
    EXPECT_EQ(ListV4l2FrameSizes(0, V4L2_PIX_FMT_YUYV, FakeIoctl),
              (Sizes{{1280, 720}, {640, 480}, {320, 240}}));
    // Another pixel format has nothing listed.
    EXPECT_TRUE(ListV4l2FrameSizes(0, V4L2_PIX_FMT_MJPEG, FakeIoctl).empty());

    struct Case {
        v4l2_frmsize_stepwise range;
        Sizes expected;
    };
    const Case cases[] = {
        // Continuous 300x200..1300x1000: the common sizes inside it.
        {{300, 1300, 1, 200, 1000, 1},
         {{320, 240},
          {352, 288},
          {640, 360},
          {640, 480},
          {800, 600},
          {1024, 768},
          {1280, 720},
          {1280, 960}}},
        // Steps of 64 from 128 and 32 from 96: 352 and 800 wide, 240 and 720 high miss a step.
        {{128, 1280, 64, 96, 960, 32}, {{640, 480}, {1024, 768}, {1280, 960}}},
        // Nothing common fits: the largest size of the range.
        {{100, 150, 2, 100, 150, 2}, {{150, 150}}},
    };
    for (const Case& c : cases) {
        device.stepwise = true;
        device.range = c.range;
        EXPECT_EQ(ListV4l2FrameSizes(0, V4L2_PIX_FMT_YUYV, FakeIoctl), c.expected)
            << c.range.min_width << ".." << c.range.max_width << " step " << c.range.step_width;
    }
}

TEST_F(VideoDeviceSizes, SetsOnlyListedSizesAndKeepsWhatTheDeviceTook)
{
    device.discrete = {{1280, 720}, {640, 480}};
    v4l2_format f = Format();
    EXPECT_EQ(SetV4l2FrameSize(0, f, {800, 600}, FakeIoctl), int32_t(0x80070057u));
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(f.fmt.pix.width, 1280u);

    EXPECT_EQ(SetV4l2FrameSize(0, f, {640, 480}, FakeIoctl), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"S_FMT 640x480"});
    EXPECT_EQ(f.fmt.pix.width, 640u);
    EXPECT_EQ(f.fmt.pix.height, 480u);
    EXPECT_EQ(f.fmt.pix.bytesperline, 1280u);

    // A driver that rounds the size: a failure, and the format says what it streams now.
    device.adjustTo = {1280, 704};
    EXPECT_EQ(SetV4l2FrameSize(0, f, {1280, 720}, FakeIoctl), int32_t(0x80004005u));
    EXPECT_EQ(f.fmt.pix.height, 704u);
}

TEST_F(VideoDeviceSizes, RunningSourceRestartsAtTheChosenSizeAndRefusesOthers)
{
    device.discrete = {{1280, 720}, {640, 480}, {320, 240}};
    std::shared_ptr<CaptureSource> source = OpenSource();
    ASSERT_TRUE(source);
    const TesvikHandle handle = TesvikAddSource(source, {});
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(source->Start(), 0);

    // The capability lists of the library: the device's sizes with its format code; no stills
    // apart from the stream.
    TesvikCapability* caps = nullptr;
    ASSERT_EQ(tesvik_get_capability(handle, &caps), 3);
    ASSERT_NE(caps, nullptr);
    const auto* bytes = reinterpret_cast<const uint8_t*>(caps);
    int32_t w = 0, h = 0;
    uint32_t fourcc = 0;
    std::memcpy(&w, bytes + 80 + 4, 4);
    std::memcpy(&h, bytes + 80 + 8, 4);
    std::memcpy(&fourcc, bytes + 80 + 16, 4);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(fourcc, uint32_t(V4L2_PIX_FMT_YUYV));
    tesvik_free_capability(caps);
    EXPECT_EQ(tesvik_has_still(handle), 0);
    caps = reinterpret_cast<TesvikCapability*>(&w);
    EXPECT_EQ(tesvik_get_still_capability(handle, &caps), 0);
    EXPECT_EQ(caps, nullptr);

    // A size the device does not list: refused without touching the stream.
    EXPECT_EQ(tesvik_put_esize(handle, PackSize(800, 600), 0, nullptr), 0);
    EXPECT_EQ(Calls(), std::vector<std::string>{"STREAMON"});

    ASSERT_EQ(tesvik_put_esize(handle, PackSize(640, 480), 0, nullptr), 1);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"STREAMON", "STREAMOFF", "S_FMT 640x480", "STREAMON"}));
    EXPECT_EQ(tesvik_get_state(handle), TesvikSourceState::Running);
    ASSERT_EQ(tesvik_video_size(handle, &w, &h), 1);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    {
        std::lock_guard lock(device.mutex);
        // The view hears of the new size (after the stop and start notices).
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(posted.back(), "1131 640 480");
    }
    tesvik_free(handle);
}
