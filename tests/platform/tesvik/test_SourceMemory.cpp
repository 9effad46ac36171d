// Opening a camera, taking a still and closing it again, many times over, leaves the process no
// bigger than after the first time: the frames of a closed source go back to the system.
#include "platform/tesvik/CaptureSource.h"
#include "platform/tesvik/Tesvik.h"
#include "platform/tesvik/TesvikLibrary.h"
#include "platform/tesvik/TesvikSource.h"
#include "tests/RealTimeSlack.h"
#include "tests/platform/tesvik/SdkTestParams.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace {

void SourceMemoryIgnorePost(uint64_t, uint32_t, uint64_t, int64_t) {}

// Resident size of this process in bytes.
uint64_t ResidentBytes()
{
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    in >> size >> resident;
    return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

} // namespace

#ifdef PELMORA_LIBRARY_PATH
TEST(SourceMemory, OpenCaptureCloseCyclesLeaveTheProcessNoBigger)
{
#if ORB_REAL_TIME_SLACK > 1
    // The sanitizer holds freed blocks back in a quarantine of its own: the resident size
    // grows with what was freed, and only the normal build can watch for what was kept.
    GTEST_SKIP() << "resident size is not watched under the sanitizer";
#endif
    const auto home = std::filesystem::temp_directory_path() / "tesvik-source-memory-test";
    void* sdk = LoadEmulatedSdk(home, "A");
    ASSERT_NE(sdk, nullptr) << dlerror();
    TesvikInitParams params = SdkTestParams();
    tesvik_put_poster(&SourceMemoryIgnorePost);
    ASSERT_EQ(tesvik_init(&params), 0);

    uint64_t frameBytes = 0;
    std::vector<uint64_t> resident;
    for (int cycle = 0; cycle < 8; ++cycle) {
        CaptureDevice* list = tesvik_enum_device();
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list[0].id, nullptr);
        const TesvikHandle h = tesvik_device(0, 77, &list[0]);
        tesvik_free_dsvi(list);
        ASSERT_NE(h, 0u);
        ASSERT_GE(tesvik_start(h, nullptr), 0);
        auto source = TesvikFindSource(h);
        ASSERT_TRUE(source);
        const uint64_t start = tesvik_frame_counts(h).delivered;
        ASSERT_TRUE(
            TesvikTestWait([&] { return tesvik_frame_counts(h).delivered >= start + 4; }));
        ASSERT_NE(tesvik_grab_still(h, 0, 1), 0);
        TesvikFramePtr still;
        ASSERT_TRUE(TesvikTestWait([&] { return (still = source->TakeStill()) != nullptr; }));
        frameBytes = still->pixels.size();
        still.reset();
        source.reset();
        tesvik_free(h);
        resident.push_back(ResidentBytes());
    }
    tesvik_fini();
    // The first cycles load what stays (the camera's tables and the like); from then on a
    // cycle leaves nothing behind. Frames kept would add whole frames (here 3072 x 2048 x 3
    // bytes each) to every few cycles.
    ASSERT_GT(frameBytes, uint64_t(16) << 20);
    const uint64_t settled = resident[1];
    for (size_t i = 2; i < resident.size(); ++i)
        EXPECT_LT(resident[i], settled + frameBytes / 2)
            << "after cycle " << i + 1 << ": " << (resident[i] >> 20) << " MiB, after the second "
            << (settled >> 20) << " MiB";
}
#endif
