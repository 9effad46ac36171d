// Files that reach the running program from outside it: names that are not text on the command
// line and handed over by a later start, damaged files handed over one at a time, hostile
// pictures pasted from the clipboard; and SIGTERM ending the program as File > Exit does (a
// suite of its own: the signal's handler is the whole process's).
#include "app/MainFrame.h"
#include "app/ProgramPaths.h"
#include "app/ScopeApp.h"
#include "app/SingleInstance.h"
#include "platform/win/FileNameText.h"
#include "tests/HostilePictures.h"
#include "tests/RealTimeSlack.h"
#include "view/ViewCommands.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "ProgramInstallation.h"
#include "QtAppEnvironment.h"
#include "fixtures/AppEvents.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const auto* const kOutsideRoadsApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

class OutsideFilesRoad : public ::testing::Test {
protected:
    void TearDown() override { Drain(); }
};

class TerminateSignalRoad : public ::testing::Test {
protected:
    void TearDown() override { Drain(); }
};

} // namespace

// Files whose names are not text, named on the command line of the first start and of a later
// one (by a relative name), open by their bytes in the running program.
TEST_F(OutsideFilesRoad, CommandLineAndHandOverTakeNamesThatAreNotText)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QByteArray folder = EncodeFileNameQt(install.bin);
    QStringList odd;
    for (const char* name : {"/first\xff\xfe.png", "/second\xe9.png"}) {
        const QByteArray bytes = folder + name;
        ASSERT_TRUE(cv::imwrite(bytes.toStdString(), cv::Mat(30, 40, CV_8UC3, cv::Scalar(9, 9, 9))));
        odd << DecodeFileNameQt(bytes);
    }
    QStringList shown;
    StartOptions options = install.options(&shown);
    options.arguments = {odd[0]};
    CScopeApp app(std::move(options));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(app.mainFrame()->activeScopeFrame(), nullptr);
    EXPECT_EQ(app.mainFrame()->activeScopeFrame()->view()->documentPath(), odd[0]);

    // A later start in that folder names the second file by its bare name.
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(folder.constData()), 0);
    {
        StartOptions second = install.options(&shown);
        second.arguments = {DecodeFileNameQt(QByteArrayView("second\xe9.png"))};
        CScopeApp again(std::move(second));
        EXPECT_EQ(again.InitInstance(), StartResult::Exit);
    }
    ASSERT_EQ(::chdir(saved), 0);
    QDeadlineTimer deadline(10000);
    while (app.mainFrame()->activeScopeFrame()->view()->documentPath() != odd[1] &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(app.mainFrame()->activeScopeFrame()->view()->documentPath(), odd[1]);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// Damaged files handed over one at a time, each message answered by Return as it comes: every
// one of them is told (also a copy of one told before), and a good file after them opens.
TEST_F(OutsideFilesRoad, DamagedFilesHandedOverOneAtATimeAreEachTold)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList files;
    std::mt19937 random(91);
    const char* const kinds[] = {"png", "jpg", "bmp", "tif"};
    for (int k = 0; k < 12; ++k) {
        const QString path = install.bin + QStringLiteral("/damaged%1.%2").arg(k).arg(kinds[k % 4]);
        QByteArray bytes(700 + 37 * k, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random() & 0xFF);
        if (k % 4 == 2)
            bytes.replace(0, 2, "BM");
        Write(path, bytes);
        files << path;
    }
    ASSERT_TRUE(QFile::copy(files[0], install.bin + QStringLiteral("/copy of damaged0.png")));
    files << install.bin + QStringLiteral("/copy of damaged0.png");
    const QString good = install.bin + QStringLiteral("/good.png");
    ASSERT_TRUE(cv::imwrite(good.toStdString(), cv::Mat(30, 40, CV_8UC3, cv::Scalar(1, 2, 3))));

    QStringList shown;
    StartOptions options = install.options(&shown);
    const MessageSink boxes = MessageBoxSink();
    options.messages = [&shown, boxes](MessageIcon icon, const QString& text) {
        shown << text;
        boxes(icon, text);
    };
    CScopeApp app(std::move(options));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    const QString name = SingleInstanceName(app.identity().product);
    // Each box is answered by Return as soon as it is up, from inside its own event loop.
    int answered = 0;
    QPointer<QMessageBox> last;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last)
            return;
        last = box;
        ++answered;
        QTest::keyClick(box, Qt::Key_Return);
    });
    answerer.start(20);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const qsizetype before = shown.size();
        const int answeredBefore = answered;
        std::atomic<bool> taken{false};
        std::thread later([&] { taken = HandOverToRunningInstance(name, file, 5000); });
        QDeadlineTimer deadline(5000 * ORB_REAL_TIME_SLACK);
        while ((answered == answeredBefore || QApplication::activeModalWidget()) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        later.join();
        EXPECT_TRUE(taken.load());
        ASSERT_EQ(answered, answeredBefore + 1) << "nothing said";
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_TRUE(shown.back().endsWith(file)) << shown.back().toStdString();
        // Nothing stays open for it.
        deadline = QDeadlineTimer(5000 * ORB_REAL_TIME_SLACK);
        while (app.mainFrame()->activeScopeFrame() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(app.mainFrame()->activeScopeFrame(), nullptr);
    }
    std::thread final([&] { HandOverToRunningInstance(name, good, 5000); });
    QDeadlineTimer deadline(10000 * ORB_REAL_TIME_SLACK);
    while (!app.mainFrame()->activeScopeFrame() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    final.join();
    ASSERT_NE(app.mainFrame()->activeScopeFrame(), nullptr);
    EXPECT_EQ(app.mainFrame()->activeScopeFrame()->view()->documentPath(), good);
    EXPECT_TRUE(app.mainFrame()->close());
    app.ExitInstance();
}

// Pictures on the clipboard whose headers claim 20000 x 20000 pixels over a few kilobytes are
// refused with the message File > Open gives for the same bytes in a file (without the file's
// path); a valid picture pastes into a new window.
TEST_F(OutsideFilesRoad, HostilePicturesPastedAreToldAsOpenTellsThem)
{
    Installation install;
    install.writeOem({}, UniqueProduct() + " pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    CMainFrame* frame = app.mainFrame();
    const struct {
        const char* type;
        const char* name;
        hostile::Bytes bytes;
    } cases[] = {
        {"image/png", "huge.png", hostile::HostilePng()},
        {"image/bmp", "huge.bmp", hostile::HostileRleBmp()},
        {"image/jpeg", "huge.jpg", hostile::HostileJpeg()},
        {"image/tiff", "huge.tif", hostile::HostileTiff(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QByteArray bytes(reinterpret_cast<const char*>(c.bytes.data()), qsizetype(c.bytes.size()));
        // What File > Open says of these bytes.
        const QString file = install.bin + QLatin1Char('/') + QLatin1String(c.name);
        Write(file, bytes);
        shown.clear();
        frame->OnOpenPath(file); // its window closes once the message is answered
        DrainAppEvents();
        ASSERT_EQ(shown.size(), 1);
        const QString opened = shown.front();
        ASSERT_TRUE(opened.endsWith(QLatin1Char('\n') + file)) << opened.toStdString();

        auto* data = new QMimeData;
        data->setData(QLatin1String(c.type), bytes);
        QGuiApplication::clipboard()->setMimeData(data);
        shown.clear();
        app.OnPasteAsNewFile();
        DrainAppEvents();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.front(), opened.chopped(file.size() + 1));
        EXPECT_EQ(frame->activeScopeFrame(), nullptr);
    }
    // A valid picture opens as a new unnamed image.
    std::vector<uchar> png;
    ASSERT_TRUE(cv::imencode(".png", cv::Mat(20, 30, CV_8UC3, cv::Scalar(5, 6, 7)), png));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"),
                  QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
    QGuiApplication::clipboard()->setMimeData(data);
    shown.clear();
    app.OnPasteAsNewFile();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    ASSERT_NE(frame->activeScopeFrame(), nullptr);
    EXPECT_EQ(frame->activeScopeFrame()->view()->imageSize(), QSize(30, 20));
    frame->activeScopeFrame()->view()->SetFlag(ViewFlag::ImageModified, false);
    EXPECT_TRUE(frame->close());
    app.ExitInstance();
}

// SIGTERM (a session ending) ends the program as File > Exit does: never under a message that
// waits for its answer, never without the question about a modified image (Cancel keeps the
// program), and with its exit steps; a start removes what an instance ended by force left.
TEST_F(TerminateSignalRoad, TerminateSignalEndsTheProgramAsExitDoes)
{
    Installation install;
    const QByteArray product = UniqueProductName();
    install.writeOem({}, "app=\"" + product + "\" pelmora=\"FakeSdkCameras\" varnest=\"FakeVarnest\"");
    const QString productName = QString::fromLatin1(product);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString stale = ProcessTempFolder(productName, child);
    ASSERT_TRUE(QDir().mkpath(stale + QStringLiteral("/db-1")));

    QStringList shown;
    CScopeApp app(install.options(&shown));
    ASSERT_EQ(app.InitInstance(), StartResult::Running);
    EXPECT_FALSE(QFileInfo::exists(stale));
    const QString temp = app.tempFolder();
    EXPECT_TRUE(QFileInfo(temp).isDir());
    CMainFrame* frame = app.mainFrame();
    const QString path = install.bin + QStringLiteral("/cells.png");
    ASSERT_TRUE(cv::imwrite(path.toStdString(), cv::Mat(20, 30, CV_8UC3, cv::Scalar(1, 2, 3))));
    CScopeFrame* image = frame->OnOpenPath(path);
    ASSERT_NE(image, nullptr);
    image->view()->OnPixelsEdited(false);

    // A message is up when the signal comes: it keeps the program until it is answered.
    bool upWhileAsked = false;
    QMessageBox notice(QMessageBox::Information, QStringLiteral("t"), QStringLiteral("waiting"),
                       QMessageBox::Ok);
    QTimer::singleShot(50, [] { ::kill(::getpid(), SIGTERM); });
    QTimer::singleShot(800 * ORB_REAL_TIME_SLACK, [&] {
        upWhileAsked = frame->isVisible() && notice.isVisible();
        notice.accept();
    });
    // The save question follows; Cancel keeps everything, a later No ends the program.
    QList<QMessageBox::StandardButton> answers = {QMessageBox::Cancel, QMessageBox::No};
    QStringList questions;
    QPointer<QMessageBox> last = &notice;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == last || answers.isEmpty())
            return;
        last = box;
        questions << box->text();
        box->button(answers.takeFirst())->click();
    });
    answerer.start(20);
    notice.exec();
    EXPECT_TRUE(upWhileAsked);
    QDeadlineTimer deadline(5000 * ORB_REAL_TIME_SLACK);
    while (questions.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(questions.size(), 1);
    DrainAppEvents();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(image->view()->NeedsSaving());

    ::kill(::getpid(), SIGTERM);
    deadline = QDeadlineTimer(5000 * ORB_REAL_TIME_SLACK);
    while (frame->isVisible() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(questions.size(), 2);
    EXPECT_FALSE(frame->isVisible());
    app.ExitInstance();
    EXPECT_FALSE(QFileInfo::exists(temp));
}
