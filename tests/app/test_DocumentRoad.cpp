// The main frame's document road: open or activate, drops, command routing, the zoom box and
// closing modified images.
#include "app/DatabaseWindows.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"
#include "app/MessageIds.h"
#include "measure/layers/Layer.h"
#include "measure/layers/MeasureController.h"
#include "measure/panes/MeasureListModel.h"
#include "measure/panes/MeasurementPane.h"
#include "measure/shapes/Point.h"
#include "measure/table/MeasureListLayout.h"
#include "image/SaveState.h"
#include "multiimage/wnd/CompositeResultNotice.h"
#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/DragSource.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ImageViewList.h"
#include "view/wnd/SaveViews.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <opencv2/imgcodecs.hpp>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <array>

namespace {

const auto* const kDocumentRoadApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class DocumentRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
                  QStringLiteral("en"));
    }
    void make(bool astronomy)
    {
        MainFrameConfig config;
        config.astronomy = astronomy;
        config.watchDevices = false;
        config.messages = [this](MessageIcon, const QString& text) { shown << text; };
        config.liveWindowExists = [this] { return live; };
        frame = std::make_unique<CMainFrame>(std::move(config));
        frame->resize(1000, 700);
        frame->show();
        ViewServices& s = TheViewServices();
        s = ViewServices{};
        s.astronomy = astronomy;
        s.mainFrame = frame->handle();
        s.showZoomPercent = [this](int32_t a, int32_t b) { frame->ShowZoomPercent(a, b); };
        s.messageBox = [this](const QString& text, uint32_t, QWidget*) {
            shown << text;
            return answers.isEmpty() ? MsgBox::IdOk : answers.takeFirst();
        };
    }
    void SetUp() override { make(false); }
    void TearDown() override
    {
        TheSaveViewsDialogs() = SaveViewsDialogs{};
        TheViewServices().messageBox = [](const QString&, uint32_t, QWidget*) {
            return MsgBox::IdNo;
        };
        frame.reset();
        DrainAppEvents();
        TheViewServices() = ViewServices{};
        PromptSaveAnswer = 0;
    }
    QString image(const char* name, int width = 60)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        cv::imwrite(path.toStdString(), cv::Mat(40, width, CV_8UC3, cv::Scalar(20, 40, 60)));
        return path;
    }
    int windows() const
    {
        int n = 0;
        for (QMdiSubWindow* sub : frame->mdiArea()->subWindowList())
            n += sub->isHidden() ? 0 : 1;
        return n;
    }
    void drop(QMimeData* data, bool expectAccepted)
    {
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(frame.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), expectAccepted);
        if (expectAccepted) {
            QDropEvent event(QPointF(50, 50), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(frame.get(), &event);
        }
        delete data;
        DrainAppEvents();
    }
    static QMimeData* Files(const QStringList& paths)
    {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }

    QTemporaryDir dir;
    std::unique_ptr<CMainFrame> frame;
    QStringList shown;
    QList<int> answers;
    bool live = false;
};

} // namespace

TEST_F(DocumentRoad, OpenActivateAndMissingFiles)
{
    const QString a = image("a.png"), b = image("b.png");
    CScopeFrame* first = frame->OnOpenPath(a);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->view()->image(), nullptr);
    CScopeFrame* second = frame->OnOpenPath(b);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(windows(), 2);
    EXPECT_EQ(frame->activeScopeFrame(), second);
    // The same path again activates the first window.
    EXPECT_EQ(frame->OnOpenPath(a), first);
    EXPECT_EQ(frame->activeScopeFrame(), first);
    EXPECT_EQ(windows(), 2);
    // Another letter case names another file: A.PNG opens beside a.png.
    const QString upper = image("A.PNG");
    CScopeFrame* third = frame->OnOpenPath(upper);
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_EQ(windows(), 3);
    // A missing file is reported and nothing opens.
    EXPECT_EQ(frame->OnOpenPath(dir.filePath(QStringLiteral("none.png"))), nullptr);
    EXPECT_EQ(shown.back(), QStringLiteral("The file was not found.\n") +
                                dir.filePath(QStringLiteral("none.png")));
    // A link opens its target.
    const QString link = dir.filePath(QStringLiteral("link.png"));
    ASSERT_TRUE(QFile::link(b, link));
    EXPECT_EQ(frame->OnOpenPath(link), second);
    // The zoom box follows the active view and drives it.
    frame->OnOpenPath(a);
    ASSERT_NE(frame->zoomBox(), nullptr);
    frame->zoomBox()->setEditText(QStringLiteral("250 %"));
    emit frame->zoomBox()->lineEdit()->returnPressed();
    EXPECT_EQ(first->view()->zoom(), (ZoomRatio{2500, 1000}));
    EXPECT_EQ(frame->zoomText(), QStringLiteral("250%"));
}

TEST_F(DocumentRoad, ARefusedAddressIsOneMessageAndLeavesNoWindow)
{
    // The download takes http and https only: an ftp address is refused at once, without a
    // server. The user learns it once, with the reason and the address, and no empty window
    // stays behind.
    const QString url = QStringLiteral("ftp://127.0.0.1:9/a.png");
    frame->OnOpenPath(url);
    DrainAppEvents();
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shown[0],
              QStringLiteral("The file cannot be opened\n%1\n%2")
                  .arg(QString::fromLatin1(curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)), url));
    EXPECT_EQ(windows(), 0);
}

TEST_F(DocumentRoad, OpenUrlTakesWebImagesAndNetworkStreamsOnly)
{
    // A loopback web server on a free port over a folder of its own, ended with the test.
    const QString served = dir.filePath(QStringLiteral("served"));
    const QString downloads = dir.filePath(QStringLiteral("downloads"));
    ASSERT_TRUE(QDir().mkpath(served));
    ASSERT_TRUE(cv::imwrite((served + "/real.png").toStdString(),
                            cv::Mat(20, 30, CV_8UC3, cv::Scalar(1, 2, 3))));
    QFile page(served + "/page.png"); // what a web server answers for a moved picture
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>This picture has moved.</body></html>");
    page.close();
    QProcess server;
    server.setWorkingDirectory(served);
    server.start(QStringLiteral("python3"),
                 {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
                  QStringLiteral("--bind"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(server.waitForStarted(5000));
    int port = 0;
    for (int i = 0; i < 500 && port == 0; ++i) {
        server.waitForReadyRead(20);
        const QByteArray out = server.readAllStandardOutput() + server.readAllStandardError();
        const qsizetype at = out.indexOf("port ");
        if (at >= 0)
            port = out.mid(at + 5).split(' ').value(0).toInt();
    }
    ASSERT_GT(port, 0);
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    // A download that is no image is refused by the view and not left behind.
    frame->OpenAddress(base + "page.png", downloads);
    DrainAppEvents();
    EXPECT_EQ(windows(), 0);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.back().startsWith(i18n_string(QStringLiteral("ids_erropenfile"))))
        << shown.back().toStdString();
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList{});
    // A real picture opens and stays where it was saved.
    frame->OpenAddress(base + "real.png", downloads);
    DrainAppEvents();
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files), QStringList{QStringLiteral("real.png")});

    // Local files and other schemes are refused, saying what is opened; no window comes up.
    for (const char* address : {"file:///etc/passwd", "/etc/passwd", "ftp://host/clip.mp4"}) {
        shown.clear();
        frame->OpenAddress(QString::fromLatin1(address), downloads);
        DrainAppEvents();
        EXPECT_EQ(windows(), 1) << address;
        ASSERT_EQ(shown.size(), 1) << address;
        EXPECT_TRUE(shown.front().startsWith(
            QStringLiteral("Only network addresses are opened here (http, https")))
            << shown.front().toStdString();
    }
    server.kill();
    server.waitForFinished(3000);
}

TEST_F(DocumentRoad, ARecordsImageOpensUnderTheRecordsNameAndStaysOutOfRecentFiles)
{
    QStringList recent;
    TheViewServices().addRecentFile = [&](const QString& p) { recent << p; };
    // The database frame's private copy of a stored "O'Brien.png".
    const QString copy = image("O_Brien.png");
    CScopeView* view =
        OpenRecordImage(frame.get(), copy, QStringLiteral("5f0c"), QStringLiteral("O'Brien.png"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame()->windowTitle(), QStringLiteral("*O'Brien.png"));
    EXPECT_EQ(view->DatabaseBlobId(), QStringLiteral("5f0c"));
    EXPECT_TRUE(recent.isEmpty());
    // The path pane and the path commands name the record, never our private copy.
    EXPECT_EQ(view->StatusPaneText(149), QStringLiteral("O'Brien.png"));
    for (const uint32_t id :
         {ViewCmd::CopyFullPath, ViewCmd::OpenContainingFolder, ViewCmd::FileProperties})
        EXPECT_EQ(view->OnUpdateCommand(id), std::optional<bool>(false)) << id;
    EXPECT_TRUE(view->DocumentFilePath().isEmpty());
    // Files the user opens still go to the list.
    ASSERT_NE(frame->OnOpenPath(image("plain.png")), nullptr);
    EXPECT_EQ(recent, QStringList{dir.filePath(QStringLiteral("plain.png"))});
    // A copy that is no image opens nothing.
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("image of O'Brien");
    f.close();
    EXPECT_EQ(OpenRecordImage(frame.get(), broken, QStringLiteral("77aa"), QStringLiteral("x.png")),
              nullptr);
    DrainAppEvents();
    EXPECT_EQ(windows(), 2);
}

TEST_F(DocumentRoad, DropsOpenImagesAndRefuseWhatTheEditionDoesNot)
{
    const QString png = image("d.png");
    const QString ser = dir.filePath(QStringLiteral("run.ser"));
    const QString avi = dir.filePath(QStringLiteral("clip.avi"));
    const QString txt = dir.filePath(QStringLiteral("notes.txt"));

    drop(Files({txt}), false);
    drop(Files({ser}), false); // the microscope edition has no SER windows
    live = true;
    drop(Files({avi}), false); // no video file while a live window exists
    live = false;
    drop(Files({png, avi, png, txt}), true);
    EXPECT_EQ(windows(), 1);
    ASSERT_NE(frame->activeScopeFrame(), nullptr);
    EXPECT_EQ(frame->activeScopeFrame()->view()->documentPath(), png);

    // A dropped bitmap opens as a new unnamed image.
    PackedDibPtr block = AllocateDib(30, 20, 24);
    drop(MakeImageMimeData(block.get()), true);
    EXPECT_EQ(windows(), 2);
    EXPECT_EQ(frame->activeScopeFrame()->view()->imageSize(), QSize(30, 20));
    EXPECT_FALSE(frame->activeScopeFrame()->view()->hasFile());

    // The program's capture format from outside the program is refused.
    auto* foreign = new QMimeData;
    foreign->setData(QStringLiteral("{C78DE6ED-FB98-41ee-B8B9-6B88E12B65FD}"),
                     QByteArray(16, '\x01'));
    drop(foreign, false);

    // The astronomy edition takes SER files.
    make(true);
    drop(Files({ser}), true);
}

// A file whose name is not text opens by its bytes (from a path or a drop), is found again when
// opened twice, shows U+FFFD for those bytes in its title, and a missing one is told as such.
TEST_F(DocumentRoad, NamesThatAreNotTextOpenByTheirBytes)
{
    const QByteArray folder = EncodeFileNameQt(dir.path());
    const QByteArray bytes = folder + "/bad\xff\xfename.png";
    ASSERT_TRUE(cv::imwrite(bytes.toStdString(), cv::Mat(40, 70, CV_8UC3, cv::Scalar(1, 2, 3))));
    const QString odd = DecodeFileNameQt(bytes);

    CScopeFrame* opened = frame->OnOpenPath(odd);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->view()->image(), nullptr);
    EXPECT_EQ(opened->view()->imageSize(), QSize(70, 40));
    EXPECT_EQ(opened->view()->documentPath(), odd);
    EXPECT_EQ(opened->windowTitle(), QStringLiteral("bad\uFFFD\uFFFDname.png"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(frame->OnOpenPath(odd), opened);
    EXPECT_EQ(windows(), 1);

    // Dropped from a file manager: the uri-list names the bytes.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/uri-list"), "file://" + bytes.toPercentEncoding("/") + "\r\n");
    opened->CloseFrame();
    DrainAppEvents();
    ASSERT_EQ(windows(), 0);
    drop(data, true);
    EXPECT_EQ(windows(), 1);
    ASSERT_NE(frame->activeScopeFrame(), nullptr);
    EXPECT_EQ(frame->activeScopeFrame()->view()->documentPath(), odd);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();

    // The same name with U+FFFD in place of its odd bytes is another, missing file.
    EXPECT_EQ(frame->OnOpenPath(ShownFileName(odd)), nullptr);
    EXPECT_EQ(shown.back(), QStringLiteral("The file was not found.\n") + ShownFileName(odd));
}

TEST_F(DocumentRoad, CommandsGoToTheActiveView)
{
    const QString path = image("c.png");
    CScopeFrame* opened = frame->OnOpenPath(path);
    ASSERT_NE(opened, nullptr);
    frame->UpdateCommandUi();
    EXPECT_FALSE(frame->command(Cmd::FileSave)->isEnabled());
    EXPECT_TRUE(frame->command(Cmd::FileSaveAs)->isEnabled());
    opened->view()->OnPixelsEdited(false);
    frame->UpdateCommandUi();
    EXPECT_TRUE(frame->command(Cmd::FileSave)->isEnabled());
    frame->command(Cmd::FileSave)->trigger();
    EXPECT_FALSE(opened->view()->NeedsSaving());
    frame->UpdateCommandUi();
    EXPECT_FALSE(frame->command(Cmd::FileSave)->isEnabled());
    // Zoom commands of the View menu.
    frame->command(30779)->trigger(); // best fit
    const ZoomRatio fit = opened->view()->zoom();
    frame->command(30981)->trigger(); // zoom in
    EXPECT_TRUE(ZoomLess(fit, opened->view()->zoom()));
}

TEST_F(DocumentRoad, ClosingAsksOnceAboutSeveralModifiedImages)
{
    std::vector<QString> paths;
    for (const char* name : {"m1.png", "m2.png", "clean.png"})
        paths.push_back(image(name));
    std::vector<CScopeFrame*> frames;
    for (const QString& p : paths)
        frames.push_back(frame->OnOpenPath(p));
    frames[0]->view()->OnPixelsEdited(false);
    frames[1]->view()->OnPixelsEdited(false);

    // Cancel: the clean one closes, the modified ones stay and the program keeps running.
    int prompts = 0;
    TheSaveViewsDialogs().prompt = [&] {
        ++prompts;
        PromptSaveAnswer = 3;
        return true;
    };
    QCloseEvent close;
    QApplication::sendEvent(frame.get(), &close);
    DrainAppEvents();
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(windows(), 2);
    EXPECT_EQ(PromptSaveAnswer, 0);

    // Yes to All: both are saved without further questions and closed.
    TheSaveViewsDialogs().prompt = [&] {
        ++prompts;
        PromptSaveAnswer = 4;
        return true;
    };
    shown.clear();
    frame->CloseImageFrames(nullptr);
    DrainAppEvents();
    EXPECT_EQ(windows(), 0);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(prompts, 2);

    // One modified image: its own question only, once.
    CScopeFrame* one = frame->OnOpenPath(paths[0]);
    frame->OnOpenPath(paths[2]);
    one->view()->OnPixelsEdited(false);
    answers = {MsgBox::IdNo};
    frame->CloseImageFrames(nullptr);
    DrainAppEvents();
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(shown, QStringList{i18n_string(QStringLiteral("ids_saveimage"))});
    EXPECT_EQ(windows(), 0);
}

TEST_F(DocumentRoad, CloseTemporaryImagesClosesUnsavedCaptures)
{
    CScopeFrame* capture = frame->OpenImageFrame(ViewStill, true);
    ShowImageInView(capture->view(), AllocateDib(10, 10, 24), {}, 1, 1, QString(), nullptr, true,
                    0);
    CScopeFrame* result = frame->OpenImageFrame(ViewStill, true);
    ShowImageInView(result->view(), AllocateDib(10, 10, 24), {}, 1, 1, QString(), nullptr, false,
                    0);
    frame->UpdateCommandUi();
    EXPECT_TRUE(frame->command(Cmd::CloseTemporary)->isEnabled());
    answers = {MsgBox::IdNo};
    frame->CloseTemporaryImages();
    DrainAppEvents();
    EXPECT_EQ(windows(), 1);
    EXPECT_EQ(frame->activeScopeFrame(), result);
    frame->UpdateCommandUi();
    EXPECT_FALSE(frame->command(Cmd::CloseTemporary)->isEnabled());
}

// The colour composite's result window: every new result marks it modified (so it can be saved
// again), and after the composite's full Reset it is an ordinary image that the next
// composition leaves alone.
TEST_F(DocumentRoad, CompositeResultWindowIsModifiedByEveryResultAndLetGoByReset)
{
    PackedDibPtr result = AllocateDib(6, 4, 24);
    const auto fill = [&](uint8_t b, uint8_t g, uint8_t r) {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                uint8_t* p = DibStoredRow(result.get(), y) + x * 3;
                p[0] = b, p[1] = g, p[2] = r;
            }
    };
    const auto firstPixel = [](const CScopeView* view) {
        const uint8_t* p = DibStoredRow(view->image(), 0);
        return std::array<uint8_t, 3>{p[0], p[1], p[2]};
    };
    CompositeResultNotice notice;
    notice.result = result.get();
    fill(0, 0, 200); // red
    SendMessage(frame->handle(), CompositeMsg::Result, uintptr_t(&notice), 0);
    DrainAppEvents();
    auto* first = dynamic_cast<CScopeView*>(notice.resultView.data());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(windows(), 1);
    EXPECT_TRUE(first->hasFlag(ViewFlag::ImageModified));
    // Saved: then a moved slider sends a new result into the same window.
    first->SetModified(false, false);
    fill(0, 200, 0); // green
    SendMessage(frame->handle(), CompositeMsg::Result, uintptr_t(&notice), 0);
    DrainAppEvents();
    EXPECT_EQ(firstPixel(first), (std::array<uint8_t, 3>{0, 200, 0}));
    EXPECT_TRUE(first->hasFlag(ViewFlag::ImageModified));
    EXPECT_TRUE(frame->CommandEnabled(ViewCmd::FileSave));
    // Saved again, then the full Reset lets the window go.
    first->SetModified(false, false);
    SendMessage(frame->handle(), CompositeMsg::Result, uintptr_t(&notice), 1);
    DrainAppEvents();
    EXPECT_EQ(notice.resultView.data(), nullptr);
    EXPECT_FALSE(first->fileLocked());
    // The next composition opens a window of its own; the saved one keeps its picture.
    fill(200, 0, 0); // blue
    SendMessage(frame->handle(), CompositeMsg::Result, uintptr_t(&notice), 0);
    DrainAppEvents();
    EXPECT_EQ(windows(), 2);
    ASSERT_NE(notice.resultView.data(), nullptr);
    EXPECT_NE(notice.resultView.data(), first);
    EXPECT_EQ(firstPixel(first), (std::array<uint8_t, 3>{0, 200, 0}));
    EXPECT_FALSE(first->hasFlag(ViewFlag::ImageModified));
    // Closing releases every window the composite held.
    SendMessage(frame->handle(), CompositeMsg::Result, uintptr_t(&notice), 2);
}

// Edit's Copy is Ctrl+C's menu item: with the focus in the measurement list it copies the list's
// rows, all of them when none is selected, as the key does there, and so it is not a disabled
// item that keeps the menu open and swallows the next click.
TEST_F(DocumentRoad, EditCopyWithTheFocusInTheMeasurementListCopiesItsRows)
{
    const MeasureListLayout layout = LiveListLayout();
    for (int32_t i = 2; i < kListSlots; ++i)
        LiveListLayout().visible[size_t(i)] = 0;
    LiveListLayout().visible[0] = LiveListLayout().visible[1] = 1;
    MeasureController controller{WindowHandle{}, nullptr};
    CLayer* layer = controller.AddLayer();
    for (const char* name : {"Apple", "Pear"})
        layer->AddShape(std::make_unique<Point>(POINT{1, 1}))
            ->SetStoredName(QString::fromLatin1(name));
    SetActiveMeasureController(&controller);
    CMeasurementPane* pane = MeasurementPane();
    ASSERT_NE(pane, nullptr);
    CMeasureList* list = pane->list();
    list->InsertColumns();
    list->ResetItems();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    list->setFocus();
    ASSERT_TRUE(list->hasFocus());

    frame->UpdateCommandUi();
    QAction* copy = frame->command(ViewCmd::EditCopy);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("before"));
    copy->trigger();
    DrainAppEvents();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\tApple\r\n2\tPear"));

    // The focus elsewhere with no image open: Copy is not the list's.
    frame->zoomBox()->setFocus();
    frame->UpdateCommandUi();
    EXPECT_FALSE(copy->isEnabled());

    SetActiveMeasureController(nullptr);
    LiveListLayout() = layout;
}
