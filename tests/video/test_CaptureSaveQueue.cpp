// The capture save queue: worker count, back-pressure, failures, the time-stamp file and
// what happens to waiting jobs at the end.
#include "video/CaptureSaveQueue.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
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
