// Broadcasting the live video of the SDK's emulated camera: a viewer in another process
// receives the stream with FFmpeg and sees the camera's picture; a port already taken refuses
// the start with a reason; stopping frees the port.
#include "../StreamFixture.h"
#include "platform/tesvik/BroadcastServer.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikInitParams.h"
#include "platform/tesvik/TesvikSource.h"
#include "tests/platform/tesvik/SdkTestParams.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

void Ignore(uint64_t, uint32_t, uint64_t, int64_t) {}

struct Ppm {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    const uint8_t* at(int x, int y) const { return rgb.data() + (size_t(y) * width + x) * 3; }
};

Ppm ReadPpm(const fs::path& file)
{
    Ppm p;
    std::ifstream in(file, std::ios::binary);
    std::string magic;
    int maxval = 0;
    in >> magic >> p.width >> p.height >> maxval;
    in.get();
    if (magic != "P6" || p.width <= 0 || p.height <= 0 || maxval != 255)
        return {};
    p.rgb.resize(size_t(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    return p;
}

// Runs the viewer; its exit status (-1 when it could not run or took too long).
int RunViewer(const std::string& url, int frames, const fs::path& out, std::string* printed)
{
    const fs::path log = out.string() + ".txt";
    std::string framesText = std::to_string(frames);
    std::string outText = out.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(BROADCAST_RECEIVER), const_cast<char*>(url.c_str()),
                            framesText.data(), outText.data(), nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, BROADCAST_RECEIVER, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::ifstream in(log);
    std::getline(in, *printed);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Text(const char16_t* s)
{
    std::string out;
    for (; *s; ++s)
        out.push_back(char(*s));
    return out;
}

// The test's own settings folder with the viewers' pictures (tens of megabytes), removed
// however the test ends: a failed assertion returns early.
struct ScratchFolder {
    fs::path path;
    explicit ScratchFolder(fs::path p) : path(std::move(p))
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

#ifdef PELMORA_LIBRARY_PATH
TEST(Broadcast, ViewerInAnotherProcessSeesTheCameraPicture)
{
    const ScratchFolder scratch(fs::temp_directory_path() /
                                ("tesvik-broadcast-" + std::to_string(getpid())));
    const fs::path& home = scratch.path;
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("PELMORA_SYSTEM_SETTINGS", "/nonexistent/pelmora-test.key", 1);
    setenv("PELMORA_EMULATE", "A", 1);
    ASSERT_NE(dlopen(PELMORA_LIBRARY_PATH, RTLD_NOW), nullptr) << dlerror();
    TesvikInitParams params = SdkTestParams();
    tesvik_put_poster(&Ignore);
    ASSERT_EQ(tesvik_init(&params), 0);
    CaptureDevice* list = tesvik_enum_device();
    ASSERT_NE(list, nullptr);
    const TesvikHandle h = tesvik_device(0, 77, &list[0]);
    tesvik_free_dsvi(list);
    ASSERT_NE(h, 0u);
    // The smaller of the camera's two preview sizes: in a sanitized build a full-size frame
    // takes seconds to make, and the viewers would run out of time waiting for ten of them.
    ASSERT_EQ(tesvik_put_esize(h, 1, 0, nullptr), 1);
    ASSERT_GE(tesvik_start(h, nullptr), 0);
    TesvikFramePtr frame;
    for (int i = 0; i < 200 && !frame; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        frame = tesvik_take_frame(h);
    }
    ASSERT_NE(frame, nullptr);
    const int w = frame->width, hgt = frame->height;

    // A port some other program listens on refuses the start, and says so. The port is one
    // the system hands out, so two test runs on one machine do not meet on it; once let go,
    // the broadcast takes it.
    int port = 0;
    {
        const int taken = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = 0;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        ASSERT_EQ(listen(taken, 1), 0);
        socklen_t length = sizeof a;
        ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&a), &length), 0);
        port = ntohs(a.sin_port);
        tesvik_put_broadcast_address(u"127.0.0.1", port);
        EXPECT_LT(tesvik_start_broadcast(h), 0);
        EXPECT_EQ(tesvik_fbroadcasting(h), 0);
        char16_t why[256] = {};
        EXPECT_GT(tesvik_broadcast_error(why, 256), 0);
        EXPECT_NE(Text(why).find(std::to_string(port)), std::string::npos) << Text(why);
        close(taken);
    }

    ASSERT_EQ(tesvik_start_broadcast(h), 0);
    EXPECT_EQ(tesvik_fbroadcasting(h), 1);
    char16_t url[256] = {};
    ASSERT_EQ(tesvik_broadcast_url(h, url, 256), 1);
    EXPECT_EQ(Text(url), "rtsp://127.0.0.1:" + std::to_string(port) + "/live");

    // Two viewers one after the other: the second joins a stream that already runs.
    for (int viewer = 0; viewer < 2; ++viewer) {
        std::string printed;
        const fs::path picture = home / ("seen" + std::to_string(viewer) + ".ppm");
        ASSERT_EQ(RunViewer(Text(url), 10, picture, &printed), 0) << viewer << ": " << printed;
        const Ppm seen = ReadPpm(picture);
        EXPECT_EQ(seen.width, w & ~1) << viewer;
        EXPECT_EQ(seen.height, hgt & ~1) << viewer;
        ASSERT_FALSE(seen.rgb.empty());
        // The emulated camera's picture holds a red patch and a blue patch near its bottom
        // (the same places the capture test reads).
        const uint8_t* red = seen.at(w * 11 / 16, hgt * 90 / 100);
        const uint8_t* blue = seen.at(w * 13 / 16, hgt * 90 / 100);
        EXPECT_GT(red[0], red[2] + 80) << int(red[0]) << " " << int(red[1]) << " " << int(red[2]);
        EXPECT_GT(blue[2], blue[0] + 80)
            << int(blue[0]) << " " << int(blue[1]) << " " << int(blue[2]);
        // The whole picture, not just a part of it: close to the camera's own frame, compared
        // as means of 32 x 32 blocks so fine detail the encoder smooths weighs little; a lost part
        // of the picture shows as many blocks far apart.
        const TesvikFramePtr now = tesvik_take_frame(h);
        ASSERT_NE(now, nullptr);
        constexpr int Block = 32;
        double total = 0;
        int blocks = 0, far = 0;
        for (int by = 0; by + Block <= seen.height; by += Block)
            for (int bx = 0; bx + Block <= seen.width; bx += Block) {
                double sent[3] = {}, got[3] = {};
                for (int y = by; y < by + Block; ++y)
                    for (int x = bx; x < bx + Block; ++x) {
                        const uint8_t* bgr =
                            now->row(now->topDown ? y : now->height - 1 - y) + 3 * x;
                        for (int c = 0; c < 3; ++c) {
                            sent[c] += bgr[2 - c];
                            got[c] += seen.at(x, y)[c];
                        }
                    }
                double d = 0;
                for (int c = 0; c < 3; ++c)
                    d += std::abs(sent[c] - got[c]) / (Block * Block) / 3;
                far += d > 30 ? 1 : 0;
                total += d;
                ++blocks;
            }
        ASSERT_GT(blocks, 0);
        EXPECT_LT(total / blocks, 15.0) << viewer;
        // The emulated camera turns its star target and moves a spot from frame to frame, so
        // the blocks there differ between the frame received and the newest one.
        EXPECT_LT(far * 5, blocks) << viewer;
    }

    // Stopping ends the stream and frees the port for the next broadcast.
    EXPECT_EQ(tesvik_stop_broadcast(h), 0);
    EXPECT_EQ(tesvik_fbroadcasting(h), 0);
    EXPECT_EQ(tesvik_broadcast_url(h, url, 256), 0);
    {
        std::string printed;
        EXPECT_NE(RunViewer("rtsp://127.0.0.1:" + std::to_string(port) + "/live", 1,
                            home / "none.ppm", &printed),
                  0);
    }
    ASSERT_EQ(tesvik_start_broadcast(h), 0);
    EXPECT_EQ(tesvik_stop_broadcast(h), 0);

    tesvik_free(h);
    tesvik_fini();
    tesvik_put_poster(nullptr);
}
#endif

// A broadcast stopped right after it started: the stop may come before the server's thread has
// entered its loop, and must still end it (a quit sent before the loop runs used to be lost, and
// the stop then waited for ever).
TEST(Broadcast, StopRightAfterStartReturns)
{
    for (int round = 0; round < 30; ++round) {
        std::string why;
        // A port the system says is free, so rounds do not wait for each other's sockets.
        const uint16_t port = ClosedLoopbackPort();
        ASSERT_NE(port, 0);
        std::unique_ptr<BroadcastServer> server = BroadcastServer::Start("127.0.0.1", port, &why);
        if (!server && round == 0 && why.find("H.264") != std::string::npos)
            GTEST_SKIP() << why;
        ASSERT_NE(server, nullptr) << why;
        server.reset();
    }
}

// A slow camera (a frame a second, as with long exposures): a viewer that joins sees a picture
// within a few seconds, not after a whole group of pictures, and the stream declares about the
// rate the camera gives.
TEST(Broadcast, SlowCameraIsSeenAtOnceAtItsOwnRate)
{
    const uint16_t port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    std::string why;
    std::unique_ptr<BroadcastServer> server = BroadcastServer::Start("127.0.0.1", port, &why);
    if (!server && why.find("H.264") != std::string::npos)
        GTEST_SKIP() << why;
    ASSERT_NE(server, nullptr) << why;
    // Grey steps, one frame a second.
    auto frame = std::make_shared<TesvikFrame>();
    frame->width = 160;
    frame->height = 120;
    frame->stride = 160 * 3;
    frame->pixels.resize(size_t(frame->stride) * 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
            std::memset(frame->pixels.data() + size_t(y) * 480 + size_t(x) * 3, x * 255 / 159, 3);
    std::atomic<bool> feeding{true};
    std::thread feeder([&] {
        while (feeding) {
            server->Offer(frame);
            for (int i = 0; i < 20 && feeding; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    // The camera has been running a while before the viewer comes.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const ScratchFolder scratch(fs::temp_directory_path() /
                                ("tesvik-slow-" + std::to_string(getpid())));
    std::string printed;
    const auto start = std::chrono::steady_clock::now();
    const int status = RunViewer("rtsp://127.0.0.1:" + std::to_string(port) + "/live", 1,
                                 scratch.path / "a.ppm", &printed);
    const auto waited = std::chrono::steady_clock::now() - start;
    feeding = false;
    feeder.join();
    ASSERT_EQ(status, 0) << printed;
    // Before, the viewer waited for a key picture that came only with the next group of
    // pictures (over half a minute at this rate).
    EXPECT_LT(waited, std::chrono::seconds(12)) << printed;
    int frames = 0, w = 0, h = 0;
    double rate = 0;
    ASSERT_EQ(std::sscanf(printed.c_str(), "%d %d %d %lf", &frames, &w, &h, &rate), 4) << printed;
    EXPECT_EQ(w, 160);
    EXPECT_GT(rate, 0.5) << printed;
    EXPECT_LT(rate, 2.5) << printed;
}
