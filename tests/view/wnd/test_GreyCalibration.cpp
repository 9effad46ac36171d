// Grey calibration on an image window: the command turns the grey box on and off, the box
// shows the mean grey of its pixels (checked against OpenCV) and is drawn only while on.
#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "ViewWindowTest.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

namespace {

const auto* const kGreyCalibrationApp = ::testing::AddGlobalTestEnvironment(new WidgetApp);

class GreyCalibrationTest : public ViewWindowTest {
protected:
    CScopeView* Open(const cv::Mat& picture, const char* name)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(cv::imwrite(path.toStdString(), picture));
        CScopeView* view = OpenFile(path);
        view->ZoomTo(100);
        return view;
    }

};

// Pixel (x, y) is (blue x, green 2y, red 90): no pixel is the box's grey.
cv::Mat Ramp(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x), uint8_t(2 * y), 90);
    return m;
}

} // namespace

TEST_F(GreyCalibrationTest, TheCommandShowsTheMeanGreyOfTheMiddleThirdAndDrawsTheBox)
{
    const cv::Mat picture = Ramp(120, 81);
    CScopeView* view = Open(picture, "ramp.png");
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::GreyCalibration), true);
    QString text;
    EXPECT_FALSE(view->greyCalibrationOn());

    ASSERT_TRUE(view->OnCommand(ViewCmd::GreyCalibration));
    ASSERT_TRUE(view->greyCalibrationOn());
    ASSERT_TRUE(view->FormatGreyCalibration(text));
    // The middle third of 120 x 81: columns 40..79, rows 27..53.
    const cv::Scalar m = cv::mean(picture(cv::Rect(40, 27, 40, 27)));
    const double grey = std::round(10.0 * (0.299 * m[2] + 0.587 * m[1] + 0.114 * m[0])) / 10.0;
    EXPECT_EQ(text, QStringLiteral("Grey Scale (Average: %1)").arg(grey, 0, 'f', 1));

    // The box's left edge is grey on screen while the tool is on, and gone afterwards.
    const QPoint edge = view->transform().origin + QPoint(40, 40);
    Drain();
    EXPECT_EQ(QColor(view->viewport()->grab().toImage().pixel(edge)), QColor(128, 128, 128));
    ASSERT_TRUE(view->OnCommand(ViewCmd::GreyCalibration));
    EXPECT_FALSE(view->greyCalibrationOn());
    Drain();
    EXPECT_NE(QColor(view->viewport()->grab().toImage().pixel(edge)), QColor(128, 128, 128));
    EXPECT_EQ(view->OnUpdateCommand(ViewCmd::GreyCalibration), true);
}

namespace {

void SendMouse(QWidget* target, QEvent::Type type, const QPoint& at, Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), Qt::LeftButton, held,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void Drag(QWidget* port, const QPoint& from, const QPoint& by)
{
    SendMouse(port, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, from + by / 2, Qt::LeftButton);
    SendMouse(port, QEvent::MouseMove, from + by, Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
}

} // namespace

TEST_F(GreyCalibrationTest, TheBoxIsMovedAndResizedWithTheMouseAndMeasuresWhereItIs)
{
    const cv::Mat picture = Ramp(120, 81);
    CScopeView* view = Open(picture, "ramp.png");
    view->ZoomTo(200);
    Drain();
    ASSERT_TRUE(view->OnCommand(ViewCmd::GreyCalibration));
    QWidget* port = view->viewport();
    const QPoint origin = view->transform().origin;
    RegionRect r;
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::GreyCalibration, r));
    ASSERT_EQ(r, (RegionRect{40, 27, 80, 54}));

    // At 200 % a drag of (20, 10) window pixels moves the box by (10, 5) image pixels.
    Drag(port, origin + QPoint(120, 80), QPoint(20, 10));
    EXPECT_EQ(view->grabbedRegion(), -1);
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::GreyCalibration, r));
    EXPECT_EQ(r, (RegionRect{50, 32, 90, 59}));
    QString text;
    ASSERT_TRUE(view->FormatGreyCalibration(text));
    const cv::Scalar m = cv::mean(picture(cv::Rect(50, 32, 40, 27)));
    const double grey = std::round(10.0 * (0.299 * m[2] + 0.587 * m[1] + 0.114 * m[0])) / 10.0;
    EXPECT_EQ(text, QStringLiteral("Grey Scale (Average: %1)").arg(grey, 0, 'f', 1));

    // The bottom-right handle pulled far beyond the picture stops at its edges.
    Drag(port, origin + QPoint(180, 118), QPoint(400, 300));
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::GreyCalibration, r));
    EXPECT_EQ(r, (RegionRect{50, 32, 120, 81}));
    // The right edge pulled past the left one (90 image pixels left, in two steps) swaps the
    // two.
    Drag(port, origin + QPoint(240, 113), QPoint(-180, 0));
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::GreyCalibration, r));
    EXPECT_EQ(r, (RegionRect{30, 32, 50, 81}));

    // Switched off, the box is not there to grab.
    ASSERT_TRUE(view->OnCommand(ViewCmd::GreyCalibration));
    Drag(port, origin + QPoint(80, 113), QPoint(20, 10));
    ASSERT_TRUE(view->GetRegionRect(CameraRegion::GreyCalibration, r));
    EXPECT_EQ(r, (RegionRect{30, 32, 50, 81}));
}
