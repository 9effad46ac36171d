// The set-up the image-window tests share: English texts, a profile in a temporary folder, the
// view services reset to it (fit zoom 1:1), and an MDI area the windows open in; each test's
// windows are closed and the services cleared after it.
#pragma once

#include "WidgetApp.h"

#include "platform/i18n/I18n.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/RegistryStore.h"
#include "view/ViewServices.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QTemporaryDir>

#include <memory>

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

    QTemporaryDir dir;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<RegistryProfile> profile;
    QMdiArea area;
};
