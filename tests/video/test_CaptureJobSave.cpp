// Saving queued captures: a written file counts as saved (and only then), so a time-lapse
// series reports no failure for stills that landed, and a real failure is reported once.
#include "video/CaptureJobSave.h"

#include <QDir>
#include <QTemporaryDir>

#include <opencv2/imgcodecs.hpp>

#include <gtest/gtest.h>

#include "tests/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace {

// A 2 x 2 picture: stored rows bottom-up, BGR bytes, each pixel a distinct colour.
PackedDibPtr TwoByTwo()
{
    PackedDibPtr dib = AllocateDib(2, 2, 24);
    const uint8_t bottom[6] = {10, 20, 30, 40, 50, 60};
    const uint8_t top[6] = {70, 80, 90, 100, 110, 120};
    std::copy(bottom, bottom + 6, DibStoredRow(dib.get(), 0));
    std::copy(top, top + 6, DibStoredRow(dib.get(), 1));
    return dib;
}

} // namespace

TEST(CaptureJobSave, AWrittenFileIsASuccessAndHoldsThePicture)
{
    QTemporaryDir dir;
    CaptureSaveJob job;
    job.frame = TwoByTwo();
    job.path = dir.filePath(QStringLiteral("still.png"));
    ASSERT_TRUE(SaveCaptureJob(job));

    const cv::Mat read = cv::imread(job.path.toStdString(), cv::IMREAD_COLOR);
    ASSERT_EQ(read.rows, 2);
    ASSERT_EQ(read.cols, 2);
    // The first stored row is the picture's bottom row.
    EXPECT_EQ(read.at<cv::Vec3b>(1, 0), cv::Vec3b(10, 20, 30));
    EXPECT_EQ(read.at<cv::Vec3b>(1, 1), cv::Vec3b(40, 50, 60));
    EXPECT_EQ(read.at<cv::Vec3b>(0, 0), cv::Vec3b(70, 80, 90));
    EXPECT_EQ(read.at<cv::Vec3b>(0, 1), cv::Vec3b(100, 110, 120));
}

TEST(CaptureJobSave, JobsThatWriteNothingAreFailures)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        QString path;
        bool frame;
    } const cases[] = {
        {"missing folder", dir.filePath(QStringLiteral("no/such/still.png")), true},
        {"no format", dir.filePath(QStringLiteral("still.nothing")), true},
        {"no path", QString(), true},
        {"no frame", dir.filePath(QStringLiteral("empty.png")), false},
    };
    for (const Case& c : cases) {
        CaptureSaveJob job;
        if (c.frame)
            job.frame = TwoByTwo();
        job.path = c.path;
        EXPECT_FALSE(SaveCaptureJob(job)) << c.what;
        EXPECT_FALSE(!c.path.isEmpty() && QFile::exists(c.path)) << c.what;
    }
}

// A disk that cannot take the file: the failure carries the system's reason, which the user is
// shown beside the file's name.
TEST(CaptureJobSave, AFailedWriteKeepsTheSystemsReason)
{
    QTemporaryDir dir;
    // Runs in a child that sees a disk of 64 KiB; leaves the reason in the test's folder.
    const auto saveOnSmallDisk = [&](const std::filesystem::path& disk) {
        CaptureSaveJob job;
        job.frame = AllocateDib(800, 600, 24);
        // Noise: no codec squeezes it below the disk's 64 KiB.
        uint32_t state = 12345;
        for (int32_t y = 0; y < 600; ++y) {
            uint8_t* row = DibStoredRow(job.frame.get(), y);
            for (int32_t i = 0; i < 2400; ++i) {
                state = state * 1664525u + 1013904223u;
                row[i] = uint8_t(state >> 24);
            }
        }
        job.path = QString::fromStdString((disk / "still.tif").string());
        const bool saved = SaveCaptureJob(job);
        QFile out(dir.filePath(QStringLiteral("reason.txt")));
        if (!out.open(QIODevice::WriteOnly))
            return 2;
        out.write(job.failureReason.toUtf8());
        return saved ? 1 : 0;
    };
    const int status = smalldisk::Run(std::filesystem::path(dir.path().toStdString()) / "disk",
                                      64 << 10, saveOnSmallDisk);
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount of a small disk here";
    ASSERT_EQ(status, 0) << "the save failed";
    QFile in(dir.filePath(QStringLiteral("reason.txt")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString reason = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << reason.toStdString();
}

TEST(CaptureJobSave, AFiveShotSeriesThroughTheQueueReportsNoFailure)
{
    QTemporaryDir dir;
    std::mutex lock;
    QStringList failed;
    CaptureSaveQueue::Hooks hooks;
    hooks.save = [](CaptureSaveJob& job) { return SaveCaptureJob(job); };
    hooks.failed = [&](const QString& path, const QString&) {
        std::lock_guard guard(lock);
        failed << path;
    };
    // Three workers, as on a large machine.
    CaptureSaveQueue queue(std::move(hooks), 16);
    for (int i = 1; i <= 5; ++i) {
        CaptureSaveJob job;
        job.frame = TwoByTwo();
        job.path = dir.filePath(QStringLiteral("shot%1.png").arg(i));
        queue.Queue(std::move(job));
    }
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_TRUE(failed.isEmpty()) << failed.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("shot*.png")}, QDir::Files).size(), 5);
}
