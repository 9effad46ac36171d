// The status-bar panes of an image window as a user works them with the mouse: a right click
// on the file, zoom and unit panes shows their menus, a double-click on the file and
// resolution panes runs their commands.
#include "app/MainFrame.h"
#include "app/StatusPane.h"
#include "platform/i18n/I18n.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

namespace {

const auto* const kStatusPaneMenusApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The command ids of a menu in order, a popup as the ids of its items in braces, separators
// as 0.
std::vector<uint32_t> PaneMenuIds(const QMenu* menu)
{
    std::vector<uint32_t> ids;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            ids.push_back(0);
        } else if (a->menu()) {
            ids.push_back(1);
            for (uint32_t id : PaneMenuIds(a->menu()))
                ids.push_back(id);
            ids.push_back(2);
        } else {
            ids.push_back(a->data().toUInt());
        }
    }
    return ids;
}

class StatusPaneMenus : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        // No session bus: no file manager answers File Properties.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        MainFrameConfig config;
        config.watchDevices = false;
        config.messages = [](MessageIcon, const QString&) {};
        frame = std::make_unique<CMainFrame>(std::move(config));
        frame->resize(1400, 800);
        frame->show();
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.mainFrame = frame->handle();
        s.messageBox = [](const QString&, uint32_t, QWidget*) { return MsgBox::IdOk; };
        s.lengthUnits = [] {
            return std::vector<ViewLengthUnit>{
                {QStringLiteral("Pixel"), QString(), -1},
                {QStringLiteral("Micron"), QStringLiteral("um"), 1e6}};
        };
        const QString path = dir.filePath(QStringLiteral("cells.png"));
        cv::imwrite(path.toStdString(), cv::Mat(40, 60, CV_8UC3, cv::Scalar(20, 40, 60)));
        image = frame->OnOpenPath(path);
        ASSERT_NE(image, nullptr);
        DrainAppEvents();
    }
    void TearDown() override
    {
        frame.reset();
        DrainAppEvents();
        TheViewServices() = ViewServices{};
    }
    // Right-clicks the pane as a user does and gives the menu that comes up (null: none).
    QMenu* RightClick(uint32_t paneId)
    {
        CStatusPane* pane = frame->statusPane(paneId);
        EXPECT_NE(pane, nullptr) << paneId;
        if (!pane)
            return nullptr;
        QTest::mouseClick(pane, Qt::RightButton, Qt::NoModifier, pane->rect().center());
        DrainAppEvents();
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }

    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    CScopeFrame* image = nullptr;
};

} // namespace

TEST_F(StatusPaneMenus, RightClickShowsTheMenuOfTheFileZoomAndUnitPanes)
{
    // The file pane: the document's commands.
    QMenu* file = RightClick(149);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PaneMenuIds(file), (std::vector<uint32_t>{31190, 31098, 31099, 31100}));
    for (QAction* a : file->actions())
        EXPECT_TRUE(a->isEnabled()) << a->data().toUInt() << " (the image has a file)";
    file->close();
    DrainAppEvents();

    // The zoom pane: the zoom steps and the three fits; a choice zooms the image.
    QMenu* zoom = RightClick(152);
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(PaneMenuIds(zoom),
              (std::vector<uint32_t>{31384, 31385, 31176, 31177, 31178, 31179, 31180, 31181, 31182,
                                     31183, 0, 31185, 31186, 31187}));
    for (QAction* a : zoom->actions())
        if (a->data().toUInt() == ViewCmd::Zoom200)
            a->trigger();
    zoom->close();
    DrainAppEvents();
    EXPECT_DOUBLE_EQ(image->view()->zoom().value(), 2.0);

    // The unit pane: the units in use with the customisation and the angle unit, then the
    // grids and their presets.
    QMenu* unit = RightClick(31259);
    ASSERT_NE(unit, nullptr);
    // (1 and 2 open and close a popup, 0 is a separator.)
    const std::vector<uint32_t> expected = {1,     31162, 0,     31163, 0,     31175, 0,     30233,
                                            2,     0,     31000, 30999, 31001, 31525, 30979, 0,
                                            31522, 1,     30210, 2,     0,     30978};
    EXPECT_EQ(PaneMenuIds(unit), expected);
    const QMenu* units = unit->actions().front()->menu();
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->actions()[2]->text(), QStringLiteral("Micron (um)"));
    unit->close();
    DrainAppEvents();

    // Other panes have no menu.
    EXPECT_EQ(RightClick(154), nullptr);
}

TEST_F(StatusPaneMenus, DoubleClickRunsTheResolutionAndFilePropertiesOfTheImage)
{
    // The resolution pane asks for a pixel scale and gives it to the image.
    int asked = 0;
    TheViewServices().askPixelScale = [&](double, double& chosen, QWidget*) {
        ++asked;
        chosen = 2.5;
        return true;
    };
    CStatusPane* resolution = frame->statusPane(158);
    ASSERT_NE(resolution, nullptr);
    QTest::mouseDClick(resolution, Qt::LeftButton, Qt::NoModifier, resolution->rect().center());
    DrainAppEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(image->view()->saveInfo().resolution, 2.5);

    // The file pane's double-click is File Properties of the image, as its menu item.
    CStatusPane* file = frame->statusPane(149);
    ASSERT_NE(file, nullptr);
    QAction* properties = frame->command(ViewCmd::FileProperties);
    ASSERT_NE(properties, nullptr);
    int ran = 0;
    QObject::connect(properties, &QAction::triggered, [&] { ++ran; });
    QStringList told;
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        told << text;
        return MsgBox::IdOk;
    };
    QTest::mouseDClick(file, Qt::LeftButton, Qt::NoModifier, file->rect().center());
    DrainAppEvents();
    EXPECT_EQ(ran, 1);
    // With no file manager on the desktop (this test's session has no bus), the user still
    // learns what the file is.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Name: cells.png\nFolder: ") +
                                   QDir::toNativeSeparators(dir.path()) +
                                   QStringLiteral("\nSize: ")))
        << told[0].toStdString();
}
