// The bit depth chosen while the camera is stopped: the device is told at start, processed and
// raw frames come at that depth, and frames dropped for a size the format does not explain are
// reported to the caller.
#include "CameraRig.h"

#include "sdk/api/camera/BaseImpl.h"

#include <algorithm>
#include <cstring>

using namespace pelmora;
using namespace pelmora::camera_test;

namespace {

constexpr uint32_t kOptionRaw = 4;
constexpr uint32_t kOptionBitDepth = 6;
constexpr uint32_t kOptionRgb = 12;
constexpr uint32_t kEventError = 0x80;

// Native depths of the models' sensors (their flag words' depth bits).
struct DeepModel {
    const char* letters;
    uint32_t depth;
};
constexpr DeepModel kDeepModels[] = {{"A", 14}, {"B", 12}, {"G", 12}};

TEST(CameraBitDepth, DepthChosenWhileStoppedStreamsProcessedAndRaw)
{
    for (const DeepModel& m : kDeepModels) {
        for (const bool raw : {false, true}) {
            SCOPED_TRACE(std::string(m.letters) + (raw ? " raw" : " processed"));
            CameraRig rig(m.letters);
            EventLog events;
            Camera h(rig.Open(0));
            ASSERT_NE(h.get(), nullptr);
            ASSERT_EQ(Pelmora_put_Option(h, kOptionBitDepth, 1), HrOk);
            ASSERT_EQ(Pelmora_put_Option(h, raw ? kOptionRaw : kOptionRgb, 1), HrOk);
            int32_t W = 0, H = 0;
            ASSERT_EQ(Pelmora_get_Size(h, &W, &H), HrOk);
            ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
            const size_t samples = size_t(W) * size_t(H) * (raw ? 1 : 3);
            std::vector<uint8_t> frame(samples * 2);
            PelmoraFrameInfo info{};
            ASSERT_TRUE(PullFrame(h, frame, &info, raw ? 0 : 48)) << "no frame at 16 bits";
            EXPECT_EQ(info.width, uint32_t(W));
            EXPECT_EQ(rig.Camera(0).CameraRegister(0x0200), 1) << "the device sends deep pixels";
            std::vector<uint16_t> v(samples);
            std::memcpy(v.data(), frame.data(), samples * 2);
            const uint16_t top = *std::max_element(v.begin(), v.end());
            if (raw) {
                // Samples at the sensor's depth: beyond 8 bits and within the depth.
                EXPECT_GT(top, 255);
                EXPECT_LT(top, 1u << m.depth);
            } else {
                // Scaled to 16 bits but with the deep samples' own low bits.
                const auto fine =
                    std::count_if(v.begin(), v.end(), [](uint16_t s) { return (s & 0xFF) != 0; });
                EXPECT_GT(top, 255);
                EXPECT_GT(fine, int64_t(samples / 4));
            }
            EXPECT_EQ(events.Count(kEventError), 0u);
            Pelmora_Stop(h);
        }
    }
}

} // namespace

namespace pelmora {

// Hands the camera object read frames as the device layer would, to see what it does with a
// frame its format does not explain.
class BaseImplTest {
public:
    static bool Prepare(IPelmora* h, FrontBuffer& fb)
    {
        BaseImpl::PreparedFrame p;
        return BaseImpl::Of(h).PrepareRaw(&fb, p);
    }
};

namespace {

TEST(CameraBitDepth, FramesOfAnotherSizeRaiseAnErrorOncePerRun)
{
    CameraRig rig("G");
    EventLog events;
    Camera h(rig.Open(0));
    ASSERT_EQ(Pelmora_put_Option(h, kOptionBitDepth, 1), HrOk);
    int32_t W = 0, H = 0;
    ASSERT_EQ(Pelmora_get_Size(h, &W, &H), HrOk);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, &EventLog::Callback, &events), HrOk);
    // What an 8-bit read brings while 16-bit samples are expected: half the bytes.
    std::vector<uint8_t> block(size_t(W) * size_t(H) * 2);
    FrontBuffer fb;
    fb.pixelFormat = 2; // 12-bit samples in two bytes
    fb.data = block.data();
    fb.capacity = uint32_t(block.size());
    fb.bytes = uint32_t(W) * uint32_t(H);
    EXPECT_FALSE(BaseImplTest::Prepare(h, fb));
    EXPECT_TRUE(events.Wait(kEventError, 1)) << "the dropped frame is reported";
    EXPECT_FALSE(BaseImplTest::Prepare(h, fb));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(events.Count(kEventError), 1u) << "once for the run, not once a frame";
    // A frame of the right size passes.
    fb.bytes = uint32_t(block.size());
    EXPECT_TRUE(BaseImplTest::Prepare(h, fb));
    Pelmora_Stop(h);
}

} // namespace
} // namespace pelmora
