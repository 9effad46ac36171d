// The EDF progress dialog: a job that ended just before the user's Cancel was taken hands
// nothing on, and one left to end hands its result to the main frame once.
#include "tests/view/wnd/WidgetApp.h"

#include "image/PackedDib.h"
#include "multiimage/edf/EdfEngine.h"
#include "multiimage/wnd/EdfProgressDlg.h"
#include "platform/win/MessageWindow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

const auto* const kEdfProgressDlgApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// A 24-bit block with a pattern that differs from frame to frame.
PackedDibPtr EdfFrameBlock(int width, int height, int seed)
{
    PackedDibPtr dib = AllocateDib(width, height, 24);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = DibStoredRow(dib.get(), y);
        for (int x = 0; x < width * 3; ++x)
            row[x] = uint8_t((x * 7 + y * 13 + seed * 31 + ((x / 3 + y) % 5 == seed) * 90) & 0xFF);
    }
    return dib;
}

std::atomic<bool> g_markerDone{false};

void* MarkerCallback(void*, int32_t, int32_t, uint64_t, int32_t code)
{
    if (code <= 0)
        g_markerDone = true;
    return nullptr;
}

// Waits, without running the event loop, until the job the dialog submitted has ended: a
// second job is taken only then, and its end is waited for.
bool WaitForEngineIdle(const std::vector<const uint8_t*>& frames, int width, int height,
                       std::vector<uint8_t>& output)
{
    g_markerDone = false;
    if (!EdfSubmitFrameJob(frames.data(), frames.size(), width, height, EdfMethodSelection,
                           EdfDefaultPyramidParams, output.data(), &MarkerCallback, 0))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!g_markerDone.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return g_markerDone.load();
}

class EdfProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EdfEngineStart();
        for (int i = 0; i < 3; ++i) {
            blocks.push_back(EdfFrameBlock(kWidth, kHeight, i));
            images.push_back(blocks.back().get());
            frames.push_back(DibBits(blocks.back().get()));
        }
        output.resize(size_t(DibBlockSize(kWidth, kHeight, 24)));
        mainFrame.onMessage(CEDFProgessDlg::ResultMessage, [this](WindowMessage& m) {
            if (m.takeBlock<EdfResultRecord>())
                ++results;
            return intptr_t(0);
        });
    }
    void TearDown() override { EdfEngineShutdown(); }

    static constexpr int kWidth = 64, kHeight = 48;
    std::vector<PackedDibPtr> blocks;
    std::vector<const PackedDib*> images;
    std::vector<const uint8_t*> frames;
    std::vector<uint8_t> output;
    MessageWindow mainFrame;
    int results = 0;
};

} // namespace

TEST_F(EdfProgressDlgTest, AJobEndedBeforeTheCancelWasTakenOpensNothing)
{
    {
        CEDFProgessDlg dialog(EdfSheetOpenImages, {}, images, EdfMethodSelection, EdfAlignNone,
                              EdfDefaultPyramidParams, false, 0.0, mainFrame.handle());
        dialog.show(); // submits the job
        // The job ends and posts its result while the user's click is on its way.
        ASSERT_TRUE(WaitForEngineIdle(frames, kWidth, kHeight, output));
        dialog.reject();
        Drain();
    }
    Drain();
    EXPECT_EQ(results, 0);
}

TEST_F(EdfProgressDlgTest, AJobLeftToEndHandsItsResultOnOnce)
{
    {
        CEDFProgessDlg dialog(EdfSheetOpenImages, {}, images, EdfMethodSelection, EdfAlignNone,
                              EdfDefaultPyramidParams, false, 0.0, mainFrame.handle());
        dialog.show();
        ASSERT_TRUE(WaitForEngineIdle(frames, kWidth, kHeight, output));
        Drain();
        EXPECT_FALSE(dialog.isVisible());
    }
    Drain();
    EXPECT_EQ(results, 1);
}
