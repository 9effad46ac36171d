// The set-up the image-window tests share: English texts, a profile in a temporary folder, the
// view services reset to it (fit zoom 1:1), and an MDI area the windows open in; each test's
// windows are closed and the services cleared after it.
#pragma once

#include "WidgetApp.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <memory>

// A picture whose pixel (x, y) is (x mod 251, y mod 241, 60) in BGR, top row first.
inline cv::Mat ViewTestPattern(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(x % 251), uint8_t(y % 241), 60);
    return m;
}

class ViewWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        store = std::make_unique<RegistryStore>(dir.filePath(QStringLiteral("registry")));
        profile = std::make_unique<RegistryProfile>(*store, QStringLiteral("Software\\T\\T\\T"));
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.profile = profile.get();
        s.fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 1}; };
        area.resize(900, 700);
        area.show();
    }
    void TearDown() override
    {
        area.closeAllSubWindows();
        Drain();
        TheViewServices() = ViewServices{};
    }
    // A frame of that kind in the MDI area, as the main frame makes it; closing deletes it.
    CScopeFrame* OpenFrame(int32_t kind = ViewStill)
    {
        auto* frame = new CScopeFrame(kind);
        QMdiSubWindow* sub = area.addSubWindow(frame);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->resize(820, 640);
        sub->show();
        Drain();
        return frame;
    }
    // A still image window with that file loaded.
    CScopeView* OpenFile(const QString& path)
    {
        CScopeView* view = OpenFrame()->view();
        EXPECT_EQ(view->LoadFile(path), 1);
        return view;
    }
    // The counting tests' picture of dark discs on a light ground.
    static QString DiscsPath()
    {
        return qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/tests/count/data/discs.png");
    }

    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    QMdiArea area;
};
