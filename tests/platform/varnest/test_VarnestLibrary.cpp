// The network-camera library through its exported calls, as the program binds them: streams
// served over loopback HTTP, compared frame by frame with OpenCV's decode of the same file.
#include "../StreamFixture.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// The fields add up to 40 bytes with no padding between them, the layout of a Windows
// BITMAPINFOHEADER. The callbacks read the library's memory through this struct, so order and
// widths must stay as they are.
struct Header {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};

using PushFn = void (*)(const void*, const Header*, void*);
using StillFn = void (*)(const void*, int32_t, const Header*, void*);

struct Api {
    void* (*Open)(const char*) = nullptr;
    int (*StartPushMode)(void*, PushFn, int, void*) = nullptr;
    void (*Stop)(void*) = nullptr;
    const void* (*get_Device)(void*) = nullptr;
    int (*get_Para)(void*, uint32_t, int*) = nullptr;
    int (*put_Para)(void*, uint32_t, int) = nullptr;
    int (*put_Negative)(void*, int) = nullptr;
    int (*get_Size)(void*, int*, int*) = nullptr;
    int (*get_CapSize)(void*, int*, int*) = nullptr;
    int (*Capture)(void*, int, StillFn, void*) = nullptr;
};

// The library is loaded on the first call and its entry points are shared by all tests. It is not
// unloaded again. If loading fails every pointer stays null, which SetUp detects through Open.
const Api& Library()
{
    static Api api = [] {
        Api a;
        void* lib = dlopen(VARNEST_LIBRARY_PATH, RTLD_NOW);
        if (!lib)
            return a;
        auto bind = [lib](const char* name, auto& fn) {
            // The cast takes its type from the member passed in, so one helper binds every
            // signature. A name that dlsym does not find leaves that member null.
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
        };
        bind("Varnest_Open", a.Open);
        bind("Varnest_StartPushMode", a.StartPushMode);
        bind("Varnest_Stop", a.Stop);
        bind("Varnest_get_Device", a.get_Device);
        bind("Varnest_get_Para", a.get_Para);
        bind("Varnest_put_Para", a.put_Para);
        bind("Varnest_put_Negative", a.put_Negative);
        bind("Varnest_get_Size", a.get_Size);
        bind("Varnest_get_CapSize", a.get_CapSize);
        bind("Varnest_Capture", a.Capture);
        return a;
    }();
    return api;
}

// What the push callback received: top-down copies of every picture, and the end.
struct Received {
    // The mutex guards the fields below it while pictures come in. The object's address travels as
    // the callback's context, so it has to stay alive as long as pushes can arrive.
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<cv::Mat> frames;
    bool ended = false;
    bool badHeader = false;

    static void Push(const void* pixels, const Header* h, void* ctx)
    {
        auto* self = static_cast<Received*>(ctx);
        std::lock_guard lock(self->mutex);
        // A push without pixels or without a header marks the end of the stream and wakes WaitEnd;
        // no picture is stored for it.
        if (!pixels || !h) {
            self->ended = true;
            self->cond.notify_all();
            return;
        }
        if (h->biSize != 40 || h->biBitCount != 24 || h->biCompression != 0) {
            self->badHeader = true;
            return;
        }
        // Rows are padded to four bytes. At width 37 that is (888 + 31) / 32 = 28 words, or 112
        // bytes, for 111 bytes of pixels.
        const size_t stride = ((size_t(h->biWidth) * 24 + 31) / 32) * 4;
        // Bottom-up rows: flipping the view gives the top-down picture.
        const cv::Mat rows(h->biHeight, h->biWidth, CV_8UC3, const_cast<void*>(pixels), stride);
        // The flip writes into memory of its own, so the stored picture does not depend on the
        // pushed buffer after the callback returns.
        cv::Mat top;
        cv::flip(rows, top, 0);
        self->frames.push_back(top);
        self->cond.notify_all();
    }

    // Returns false if the end has not come within the limit; an end that came before the call
    // counts at once.
    bool WaitEnd(std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex);
        return cond.wait_for(lock, limit, [this] { return ended; });
    }
    bool WaitFrames(size_t n, std::chrono::seconds limit)
    {
        std::unique_lock lock(mutex);
        return cond.wait_for(lock, limit, [&] { return frames.size() >= n; });
    }
};

// Takes one still: header and bytes are copied under the lock during the callback, and done is set
// last, before the waiting test is woken.
struct StillReceived {
    std::mutex mutex;
    std::condition_variable cond;
    bool done = false;
    Header header{};
    std::vector<uint8_t> data;

    static void Still(const void* data, int32_t length, const Header* h, void* ctx)
    {
        auto* self = static_cast<StillReceived*>(ctx);
        std::lock_guard lock(self->mutex);
        self->header = *h;
        const auto* p = static_cast<const uint8_t*>(data);
        self->data.assign(p, p + length);
        self->done = true;
        self->cond.notify_all();
    }
};

class VarnestLibrary : public ::testing::Test {
protected:
    // The odd width makes 111 bytes of pixels per row, so a mistake in row padding shows up as
    // skewed pictures.
    static constexpr int W = 37, H = 22, N = 12;

    void SetUp() override
    {
        ASSERT_NE(Library().Open, nullptr) << dlerror();
        // The process number keeps test runs going on at the same time out of each other's
        // directory.
        dir = fs::temp_directory_path() / ("varnest_test_" + std::to_string(getpid()));
        fs::create_directories(dir);
        file = dir / "clip.avi";
        ASSERT_TRUE(WriteRawVideo(file, W, H, N, 50));
        peer = PeerFrames(file);
        // The count is checked here because the tests loop over peer, and an empty list would let
        // their comparisons pass without comparing anything.
        ASSERT_EQ(peer.size(), size_t(N));
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, file;
    std::vector<cv::Mat> peer;
};

// Pictures of different size or type give 1e9, far above the 255 that 8-bit samples can reach, so
// they fail under any tolerance used here. The early return also keeps absdiff from throwing on
// them.
double MaxDifference(const cv::Mat& a, const cv::Mat& b)
{
    if (a.size() != b.size() || a.type() != b.type())
        return 1e9;
    double m = 0;
    cv::Mat d;
    cv::absdiff(a, b, d);
    cv::minMaxLoc(d.reshape(1), nullptr, &m);
    return m;
}

TEST_F(VarnestLibrary, HttpStreamDeliversEveryFrameAsTheFileHoldsIt)
{
    LoopbackHttpServer server(file);
    ASSERT_TRUE(server.ok());
    const Api& api = Library();
    void* h = api.Open(server.url().c_str());
    ASSERT_NE(h, nullptr);
    int w = 0, ht = 0;
    EXPECT_EQ(api.get_Size(h, &w, &ht), 0);
    EXPECT_EQ(w, W);
    EXPECT_EQ(ht, H);
    // Streams have no fixed still size.
    EXPECT_EQ(api.get_CapSize(h, &w, &ht), 0);
    // The variable still held 37 from get_Size, so a zero shows that get_CapSize wrote it.
    EXPECT_EQ(w, 0);

    Received got;
    ASSERT_EQ(api.StartPushMode(h, &Received::Push, 0, &got), 0);
    ASSERT_TRUE(got.WaitEnd(std::chrono::seconds(10)));
    // Stop comes before the pictures are examined, since the checks below read them without taking
    // the lock.
    api.Stop(h);
    EXPECT_FALSE(got.badHeader);
    // The sizes must agree before the loop, which indexes the received pictures by the reference's
    // count.
    ASSERT_EQ(got.frames.size(), peer.size());
    for (size_t i = 0; i < peer.size(); ++i)
        EXPECT_EQ(MaxDifference(got.frames[i], peer[i]), 0) << "frame " << i;
}

TEST_F(VarnestLibrary, CameraSwitchesChangeThePushedPictures)
{
    struct Case {
        const char* name;
        uint32_t id; // 0: the negative switch
        std::function<cv::Mat(const cv::Mat&)> expected;
        double tolerance;
    };
    // Each expected picture is computed from the plain reference frame. The geometric switches and
    // the negative must match exactly, while grey may be off by one level, which leaves room for
    // rounding in the weighted sum.
    const std::vector<Case> cases = {
        {"mirrored", 37,
         [](const cv::Mat& m) {
             cv::Mat r;
             cv::flip(m, r, 1);
             return r;
         },
         0},
        {"upside down", 36,
         [](const cv::Mat& m) {
             cv::Mat r;
             cv::flip(m, r, 0);
             return r;
         },
         0},
        {"grey", 38,
         [](const cv::Mat& m) {
             cv::Mat g, r;
             cv::cvtColor(m, g, cv::COLOR_BGR2GRAY);
             cv::cvtColor(g, r, cv::COLOR_GRAY2BGR);
             return r;
         },
         1},
        {"negative", 0,
         [](const cv::Mat& m) {
             cv::Mat r;
             cv::bitwise_not(m, r);
             return r;
         },
         0},
    };
    const Api& api = Library();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh handle for each case keeps the switches from adding up, and setting the switch
        // before the push starts means the first picture must show it already.
        void* h = api.Open(file.c_str());
        ASSERT_NE(h, nullptr);
        if (c.id)
            ASSERT_EQ(api.put_Para(h, c.id, 1), 0);
        else
            ASSERT_EQ(api.put_Negative(h, 1), 0);
        Received got;
        ASSERT_EQ(api.StartPushMode(h, &Received::Push, 0, &got), 0);
        ASSERT_TRUE(got.WaitEnd(std::chrono::seconds(10)));
        api.Stop(h);
        ASSERT_EQ(got.frames.size(), peer.size());
        for (size_t i = 0; i < peer.size(); ++i)
            EXPECT_LE(MaxDifference(got.frames[i], c.expected(peer[i])), c.tolerance) << i;
    }
}

TEST_F(VarnestLibrary, DeviceRecordAndParameterRanges)
{
    const Api& api = Library();
    void* h = api.Open(file.c_str());
    ASSERT_NE(h, nullptr);
    const auto* record = static_cast<const uint8_t*>(api.get_Device(h));
    ASSERT_NE(record, nullptr);
    // Copying the four bytes reads a word at any offset without asking for an aligned address.
    auto word = [record](size_t offset) {
        int32_t v;
        std::memcpy(&v, record + offset, 4);
        return v;
    };
    // Serial text at 64, model text at 192 (UTF-16), flags at 644: stills by callback.
    EXPECT_EQ(record[64], 'N');
    // The text is little-endian UTF-16, so the high byte of a plain letter follows it as zero.
    EXPECT_EQ(record[65], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 192), 1), "N");
    EXPECT_NE(word(644) & 0x8, 0);
    // The entry of id k at 648 + 16 k: exposure adjustable, autofocus zone not; the chrome
    // switch at 1256 is the grey entry's disabled word.
    EXPECT_EQ(word(648 + 16 * 1), 0);
    // The second word of an entry is the minimum, here at 648 + 16 + 4 = 668. It is the bound that
    // makes the value 50 fail in the cases below.
    EXPECT_EQ(word(648 + 16 * 1 + 4), 100);
    EXPECT_EQ(word(648 + 16 * 27), 1);
    // The offset fits the entry formula: 648 + 16 * 38 = 1256, and 38 is the id that the grey case
    // switches.
    EXPECT_EQ(word(1256), 0);

    struct Case {
        uint32_t id;
        int value;
        bool accepted;
    };
    const Case cases[] = {
        {1, 50, false},   // below the exposure minimum
        {1, 20000, true}, // exposure in range
        {2, 1601, false}, // above the gain maximum
        {27, 1, false},   // not adjustable
        {128, 1, true},   // still switch
        {128, 2, false},  // still switches are on/off
        {256, 0, false},  // no such id
    };
    for (const Case& c : cases) {
        EXPECT_EQ(api.put_Para(h, c.id, c.value) == 0, c.accepted) << c.id << " = " << c.value;
        int read = -1;
        // Only accepted values are read back, and an id that get_Para does not answer is passed
        // over without a failure.
        if (c.accepted && api.get_Para(h, c.id, &read) == 0) {
            EXPECT_EQ(read, c.value);
        }
    }
    api.Stop(h);
    // A stopped handle is gone.
    int v = 0;
    // The pointer is stale by now, so the library has to recognise it as no longer open and return
    // an error or null instead of following it.
    EXPECT_NE(api.get_Para(h, 1, &v), 0);
    EXPECT_EQ(api.get_Device(h), nullptr);
}

TEST_F(VarnestLibrary, StillIsAJpegOfTheNewestPicture)
{
    const Api& api = Library();
    void* h = api.Open(file.c_str());
    ASSERT_NE(h, nullptr);
    StillReceived early;
    // Nothing decoded yet: no still.
    EXPECT_NE(api.Capture(h, 0, &StillReceived::Still, &early), 0);
    Received got;
    ASSERT_EQ(api.StartPushMode(h, &Received::Push, 0, &got), 0);
    // Once the stream has ended the newest picture is the last of the file, which is why the still
    // can be held against peer.back(). The handle must still answer Capture at this point.
    ASSERT_TRUE(got.WaitEnd(std::chrono::seconds(10)));
    StillReceived still;
    ASSERT_EQ(api.Capture(h, 0, &StillReceived::Still, &still), 0);
    {
        // The still arrives through its callback, possibly after Capture has returned, so the test
        // waits for it before stopping the handle.
        std::unique_lock lock(still.mutex);
        ASSERT_TRUE(
            still.cond.wait_for(lock, std::chrono::seconds(10), [&] { return still.done; }));
    }
    api.Stop(h);
    EXPECT_EQ(still.header.biCompression, 0x4745504Au);
    EXPECT_EQ(still.header.biWidth, W);
    EXPECT_EQ(still.header.biHeight, H);
    const cv::Mat decoded = cv::imdecode(still.data, cv::IMREAD_COLOR);
    ASSERT_FALSE(decoded.empty());
    cv::Mat diff;
    cv::absdiff(decoded, peer.back(), diff);
    // The mean absolute differences of the three channels together must stay below 36, an average
    // of 12 levels each. A mean is used because JPEG loss can be large at single pixels.
    EXPECT_LT(cv::mean(diff)[0] + cv::mean(diff)[1] + cv::mean(diff)[2], 3 * 12.0);
}

TEST_F(VarnestLibrary, AddressesWithoutVideoDoNotOpen)
{
    const Api& api = Library();
    const fs::path text = dir / "notes.txt";
    // The temporary stream closes at the end of this statement, so the text is on disk before Open
    // reads the file.
    std::ofstream(text) << "no video here";
    EXPECT_EQ(api.Open(text.c_str()), nullptr);
    EXPECT_EQ(api.Open((dir / "missing.avi").c_str()), nullptr);
    EXPECT_EQ(api.Open(nullptr), nullptr);
    // A port nobody listens on is refused at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(api.Open("http://127.0.0.1:1/clip.avi"), nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(6));
    int v = 0;
    // This address never came from Open. The call must turn it down without reading through it.
    EXPECT_NE(api.get_Para(reinterpret_cast<void*>(0x1234), 1, &v), 0);
}

} // namespace
