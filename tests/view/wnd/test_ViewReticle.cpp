// The reticle of the live view: its commands, where it lands, and its pixels in the view's own
// paint path. Expected positions and pixels are worked out by hand below.
#include "video/LiveVideoGeometry.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include "WidgetApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <memory>

namespace {

const auto* const kViewReticleApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

// A live view that behaves as if a camera were delivering frames (no picture is painted).
class CameraLiveView : public CScopeView {
public:
    explicit CameraLiveView(int32_t kind = ViewLive) : CScopeView(nullptr, kind) {}
    bool HasImage() const override { return true; }
};

class ReticleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TheViewServices() = ViewServices{};
        LiveVideoGeometry& g = TheLiveGeometry();
        ResetLiveGeometry(g);
        SetLiveVideoSize(g, 640, 480, 0, 0);
        SetLiveRoiGeometry(g, 0, 0, 640, 480);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(800, 600);
        view.show();
        // Half size: 320 x 240 centred in 800 x 600, so the image rectangle starts at (240, 180)
        // and the client centre (400, 300) is live pixel (320, 240).
        view.SetZoomRatio(2, 1, true);
    }
    void TearDown() override
    {
        TheViewServices() = ViewServices{};
        ResetLiveGeometry(TheLiveGeometry());
    }
    QImage Render()
    {
        QImage image(view.viewport()->size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        view.viewport()->render(&image);
        return image;
    }
    CameraLiveView view;
};

bool Is(const QImage& image, int x, int y, const QColor& colour)
{
    return image.pixel(x, y) == colour.rgb();
}

} // namespace

TEST_F(ReticleTest, CrosshairsToggleOnAndOffAndDrawAroundTheCentre)
{
    ASSERT_EQ(view.viewport()->size(), QSize(800, 600));
    EXPECT_EQ(view.OnUpdateCommand(ViewCmd::ReticleCrosshairs), std::optional<bool>(true));
    EXPECT_EQ(view.OnCheckCommand(ViewCmd::ReticleCrosshairs), std::optional<bool>(false));

    ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCrosshairs));
    EXPECT_EQ(view.reticleStyle(), ReticleCrosshairs);
    EXPECT_EQ(view.mouseMode(), MouseReticleCrosshairs);
    EXPECT_EQ(view.reticlePosition(), QPoint(320, 240));
    EXPECT_EQ(view.OnCheckCommand(ViewCmd::ReticleCrosshairs), std::optional<bool>(true));
    EXPECT_EQ(view.OnCheckCommand(ViewCmd::ReticleCircle), std::optional<bool>(false));

    // On screen the point is (400, 300); strokes at x 397 and 403 on that row, and at the top
    // of the image rectangle (y 180): 397 - 120 = 277 and 403 + 120 = 523.
    QImage image = Render();
    EXPECT_TRUE(Is(image, 397, 300, Qt::red));
    EXPECT_TRUE(Is(image, 403, 300, Qt::red));
    EXPECT_FALSE(Is(image, 400, 300, Qt::red));
    EXPECT_TRUE(Is(image, 277, 180, Qt::red));
    EXPECT_TRUE(Is(image, 523, 180, Qt::red));
    EXPECT_FALSE(Is(image, 276, 179, Qt::red));

    // The same command again switches it off.
    ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCrosshairs));
    EXPECT_EQ(view.reticleStyle(), ReticleNone);
    EXPECT_EQ(view.mouseMode(), MouseTrack);
    image = Render();
    EXPECT_FALSE(Is(image, 397, 300, Qt::red));
    EXPECT_FALSE(Is(image, 277, 180, Qt::red));
}

TEST_F(ReticleTest, SwitchingStyleKeepsAValidPositionAndResetsOneOutside)
{
    TheViewServices().astronomy = true;
    ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCrosshairs));
    // A click at (500, 350) is live pixel ((500 - 240) x 2, (350 - 180) x 2) = (520, 340).
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(500, 350));
    EXPECT_EQ(view.reticlePosition(), QPoint(520, 340));

    ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCircle));
    EXPECT_EQ(view.reticleStyle(), ReticleCircle);
    EXPECT_EQ(view.mouseMode(), MouseReticleCircle);
    EXPECT_EQ(view.reticlePosition(), QPoint(520, 340));
    // Circle target on screen at (500, 350): arms of W/4 = 80 (420 .. 579) and H/4 = 60
    // (290 .. 409).
    QImage image = Render();
    EXPECT_TRUE(Is(image, 420, 350, Qt::red));
    EXPECT_TRUE(Is(image, 579, 350, Qt::red));
    EXPECT_FALSE(Is(image, 419, 350, Qt::red));
    EXPECT_FALSE(Is(image, 580, 350, Qt::red));
    EXPECT_TRUE(Is(image, 500, 290, Qt::red));
    EXPECT_FALSE(Is(image, 500, 410, Qt::red));

    // The camera now sends 400 x 300: (520, 340) lies outside, so the next style starts at the
    // point under the client centre: image rectangle 200 x 150 at (300, 225), centre pixel
    // ((400 - 300) x 2, (300 - 225) x 2) = (200, 150).
    SetLiveVideoSize(TheLiveGeometry(), 400, 300, 0, 0);
    SetLiveRoiGeometry(TheLiveGeometry(), 0, 0, 400, 300);
    ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCircleHole));
    EXPECT_EQ(view.reticlePosition(), QPoint(200, 150));
    // Hole target at (400, 300) with g = 3: the row is dark from 397 to 403.
    image = Render();
    EXPECT_TRUE(Is(image, 396, 300, Qt::red));
    EXPECT_FALSE(Is(image, 397, 300, Qt::red));
    EXPECT_FALSE(Is(image, 400, 300, Qt::red));
    EXPECT_TRUE(Is(image, 403, 300, Qt::red));
}

TEST_F(ReticleTest, CentreMovesTheReticleToTheClientCentre)
{
    TheViewServices().astronomy = true;
    ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCircle));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(view.reticlePosition(), QPoint(120, 40));
    EXPECT_EQ(view.OnUpdateCommand(ViewCmd::ReticleCentre), std::optional<bool>(true));
    EXPECT_EQ(view.OnCheckCommand(ViewCmd::ReticleCentre), std::optional<bool>(false));
    ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCentre));
    EXPECT_EQ(view.reticlePosition(), QPoint(320, 240));
    EXPECT_EQ(view.mouseMode(), MouseReticleCircle);
}

TEST_F(ReticleTest, ColourComesFromSettingsOnlyInTheAstronomyEdition)
{
    const struct {
        bool astronomy;
        QColor expected;
    } cases[] = {{false, Qt::red}, {true, QColor(0, 0, 255)}};
    for (const auto& c : cases) {
        TheViewServices().astronomy = c.astronomy;
        TheViewServices().reticleColour = 0x00FF0000; // blue as a COLORREF
        ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCircle));
        EXPECT_TRUE(Is(Render(), 420, 300, c.expected)) << c.astronomy;
        ASSERT_TRUE(view.OnCommand(ViewCmd::ReticleCircle)); // off again
    }
}

TEST(ReticleCommands, OnlyLiveViewsTakeThem)
{
    TheViewServices() = ViewServices{};
    for (const int32_t kind : {ViewStill, ViewPlayback, ViewSer}) {
        CameraLiveView view(kind);
        for (const uint32_t id : {ViewCmd::ReticleCrosshairs, ViewCmd::ReticleCircle,
                                  ViewCmd::ReticleCircleHole, ViewCmd::ReticleCentre}) {
            EXPECT_EQ(view.OnUpdateCommand(id), std::optional<bool>(false)) << kind << " " << id;
            EXPECT_FALSE(view.OnCommand(id));
        }
        EXPECT_EQ(view.reticleStyle(), ReticleNone);
    }
}
