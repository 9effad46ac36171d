// Recording files: SER bytes checked against a hand-worked mosaic and header, video files read
// back with OpenCV, and the recorder's frame and time limits.
#include "platform/tesvik/RecordFileWriter.h"
#include "platform/tesvik/Recorder.h"
#include "platform/tesvik/TesvikRecording.h"
#include "tests/platform/tesvik/FileBytes.h"
#include "video/AviFrameQueue.h"
#include "video/SerFile.h"

#include "tests/SmallDisk.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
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

// A raw 12-bit RGGB frame whose samples tell frame and place apart.
std::shared_ptr<TesvikFrame> Raw12(int32_t w, int32_t h, uint32_t index)
{
    auto f = std::make_shared<TesvikFrame>();
    f->width = w;
    f->height = h;
    f->bitCount = 16;
    f->bitDepth = 12;
    f->fourcc = 0x42474752; // "RGGB"
    f->stride = int64_t(w) * 2;
    f->pixels.resize(size_t(f->stride) * size_t(h));
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        const uint16_t v = uint16_t((i * 7 + index * 331) % 4096);
        f->pixels[2 * i] = uint8_t(v);
        f->pixels[2 * i + 1] = uint8_t(v >> 8);
    }
    return f;
}

// A BGR picture of noise (which no codec squeezes much), different for each index.
std::shared_ptr<TesvikFrame> Noise(int32_t w, int32_t h, uint32_t index)
{
    auto f = std::make_shared<TesvikFrame>(*Solid(w, h, 0, 0, 0));
    uint32_t state = 2463534242u + index * 7919u;
    for (uint8_t& b : f->pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = uint8_t(state);
    }
    return f;
}

// What a child left for the test: numbers written one a line.
std::vector<long long> ReadNumbers(const fs::path& p)
{
    std::ifstream in(p);
    std::vector<long long> v;
    long long n = 0;
    while (in >> n)
        v.push_back(n);
    return v;
}

void WriteNumbers(const fs::path& p, const std::vector<long long>& v)
{
    std::ofstream out(p);
    for (long long n : v)
        out << n << "\n";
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

        const std::vector<uint8_t> bytes = ReadFileBytes(file);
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
    // A mono 12-bit frame in two-byte samples and 8-bit mosaics, 5 x 3, rows packed. The
    // camera's code names a 2x2 cell column by column (the SDK's demosaic takes "GBRG" as green,
    // red on the first row), SER row by row: GBRG is SER's GRBG (9), GRBG its GBRG (10).
    const struct {
        const char* fourcc;
        int32_t bitCount;
        uint32_t bitDepth;
        int32_t colorId;
        int32_t depth;
    } cases[] = {{"YYYY", 16, 12, 0, 12},
                 {"GBRG", 8, 8, 9, 8},
                 {"GRBG", 8, 8, 10, 8},
                 {"RGGB", 16, 14, 8, 14}};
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
        expected.assign(f->pixels.begin(), f->pixels.end());
        const fs::path file = dir.path / (std::string(c.fourcc) + ".ser");
        auto writer = OpenSerWriter(file.string(), 5, 3);
        ASSERT_TRUE(writer);
        ASSERT_TRUE(writer->Write(*f, 1700000000LL * 1000000));
        EXPECT_FALSE(writer->Write(*Numbered(5, 3), 1700000000LL * 1000000)) << "a picture";
        ASSERT_TRUE(writer->Write(*f, 1700000000LL * 1000000 + 40000));
        ASSERT_TRUE(writer->Finish());

        const std::vector<uint8_t> out = ReadFileBytes(file);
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

// A monochrome camera's picture (three equal samples a pixel) is kept as mono bytes, not as a
// colour mosaic of a grey picture.
TEST(RecordWriters, SerKeepsAMonochromePictureAsMono)
{
    RecordTempDir dir;
    auto f = std::make_shared<TesvikFrame>(*Solid(5, 3, 0, 0, 0));
    f->mono = true;
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            std::memset(f->pixels.data() + size_t(y) * size_t(f->stride) + 3 * size_t(x),
                        10 * x + y, 3);
    const fs::path file = dir.path / "mono.ser";
    auto writer = OpenSerWriter(file.string(), 5, 3);
    ASSERT_TRUE(writer);
    ASSERT_TRUE(writer->Write(*f, 0));
    EXPECT_FALSE(writer->Write(*Numbered(5, 3), 0)) << "a colour picture in a mono file";
    ASSERT_TRUE(writer->Finish());
    const std::vector<uint8_t> bytes = ReadFileBytes(file);
    ASSERT_EQ(bytes.size(), 178u + 15 + 8);
    EXPECT_EQ(At<int32_t>(bytes, 18), 0) << "mono";
    EXPECT_EQ(At<int32_t>(bytes, 34), 8);
    const uint8_t grey[15] = {0, 10, 20, 30, 40, 1, 11, 21, 31, 41, 2, 12, 22, 32, 42};
    EXPECT_EQ(0, std::memcmp(bytes.data() + 178, grey, 15));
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
        const std::vector<uint8_t> bytes = ReadFileBytes(file);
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

// A folder whose name is not UTF-8, as the program hands it over (each such byte as the unpaired
// surrogate U+DC80 + byte - 0x80): the file goes into that folder, not into one whose name holds
// the surrogate's own UTF-8.
TEST(RecordWriters, AFileGoesIntoTheFolderItsNameNamesByteForByte)
{
    RecordTempDir dir;
    const fs::path folder = dir.path / "rec\xff\xfe";
    ASSERT_TRUE(fs::create_directory(folder));
    const std::string base = dir.path.string();
    const std::u16string path =
        std::u16string(base.begin(), base.end()) + u"/rec\xDCFF\xDCFE/t.avi";
    TesvikAvi avi = tesvik_avi_open(path.c_str(), 6, 4, -1, 5);
    ASSERT_NE(avi, nullptr);
    const auto frame = Numbered(6, 4, false);
    ASSERT_EQ(tesvik_avi_write(avi, frame->pixels.data()), 1);
    tesvik_avi_close(avi);
    EXPECT_TRUE(fs::is_regular_file(folder / "t.avi"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1)
        << "nothing beside the folder";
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

// A disk of 3 MB fills up within a few frames of 614 400 bytes: the file is completed with the
// frames that fit, every one of them intact, the header says so, the program's reader opens it,
// and the writer says the disk is full.
TEST(RecordWriters, SerOnAFullDiskKeepsTheFramesThatFit)
{
    RecordTempDir dir;
    const int32_t w = 640, h = 480;
    const int status = smalldisk::Run(dir.path / "disk", 3 << 20, [&](const fs::path& disk) {
        auto writer = OpenSerWriter((disk / "full.ser").string(), w, h);
        if (!writer)
            return 1;
        long long written = 0;
        while (written < 50 && writer->Write(*Raw12(w, h, uint32_t(written)), written * 40000))
            ++written;
        const bool finished = writer->Finish();
        std::error_code ec;
        fs::copy_file(disk / "full.ser", dir.path / "full.ser", ec);
        WriteNumbers(dir.path / "result.txt", {written, writer->Error(), finished ? 1 : 0});
        return ec ? 2 : 0;
    });
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount of a small disk here";
    ASSERT_EQ(status, 0);
    const std::vector<long long> result = ReadNumbers(dir.path / "result.txt");
    ASSERT_EQ(result.size(), 3u);
    const long long frames = result[0];
    EXPECT_EQ(result[1], ENOSPC);
    EXPECT_EQ(result[2], 0) << "the end of the file is told as a failure";
    ASSERT_GE(frames, 2);
    ASSERT_LT(frames, 50);

    const size_t frameBytes = size_t(w) * h * 2;
    const std::vector<uint8_t> bytes = ReadFileBytes(dir.path / "full.ser");
    ASSERT_EQ(bytes.size(), 178 + size_t(frames) * (frameBytes + 8)) << "frames and stamps";
    EXPECT_EQ(At<int32_t>(bytes, 18), 8);
    EXPECT_EQ(At<int32_t>(bytes, 34), 12);
    EXPECT_EQ(At<int32_t>(bytes, 38), frames);
    for (long long i = 0; i < frames; ++i)
        EXPECT_EQ(0, std::memcmp(bytes.data() + 178 + size_t(i) * frameBytes,
                                 Raw12(w, h, uint32_t(i))->pixels.data(), frameBytes))
            << "frame " << i;
    SerFile ser;
    ASSERT_EQ(SerOpen((dir.path / "full.ser").u16string(), ser), 0);
    const int32_t count = ser.header.frameCount; // a packed field: read, not referenced
    EXPECT_EQ(count, frames);
}

// A recording that is never completed (the program dies) still reads back: the header on disk
// follows the frames as they land.
TEST(RecordWriters, SerCutOffWithoutFinishingReadsBack)
{
    RecordTempDir dir;
    const fs::path file = dir.path / "cut.ser";
    const int32_t w = 64, h = 48;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto writer = OpenSerWriter(file.string(), w, h);
        for (uint32_t i = 0; writer && i < 3; ++i)
            writer->Write(*Raw12(w, h, i), int64_t(i) * 40000);
        ::_exit(0); // no Finish, no destructor
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    SerFile ser;
    ASSERT_EQ(SerOpen(file.u16string(), ser), 0) << "the program's reader takes it";
    // The header's fields are packed: read into values, never referenced.
    const int32_t colorId = ser.header.colorId, depth = ser.header.pixelDepthPerPlane,
                  count = ser.header.frameCount;
    EXPECT_EQ(colorId, 8);
    EXPECT_EQ(depth, 12);
    // Writing a frame waits for the one before to land, so at least two are on disk.
    ASSERT_GE(count, 2);
    const std::vector<uint8_t> bytes = ReadFileBytes(file);
    const size_t frameBytes = size_t(w) * h * 2;
    for (int32_t i = 0; i < count; ++i)
        EXPECT_EQ(0, std::memcmp(bytes.data() + 178 + size_t(i) * frameBytes,
                                 Raw12(w, h, uint32_t(i))->pixels.data(), frameBytes))
            << "frame " << i;
}

// MP4 and AVI on a disk that fills up: the frame that would not leave room for the index is
// refused with ENOSPC, and the file is completed and plays every frame written before it.
TEST(RecordWriters, VideoOnAFullDiskIsCompletedAndPlays)
{
    struct Case {
        const char* name;
        RecordContainer container;
        int32_t quality;
    } cases[] = {{"full.mp4", RecordContainer::Mp4, 0},
                 {"full.avi", RecordContainer::Avi, -1},
                 {"mjpeg.avi", RecordContainer::Avi, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordTempDir dir;
        const int32_t w = 320, h = 240;
        const int status = smalldisk::Run(dir.path / "disk", 4 << 20, [&](const fs::path& disk) {
            auto writer =
                OpenVideoWriter((disk / c.name).string(), c.container, w, h, c.quality, 0);
            if (!writer)
                return 1;
            long long written = 0;
            while (written < 400 && writer->Write(*Noise(w, h, uint32_t(written)), written * 40000))
                ++written;
            const bool finished = writer->Finish();
            std::error_code ec;
            fs::copy_file(disk / c.name, dir.path / c.name, ec);
            WriteNumbers(dir.path / "result.txt", {written, writer->Error(), finished ? 1 : 0});
            return ec ? 2 : 0;
        });
        if (status == smalldisk::Unavailable)
            GTEST_SKIP() << "no private mount of a small disk here";
        ASSERT_EQ(status, 0);
        const std::vector<long long> result = ReadNumbers(dir.path / "result.txt");
        ASSERT_EQ(result.size(), 3u);
        EXPECT_EQ(result[1], ENOSPC);
        EXPECT_EQ(result[2], 0);
        ASSERT_GE(result[0], 2);
        ASSERT_LT(result[0], 400) << "the disk filled up";

        cv::VideoCapture in((dir.path / c.name).string());
        ASSERT_TRUE(in.isOpened());
        cv::Mat frame;
        long long n = 0;
        while (in.read(frame))
            ++n;
        EXPECT_EQ(n, result[0]);
    }
}

// A time-lapse AVI on a disk that fills up, through the library's AVI calls and the program's
// writer queue as the program joins them: the first frame the file refuses ends the file, which
// keeps and plays exactly the frames it took, each the picture that was queued (uncompressed, so
// equal to the byte), and the end says the disk is full and how many frames the file keeps.
TEST(RecordWriters, TimeLapseAviOnAFullDiskEndsWithTheFramesThatFit)
{
    RecordTempDir dir;
    const int32_t w = 320, h = 240;
    const int status = smalldisk::Run(dir.path / "disk", 3 << 20, [&](const fs::path& disk) {
        const std::u16string path = (disk / "lapse.avi").u16string();
        TesvikAvi avi = tesvik_avi_open(path.c_str(), w, h, -1, 5);
        if (!avi)
            return 1;
        std::mutex lock;
        std::condition_variable ended;
        long long failure = -100, kept = -1;
        AviFrameQueue::Hooks hooks;
        hooks.write = [](void* file, const PackedDib& frame) {
            if (tesvik_avi_write(file, DibBits(&frame)))
                return 0;
            const int reason = tesvik_avi_failure(file);
            return reason != 0 ? reason : -1;
        };
        hooks.close = [](void* file) { tesvik_avi_close(file); };
        hooks.closed = [&](int why, uint32_t frames) {
            std::lock_guard guard(lock);
            failure = why;
            kept = frames;
            ended.notify_all();
        };
        AviFrameQueue queue(std::move(hooks));
        queue.SetHandle(avi);
        // 230 KB a frame: the disk takes about a dozen of the sixty.
        for (uint32_t i = 0; i < 60; ++i) {
            const auto picture = Noise(w, h, i);
            PackedDibPtr dib = AllocateDib(w, h, 24);
            std::memcpy(DibBits(dib.get()), picture->pixels.data(), picture->pixels.size());
            queue.Queue(std::move(dib));
        }
        {
            std::unique_lock guard(lock);
            ended.wait_for(guard, std::chrono::seconds(30), [&] { return kept >= 0; });
        }
        std::error_code ec;
        fs::copy_file(disk / "lapse.avi", dir.path / "lapse.avi", ec);
        WriteNumbers(dir.path / "result.txt", {failure, kept, queue.IsOpen() ? 1 : 0});
        return ec ? 2 : 0;
    });
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount of a small disk here";
    ASSERT_EQ(status, 0);
    const std::vector<long long> result = ReadNumbers(dir.path / "result.txt");
    ASSERT_EQ(result.size(), 3u);
    EXPECT_EQ(result[0], ENOSPC);
    ASSERT_GE(result[1], 2);
    ASSERT_LT(result[1], 60) << "the disk filled up";
    EXPECT_EQ(result[2], 0) << "no file stays open";

    cv::VideoCapture in((dir.path / "lapse.avi").string());
    ASSERT_TRUE(in.isOpened());
    cv::Mat played;
    long long n = 0;
    while (in.read(played)) {
        const auto picture = Noise(w, h, uint32_t(n));
        // The queued rows are bottom-up: the picture's top row is the last stored one.
        const cv::Mat stored(h, w, CV_8UC3, picture->pixels.data(), size_t(picture->stride));
        cv::Mat upright;
        cv::flip(stored, upright, 0);
        EXPECT_EQ(cv::norm(played, upright, cv::NORM_INF), 0) << "frame " << n;
        ++n;
    }
    EXPECT_EQ(n, result[1]);
}

// A recorder on a full disk ends by itself and tells why.
TEST(Recorder, FullDiskEndsTheRecordingWithItsReason)
{
    RecordTempDir dir;
    const int status = smalldisk::Run(dir.path / "disk", 2 << 20, [&](const fs::path& disk) {
        std::atomic<int> reason{-100};
        RecordRequest request;
        request.path = (disk / "r.ser").string();
        Recorder recorder(request, [&](int error) { reason = error; });
        for (uint32_t i = 0; i < 40 && recorder.Recording(); ++i) {
            recorder.Offer(Raw12(640, 480, i));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reason.load() == -100 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        recorder.Stop();
        WriteNumbers(dir.path / "result.txt",
                     {reason.load(), recorder.error(), recorder.Recording() ? 1 : 0,
                      recorder.framesWritten()});
        return 0;
    });
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount of a small disk here";
    ASSERT_EQ(status, 0);
    const std::vector<long long> result = ReadNumbers(dir.path / "result.txt");
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0], ENOSPC) << "told to whoever started it";
    EXPECT_EQ(result[1], ENOSPC);
    EXPECT_EQ(result[2], 0);
    EXPECT_GE(result[3], 1);

    // A disk too full for a single frame leaves no empty file behind.
    const int none = smalldisk::Run(dir.path / "tiny", 256 << 10, [&](const fs::path& disk) {
        std::atomic<int> reason{-100};
        RecordRequest request;
        request.path = (disk / "none.mp4").string();
        Recorder recorder(request, [&](int error) { reason = error; });
        recorder.Offer(Noise(640, 480, 0));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reason.load() == -100 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        recorder.Stop();
        WriteNumbers(dir.path / "none.txt",
                     {reason.load(), fs::exists(request.path) ? 1 : 0, recorder.framesWritten()});
        return 0;
    });
    ASSERT_EQ(none, 0);
    EXPECT_EQ(ReadNumbers(dir.path / "none.txt"), (std::vector<long long>{ENOSPC, 0, 0}));
}

TEST(Recorder, FrameLimitEndsTheRecordingOnceWithThatManyFrames)
{
    RecordTempDir dir;
    std::atomic<int> ended{0};
    RecordRequest request;
    request.path = (dir.path / "limit.ser").string();
    request.frames = 5;
    Recorder recorder(request, [&](int) { ++ended; });
    for (int i = 0; i < 8; ++i)
        recorder.Offer(Numbered(8, 4));
    EXPECT_FALSE(recorder.Recording());
    recorder.Stop();
    EXPECT_EQ(ended.load(), 1);
    EXPECT_EQ(recorder.framesWritten(), 5u);
    const std::vector<uint8_t> bytes = ReadFileBytes(request.path);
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
    Recorder recorder(request, [&](int) { ++ended; });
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

// Frames of another shape (a new resolution, region, binning or bit depth while recording) end
// the recording with that reason; the file keeps the frames before, whole, and reads back.
TEST(Recorder, AFrameOfAnotherShapeEndsTheRecordingSayingSo)
{
    struct Case {
        const char* what;
        std::shared_ptr<TesvikFrame> later;
    } const cases[] = {
        {"another size", Raw12(32, 24, 9)},
        {"another depth", [] {
             auto f = Raw12(64, 48, 9);
             f->bitDepth = 10;
             return f;
         }()},
        {"8 bits a sample", [] {
             auto f = std::make_shared<TesvikFrame>(*Raw12(64, 48, 9));
             f->bitCount = 8;
             f->bitDepth = 8;
             f->stride = 64;
             f->pixels.resize(64 * 48);
             return f;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordTempDir dir;
        std::atomic<int> reason{-100};
        RecordRequest request;
        request.path = (dir.path / "shape.ser").string();
        Recorder recorder(request, [&](int error) { reason = error; });
        for (uint32_t i = 0; i < 3; ++i)
            recorder.OfferRaw(Raw12(64, 48, i));
        // OfferRaw runs for a SER recording only; the frames queue for the writer.
        recorder.OfferRaw(c.later);
        recorder.OfferRaw(Raw12(64, 48, 10));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reason.load() == -100 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        recorder.Stop();
        EXPECT_EQ(reason.load(), TesvikRecordShapeChanged);
        EXPECT_EQ(recorder.framesWritten(), 3u);
        SerFile ser;
        ASSERT_EQ(SerOpen(fs::path(request.path).u16string(), ser), 0);
        EXPECT_EQ(int32_t{ser.header.frameCount}, 3);
        EXPECT_EQ(int32_t{ser.header.imageWidth}, 64);
        EXPECT_EQ(int32_t{ser.header.pixelDepthPerPlane}, 12);
    }
}

// The record page's MP4 options reach the encoder: at quality 0 the file keeps the picture's
// brightness nearly exactly, at 45 it is much smaller and further from it (read back by OpenCV).
// Files opened afterwards take the options in force then.
TEST(RecordWriters, Mp4QualityOptionReachesTheEncoder)
{
    RecordTempDir dir;
    const int32_t w = 320, h = 240;
    struct Result {
        uintmax_t bytes = 0;
        double error = 0;
    };
    const auto record = [&](int32_t quality, const char* name) {
        SetMp4EncoderOptions(quality, 0);
        Result r;
        const fs::path file = dir.path / name;
        {
            auto writer = OpenVideoWriter(file.string(), RecordContainer::Mp4, w, h, 0, 10);
            if (!writer)
                return r;
            for (uint32_t i = 0; i < 10; ++i)
                writer->Write(*Noise(w, h, i), int64_t(i) * 100000);
            writer->Finish();
        }
        r.bytes = fs::file_size(file);
        cv::VideoCapture in(file.string());
        cv::Mat played;
        int n = 0;
        while (in.read(played)) {
            const auto picture = Noise(w, h, uint32_t(n));
            const cv::Mat source(h, w, CV_8UC3, picture->pixels.data(), size_t(picture->stride));
            cv::Mat playedGrey, sourceGrey;
            // Brightness only: the file keeps colour at a quarter of the pixels at any quality.
            cv::cvtColor(played, playedGrey, cv::COLOR_BGR2GRAY);
            cv::cvtColor(source, sourceGrey, cv::COLOR_BGR2GRAY);
            r.error += cv::norm(playedGrey, sourceGrey, cv::NORM_L1) / double(w * h);
            ++n;
        }
        r.error = n ? r.error / n : 1e9;
        return r;
    };
    const Result fine = record(0, "fine.mp4");
    const Result coarse = record(45, "coarse.mp4");
    SetMp4EncoderOptions(23, 0);
    ASSERT_GT(fine.bytes, 0u);
    ASSERT_GT(coarse.bytes, 0u);
    EXPECT_GT(fine.bytes, 3 * coarse.bytes);
    EXPECT_LT(fine.error, coarse.error / 3) << fine.error << " vs " << coarse.error;
}

// A frame's pixels may end exactly where a page of memory does (3072 x 2048 BGR is 4608 pages);
// the picture scaler reads rows in wide steps, a little past the last byte, and must still find
// memory there. Each file is written in a child so a fault shows as this case failing.
TEST(RecordWriters, FramesEndingOnAPageBoundaryAreRecorded)
{
    RecordTempDir dir;
    const int32_t w = 3072, h = 2048;
    ASSERT_EQ(size_t(TesvikStride24(w)) * size_t(h) % size_t(::sysconf(_SC_PAGESIZE)), 0u);
    const struct {
        const char* name;
        RecordContainer container;
        bool topDown;
    } cases[] = {{"down.mp4", RecordContainer::Mp4, true},
                 {"up.mp4", RecordContainer::Mp4, false},
                 {"down.avi", RecordContainer::Avi, true},
                 {"up.avi", RecordContainer::Avi, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir.path / c.name;
        EXPECT_EXIT(
            {
                auto writer = OpenVideoWriter(file.string(), c.container, w, h, 90, 10);
                bool written = writer != nullptr;
                for (int i = 0; written && i < 3; ++i)
                    written = writer->Write(*Numbered(w, h, c.topDown), int64_t(i) * 100000);
                written = written && writer->Finish();
                std::_Exit(written ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        cv::VideoCapture in(file.string());
        cv::Mat frame;
        int n = 0;
        while (in.read(frame))
            ++n;
        EXPECT_EQ(n, 3);
    }
}
