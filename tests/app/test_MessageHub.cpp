// The main frame's message hub: every heap block that travels with a message is freed once.
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"
#include "app/MessageIds.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

const auto* const kMessageHubApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// Counts its live instances, so a leaked or doubly freed block shows.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

class MessageHub : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void SetUp() override
    {
        Counted::alive = 0;
        MainFrameConfig config;
        config.watchDevices = false;
        config.openDocument = [this](const QString& path) { opened << path; };
        config.refreshDeviceList = [this] { return ++rescans % 2 == 1; };
        config.deviceNames = [] { return QStringList{QStringLiteral("Camera A")}; };
        config.messages = [this](MessageIcon icon, const QString& text) {
            shown << text;
            icons.push_back(icon);
        };
        frame = std::make_unique<CMainFrame>(std::move(config));
    }
    std::unique_ptr<CMainFrame> frame;
    QStringList opened, shown;
    std::vector<MessageIcon> icons;
    int rescans = 0;
};

} // namespace

TEST_F(MessageHub, BlocksAreFreedOnEveryRoad)
{
    const WindowHandle hub = frame->handle();
    // Taken by its handler: the path reaches the document road.
    EXPECT_TRUE(
        PostMessage(hub, Msg::OpenPath, 0, MakeMessageBlock<QString>(QStringLiteral("/a.tif"))));
    // Handlers whose window does not exist yet (live, image results) and a number nobody
    // handles: each frees what it got.
    for (uint32_t message : {Msg::OpenStream, Msg::OpenVideo, Msg::MosaicImage, Msg::EdfResult,
                             Msg::MagnificationChanged, Msg::OverlayPage, uint32_t(4000)})
        EXPECT_TRUE(PostMessage(hub, message, 0, MakeMessageBlock<Counted>()));
    EXPECT_EQ(Counted::alive, 7);
    DrainAppEvents();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_EQ(opened, QStringList{QStringLiteral("/a.tif")});

    // Posted to a frame that is gone before the message runs.
    EXPECT_TRUE(PostMessage(hub, Msg::OpenStream, 0, MakeMessageBlock<Counted>()));
    frame.reset();
    EXPECT_EQ(Counted::alive, 0);
    // Posted after it is gone: refused, and still freed.
    EXPECT_FALSE(PostMessage(hub, Msg::OpenStream, 0, MakeMessageBlock<Counted>()));
    DrainAppEvents();
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(MessageHub, VideoOpenFailureTexts)
{
    const WindowHandle hub = frame->handle();
    const std::pair<uintptr_t, QString> cases[] = {
        {0x80040216u, QStringLiteral("The file was not found.\n/v.avi")},
        {0x8004022Fu, QStringLiteral("The video file format is not supported.\n/v.avi")},
        {0x80040240u, QStringLiteral("The video file format is not supported.\n/v.avi")},
        {0x80040265u, QStringLiteral("The video file format is not supported.\n/v.avi")},
        {0x80004005u, QStringLiteral("The video could not be started.\n/v.avi")},
    };
    for (const auto& [code, text] : cases) {
        shown.clear();
        PostMessage(hub, Msg::VideoOpenFailed, code,
                    MakeMessageBlock<QString>(QStringLiteral("/v.avi")));
        DrainAppEvents();
        EXPECT_EQ(shown, QStringList{text}) << std::hex << code;
    }
}

TEST_F(MessageHub, RescanPostsCameraListOnlyWhenChanged)
{
    const WindowHandle hub = frame->handle();
    PostMessage(hub, Msg::RescanDevices, 0, 0);
    PostMessage(hub, Msg::RescanDevices, 0, 0);
    DrainAppEvents();
    EXPECT_EQ(rescans, 2);
    // The first rescan changed the list: the camera pane's list was refilled once.
    QListWidget* list = frame->pane(PaneId::Camera)->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Camera A"));
}

TEST_F(MessageHub, ChildKindsFollowFramesAndFallBackWhenTheLastCloses)
{
    EXPECT_EQ(frame->statusPaneIds(), (std::vector<uint32_t>{122}));
    QMdiSubWindow* a = frame->OpenChildFrame(new QLabel(QStringLiteral("a")), Msg::KindImage, true);
    ASSERT_NE(a, nullptr);
    DrainAppEvents();
    EXPECT_EQ(frame->childKind(), KindImage);
    EXPECT_EQ(frame->statusPaneIds(),
              (std::vector<uint32_t>{149, 154, 283, 152, 156, 179, 31259, 158}));
    QMdiSubWindow* b =
        frame->OpenChildFrame(new QLabel(QStringLiteral("b")), Msg::KindBrowse, true);
    DrainAppEvents();
    EXPECT_EQ(frame->childKind(), KindBrowse);

    // 1924 names the frame to spare: every other one closes.
    PostMessage(frame->handle(), Msg::CloseImageFrames, CMainFrame::FrameNumber(b), 0);
    DrainAppEvents();
    EXPECT_EQ(frame->mdiArea()->subWindowList(), QList<QMdiSubWindow*>{b});
    b->close();
    DrainAppEvents();
    EXPECT_EQ(frame->childKind(), KindNone);
    EXPECT_EQ(frame->statusPaneIds(), (std::vector<uint32_t>{122}));

    // Closing the program closes the children that have nothing to save, then itself.
    frame->OpenChildFrame(new QLabel(QStringLiteral("c")), Msg::KindImage, true);
    frame->OpenChildFrame(new QLabel(QStringLiteral("d")), Msg::KindBrowse, true);
    EXPECT_TRUE(frame->close());
}

TEST_F(MessageHub, ShowPaneMessage)
{
    frame->show();
    QDockWidget* histogram = frame->pane(PaneId::Histogram);
    ASSERT_NE(histogram, nullptr);
    EXPECT_TRUE(histogram->isHidden()); // first start: out of the way
    PostMessage(frame->handle(), Msg::ShowPane, PaneId::Histogram, 0);
    DrainAppEvents();
    EXPECT_FALSE(histogram->isHidden());
    // An unknown pane id changes nothing.
    PostMessage(frame->handle(), Msg::ShowPane, 9999, 0);
    DrainAppEvents();
    EXPECT_FALSE(histogram->isHidden());

    // A pane shown already changes nothing: the keyboard stays where the user put it (the
    // measurement pane is asked for whenever a click in its list selects a shape).
    frame->OpenChildFrame(new QLabel(QStringLiteral("image")), Msg::KindImage, true);
    frame->activateWindow();
    QDockWidget* measure = frame->pane(535);
    ASSERT_NE(measure, nullptr);
    PostMessage(frame->handle(), Msg::ShowPane, 535, 0);
    DrainAppEvents();
    ASSERT_TRUE(measure->isVisible());
    auto* rows = measure->findChild<QAbstractItemView*>();
    ASSERT_NE(rows, nullptr);
    rows->setFocus();
    DrainAppEvents();
    ASSERT_TRUE(rows->hasFocus());
    PostMessage(frame->handle(), Msg::ShowPane, 535, 0);
    DrainAppEvents();
    EXPECT_TRUE(rows->hasFocus());
}

TEST_F(MessageHub, EdfStatusMessages)
{
    struct Case {
        intptr_t code;
        bool withText;
        const char* text;
        MessageIcon icon;
    };
    const Case cases[] = {
        {-11, false, "At most 512 images can be combined.", MessageIcon::None},
        {-10, false, "This operation needs a 24-bit colour image.", MessageIcon::Information},
        {-9, true, "The images are not all of the same size:\n/b.tif", MessageIcon::None},
        {-8, true, "The file cannot be opened: /b.tif", MessageIcon::Information},
        {-4, false, "The operation was cancelled.", MessageIcon::Exclamation},
        {-3, false, "There is not enough memory for this operation.", MessageIcon::Exclamation},
        {-7, false, "Unknown error", MessageIcon::Exclamation},
        {-1, true, "Unknown error", MessageIcon::Exclamation},
    };
    const WindowHandle hub = frame->handle();
    for (const Case& c : cases) {
        shown.clear();
        icons.clear();
        if (c.withText)
            PostMessage(hub, Msg::EdfStatus, uintptr_t(c.code),
                        MakeMessageBlock<QString>(QStringLiteral("/b.tif")));
        else
            PostMessage(hub, Msg::EdfStatus, uintptr_t(c.code), 0);
        DrainAppEvents();
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.text)}) << c.code;
        ASSERT_EQ(icons.size(), 1u) << c.code;
        EXPECT_EQ(icons[0], c.icon) << c.code;
    }
    // Progress codes show nothing but bring the commands up to date.
    shown.clear();
    frame->command(Cmd::FileOpen)->setEnabled(true);
    PostMessage(hub, Msg::EdfStatus, 40, 0);
    DrainAppEvents();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(frame->command(Cmd::FileOpen)->isEnabled());
    frame->command(Cmd::FileOpen)->setEnabled(true);
    PostMessage(hub, Msg::UpdateCommandUi, 1, 0);
    DrainAppEvents();
    EXPECT_FALSE(frame->command(Cmd::FileOpen)->isEnabled());
    EXPECT_TRUE(frame->command(Cmd::PaneCamera)->isEnabled());
}

TEST_F(MessageHub, CaptureSaveFailure)
{
    // The save's reason, when it had one, follows on a line of its own.
    PostMessage(frame->handle(), Msg::CaptureSaveFailed, 0,
                MakeMessageBlock<QStringList>(
                    QStringList{QStringLiteral("/caps/a.tif"), QStringLiteral("No space left")}));
    PostMessage(frame->handle(), Msg::CaptureSaveFailed, 0,
                MakeMessageBlock<QStringList>(QStringList{QStringLiteral("/caps/b.tif")}));
    DrainAppEvents();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("The file /caps/a.tif could not be saved.\nNo "
                                                 "space left"),
                                  QStringLiteral("The file /caps/b.tif could not be saved.")}));
    ASSERT_EQ(icons.size(), 2u);
    EXPECT_EQ(icons[0], MessageIcon::Exclamation);
}

TEST_F(MessageHub, ModalWindowCancelsModeInEveryWindowInside)
{
    frame->show();
    // Two windows inside the frame (one in an MDI child) count the message; the frame's own
    // hub is not among the receivers.
    auto* content = new QLabel(QStringLiteral("view"));
    auto* inChild = new MessageWindow(content);
    auto* inPane = new MessageWindow(frame->pane(PaneId::Undo));
    int cancelled = 0;
    for (MessageWindow* w : {inChild, inPane})
        w->onMessage(Msg::CancelMode, [&cancelled](WindowMessage&) -> intptr_t {
            ++cancelled;
            return 0;
        });
    frame->OpenChildFrame(content, Msg::KindImage, true);
    DrainAppEvents();
    EXPECT_EQ(cancelled, 0);

    QDialog modal;
    modal.setModal(true);
    modal.show();
    DrainAppEvents();
    EXPECT_EQ(cancelled, 2);
    modal.hide();
    DrainAppEvents();
}
