// The live stacking panel: its stored settings, the number's range, the controls while
// stacking, the stacked picture shown in the frame's place, and stopping while frames flow.
#include "PanelFixture.h"
#include "platform/i18n/I18n.h"
#include "platform/win/WindowMessages.h"
#include "camerapane/wnd/CameraLiveStackDlg.h"
#include "camerapane/wnd/UpDownControl.h"
#include "tests/platform/tesvik/FakeCaptureSource.h"
#include "ui/widgets/EditControls.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QTest>

#include <thread>

namespace {
// Follows the live stacking panel from its stored settings to the frames it takes from a capture
// source. Enabling stacking hooks the panel into the source: Push then returns false, the frame
// goes to the stacker, and the stacked result appears in the source's frame slot instead.
// Disabling it, or losing the camera, must remove the hook so that frames reach the window
// directly again. Much of this arrives through other threads or posted messages, so the tests wait
// before they compare.
const auto* const kCameraLiveStackDlgApp =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class LiveStack : public PanelTest {
protected:
    // The capture handle is how the panel finds the source. ORB_SOURCE_DIR has to name the source
    // tree, because texts such as "Stacking" are compared with the English ones loaded from there.
    LiveStack()
    {
        state.captureHandle = source.handle;
        // The program's own English texts.
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void Type(CCameraLiveStackDlg& p, const QString& text)
    {
        p.numberEdit()->clear();
        QTest::keyClicks(p.numberEdit(), text);
        QTest::keyClick(p.numberEdit(), Qt::Key_Return);
        QTest::qWait(20); // the edit posts its commit, which posts the panel's message

    }
    FakeSourceHandle source;
};

} // namespace

TEST(LiveStackValues, StoredNumberHeldTo1To99AndStatusKeys)
{
    // Each pair is the stored number and the one shown. A negative number goes to the upper end,
    // -1 to 99, so an ordinary signed clamp, which would give 1, is not enough.
    const std::pair<int32_t, int32_t> numbers[] = {{10, 10}, {0, 1}, {1, 1}, {99, 99},
                                                   {100, 99}, {250, 99}, {-1, 99}};
    for (const auto& [stored, shown] : numbers)
        EXPECT_EQ(LiveStackNumberFromProfile(stored), shown) << stored;
    EXPECT_STREQ(LiveStackStatusKey(0), "ids_livestacknormal");
    EXPECT_STREQ(LiveStackStatusKey(1), "ids_livestackvalfail");
    EXPECT_STREQ(LiveStackStatusKey(2), "ids_livestacknostars");
    EXPECT_STREQ(LiveStackStatusKey(3), "ids_livestacknomatches");
    // An unknown status has no text key, so callers must be ready for null.
    EXPECT_EQ(LiveStackStatusKey(4), nullptr);
    EXPECT_EQ(LiveStackStatusKey(-1), nullptr);
}

TEST_F(LiveStack, OpensWithTheStoredSettings)
{
    profile["LiveStack\\Number"] = 250;
    profile["LiveStack\\Mode"] = 1;
    profile["LiveStack\\Type"] = 1;
    profile["LiveStack\\Align"] = 0;
    CCameraLiveStackDlg p(refs());
    p.Init("ignored");
    EXPECT_EQ(p.numberEdit()->text(), "99");
    EXPECT_TRUE(p.average()->isChecked());
    EXPECT_FALSE(p.additive()->isChecked());
    EXPECT_TRUE(p.deepSky()->isChecked());
    EXPECT_FALSE(p.planet()->isChecked());
    EXPECT_FALSE(p.alignBox()->isChecked());
    EXPECT_TRUE(p.enableBox()->isEnabled());

    // The two choices are independent of each other.
    QTest::mouseClick(p.additive(), Qt::LeftButton, {}, QPoint(6, p.additive()->height() / 2));
    // Radio buttons under one parent exclude each other in Qt by default; without separate groups,
    // choosing additive would also have cleared deepSky.
    EXPECT_TRUE(p.additive()->isChecked());
    EXPECT_TRUE(p.deepSky()->isChecked());
    EXPECT_EQ(profile["LiveStack\\Mode"], 0);
}

TEST_F(LiveStack, StackingShowsTheStackedPictureAndLocksTheSettings)
{
    CCameraLiveStackDlg p(refs());
    p.Init("IDD_CAMERALIVESTACK");
    // The click aims close to the left edge, where the box is drawn, because a QCheckBox may
    // ignore clicks in the empty space beyond its text.
    QTest::mouseClick(p.enableBox(), Qt::LeftButton, {}, QPoint(6, p.enableBox()->height() / 2));
    ASSERT_TRUE(p.stacking());
    EXPECT_TRUE(p.enableBox()->isChecked());
    for (QWidget* w : std::initializer_list<QWidget*>{p.additive(), p.average(), p.planet(),
                                                      p.deepSky(), p.numberEdit(), p.numberSpin()})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(p.alignBox()->isEnabled());

    // Frames go to the stacker; its sums come back to the window.
    EXPECT_FALSE(source.source->Push(30));
    // Waiting for each result before the next push makes the counts predictable: two frames in,
    // two pictures out.
    ASSERT_TRUE(WaitFor([&] { return p.outputCount() >= 1; }));
    EXPECT_FALSE(source.source->Push(40));
    ASSERT_TRUE(WaitFor([&] { return p.outputCount() >= 2; }));
    // The value tells where the picture came from: an unstacked frame would hold 30 or 40, and the
    // first stacked result only 30.
    const TesvikFramePtr shown = source.source->frames().Take();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->pixels[0], 70) << "the additive sum of 30 and 40";
    EXPECT_EQ(p.inputCount(), 2u);
    p.ShowCounters();
    EXPECT_EQ(p.inputText(), "2");
    EXPECT_EQ(p.outputText(), "2");
    ASSERT_TRUE(WaitFor([&] { return p.statusText() == "Stacking"; }));

    QTest::mouseClick(p.enableBox(), Qt::LeftButton, {}, QPoint(6, p.enableBox()->height() / 2));
    EXPECT_FALSE(p.stacking());
    EXPECT_TRUE(p.additive()->isEnabled());
    EXPECT_TRUE(p.statusText().isEmpty());
    EXPECT_TRUE(source.source->Push(50)) << "unhooked: frames reach the window again";
}

TEST_F(LiveStack, NumberOutsideItsRangeIsRefusedWhileStacking)
{
    profile["LiveStack\\Number"] = 7;
    CCameraLiveStackDlg p(refs());
    p.Init("IDD_CAMERALIVESTACK");
    // Stacking off: typing is not checked until stacking starts.
    Type(p, "0");
    // With stacking off, the 0 is neither reported nor stored, so the profile keeps its 7.
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(profile["LiveStack\\Number"], 7);
    Type(p, "12");
    QTest::mouseClick(p.enableBox(), Qt::LeftButton, {}, QPoint(6, p.enableBox()->height() / 2));
    ASSERT_TRUE(p.stacking());
    EXPECT_EQ(profile["LiveStack\\Number"], 12) << "checked and kept when stacking starts";
    // The edit is locked while stacking; its commit message still reaches the panel.
    for (const char* bad : {"0", "00", "x", ""}) {
        boxes.clear();
        p.numberEdit()->setText(QString::fromLatin1(bad));
        // Message 1174 is the edit's commit. It is posted, not sent, so the event loop has to run
        // before the result can be checked.
        PostMessage(p.handle(), 1174, 0, 0);
        QTest::qWait(20);
        EXPECT_EQ(boxes, QStringList{"Please enter a number between 1 and 99."}) << bad;
        EXPECT_EQ(profile["LiveStack\\Number"], 12) << bad;
    }
    // A valid number is still taken over while stacking runs; only the bad ones are turned away.
    p.numberEdit()->setText(QStringLiteral("5"));
    PostMessage(p.handle(), 1174, 0, 0);
    QTest::qWait(20);
    EXPECT_EQ(profile["LiveStack\\Number"], 5);
}

TEST_F(LiveStack, StoppingWhileFramesFlowEndsEveryCallIntoThePanel)
{
    // Held by pointer so that the panel can be destroyed while the source and its thread live on.
    auto panel = std::make_unique<CCameraLiveStackDlg>(refs());
    panel->Init("IDD_CAMERALIVESTACK");
    QTest::mouseClick(panel->enableBox(), Qt::LeftButton, {},
                      QPoint(6, panel->enableBox()->height() / 2));
    ASSERT_TRUE(panel->stacking());
    std::atomic<bool> running{true};
    // Pushes without a pause, so the stop below is likely to meet a frame on its way. The value
    // simply wraps from 255 to 0.
    std::thread capture([&] {
        uint8_t v = 1;
        while (running.load())
            source.source->Push(v++);
    });
    ASSERT_TRUE(WaitFor([&] { return panel->outputCount() >= 3; }));
    QTest::mouseClick(panel->enableBox(), Qt::LeftButton, {},
                      QPoint(6, panel->enableBox()->height() / 2));
    EXPECT_FALSE(panel->stacking());
    // Frames reach the window directly again (no stacked picture can follow any more).
    source.source->frames().Take();
    // The slot was emptied just before, so a frame found now was put there after stacking ended.
    ASSERT_TRUE(WaitFor([&] { return bool(source.source->frames().Take()); }));
    // The panel may go while the source goes on: nothing of it is used any more.
    panel.reset();
    // The capture thread keeps pushing during this time, which gives a late call into the
    // destroyed panel a chance to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Must come before the join, as the thread's loop ends only on this flag.
    running = false;
    capture.join();
}

TEST_F(LiveStack, TheCameraGoingAwayStopsStacking)
{
    CCameraLiveStackDlg p(refs());
    p.Init("IDD_CAMERALIVESTACK");
    QTest::mouseClick(p.enableBox(), Qt::LeftButton, {}, QPoint(6, p.enableBox()->height() / 2));
    ASSERT_TRUE(p.stacking());
    // The state is emptied before Refresh, so the panel cannot look up the source there any more
    // and has to unhook through what it kept from the start.
    state.cameraInterface = nullptr;
    state.captureHandle = 0;
    p.Refresh();
    EXPECT_FALSE(p.stacking());
    EXPECT_FALSE(p.enableBox()->isChecked());
    EXPECT_FALSE(p.enableBox()->isEnabled());
    EXPECT_TRUE(source.source->Push(9)) << "the source was unhooked though the pane forgot it";
}

TEST_F(LiveStack, TheCountKeepsItsLabelBesideItAtEveryWidth)
{
    CCameraLiveStackDlg p(refs());
    p.Init("ignored");
    QWidget* label = p.Control(1177);
    // The widths include the panel's own base width, one below it that squeezes the row and two
    // that stretch it.
    for (int width : {220, p.baseRect().width(), 400, 700}) {
        p.resize(width, p.height());
        p.Relayout(); // a hidden panel gets its resize event only when shown
        // The lower bound keeps the label from passing the overlap check merely by shrinking to
        // nothing.
        EXPECT_GT(label->width(), 20) << width;
        EXPECT_LE(label->geometry().right(), p.numberEdit()->geometry().left()) << width;
        EXPECT_LE(p.numberEdit()->geometry().right(), width) << width;
    }
}
