// A report made from a template: written among the user's reports under the template's name,
// opened in the desktop's program, and where the desktop has none the user learns where it is.
#include "app/AppServices.h"
#include "app/ReportServices.h"
#include "browser/reports/ReportData.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/DesktopDocuments.h"
#include "ui/widgets/DialogMessages.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include "QtAppEnvironment.h"
#include "tests/app/fixtures/AppEvents.h"
#include "tests/FileSizeLimit.h"
#include "tests/ReadOnlyFolder.h"
#include "tests/RealTimeSlack.h"
#include "tests/browser/ReportFixtures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <random>
#include <thread>

namespace {

const auto* const kReportOpeningApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

// The program's own Word template, as the build packs it, in the product's report folder;
// the English texts.
void InstallWordTemplate(const QString& company, const QString& product)
{
    i18n_init(qEnvironmentVariable("ORB_SOURCE_DIR") + QStringLiteral("/res/i18n"),
              QStringLiteral("en"));
    const QString folder = ReportTemplateFolder(company, product);
    ASSERT_FALSE(folder.isEmpty());
    const QString docx = QDir(folder).filePath(QStringLiteral("Orbelund.docx"));
    QFile::remove(docx);
    ASSERT_TRUE(QFile::copy(QStringLiteral(ORB_MSO_DIR "/Orbelund.docx"), docx));
}

TEST(ReportOpening, AReportWithoutAWordProgramIsKeptAndTheUserTold)
{
    qunsetenv("ORB_REPORT_NO_OPEN");
    const QString company = QStringLiteral("Corvane"), product = QStringLiteral("ReportOpening");
    ASSERT_NO_FATAL_FAILURE(InstallWordTemplate(company, product));

    QTemporaryDir dir;
    SetWrittenDocumentFolder(dir.filePath(QStringLiteral("Reports")));
    QFile opener(dir.filePath(QStringLiteral("opener")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nexit 3\n"); // the desktop has no program for the file
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetDesktopOpener(opener.fileName());
    QStringList shown;
    const ScopedDialogMessageHook messageBoxes([&](MsgIcon icon, const QString& text) {
        EXPECT_EQ(icon, MsgIcon::Exclamation);
        shown << text;
        return true;
    });
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 1;
    };

    InstallReportServices(company, product);
    ASSERT_TRUE(TheViewServices().createReport);
    TheViewServices().createReport(ReportData{}, QStringLiteral("Orbelund.docx"), nullptr);
    QDeadlineTimer deadline(10000);
    while (shown.isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const QStringList files = QDir(dir.filePath(QStringLiteral("Reports"))).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^Orbelund \\d{4}-\\d\\d-\\d\\d \\d\\d\\.\\d\\d\\.\\d\\d\\.docx$"))
            .match(files[0])
            .hasMatch())
        << files[0].toStdString();
    const QString path = QDir(dir.filePath(QStringLiteral("Reports"))).filePath(files[0]);
    EXPECT_EQ(shown, QStringList{QStringLiteral("No program to edit documents (.docx) was found on "
                                                "this computer.\n\nThe file is saved as:\n") +
                                 QDir::toNativeSeparators(path)});

    SetDesktopOpener({});
    SetWrittenDocumentFolder({});
    TheViewServices() = ViewServices{};
}

// The Reports folder is full: the user learns which report could not be written and why, not
// which template it came from, and no part of the report is left there.
TEST(ReportOpening, AReportThatCannotBeWrittenNamesItsFileAndTheReason)
{
    const QString company = QStringLiteral("Corvane"), product = QStringLiteral("ReportFull");
    ASSERT_NO_FATAL_FAILURE(InstallWordTemplate(company, product));
    ASSERT_GT(QFileInfo(QStringLiteral(ORB_MSO_DIR "/Orbelund.docx")).size(), 2048);

    QTemporaryDir dir;
    const QString reports = dir.filePath(QStringLiteral("Reports"));
    SetWrittenDocumentFolder(reports);
    QStringList shown;
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 1;
    };
    InstallReportServices(company, product);
    ASSERT_TRUE(TheViewServices().createReport);
    {
        // No file may grow past 2 kB: the report does not fit.
        const FileSizeLimit full(2048);
        ASSERT_TRUE(full.active());
        TheViewServices().createReport(ReportData{}, QStringLiteral("Orbelund.docx"), nullptr);
    }
    ASSERT_EQ(shown.size(), 1);
    const QString prefix = QStringLiteral("The report could not be written.\n") +
                           QDir::toNativeSeparators(reports) + QStringLiteral("/Orbelund ");
    const QString suffix =
        QStringLiteral(".docx\n") + QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_TRUE(shown.front().startsWith(prefix)) << shown.front().toStdString();
    EXPECT_TRUE(shown.front().endsWith(suffix)) << shown.front().toStdString();
    EXPECT_EQ(QDir(reports).entryList(QDir::Files | QDir::Hidden), QStringList());

    SetWrittenDocumentFolder({});
    TheViewServices() = ViewServices{};
}

// A read-only home: the Reports folder cannot be made, and the user is told which folder and why.
TEST(ReportOpening, AReportsFolderThatCannotBeMadeIsNamedWithTheReason)
{
    const QString company = QStringLiteral("Corvane"), product = QStringLiteral("ReportReadOnly");
    ASSERT_NO_FATAL_FAILURE(InstallWordTemplate(company, product));
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QString reports = home + QStringLiteral("/Reports");
    SetWrittenDocumentFolder(reports);
    QStringList shown;
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 1;
    };
    InstallReportServices(company, product);
    ASSERT_TRUE(TheViewServices().createReport);
    {
        const ReadOnlyFolder readOnly(home);
        ASSERT_TRUE(readOnly.active());
        TheViewServices().createReport(ReportData{}, QStringLiteral("Orbelund.docx"), nullptr);
        EXPECT_EQ(shown, QStringList{QStringLiteral("The folder cannot be written to. Please "
                                                    "choose another folder.\n") +
                                     reports + QStringLiteral(": ") +
                                     QString::fromLocal8Bit(std::strerror(readOnly.code()))});
    }
    EXPECT_FALSE(QFileInfo::exists(reports));
    SetWrittenDocumentFolder({});
    TheViewServices() = ViewServices{};
}

// The program's Word template with a long run of paragraphs that each hold a date, as a
// template of that name in the report folder: still within what a template may hold, but long
// enough to take a while.
void InstallLongTemplate(const QString& company, const QString& product, const QString& name)
{
    ASSERT_NO_FATAL_FAILURE(InstallWordTemplate(company, product));
    const QString shipped = QStringLiteral(ORB_MSO_DIR "/Orbelund.docx");
    std::map<std::string, std::string> parts;
    for (const auto& [part, size] : ZipPartSizes(shipped))
        parts[part] = ReadZipPart(shipped, part).toStdString();
    std::string& document = parts["word/document.xml"];
    const size_t end = document.rfind("</w:body>");
    ASSERT_NE(end, std::string::npos);
    std::string paragraphs;
    for (int i = 0; i < 150000; ++i)
        paragraphs += "<w:p><w:r><w:t>{{YYYY}}</w:t></w:r></w:p>";
    document.insert(end, paragraphs);
    ASSERT_TRUE(WriteZipFixture(QDir(ReportTemplateFolder(company, product)).filePath(name), parts));
}

// A long report is made behind its progress dialog: the program's windows go on while it is
// made, and Cancel ends it at once, with no report left and nothing said.
TEST(ReportOpening, ALongReportRunsBehindItsProgressAndCancelEndsIt)
{
    const QString company = QStringLiteral("Corvane"), product = QStringLiteral("ReportLong");
    ASSERT_NO_FATAL_FAILURE(InstallLongTemplate(company, product, QStringLiteral("Long.docx")));
    QTemporaryDir dir;
    const QString reports = dir.filePath(QStringLiteral("Reports"));
    SetWrittenDocumentFolder(reports);
    qputenv("ORB_REPORT_NO_OPEN", "1");
    QStringList shown;
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 1;
    };
    InstallReportServices(company, product);
    ASSERT_TRUE(TheViewServices().createReport);

    // Made to its end: the event loop ran meanwhile.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    TheViewServices().createReport(ReportData{}, QStringLiteral("Long.docx"), nullptr);
    ticker.stop();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(QDir(reports).entryList(QDir::Files).size(), 1);
    EXPECT_GT(ticks, 0);

    // Cancelled as soon as its progress shows.
    QDir(reports).removeRecursively();
    QElapsedTimer sinceCancel;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (progress && !sinceCancel.isValid()) {
            sinceCancel.start();
            progress->reject();
        }
    });
    watcher.start(5);
    TheViewServices().createReport(ReportData{}, QStringLiteral("Long.docx"), nullptr);
    watcher.stop();
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000 * ORB_REAL_TIME_SLACK);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(QDir(reports).entryList(QDir::Files | QDir::Hidden), QStringList());

    qunsetenv("ORB_REPORT_NO_OPEN");
    SetWrittenDocumentFolder({});
    TheViewServices() = ViewServices{};
}

// A report of a large picture into the shipped Word template, cancelled as soon as its progress
// shows: it ends within a second, leaves no report, no part of one, and says nothing.
TEST(ReportOpening, ALargePictureReportIsCancelledAtOnce)
{
    const QString company = QStringLiteral("Corvane"), product = QStringLiteral("ReportLarge");
    ASSERT_NO_FATAL_FAILURE(InstallWordTemplate(company, product));
    QTemporaryDir dir;
    const QString reports = dir.filePath(QStringLiteral("Reports"));
    SetWrittenDocumentFolder(reports);
    qputenv("ORB_REPORT_NO_OPEN", "1");
    QStringList shown;
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 1;
    };
    InstallReportServices(company, product);
    ASSERT_TRUE(TheViewServices().createReport);
    ReportData data;
    // Noise: a picture that packs as badly as a camera's at its most grainy.
    QImage picture(8000, 6000, QImage::Format_RGB32);
    std::mt19937 random(3);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = random();
    }
    data.images.push_back(picture);

    QElapsedTimer sinceCancel;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (progress && !sinceCancel.isValid()) {
            sinceCancel.start();
            progress->reject();
        }
    });
    watcher.start(5);
    TheViewServices().createReport(std::move(data), QStringLiteral("Orbelund.docx"), nullptr);
    watcher.stop();
    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000 * ORB_REAL_TIME_SLACK);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(QDir(reports).entryList(QDir::Files | QDir::Hidden), QStringList());

    qunsetenv("ORB_REPORT_NO_OPEN");
    SetWrittenDocumentFolder({});
    TheViewServices() = ViewServices{};
}

// F10 on the window of a large picture: the progress dialog comes up at once (the picture is
// converted behind it, not before it), the window's events run meanwhile, and Cancel ends the
// whole report within a second, with nothing left and nothing said.
TEST(ReportOpening, F10OnALargePictureShowsItsProgressAtOnceAndCancelEndsIt)
{
    const QString company = QStringLiteral("Corvane"), product = QStringLiteral("ReportF10");
    ASSERT_NO_FATAL_FAILURE(InstallWordTemplate(company, product));
    QTemporaryDir dir;
    const QString reports = dir.filePath(QStringLiteral("Reports"));
    SetWrittenDocumentFolder(reports);
    qputenv("ORB_REPORT_NO_OPEN", "1");
    ViewServices& s = TheViewServices();
    s = ViewServices{};
    s.fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 1}; };
    QStringList shown;
    s.messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 1;
    };
    InstallReportServices(company, product);

    // A small picture opened as a user opens one, then a 12000 x 9000 one of noise in its place.
    const QString small = dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(cv::imwrite(small.toStdString(), cv::Mat(40, 30, CV_8UC3, cv::Scalar(1, 2, 3))));
    auto frame = std::make_unique<CScopeFrame>(ViewStill);
    frame->resize(800, 600);
    frame->show();
    CScopeView* view = frame->view();
    ASSERT_EQ(view->LoadFile(small), 1);
    PackedDibPtr large = AllocateDib(12000, 9000, 24);
    ASSERT_TRUE(large);
    std::mt19937 random(5);
    const size_t stride = size_t(DibStride(large.get()));
    for (int32_t y = 0; y < 9000; ++y) {
        auto* row = DibStoredRow(large.get(), y);
        for (size_t i = 0; i + 4 <= stride; i += 4) {
            const uint32_t v = random();
            std::memcpy(row + i, &v, 4);
        }
    }
    view->SetImage(std::move(large), -1, ImageChange::All);
    DrainAppEvents(4);

    QElapsedTimer sinceCommand, sinceCancel;
    qint64 untilProgress = -1;
    ASSERT_TRUE(s.reportTemplates);
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* progress = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (progress && !sinceCancel.isValid()) {
            untilProgress = sinceCommand.elapsed();
            sinceCancel.start();
            progress->reject();
        }
    });
    watcher.start(5);
    sinceCommand.start();
    const qsizetype shipped = s.reportTemplates().indexOf(QStringLiteral("Orbelund.docx"));
    ASSERT_GE(shipped, 0);
    ASSERT_TRUE(view->OnCommand(ViewCmd::ReportTemplateFirst + uint32_t(shipped)));
    watcher.stop();
    ASSERT_TRUE(sinceCancel.isValid()) << "no progress dialog: " << shown.join(u'\n').toStdString();
    EXPECT_LT(untilProgress, 500 * ORB_REAL_TIME_SLACK) << "ms until the progress dialog";
    EXPECT_LT(sinceCancel.elapsed(), 1000 * ORB_REAL_TIME_SLACK);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(QDir(reports).entryList(QDir::Files | QDir::Hidden), QStringList());

    view->SetModified(false, false);
    frame.reset();
    qunsetenv("ORB_REPORT_NO_OPEN");
    SetWrittenDocumentFolder({});
    TheViewServices() = ViewServices{};
}

// A template that is not there is named in words, with where it was looked for and the
// system's reason after it.
TEST(ReportOpening, AMissingTemplateIsNamed)
{
    const QString company = QStringLiteral("Corvane"), product = QStringLiteral("ReportMissing");
    ASSERT_NO_FATAL_FAILURE(InstallWordTemplate(company, product));
    QTemporaryDir dir;
    SetWrittenDocumentFolder(dir.filePath(QStringLiteral("Reports")));
    QStringList shown;
    TheViewServices().messageBox = [&](const QString& text, uint32_t, QWidget*) {
        shown << text;
        return 1;
    };
    InstallReportServices(company, product);
    TheViewServices().createReport(ReportData{}, QStringLiteral("Gone.docx"), nullptr);
    const QString path = QDir(ReportTemplateFolder(company, product))
                             .filePath(QStringLiteral("Gone.docx"));
    EXPECT_EQ(shown, QStringList{QStringLiteral("The report template \"Gone.docx\" is missing.\n") +
                                 QDir::toNativeSeparators(path) + u'\n' +
                                 QString::fromLocal8Bit(std::strerror(ENOENT))});
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("Reports"))).exists());

    SetWrittenDocumentFolder({});
    TheViewServices() = ViewServices{};
}

// The picture F10 hands to the report is made on the report's worker, reading the window's
// image strip by strip on the window's thread: it is the file's picture pixel for pixel (as
// OpenCV reads the file), grey and colour alike, also across several strips.
TEST(ReportOpening, F10HandsTheWindowsPictureToTheWorkerUnchanged)
{
    QTemporaryDir dir;
    ViewServices& s = TheViewServices();
    s = ViewServices{};
    s.fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 1}; };
    s.messageBox = [](const QString&, uint32_t, QWidget*) { return 1; };
    ReportData reported;
    bool called = false;
    s.createReport = [&](ReportData data, const QString&, QWidget*) {
        reported = std::move(data);
        called = true;
    };
    for (const int type : {CV_8UC3, CV_8UC1}) {
        SCOPED_TRACE(type);
        cv::Mat source(700, 37, type);
        cv::randu(source, 0, 256);
        const QString path = dir.filePath(QStringLiteral("p%1.png").arg(type));
        ASSERT_TRUE(cv::imwrite(path.toStdString(), source));
        const cv::Mat read = cv::imread(path.toStdString(), cv::IMREAD_COLOR); // BGR
        auto frame = std::make_unique<CScopeFrame>(ViewStill);
        frame->show();
        ASSERT_EQ(frame->view()->LoadFile(path), 1);
        called = false;
        ASSERT_TRUE(frame->view()->OnCommand(ViewCmd::CurrentReport));
        ASSERT_TRUE(called);
        ASSERT_EQ(reported.pictureMakers.size(), 1u);
        // The worker waits on this thread for each strip: the events go on meanwhile.
        std::atomic<bool> done{false};
        bool made = false;
        std::thread worker([&] {
            made = reported.MakePictures([] { return false; });
            done = true;
        });
        QDeadlineTimer deadline(20000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        worker.join();
        ASSERT_TRUE(made);
        ASSERT_EQ(reported.images.size(), 1u);
        const QImage picture = reported.images[0].convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(picture.size(), QSize(read.cols, read.rows));
        int wrong = 0;
        for (int y = 0; y < read.rows; ++y)
            for (int x = 0; x < read.cols; ++x) {
                const cv::Vec3b bgr = read.at<cv::Vec3b>(y, x);
                const uchar* rgb = picture.constScanLine(y) + 3 * x;
                wrong += rgb[0] != bgr[2] || rgb[1] != bgr[1] || rgb[2] != bgr[0];
            }
        EXPECT_EQ(wrong, 0);
        frame->view()->SetModified(false, false);
    }
    TheViewServices() = ViewServices{};
}

} // namespace
