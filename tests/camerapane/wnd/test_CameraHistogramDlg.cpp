// The histogram panel driven through its controls against a recording camera.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraHistogramDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <thread>

namespace {

// Drives the histogram panel through its numbered controls and compares what reaches a camera that
// records its calls. Opening the panel registers the callbacks and reads the levels, so colour
// mode, model flags, stored settings and starting levels have to be set before Make. Later steps
// clear the record, change one control and look at the single call that follows. One test delivers
// a histogram from a second thread and follows it to the graph.
const auto* const kCameraHistogramDlgApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// This model flag adds the fourth, continuous item to the mode list and makes level writes go
// through put_LevelRangeV2 instead of put_LevelRange.
constexpr uint64_t HardwareLevelRange = 0x20000000000ull;

class HistogramPanel : public PanelTest {
protected:
    std::unique_ptr<CCameraHistogramDlg> Make()
    {
        auto p = std::make_unique<CCameraHistogramDlg>(refs());
        p->Init("IDD_CAMERAHISTOGRAM");
        return p;
    }
    static void TypeAndReturn(QWidget* edit, const QString& text)
    {
        auto* e = static_cast<QLineEdit*>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
    }
    // Setting the index by code does not emit activated, which Qt keeps for a choice by the user,
    // so it is emitted by hand.
    static void Choose(QWidget* list, int item)
    {
        auto* c = static_cast<QComboBox*>(list);
        c->setCurrentIndex(item);
        emit c->activated(item);
    }
};

} // namespace

TEST_F(HistogramPanel, ColourCameraStartsOnAllColoursAndDelivers)
{
    auto p = Make();
    EXPECT_TRUE(camera.changes().contains("put_ChromeCallback(set)"));
    EXPECT_TRUE(camera.changes().contains("put_HistogramCallback(set,3)"));
    auto* channels = p->ControlAs<QComboBox>(1106);
    ASSERT_EQ(channels->count(), 4);
    EXPECT_EQ(channels->currentIndex(), 3);
    EXPECT_EQ(p->ControlAs<QComboBox>(1053)->count(), 3); // no continuous mode
    EXPECT_EQ(p->ControlAs<QComboBox>(1053)->currentIndex(), 1);
}

TEST_F(HistogramPanel, MonoCameraShowsGreyOnly)
{
    state.colorMode = 0;
    auto p = Make();
    auto* channels = p->ControlAs<QComboBox>(1106);
    ASSERT_EQ(channels->count(), 1);
    EXPECT_TRUE(p->graph()->mono);
    // The only item of the list stands for channel 3, not for its own index 0.
    EXPECT_EQ(p->graph()->channel, 3);
}

TEST_F(HistogramPanel, LevelEditsReachTheCamera)
{
    // A sent call lists four low levels, then four high ones. In "all colours" the highs 200, 180
    // and 220 are evened out to the largest, 220, and the fourth channel is left alone. In
    // "swapped" the low 190 exceeds channel 1's high 180, so the two trade places and the edit
    // shows 180.
    struct Case {
        const char* what;
        std::array<uint16_t, 4> high;
        int channel; // item of the channel list
        uint32_t edit;
        const char* text;
        const char* sent;
        const char* shown;
    } cases[] = {
        {"clamped",
         {255, 255, 255, 255},
         3,
         1039,
         "300",
         "put_LevelRange(255,255,255,0,255,255,255,255)",
         "255"},
        {"all colours",
         {200, 180, 220, 255},
         3,
         1039,
         "40",
         "put_LevelRange(40,40,40,0,220,220,220,255)",
         "40"},
        {"swapped",
         {200, 180, 220, 255},
         1,
         1039,
         "190",
         "put_LevelRange(0,180,0,0,200,190,220,255)",
         "180"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a new panel, because the levels are taken from the camera on opening.
        camera.high = c.high;
        auto p = Make();
        {
            auto* channels = p->ControlAs<QComboBox>(1106);
            channels->setCurrentIndex(c.channel);
        }
        camera.clear();
        TypeAndReturn(p->Control(c.edit), c.text);
        EXPECT_EQ(camera.changes(), QStringList{c.sent});
        EXPECT_EQ(p->ControlAs<QLineEdit>(c.edit)->text(), c.shown);
    }
}

TEST_F(HistogramPanel, LevelModesOfAHardwareLevelRange)
{
    state.modelInfo.flags = HardwareLevelRange;
    camera.low = {10, 20, 30, 0};
    auto p = Make();
    auto* modes = p->Control(1053);
    EXPECT_EQ(static_cast<QComboBox*>(modes)->count(), 4);
    camera.clear();
    Choose(modes, 0); // off: full range, the stored levels kept
    EXPECT_EQ(camera.changes(), QStringList{"put_LevelRangeV2(65534,0,0,0,0,255,255,255,255)"});
    EXPECT_FALSE(p->Control(1039)->isEnabled());
    camera.clear();
    // Sending 10, 20 and 30 again shows that switching off did not overwrite the stored levels
    // with the full range.
    Choose(modes, 1);
    EXPECT_EQ(camera.changes(), QStringList{"put_LevelRangeV2(0,10,20,30,0,255,255,255,255)"});
    EXPECT_TRUE(p->Control(1039)->isEnabled());
    camera.clear();
    Choose(modes, 2); // once: the result comes with the camera's event
    EXPECT_EQ(camera.changes(), QStringList{"put_LevelRangeV2(1)"});
    EXPECT_TRUE(p->autoOncePending);
    EXPECT_FALSE(p->Control(1039)->isEnabled());
    // The new levels must be in the camera before OnLevelRangeDone, which reads them back and
    // unlocks the edits.
    camera.low = {5, 6, 7, 0};
    p->OnLevelRangeDone();
    EXPECT_FALSE(p->autoOncePending);
    EXPECT_TRUE(p->Control(1039)->isEnabled());
    EXPECT_EQ(p->levels.low, (std::array<uint16_t, 4>{5, 6, 7, 0}));
    camera.clear();
    // List items and mode numbers are one apart: items 1, 2 and 3 send 0, 1 and 2, while item 0
    // sends 65534.
    Choose(modes, 3);
    EXPECT_EQ(camera.changes(), QStringList{"put_LevelRangeV2(2)"});
}

TEST_F(HistogramPanel, OnceWithoutHardwareRangeReadsBackAtOnce)
{
    auto p = Make();
    // Changed after opening, so these levels can only arrive by a read that follows
    // LevelRangeAuto. No event is awaited on this path and the edits stay usable.
    camera.low = {1, 2, 3, 4};
    camera.clear();
    Choose(p->Control(1053), 2);
    EXPECT_EQ(camera.changes(), QStringList{"LevelRangeAuto()"});
    EXPECT_EQ(p->levels.low, (std::array<uint16_t, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(p->Control(1039)->isEnabled());
}

TEST_F(HistogramPanel, HistogramFromACameraThreadReachesTheGraph)
{
    auto p = Make();
    ASSERT_NE(camera.histogram, nullptr);
    const QImage before = p->graph()->Render();
    // Four channels of 256 bins lie one after another, each a ramp from 0 to 1: bin 0 gives 0 and
    // bin 255 gives 1.
    std::array<float, 1024> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(i % 256) / 255.0f;
    std::thread t([&] {
        const float* blocks[4] = {values.data(), values.data() + 256, values.data() + 512,
                                  values.data() + 768};
        camera.histogram(blocks, camera.histogramContext);
    });
    t.join();
    // The camera thread has finished, yet its data is still marked busy: it is taken over on the
    // panel's thread, which gets to it only during the wait below.
    EXPECT_NE(p->handoff().busyBits(), 0u);
    EXPECT_TRUE(WaitFor([&] { return p->handoff().busyBits() == 0; }));
    EXPECT_NE(p->graph()->Render(), before);
}

TEST_F(HistogramPanel, StoredScaleAndScaleChoice)
{
    profile["CameraHistogram\\Type"] = 1;
    auto p = Make();
    EXPECT_EQ(p->ControlAs<QComboBox>(1072)->currentIndex(), 1);
    EXPECT_FALSE(p->graph()->linear);
    // This list reacts to the index change itself, so no activated signal is needed, and the
    // choice is stored at once.
    p->ControlAs<QComboBox>(1072)->setCurrentIndex(0);
    EXPECT_EQ(profile["CameraHistogram\\Type"], 0);
    EXPECT_TRUE(p->graph()->linear);
}

TEST_F(HistogramPanel, NoCameraDisablesEverything)
{
    state.kind = CameraKind::None;
    state.cameraInterface = nullptr;
    auto p = Make();
    EXPECT_FALSE(p->Control(1039)->isEnabled());
    EXPECT_FALSE(p->Control(1053)->isEnabled());
    EXPECT_TRUE(camera.changes().isEmpty());
}
