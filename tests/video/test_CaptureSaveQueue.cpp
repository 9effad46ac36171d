// The capture save queue: worker count, back-pressure, failures, the time-stamp file and
// what happens to waiting jobs at the end.
#include "video/CaptureSaveQueue.h"
#include "video/CaptureJobSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "tests/SmallDisk.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <mutex>
#include <set>

namespace {

CaptureSaveJob Job(const QString& path, uint64_t timestamp = 0, uint32_t frameNumber = 0)
{
    CaptureSaveJob job;
    job.frame = AllocateDib(4, 4, 24);
    job.path = path;
    job.metadata.timestamp = timestamp;
    job.metadata.frameNumber = frameNumber;
    return job;
}

// A save hook that holds every save until released.
struct Gate {
    std::mutex mutex;
    std::condition_variable cond;
    bool open = false;
    void Wait()
    {
        std::unique_lock lock(mutex);
        cond.wait(lock, [this] { return open; });
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cond.notify_all();
    }
};

} // namespace

TEST(CaptureSaveQueue, WorkerCountFollowsTheProcessors)
{
    const struct {
        unsigned processors, workers;
    } cases[] = {{1, 1}, {8, 1}, {9, 2}, {12, 2}, {13, 3}, {64, 3}, {0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(CaptureSaveQueue::WorkerCountFor(c.processors), c.workers) << c.processors;
}

TEST(CaptureSaveQueue, WorkersStartOnceOnTheFirstJob)
{
    std::atomic<int> saved{0};
    CaptureSaveQueue::Hooks hooks;
    hooks.save = [&](CaptureSaveJob&) {
        ++saved;
        return true;
    };
    CaptureSaveQueue queue(hooks, 13);
    EXPECT_EQ(queue.workersStarted(), 0u);
    for (int i = 0; i < 20; ++i)
        queue.Queue(Job(QStringLiteral("/x/%1.tif").arg(i)));
    EXPECT_EQ(queue.workersStarted(), 3u);
    EXPECT_TRUE(queue.WaitIdle(5000));
    EXPECT_EQ(saved.load(), 20);
    EXPECT_EQ(queue.workersStarted(), 3u);
}

TEST(CaptureSaveQueue, LowMemoryAllowsAtMostThreeWaitingJobs)
{
    Gate gate;
    CaptureSaveQueue::Hooks hooks;
    hooks.save = [&](CaptureSaveJob&) {
        gate.Wait();
        return true;
    };
    CaptureSaveQueue queue(hooks, 1);
    const uint64_t low = 512u << 20, plenty = uint64_t(2) << 30;
    queue.Queue(Job(QStringLiteral("/x/in-hand.tif"))); // taken by the worker at once, or waiting
    for (int i = 0; i < 3; ++i)
        queue.Queue(Job(QStringLiteral("/x/%1.tif").arg(i)));
    // Let the worker take its first job, so exactly three wait.
    for (int i = 0; i < 200 && queue.Pending() == 4 && !queue.CanQueue(low); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(queue.CanQueue(low));
    queue.Queue(Job(QStringLiteral("/x/3.tif")));
    EXPECT_FALSE(queue.CanQueue(low)); // four waiting
    EXPECT_TRUE(queue.CanQueue(plenty));
    gate.Open();
    EXPECT_TRUE(queue.WaitIdle(5000));
}

TEST(CaptureSaveQueue, AFailedSaveIsReportedAndLaterJobsAreStillSaved)
{
    std::mutex mutex;
    std::vector<QString> failed, saved;
    CaptureSaveQueue::Hooks hooks;
    hooks.save = [&](CaptureSaveJob& job) {
        std::lock_guard lock(mutex);
        if (job.path.contains(QStringLiteral("bad")))
            return false;
        saved.push_back(job.path);
        return true;
    };
    hooks.failed = [&](const QString& path, const QString&) {
        std::lock_guard lock(mutex);
        failed.push_back(path);
    };
    CaptureSaveQueue queue(hooks, 1);
    queue.Queue(Job(QStringLiteral("/x/bad.tif")));
    queue.Queue(Job(QStringLiteral("/x/good.tif")));
    ASSERT_TRUE(queue.WaitIdle(5000));
    EXPECT_EQ(failed, std::vector<QString>{QStringLiteral("/x/bad.tif")});
    EXPECT_EQ(saved, std::vector<QString>{QStringLiteral("/x/good.tif")});
}

TEST(CaptureSaveQueue, TimestampLinesOnlyForStampedCapturesAndOneLineEach)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CaptureSaveQueue::Hooks hooks;
    hooks.save = [](CaptureSaveJob&) { return true; };
    hooks.timestampLines = [] { return true; };
    {
        CaptureSaveQueue queue(hooks, 13); // three workers append at once
        for (uint32_t i = 1; i <= 30; ++i)
            queue.Queue(Job(dir.filePath(QStringLiteral("img%1.tif").arg(i)), 1000 + i, i));
        queue.Queue(Job(dir.filePath(QStringLiteral("nostamp.tif")), 0, 99));
        ASSERT_TRUE(queue.WaitIdle(5000));
    }
    QFile file(dir.filePath(QStringLiteral("timestamp.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 30);
    std::set<QString> seen(lines.begin(), lines.end());
    EXPECT_TRUE(seen.count(QStringLiteral("1007\t7\timg7.tif")));
    EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("nostamp")));
}

TEST(CaptureSaveQueue, StopDrainsWaitingJobsOrDropsThemOnRequest)
{
    for (bool drain : {true, false}) {
        Gate gate;
        std::atomic<int> saved{0};
        CaptureSaveQueue::Hooks hooks;
        hooks.save = [&](CaptureSaveJob&) {
            gate.Wait();
            ++saved;
            return true;
        };
        CaptureSaveQueue queue(hooks, 1);
        for (int i = 0; i < 5; ++i)
            queue.Queue(Job(QStringLiteral("/x/%1.tif").arg(i)));
        // The worker may or may not hold the first job yet; the rest wait behind it.
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            gate.Open();
        });
        const size_t dropped = queue.Stop(drain);
        release.join();
        if (drain) {
            EXPECT_EQ(dropped, 0u);
            EXPECT_EQ(saved.load(), 5);
        } else {
            EXPECT_EQ(saved.load() + int(dropped), 5);
            EXPECT_GE(dropped, 4u);
        }
        queue.Queue(Job(QStringLiteral("/x/late.tif"))); // after the end: not taken
        EXPECT_EQ(queue.Pending(), 0u);
    }
}

namespace {

// What the series hook was told.
struct SeriesEnd {
    uint32_t series;
    QString path, reason;
    uint32_t saved;
};

} // namespace

// A series on a disk that takes four stills: the fifth fails, the series ends there. One report
// for the series (none per still), with the number saved and the first failure's reason; the
// stills behind are not tried. Single captures go on being reported one by one, and another
// series is not held back by the one that failed. One worker and three, which finish in any
// order: the count told is the series' last.
TEST(CaptureSaveQueue, AFullDiskEndsASeriesWithOneReportOfWhatWasSaved)
{
    for (const unsigned processors : {1u, 13u}) {
        SCOPED_TRACE(processors);
        std::mutex mutex;
        std::vector<QString> tried, failedSingles;
        std::vector<SeriesEnd> ends;
        int onDisk = 0;
        CaptureSaveQueue::Hooks hooks;
        hooks.save = [&](CaptureSaveJob& job) {
            std::lock_guard lock(mutex);
            tried.push_back(job.path);
            if (job.path.contains(QStringLiteral("single")) || onDisk < 4) {
                if (!job.path.contains(QStringLiteral("single")))
                    ++onDisk;
                return !job.path.contains(QStringLiteral("badsingle"));
            }
            job.failureReason = QStringLiteral("No space left on device");
            return false;
        };
        hooks.failed = [&](const QString& path, const QString&) {
            std::lock_guard lock(mutex);
            failedSingles.push_back(path);
        };
        hooks.seriesFailed = [&](uint32_t series, const QString& path, const QString& reason,
                                 uint32_t saved) {
            std::lock_guard lock(mutex);
            ends.push_back(SeriesEnd{series, path, reason, saved});
        };
        CaptureSaveQueue queue(hooks, processors);
        for (int i = 1; i <= 30; ++i) {
            CaptureSaveJob job = Job(QStringLiteral("/disk/series%1.png").arg(i));
            job.series = 7;
            queue.Queue(std::move(job));
        }
        queue.Queue(Job(QStringLiteral("/disk/badsingle.png")));
        queue.Queue(Job(QStringLiteral("/disk/single.png")));
        ASSERT_TRUE(queue.WaitIdle(5000));
        ASSERT_EQ(ends.size(), 1u);
        EXPECT_EQ(ends[0].series, 7u);
        EXPECT_EQ(ends[0].saved, 4u);
        EXPECT_EQ(ends[0].reason, QStringLiteral("No space left on device"));
        EXPECT_TRUE(ends[0].path.startsWith(QStringLiteral("/disk/series")));
        EXPECT_EQ(failedSingles, std::vector<QString>{QStringLiteral("/disk/badsingle.png")});
        // The stills tried: the four saved, the one that failed, and with three workers the two
        // that were already being saved beside it.
        const auto series = std::count_if(tried.begin(), tried.end(), [](const QString& p) {
            return p.startsWith(QStringLiteral("/disk/series"));
        });
        EXPECT_LE(series, processors > 8 ? 7 : 5);
    }
}

// A real disk of 256 KiB and a series of noise pictures (no codec squeezes them): the series
// stops with one report, and the count told is the number of files on the disk, each whole.
TEST(CaptureSaveQueue, ASeriesIntoAFullFolderCountsTheFilesThatAreThere)
{
    QTemporaryDir dir;
    const auto run = [&](const std::filesystem::path& disk) {
        std::mutex mutex;
        std::vector<SeriesEnd> ends;
        std::atomic<int> singles{0};
        CaptureSaveQueue::Hooks hooks;
        hooks.save = [](CaptureSaveJob& job) { return SaveCaptureJob(job); };
        hooks.failed = [&](const QString&, const QString&) { ++singles; };
        hooks.seriesFailed = [&](uint32_t series, const QString& path, const QString& reason,
                                 uint32_t saved) {
            std::lock_guard lock(mutex);
            ends.push_back(SeriesEnd{series, path, reason, saved});
        };
        CaptureSaveQueue queue(hooks, 13);
        uint32_t state = 99;
        for (int i = 1; i <= 30; ++i) {
            CaptureSaveJob job;
            job.frame = AllocateDib(160, 120, 24);
            for (int32_t y = 0; y < 120; ++y) {
                uint8_t* row = DibStoredRow(job.frame.get(), y);
                for (int32_t k = 0; k < 480; ++k) {
                    state = state * 1664525u + 1013904223u;
                    row[k] = uint8_t(state >> 24);
                }
            }
            job.path = QString::fromStdString((disk / ("s" + std::to_string(i) + ".png")).string());
            job.series = 3;
            queue.Queue(std::move(job));
        }
        if (!queue.WaitIdle(30000))
            return 2;
        // What the test checks, outside the small disk that goes with the child.
        const QStringList files = QDir(QString::fromStdString(disk.string()))
                                      .entryList({QStringLiteral("*.png")}, QDir::Files);
        int whole = 0;
        for (const QString& f : files)
            whole += cv::imread((disk / f.toStdString()).string()).empty() ? 0 : 1;
        QFile out(dir.filePath(QStringLiteral("result.txt")));
        if (!out.open(QIODevice::WriteOnly))
            return 3;
        out.write(QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(ends.size())
                      .arg(ends.empty() ? -1 : int(ends[0].saved))
                      .arg(files.size())
                      .arg(whole)
                      .arg(singles.load())
                      .toUtf8());
        return 0;
    };
    const int status =
        smalldisk::Run(std::filesystem::path(dir.path().toStdString()) / "disk", 256 << 10, run);
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount of a small disk here";
    ASSERT_EQ(status, 0);
    QFile in(dir.filePath(QStringLiteral("result.txt")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList n = QString::fromUtf8(in.readAll()).split(u' ');
    ASSERT_EQ(n.size(), 5);
    EXPECT_EQ(n[0].toInt(), 1) << "one report for the series";
    EXPECT_GT(n[2].toInt(), 0) << "some stills fit";
    EXPECT_LT(n[2].toInt(), 30) << "the disk filled up";
    EXPECT_EQ(n[1].toInt(), n[2].toInt()) << "the count told is the files there";
    EXPECT_EQ(n[3].toInt(), n[2].toInt()) << "each file whole";
    EXPECT_EQ(n[4].toInt(), 0) << "no still reported on its own";
}
