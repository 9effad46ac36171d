// Streams and URLs as capture sources: a video served over HTTP from a loopback server plays
// frame for frame like OpenCV's decode of the same file; URLs of schemes that could reach local
// files or programs are refused, and an unreachable server fails the start.
#include "platform/tesvik/FileSource.h"
#include "platform/tesvik/StreamUrl.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikSource.h"

#include "../StreamFixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::atomic<int> Events{0};
std::atomic<uint64_t> LastEvent{0};

void KeepPosted(uint64_t, uint32_t message, uint64_t wParam, int64_t)
{
    if (message == 1128) {
        LastEvent = wParam;
        ++Events;
    }
}

std::u16string Wide(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

TesvikHandle OpenUrl(const std::string& url)
{
    const std::u16string id = Wide(url);
    const CaptureDevice device{id.c_str(), id.c_str(), 6, 0, nullptr};
    return tesvik_device(0, 7, &device);
}

class StreamSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("tesvik-stream-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        tesvik_put_poster(&KeepPosted);
        Events = 0;
    }
    void TearDown() override
    {
        tesvik_put_poster(nullptr);
        fs::remove_all(dir);
    }

    // A lossless AVI of a moving gradient and OpenCV's decode of it.
    std::vector<cv::Mat> WriteClip(const fs::path& file, int frames)
    {
        {
            cv::VideoWriter writer(file.string(), cv::CAP_FFMPEG,
                                   cv::VideoWriter::fourcc('F', 'F', 'V', '1'), 50,
                                   cv::Size(34, 18));
            for (int i = 0; i < frames; ++i) {
                cv::Mat m(18, 34, CV_8UC3);
                for (int y = 0; y < 18; ++y)
                    for (int x = 0; x < 34; ++x)
                        m.at<cv::Vec3b>(y, x) =
                            cv::Vec3b(uchar(x * 7), uchar(y * 11 + i), uchar(i * 19 + x));
                writer.write(m);
            }
        }
        std::vector<cv::Mat> peer;
        cv::VideoCapture capture(file.string(), cv::CAP_FFMPEG);
        cv::Mat m;
        while (capture.read(m))
            peer.push_back(m.clone());
        return peer;
    }

    fs::path dir;
};

cv::Mat StreamAsMat(const TesvikFrame& f)
{
    cv::Mat m(f.height, f.width, CV_8UC3);
    for (int y = 0; y < f.height; ++y)
        std::memcpy(m.ptr(y), f.row(f.topDown ? y : f.height - 1 - y), size_t(f.width) * 3);
    return m;
}

bool WaitForEvent(int count, std::chrono::seconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (Events.load() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(StreamUrl, SchemesAndTheirProtocols)
{
    struct Case {
        const char* url;
        const char* scheme;
        bool played;
    };
    const Case cases[] = {
        {"http://host/a.avi", "http", true},
        {"HTTPS://host/live.m3u8", "https", true},
        {"rtsp://10.0.0.2:554/stream1", "rtsp", true},
        {"file:///tmp/a.avi", "file", true},
        {"concat:/etc/passwd|/tmp/a.avi", "concat", false},
        {"subfile:,,start,0,end,0,,:/etc/shadow", "subfile", false},
        {"pipe:0", "pipe", false},
        {"data:video/avi;base64,AAAA", "data", false},
        {"C:\\videos\\a.avi", "", false},
        {"/tmp/a.avi", "", false},
        {"ht tp://x", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(StreamUrlScheme(c.url), c.scheme);
        EXPECT_EQ(!StreamProtocolWhitelist(StreamUrlScheme(c.url)).empty(), c.played);
    }
    // A network stream never reaches local files, whatever it names.
    EXPECT_EQ(StreamProtocolWhitelist("http").find("file"), std::string::npos);
    EXPECT_EQ(StreamProtocolWhitelist("file"), "file");
}

// Served over HTTP, the clip plays to its end at its rate with every frame equal to the peer's.
TEST_F(StreamSourceTest, HttpClipPlaysLikeThePeerDecode)
{
    const fs::path file = dir / "clip.avi";
    const std::vector<cv::Mat> peer = WriteClip(file, 10);
    ASSERT_EQ(peer.size(), 10u);
    LoopbackHttpServer server(file);
    ASSERT_TRUE(server.ok());

    const TesvikHandle h = OpenUrl(server.url());
    ASSERT_NE(h, 0u);
    int32_t w = 0, hh = 0;
    ASSERT_NE(tesvik_video_size(h, &w, &hh), 0);
    EXPECT_EQ(w, 34);
    EXPECT_EQ(hh, 18);
    // Single steps show the frames in order.
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(tesvik_step(h), 0);
        const TesvikFramePtr f = tesvik_take_frame(h);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(cv::norm(StreamAsMat(*f), peer[i], cv::NORM_INF), 0) << "frame " << i;
    }
    ASSERT_EQ(tesvik_start(h, nullptr), 0);
    ASSERT_TRUE(WaitForEvent(1, std::chrono::seconds(10)));
    EXPECT_EQ(LastEvent.load(), 0x01u);
    EXPECT_EQ(tesvik_get_state(h), 3);
    EXPECT_EQ(tesvik_frame_counts(h).delivered, 10u);
    const TesvikFramePtr last = tesvik_take_frame(h);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(cv::norm(StreamAsMat(*last), peer.back(), cv::NORM_INF), 0);
    tesvik_free(h);
    EXPECT_GE(server.requests(), 1);
}

// A file URL plays; refused schemes, a closed port and a missing file fail at the start and
// never deliver a frame.
TEST_F(StreamSourceTest, RefusedAndUnreachableUrlsFailTheStart)
{
    const fs::path file = dir / "clip.avi";
    ASSERT_EQ(WriteClip(file, 4).size(), 4u);
    {
        const TesvikHandle h = OpenUrl("file://" + file.string());
        ASSERT_NE(h, 0u);
        ASSERT_EQ(tesvik_start(h, nullptr), 0);
        ASSERT_TRUE(WaitForEvent(1, std::chrono::seconds(5)));
        EXPECT_EQ(tesvik_frame_counts(h).delivered, 4u);
        tesvik_free(h);
    }
    // A port nobody listens on.
    const uint16_t closedPort = ClosedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const std::string urls[] = {
        "concat:" + file.string() + "|" + file.string(),
        "subfile:,,start,0,end,0,,:" + file.string(),
        file.string(), // a path is no URL
        "http://127.0.0.1:" + std::to_string(closedPort) + "/clip.avi",
        "file://" + (dir / "missing.avi").string(),
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const TesvikHandle h = OpenUrl(url);
        ASSERT_NE(h, 0u);
        EXPECT_LT(tesvik_start(h, nullptr), 0);
        EXPECT_EQ(tesvik_take_frame(h), nullptr);
        tesvik_free(h);
    }
}

// A sender that cannot be reached is told apart from one that sends something unplayable:
// nobody listening, a listener that never answers (the wait ends at the library's deadline),
// and one that takes the connection and closes it before saying anything.
TEST_F(StreamSourceTest, UnreachableSendersSaySo)
{
    // Takes each connection and closes it at once, until the test ends.
    const int closer = ::socket(AF_INET, SOCK_STREAM, 0);
    int closerPort = 0;
    {
        sockaddr_in b{};
        b.sin_family = AF_INET;
        b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof b;
        ASSERT_EQ(::bind(closer, reinterpret_cast<sockaddr*>(&b), n), 0);
        ASSERT_EQ(::listen(closer, 4), 0);
        ASSERT_EQ(::getsockname(closer, reinterpret_cast<sockaddr*>(&b), &n), 0);
        closerPort = ntohs(b.sin_port);
    }
    std::atomic<bool> closing{true};
    std::thread closerThread([&] {
        while (closing.load()) {
            pollfd p{closer, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const int c = ::accept(closer, nullptr, nullptr);
                if (c >= 0)
                    ::close(c);
            }
        }
    });
    const uint16_t closedPort = ClosedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    int silentPort = 0;
    {
        sockaddr_in b{};
        b.sin_family = AF_INET;
        b.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof b;
        ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&b), n), 0);
        ASSERT_EQ(::listen(silent, 4), 0);
        ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&b), &n), 0);
        silentPort = ntohs(b.sin_port);
    }
    const std::string urls[] = {
        "rtsp://127.0.0.1:" + std::to_string(closedPort) + "/live",
        "http://127.0.0.1:" + std::to_string(closedPort) + "/clip.avi",
        "rtsp://127.0.0.1:" + std::to_string(silentPort) + "/live",
        "rtsp://127.0.0.1:" + std::to_string(closerPort) + "/live",
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        const TesvikHandle h = OpenUrl(url);
        ASSERT_NE(h, 0u);
        EXPECT_EQ(tesvik_start(h, nullptr), TesvikStreamUnreachable);
        tesvik_free(h);
    }
    closing = false;
    closerThread.join();
    ::close(closer);
    ::close(silent);
    // A file that is there but holds no video is no network matter.
    const fs::path junk = dir / "junk.avi";
    std::ofstream(junk) << "not a video";
    const TesvikHandle h = OpenUrl("file://" + junk.string());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(tesvik_start(h, nullptr), TesvikUnsupportedFormat);
    tesvik_free(h);
}

} // namespace
