// Each model streams through the emulated link: frame sizes, trailers, sequence numbers, exposure
// and gain.
#include "EmulatedRig.h"

#include "sdk/device/models/CModelBC.h"
#include "sdk/device/models/CModelG.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <vector>

using namespace pelmora;
using namespace pelmora::testing_rig;

namespace {

struct ModelCase {
    char letter;
    uint32_t width, height;
    uint32_t extra; // bytes after the pixels (extra byte and trailer)
    bool stamped;
};

// Frame sizes as the model descriptions give them: full resolution, 8-bit.
const ModelCase kCases[] = {
    {'A', 3072, 2048, 4, false}, {'B', 4000, 3000, 4, false}, {'C', 5440, 3648, 60, true},
    {'D', 2560, 1922, 1, false}, {'E', 2592, 1944, 0, false}, {'F', 4912, 3684, 52, false},
    {'G', 3840, 2160, 68, true},
};

class ModelStreaming : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelStreaming, FramesHaveTheModelsSizeTrailerAndSequence)
{
    const ModelCase c = GetParam();
    EmulatedRig rig(std::string(1, c.letter));
    auto m = rig.Open(0);
    ASSERT_TRUE(m);
    ASSERT_EQ(StartLikeTheCameraObject(*m, 0), HrOk);
    ASSERT_EQ(m->Device().WriteExposure(10000), HrOk);
    ASSERT_EQ(m->Device().WriteGain(200), HrOk);

    const uint64_t expected = uint64_t{c.width} * c.height + c.extra;
    std::vector<uint8_t> buffer(m->Profile().largestFrameBuffer);
    uint32_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        GrabbedFrame f;
        ASSERT_EQ(m->GrabOneFrame(buffer.data(), buffer.size(), nullptr, 0, &f), 1)
            << "frame " << i;
        EXPECT_EQ(f.width, c.width);
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.bytes, expected);
        if (c.stamped) {
            EXPECT_EQ(f.stamp.flags, kFrameHasSequence | kFrameHasTimestamp);
            if (i > 0) {
                EXPECT_EQ(f.stamp.sequence, previous + 1);
            }
            previous = f.stamp.sequence;
        } else {
            EXPECT_EQ(f.stamp.flags, 0u);
        }
    }
    EXPECT_EQ(m->Device().BadPackets(), 0u);
    EXPECT_EQ(m->Device().Retries(), 0u);

    // The camera integrates what the formulas asked for, to within a line.
    EXPECT_NEAR(rig.Camera(0).ExposureUs(), 10000.0, 10000.0 * 0.03);
    EXPECT_NEAR(rig.Camera(0).GainPercent(), 200.0, 200.0 * 0.08);
}

INSTANTIATE_TEST_SUITE_P(EveryModel, ModelStreaming, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(1, info.param.letter); });

} // namespace
