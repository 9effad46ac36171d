// Recording files: SER bytes checked against a hand-worked mosaic and header, video files read
// back with OpenCV, and the recorder's frame and time limits.
#include "platform/tesvik/RecordFileWriter.h"
#include "platform/tesvik/Recorder.h"
#include "platform/tesvik/TesvikRecording.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct RecordTempDir {
    fs::path path;
    RecordTempDir()
    {
        path = fs::temp_directory_path() /
               ("tesvik-record-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~RecordTempDir() { fs::remove_all(path); }
};

std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

template <typename T> T At(const std::vector<uint8_t>& bytes, size_t offset)
{
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// A frame whose pixel (x, y) is blue 10x+y, green 100+10x+y, red 200+10x+y (top-down rows).
std::shared_ptr<TesvikFrame> Numbered(int32_t w, int32_t h, bool topDown = true)
{
    auto f = std::make_shared<TesvikFrame>();
    f->width = w;
    f->height = h;
    f->stride = TesvikStride24(w);
    f->topDown = topDown;
    f->pixels.assign(size_t(f->stride) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t row = topDown ? y : h - 1 - y;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = f->pixels.data() + size_t(row) * size_t(f->stride) + size_t(x) * 3;
            p[0] = uint8_t(10 * x + y);
            p[1] = uint8_t(100 + 10 * x + y);
            p[2] = uint8_t(200 + 10 * x + y);
        }
    }
    return f;
}

std::shared_ptr<TesvikFrame> Solid(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r)
{
    auto f = std::make_shared<TesvikFrame>();
    f->width = w;
    f->height = h;
    f->stride = TesvikStride24(w);
    f->pixels.assign(size_t(f->stride) * size_t(h), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = f->pixels.data() + size_t(y) * size_t(f->stride) + size_t(x) * 3;
            p[0] = b;
            p[1] = g;
            p[2] = r;
        }
    return f;
}

} // namespace

TEST(RecordWriters, SerHoldsTheRggbMosaicHeaderAndStamps)
{
    RecordTempDir dir;
    const fs::path file = dir.path / "a.ser";
    // An odd width and both row orders: the mosaic is taken from the picture, top row first.
    for (bool topDown : {true, false}) {
        fs::remove(file);
        auto writer = OpenSerWriter(file.string(), 5, 3);
        ASSERT_TRUE(writer);
        const int64_t t0 = 1700000000LL * 1000000 + 250000; // 2023-11-14 22:13:20.25 UTC
        ASSERT_TRUE(writer->Write(*Numbered(5, 3, topDown), t0));
        ASSERT_TRUE(writer->Write(*Numbered(5, 3, topDown), t0 + 40000));
        EXPECT_FALSE(writer->Write(*Numbered(4, 3), t0)) << "another size";
        ASSERT_TRUE(writer->Finish());

        const std::vector<uint8_t> bytes = ReadAll(file);
        ASSERT_EQ(bytes.size(), 178u + 2 * 15 + 2 * 8);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 14), "LUCAM-RECORDER");
        EXPECT_EQ(At<int32_t>(bytes, 18), 8); // RGGB
        EXPECT_EQ(At<int32_t>(bytes, 26), 5);
        EXPECT_EQ(At<int32_t>(bytes, 30), 3);
        EXPECT_EQ(At<int32_t>(bytes, 34), 8);
        EXPECT_EQ(At<int32_t>(bytes, 38), 2);
        // Worked by hand: R G R G R / G B G B G / R G R G R of the numbered picture.
        const uint8_t mosaic[15] = {200, 110, 220, 130, 240, //
                                    101, 11,  121, 31,  141, //
                                    202, 112, 222, 132, 242};
        EXPECT_EQ(0, std::memcmp(bytes.data() + 178, mosaic, 15)) << "topDown " << topDown;
        EXPECT_EQ(0, std::memcmp(bytes.data() + 178 + 15, mosaic, 15));
        // UTC stamps in 100-ns ticks from year 1: 621355968000000000 at 1970.
        const int64_t ticks0 = 621355968000000000LL + t0 * 10;
        EXPECT_EQ(At<int64_t>(bytes, 170), ticks0);
        EXPECT_EQ(At<int64_t>(bytes, 178 + 30), ticks0);
        EXPECT_EQ(At<int64_t>(bytes, 178 + 38), ticks0 + 400000);
    }
    // A recording never replaces a file that is there.
    EXPECT_FALSE(OpenSerWriter(file.string(), 5, 3));
    EXPECT_FALSE(OpenSerWriter((dir.path / "b.ser").string(), 0, 3));
    EXPECT_FALSE(OpenSerWriter((dir.path / "c.ser").string(), 40000, 2));
}

TEST(RecordWriters, SerKeepsRawSamplesAtTheirDepthWithTheirColourId)
{
    RecordTempDir dir;
    // A mono 12-bit frame in two-byte samples and an 8-bit GBRG mosaic, 5 x 3, rows packed.
    const struct {
        const char* fourcc;
        int32_t bitCount;
        uint32_t bitDepth;
        int32_t colorId;
        int32_t depth;
    } cases[] = {{"YYYY", 16, 12, 0, 12}, {"GBRG", 8, 8, 10, 8}, {"RGGB", 16, 14, 8, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fourcc);
        auto f = std::make_shared<TesvikFrame>();
        f->width = 5;
        f->height = 3;
        f->bitCount = c.bitCount;
        f->bitDepth = c.bitDepth;
        f->fourcc = uint32_t(uint8_t(c.fourcc[0])) | uint32_t(uint8_t(c.fourcc[1])) << 8 |
                    uint32_t(uint8_t(c.fourcc[2])) << 16 | uint32_t(uint8_t(c.fourcc[3])) << 24;
        const size_t bytes = size_t(c.bitCount / 8);
        f->stride = int64_t(5 * bytes);
        f->pixels.resize(15 * bytes);
        std::vector<uint8_t> expected;
        for (uint32_t i = 0; i < 15; ++i) {
            // Samples near the top of the depth, so that a cut to 8 bits would show.
            const uint32_t v = ((1u << c.bitDepth) - 1) - 37 * i;
            for (size_t b = 0; b < bytes; ++b)
                f->pixels[i * bytes + b] = uint8_t(v >> (8 * b));
        }
        expected = f->pixels;
        const fs::path file = dir.path / (std::string(c.fourcc) + ".ser");
        auto writer = OpenSerWriter(file.string(), 5, 3);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->Write(*f, 1700000000LL * 1000000));
        EXPECT_FALSE(writer->Write(*Numbered(5, 3), 1700000000LL * 1000000)) << "a picture";
        ASSERT_TRUE(writer->Write(*f, 1700000000LL * 1000000 + 40000));
        ASSERT_TRUE(writer->Finish());

        const std::vector<uint8_t> out = ReadAll(file);
        ASSERT_EQ(out.size(), 178u + 2 * 15 * bytes + 2 * 8);
        EXPECT_EQ(At<int32_t>(out, 18), c.colorId);
        EXPECT_EQ(At<int32_t>(out, 22), 0) << "little-endian samples";
        EXPECT_EQ(At<int32_t>(out, 34), c.depth);
        EXPECT_EQ(At<int32_t>(out, 38), 2);
        EXPECT_EQ(0, std::memcmp(out.data() + 178, expected.data(), expected.size()));
        EXPECT_EQ(
            0, std::memcmp(out.data() + 178 + expected.size(), expected.data(), expected.size()));
    }
    // A code SER cannot name is refused rather than written as something else.
    auto f = std::make_shared<TesvikFrame>(*Numbered(5, 3));
    f->fourcc = 0x32595559; // "YUY2"
    f->bitCount = 16;
    auto writer = OpenSerWriter((dir.path / "yuv.ser").string(), 5, 3);
    ASSERT_TRUE(writer);
    EXPECT_FALSE(writer->Write(*f, 0));
}

TEST(RecordWriters, SerMosaicOfWideRowsKeepsEverySite)
{
    // Rows wide enough for the sixteen-site path, with widths that leave a rest of each kind.
    RecordTempDir dir;
    for (int32_t w : {16, 37, 50}) {
        const int32_t h = 4;
        const fs::path file = dir.path / ("w" + std::to_string(w) + ".ser");
        auto writer = OpenSerWriter(file.string(), w, h);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->Write(*Numbered(w, h, false), 0));
        ASSERT_TRUE(writer->Finish());
        const std::vector<uint8_t> bytes = ReadAll(file);
        ASSERT_EQ(bytes.size(), 178u + size_t(w) * h + 8);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // RGGB: red at even/even, blue at odd/odd, green elsewhere.
                const int base = 10 * x + y;
                const int want = (y % 2 == 0 && x % 2 == 0)   ? 200 + base
                                 : (y % 2 == 1 && x % 2 == 1) ? base
                                                              : 100 + base;
                ASSERT_EQ(bytes[178 + size_t(y) * w + x], uint8_t(want))
                    << "width " << w << " at " << x << ", " << y;
            }
    }
}

TEST(RecordWriters, Mp4AndMotionJpegAviReadBackWithOpenCv)
{
    RecordTempDir dir;
    struct Case {
        const char* name;
        RecordContainer container;
        int32_t quality;
    } cases[] = {{"a.mp4", RecordContainer::Mp4, 0}, {"b.avi", RecordContainer::Avi, 90}};
    const uint8_t colours[3][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
    for (const Case& c : cases) {
        const fs::path file = dir.path / c.name;
        auto writer = OpenVideoWriter(file.string(), c.container, 64, 48, c.quality, 0);
        ASSERT_TRUE(writer) << c.name;
        for (int i = 0; i < 9; ++i) {
            const uint8_t* bgr = colours[i / 3];
            ASSERT_TRUE(writer->Write(*Solid(64, 48, bgr[0], bgr[1], bgr[2]), int64_t(i) * 40000));
        }
        ASSERT_TRUE(writer->Finish());
        writer.reset();

        cv::VideoCapture in(file.string());
        ASSERT_TRUE(in.isOpened()) << c.name;
        cv::Mat frame;
        int n = 0;
        while (in.read(frame)) {
            const cv::Scalar mean = cv::mean(frame);
            const uint8_t* bgr = colours[std::min(n, 8) / 3];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(mean[ch], bgr[ch], 12) << c.name << " frame " << n << " channel " << ch;
            ++n;
        }
        EXPECT_EQ(n, 9) << c.name;
    }
}

TEST(RecordWriters, UncompressedTimeLapseAviKeepsEveryPixel)
{
    RecordTempDir dir;
    const fs::path file = dir.path / "t.avi";
    const std::u16string path = file.u16string();
    TesvikAvi avi = tesvik_avi_open(path.c_str(), 6, 4, -1, 5);
    ASSERT_NE(avi, nullptr);
    // Bottom-up bitmap rows, as the time-lapse hands them over.
    const auto frame = Numbered(6, 4, false);
    ASSERT_EQ(tesvik_avi_write(avi, frame->pixels.data()), 1);
    ASSERT_EQ(tesvik_avi_write(avi, frame->pixels.data()), 1);
    tesvik_avi_close(avi);
    EXPECT_EQ(tesvik_avi_write(avi, frame->pixels.data()), 0) << "closed";

    cv::VideoCapture in(file.string());
    ASSERT_TRUE(in.isOpened());
    cv::Mat picture;
    int n = 0;
    while (in.read(picture)) {
        ASSERT_EQ(picture.cols, 6);
        ASSERT_EQ(picture.rows, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const cv::Vec3b p = picture.at<cv::Vec3b>(y, x);
                EXPECT_EQ(p[0], 10 * x + y) << x << "," << y;
                EXPECT_EQ(p[2], 200 + 10 * x + y) << x << "," << y;
            }
        ++n;
    }
    EXPECT_EQ(n, 2);
    // Out-of-range settings open nothing.
    EXPECT_EQ(tesvik_avi_open(path.c_str(), 6, 4, 10, 5), nullptr);
    EXPECT_EQ(tesvik_avi_open((dir.path / "u.avi").u16string().c_str(), 6, 4, 50, 31), nullptr);
}

TEST(Recorder, FrameLimitEndsTheRecordingOnceWithThatManyFrames)
{
    RecordTempDir dir;
    std::atomic<int> ended{0};
    RecordRequest request;
    request.path = (dir.path / "limit.ser").string();
    request.frames = 5;
    Recorder recorder(request, [&] { ++ended; });
    for (int i = 0; i < 8; ++i)
        recorder.Offer(Numbered(8, 4));
    EXPECT_FALSE(recorder.Recording());
    recorder.Stop();
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(recorder.framesWritten(), 5u);
    const std::vector<uint8_t> bytes = ReadAll(request.path);
    ASSERT_GE(bytes.size(), 42u);
    EXPECT_EQ(At<int32_t>(bytes, 38), 5);
    EXPECT_EQ(bytes.size(), 178u + 5 * 32 + 5 * 8);
}

TEST(Recorder, TimeLimitEndsTheRecordingWithoutFrames)
{
    RecordTempDir dir;
    std::atomic<int> ended{0};
    RecordRequest request;
    request.path = (dir.path / "time.mp4").string();
    request.seconds = 1;
    Recorder recorder(request, [&] { ++ended; });
    recorder.Offer(Numbered(16, 16));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ended.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ended.load(), 1);
    EXPECT_FALSE(recorder.Recording());
    recorder.Offer(Numbered(16, 16));
    recorder.Stop();
    EXPECT_EQ(recorder.framesWritten(), 1u);
    EXPECT_EQ(ended.load(), 1);
}
