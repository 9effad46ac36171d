// Frames of kernel video devices to BGR rows, held against OpenCV's conversions and decoder,
// and a real device where the machine has one.
#include "platform/tesvik/MjpegDecoder.h"
#include "platform/tesvik/PixelConvert.h"
#include "platform/tesvik/TesvikFrame.h"
#include "platform/tesvik/V4l2Source.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>

namespace {

// The largest difference of two BGR pictures of the same size.
int MaxDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    double most = 0;
    // Viewing the three channels as one makes minMaxLoc, which wants a single channel for
    // locations, see every sample. The result is therefore the worst blue, green or red difference
    // of the whole picture, not a difference per pixel.
    cv::minMaxLoc(d.reshape(1), nullptr, &most);
    return int(most);
}

// The generator starts from the given seed, so the same call yields the same bytes on each run and
// a failure can be repeated. The upper bound 256 is exclusive, giving samples 0 to 255.
cv::Mat FormatNoise(int rows, int cols, int type, unsigned seed)
{
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

} // namespace

TEST(VideoDeviceFormats, YuyvMatchesOpenCv)
{
    // The sizes cover a single YUYV pair (2 x 1) and an odd number of rows. A row of 106 pixels
    // takes 318 bytes, which is not a multiple of four, so row padding comes into play.
    for (const cv::Size size : {cv::Size(64, 8), cv::Size(2, 1), cv::Size(106, 17)}) {
        const cv::Mat yuyv = FormatNoise(size.height, size.width, CV_8UC2, 7);
        cv::Mat expected;
        cv::cvtColor(yuyv, expected, cv::COLOR_YUV2BGR_YUYV);
        const int64_t stride = TesvikStride24(size.width);
        std::vector<uint8_t> out(size_t(stride) * size.height);
        YuyvToBgr(yuyv.data, int32_t(yuyv.step), size.width, size.height, out.data(), stride);
        // This wraps the output without copying, and passing the stride keeps padding bytes at the
        // row ends out of the comparison.
        const cv::Mat got(size.height, size.width, CV_8UC3, out.data(), size_t(stride));
        EXPECT_LE(MaxDifference(got, expected), 2) << size.width << "x" << size.height;
    }
}

TEST(VideoDeviceFormats, Nv12MatchesOpenCv)
{
    const int w = 48, h = 12;
    // NV12 holds h rows of luma followed by h / 2 rows of interleaved chroma, so 12 picture rows
    // need 18 rows of bytes. The height has to be even for this.
    const cv::Mat nv12 = FormatNoise(h * 3 / 2, w, CV_8UC1, 11);
    cv::Mat expected;
    cv::cvtColor(nv12, expected, cv::COLOR_YUV2BGR_NV12);
    const int64_t stride = TesvikStride24(w);
    std::vector<uint8_t> out(size_t(stride) * h);
    // The chroma plane begins right after the luma, at byte 48 * 12 = 576, and both planes have
    // rows of 48 bytes.
    Nv12ToBgr(nv12.data, w, nv12.data + w * h, w, w, h, out.data(), stride);
    const cv::Mat got(h, w, CV_8UC3, out.data(), size_t(stride));
    EXPECT_LE(MaxDifference(got, expected), 2);
}

TEST(VideoDeviceFormats, GreyBecomesThreeEqualSamples)
{
    const uint8_t grey[] = {0, 17, 255, 128, 1, 2, 3, 4}; // 3 x 2 with a padded row of 4
    // The fill value 0xEE appears in no expected sample, so a pixel byte that was left unwritten
    // cannot pass for a right one.
    std::vector<uint8_t> out(size_t(TesvikStride24(3)) * 2, 0xEE);
    GreyToBgr(grey, 4, 3, 2, out.data(), TesvikStride24(3));
    const uint8_t want[] = {0, 0, 0, 17, 17, 17, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 9),
              std::vector<uint8_t>(want, want + 9));
    // The second output row starts at byte 12, after 9 bytes of pixels and 3 of padding. Its first
    // pixel must come from grey[4]; taking the padding sample 128 instead would mean the source
    // stride was ignored.
    EXPECT_EQ(out[12], 1);
    EXPECT_EQ(out[18], 3);
}

TEST(VideoDeviceFormats, MjpegFramesDecodeAsOpenCvDecodesThem)
{
    auto decoder = MjpegDecoder::Create();
    ASSERT_NE(decoder, nullptr);
    cv::Mat picture(48, 64, CV_8UC3);
    // The gradients stay within a byte (63 * 4 = 252, 47 * 5 = 235) and change slowly, which keeps
    // the differences between two decoders' chroma handling small.
    for (int y = 0; y < picture.rows; ++y)
        for (int x = 0; x < picture.cols; ++x)
            picture.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x * 4), uchar(y * 5), uchar(128));
    std::vector<uchar> jpeg;
    ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95}));
    // The reference is the decoded JPEG rather than the drawn picture, so compression loss does
    // not count against the decoder.
    const cv::Mat expected = cv::imdecode(jpeg, cv::IMREAD_COLOR);
    const int64_t stride = TesvikStride24(64);
    std::vector<uint8_t> out(size_t(stride) * 48);
    ASSERT_TRUE(decoder->Decode(jpeg.data(), jpeg.size(), 64, 48, out.data(), stride));
    const cv::Mat got(48, 64, CV_8UC3, out.data(), size_t(stride));
    // Decoders differ in chroma upsampling; a few levels apart at most.
    EXPECT_LE(MaxDifference(got, expected), 12);
    // Another size than the device reported, or a damaged frame, is dropped.
    EXPECT_FALSE(decoder->Decode(jpeg.data(), jpeg.size(), 32, 48, out.data(), stride));
    // Twenty bytes keep the start of the file but end before any picture data.
    const std::vector<uchar> cut(jpeg.begin(), jpeg.begin() + 20);
    EXPECT_FALSE(decoder->Decode(cut.data(), cut.size(), 64, 48, out.data(), stride));
}

TEST(VideoDeviceFormats, NodesOutsideTheVideoDevicesAreNotOpened)
{
    // The second path begins like a device node and climbs out through its parent directories, so
    // comparing the beginning alone would let it through. The third has no directory and the last
    // is empty.
    for (const char16_t* path : {u"/etc/passwd", u"/dev/video0/../../etc/passwd", u"video0", u""})
        EXPECT_EQ(V4l2Source::Open(path, {}, TesvikMessages{}), nullptr);
}

TEST(VideoDeviceFormats, RealDeviceStreams)
{
    const std::vector<V4l2DeviceEntry> devices = EnumerateV4l2Devices();
    if (devices.empty())
        GTEST_SKIP() << "no video capture device (/dev/video*) on this machine";
    // These three are declared before the source because its callback refers to them: locals are
    // destroyed in reverse order, so the source goes first.
    std::mutex mutex;
    std::condition_variable cond;
    int redraws = 0;
    std::u16string path(devices[0].path.begin(), devices[0].path.end());
    auto source = V4l2Source::Open(
        path,
        [&](uint32_t message, uint64_t, int64_t) {
            if (message == 2124) {
                std::lock_guard lock(mutex);
                ++redraws;
                cond.notify_all();
            }
        },
        TesvikMessages{});
    ASSERT_NE(source, nullptr) << devices[0].path;
    ASSERT_GE(source->Start(), 0);
    {
        std::unique_lock lock(mutex);
        // The predicate also counts a message that came before the wait began, so an early
        // notification is not lost.
        ASSERT_TRUE(cond.wait_for(lock, std::chrono::seconds(10), [&] { return redraws > 0; }));
    }
    const TesvikFramePtr frame = source->frames().Take();
    ASSERT_NE(frame, nullptr);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(source->VideoSize(w, h));
    EXPECT_EQ(frame->width, w);
    EXPECT_EQ(frame->height, h);
    source->Stop(0);
    EXPECT_EQ(source->State(), 3);
}
