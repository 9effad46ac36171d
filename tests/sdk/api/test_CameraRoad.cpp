// Scratch: the main road through the exports on an emulated camera.
#include "../device/EmulatedRig.h"

#include "sdk/api/PelmoraExports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace pelmora;
using namespace pelmora::testing_rig;

namespace {

// Walks the exported calls in a program's order, open, start, pull, stop and close, on raw handles
// that are closed by hand. The first test pulls five frames from one model; the second repeats
// short cycles on seven models.
std::atomic<int> g_images{0};
void OnEvent(uint32_t id, void*)
{
    if (id == 4)
        ++g_images;
}

TEST(CameraRoad, PullFrames)
{
    EmulatedRig rig("A");
    const std::u16string id = rig.IdOf(0);
    IPelmora* h = Pelmora_Open(id.c_str());
    ASSERT_NE(h, nullptr);
    int32_t w = 0, hh = 0;
    EXPECT_EQ(Pelmora_get_Size(h, &w, &hh), HrOk);
    EXPECT_EQ(w, 3072);
    ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, OnEvent, nullptr), HrOk);
    // A row of 3072 x 3 = 9216 bytes is a multiple of four, so no padding has to be allowed for.
    std::vector<uint8_t> buf(3072 * 2048 * 3);
    int pulled = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pulled < 5 && std::chrono::steady_clock::now() < deadline) {
        PelmoraFrameInfo info{};
        const HRESULT hr = Pelmora_PullImageV3(h, buf.data(), 0, 24, 0, &info);
        if (hr == HrOk) {
            ++pulled;
            EXPECT_EQ(info.width, 3072u);
        } else {
            // A failed pull counts as "no frame yet" and is retried until the 20-second deadline.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(pulled, 5);
    EXPECT_EQ(Pelmora_Stop(h), HrOk);
    Pelmora_Close(h);
}

} // namespace

namespace {
TEST(CameraRoad, Cycles)
{
    for (const char* letters : {"A", "G", "C", "D", "E", "F", "B"}) {
    auto backend = emu::InstallEmulatedCameras(letters);
    Devices().SetBusBackend(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        IPelmora* h = Pelmora_Open(nullptr);
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(Pelmora_StartPullModeWithCallback(h, OnEvent, nullptr), HrOk);
        // Stopping right after the start, without a pull, exercises teardown before any frame has
        // been taken.
        Pelmora_Stop(h);
        Pelmora_Close(h);
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    printf("%s: 10 cycles in %lld ms\n", letters, static_cast<long long>(ms));
    // The backend is detached before the local that holds it leaves scope at the end of this pass.
    Devices().SetEmulatedBackend(nullptr);
    }
}
} // namespace
