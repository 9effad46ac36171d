// Anti-flicker panels: each path's numbering of 50 Hz, 60 Hz and DC, what the panels show and
// write for SDK cameras, video devices and network cameras.
#include "PanelFixture.h"
#include "camerapane/wnd/CameraLsDlgs.h"
#include "platform/win/MessageWindow.h"
#include "tests/camerapane/FakeNetworkCamera.h"

#include <QCoreApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>

#include <cstring>

namespace {
const auto* const kCameraLsDlgsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);
using Mains = PanelTest;

void Click(CCameraMainsDlg& p, MainsChoice c)
{
    QRadioButton* b = p.button(c);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}
} // namespace

TEST(MainsCodes, EachPathNumbersTheChoicesItsOwnWay)
{
    using C = MainsChoice;
    using P = MainsPath;
    const struct {
        P path;
        int32_t ac50, ac60, dc;
    } paths[] = {{P::Sdk, 1, 0, 2}, {P::Network, 1, 0, 2}, {P::Fbs, 0, 1, 2},
                 {P::His, 1, 0, 2}, {P::Device, 1, 2, 0}};
    for (const auto& p : paths) {
        EXPECT_EQ(MainsValueOf(p.path, C::Ac50), p.ac50) << int(p.path);
        EXPECT_EQ(MainsValueOf(p.path, C::Ac60), p.ac60) << int(p.path);
        EXPECT_EQ(MainsValueOf(p.path, C::Dc), p.dc) << int(p.path);
        EXPECT_EQ(MainsChoiceOf(p.path, p.ac50), C::Ac50) << int(p.path);
        EXPECT_EQ(MainsChoiceOf(p.path, p.ac60), C::Ac60) << int(p.path);
        EXPECT_EQ(MainsChoiceOf(p.path, p.dc), C::Dc) << int(p.path);
    }
    // Vendor properties read any other value as DC; the others name nothing by it.
    EXPECT_EQ(MainsChoiceOf(P::Fbs, 7), C::Dc);
    EXPECT_EQ(MainsChoiceOf(P::His, 7), C::Dc);
    EXPECT_EQ(MainsChoiceOf(P::Sdk, 7), C::None);
    EXPECT_EQ(MainsChoiceOf(P::Device, 3), C::None) << "the kernel's automatic setting";
}

// The note under the buttons is whole at the pane's narrowest width and when the pane is widened:
// the panel takes the height its lines need.
TEST_F(Mains, TheNoteIsWholeAtEveryPaneWidth)
{
    CCameraLsDlg p(refs());
    p.Init("IDD_CAMERALS");
    p.show();
    auto* note = p.findChild<QLabel*>(QStringLiteral("1104"));
    ASSERT_NE(note, nullptr);
    for (const int width : {p.templateWidth(), p.templateWidth() * 3 / 2, p.templateWidth() * 3}) {
        SCOPED_TRACE(width);
        p.resize(width, p.height());
        QCoreApplication::processEvents();
        EXPECT_GE(note->height(), note->heightForWidth(note->width()));
        EXPECT_LE(note->geometry().bottom(), p.height());
        EXPECT_LE(note->geometry().right(), p.width());
    }
}

TEST_F(Mains, SdkCameraShowsAndWritesItsMainsAndTellsTheExposurePanel)
{
    camera.hz = 0;
    MessageWindow exposure;
    int told = 0;
    intptr_t lParam = 0;
    exposure.onMessage(1125, [&](WindowMessage& m) {
        ++told;
        lParam = m.lParam;
        return intptr_t(0);
    });
    CCameraLsDlg p(refs());
    p.exposurePanel = exposure.handle();
    p.Init("IDD_CAMERALS");
    EXPECT_EQ(p.checked(), MainsChoice::Ac60);
    EXPECT_TRUE(p.button(MainsChoice::Dc)->isEnabled());
    camera.clear();
    Click(p, MainsChoice::Ac50);
    EXPECT_EQ(camera.changes(), QStringList{"put_HZ(1)"});
    ASSERT_TRUE(WaitFor([&] { return told == 1; }));
    EXPECT_EQ(lParam, 1);
    camera.clear();
    Click(p, MainsChoice::Dc);
    EXPECT_EQ(camera.changes(), QStringList{"put_HZ(2)"});
    p.Refresh();
    EXPECT_EQ(p.checked(), MainsChoice::Dc);

    // A camera that cannot tell leaves the buttons off.
    camera.missing << "get_HZ";
    p.Refresh();
    EXPECT_FALSE(p.button(MainsChoice::Ac50)->isEnabled());
}

TEST_F(Mains, VideoDeviceThroughItsPowerLineControl)
{
    state.kind = CameraKind::DirectShow;
    camera.powerline = 2;
    CCameraLsUvcDlg p(refs());
    p.Init("IDD_CAMERALS");
    EXPECT_EQ(p.checked(), MainsChoice::Ac60);
    EXPECT_TRUE(p.button(MainsChoice::Ac50)->isEnabled());
    camera.clear();
    Click(p, MainsChoice::Dc);
    EXPECT_EQ(camera.changes(), QStringList{"put_PowerlineFrequency(0,2)"});
    // The device changed it by itself: a new video size makes the panel read it again.
    camera.powerline = 1;
    p.OnCameraStateChanged(false, CameraStateFlags::VideoResized);
    EXPECT_EQ(p.checked(), MainsChoice::Ac50);
    // A device without the control: the buttons go off and keep their checks.
    camera.missing << "getRange_PowerlineFrequency";
    p.Refresh();
    EXPECT_FALSE(p.button(MainsChoice::Ac50)->isEnabled());
    EXPECT_EQ(p.checked(), MainsChoice::Ac50);
}

TEST_F(Mains, NetworkCameraByItsParameter)
{
    const struct {
        bool offered;
        uint32_t flags;
        MainsChoice click;
        const char* written; // null: nothing
        bool toldExposure;
    } cases[] = {
        {true, 0x4000, MainsChoice::Ac50, "put_Para(14,1)", true},
        {true, 0x4000, MainsChoice::Dc, "put_Para(14,2)", false},
        {true, 0, MainsChoice::Ac60, "put_Para(14,0)", false},
        {false, 0x4000, MainsChoice::Ac50, nullptr, false},
    };
    for (const auto& c : cases) {
        FakeNetworkCamera net;
        if (c.offered)
            net.Offer(14, 0, 2, 0);
        net.record.flags = c.flags;
        state.kind = CameraKind::Network;
        state.cameraInterface = &net;
        std::memcpy(state.networkInfo.data(), &net.record, sizeof net.record);
        MessageWindow exposure;
        std::vector<intptr_t> told;
        exposure.onMessage(1125, [&](WindowMessage& m) {
            told.push_back(m.lParam);
            return intptr_t(0);
        });
        CCameraLsUvcDlg p(refs());
        p.exposurePanel = exposure.handle();
        p.Init("IDD_CAMERALS");
        EXPECT_EQ(p.button(MainsChoice::Ac50)->isEnabled(), c.offered);
        if (c.offered) {
            EXPECT_EQ(p.checked(), MainsChoice::Ac60);
        }
        net.calls.clear();
        p.button(c.click)->click(); // a disabled button takes no mouse click
        EXPECT_EQ(net.changes(),
                  c.written ? QStringList{QString::fromLatin1(c.written)} : QStringList{});
        QTest::qWait(20);
        EXPECT_EQ(told, c.toldExposure ? std::vector<intptr_t>{2} : std::vector<intptr_t>{});
    }
}

TEST_F(Mains, TheDescriptionWrapsInsideThePanesWidth)
{
    CCameraLsDlg p(refs());
    p.Init("IDD_CAMERALS");
    QWidget* text = p.Control(1104);
    for (int width : {220, 300, 500}) {
        p.resize(width, p.height());
        p.Relayout(); // a hidden panel gets its resize event only when shown
        EXPECT_LT(text->geometry().right(), width) << width;
        EXPECT_GT(text->geometry().right(), width - 30) << width;
    }
}
