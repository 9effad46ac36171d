// FITS captures through the capture save queue: written on the worker, and a failure comes back as
// a report, never as a message on the worker.
#include "browser/files/FitsSaveInfo.h"
#include "browser/files/MetadataList.h"
#include "video/CaptureJobSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fitsio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

namespace {

// A 2 x 2 picture, stored rows bottom-up, blue, green, red bytes.
PackedDibPtr TwoByTwo()
{
    // A row has 6 bytes of pixels, but DIB rows are padded to a multiple of four, here 8. Each row
    // is therefore copied to its own start, not both in one block.
    PackedDibPtr dib = AllocateDib(2, 2, 24);
    const uint8_t bottom[6] = {10, 20, 30, 40, 50, 60};
    const uint8_t top[6] = {70, 80, 90, 100, 110, 120};
    std::copy(bottom, bottom + 6, DibStoredRow(dib.get(), 0));
    std::copy(top, top + 6, DibStoredRow(dib.get(), 1));
    return dib;
}

// Bundles the edition switch with the function that writes FITS files, so SaveCaptureJob receives
// both from its caller. The tests of the astronomy edition all use this one.
CaptureFitsRoad AstronomyRoad()
{
    CaptureFitsRoad road;
    road.astronomy = true;
    road.write = [](const QString& path, const PackedDib* image, const ImageSaveInfo& info,
                    bool rawBayer) {
        return WriteFitsWithSaveInfo(path, image, info, true, rawBayer);
    };
    return road;
}

} // namespace

TEST(FitsCaptureSave, AStillWithAFitNameIsWrittenAsFits)
{
    QTemporaryDir dir;
    CaptureSaveJob job;
    job.frame = TwoByTwo();
    job.path = dir.filePath(QStringLiteral("still.fit"));
    ASSERT_TRUE(SaveCaptureJob(job, AstronomyRoad()));

    fitsfile* f = nullptr;
    int status = 0;
    const QByteArray name = QFile::encodeName(job.path);
    // The diskfile variant takes the name literally, whereas the general open call gives brackets
    // and similar characters in a path a special meaning.
    ASSERT_EQ(fits_open_diskfile(&f, name.constData(), READONLY, &status), 0);
    int axes = 0;
    long size[3] = {};
    // CFITSIO calls do nothing once status is non-zero, so the first error survives to the single
    // check after closing. Closing uses its own status so that it cannot disturb that result.
    fits_get_img_dim(f, &axes, &status);
    fits_get_img_size(f, 3, size, &status);
    std::vector<long> planes(12);
    // Pixel positions in FITS count from 1. The 12 values read are 2 x 2 pixels in 3 planes.
    long first[3] = {1, 1, 1};
    fits_read_pix(f, TLONG, first, 12, nullptr, planes.data(), nullptr, &status);
    int closeStatus = 0;
    fits_close_file(f, &closeStatus);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(axes, 3);
    EXPECT_EQ(size[0], 2);
    EXPECT_EQ(size[1], 2);
    EXPECT_EQ(size[2], 3);
    // Plane 1 red, 2 green, 3 blue; the order within a plane is the writer's row order.
    const auto plane = [&](int p) {
        // Plane p is the four values from 4 * p on. Sorting removes the row order: the red bytes,
        // every third one starting at 30, give 30, 60, 90, 120 whichever row comes first.
        std::vector<long> v(planes.begin() + 4 * p, planes.begin() + 4 * p + 4);
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(plane(0), (std::vector<long>{30, 60, 90, 120}));
    EXPECT_EQ(plane(1), (std::vector<long>{20, 50, 80, 110}));
    EXPECT_EQ(plane(2), (std::vector<long>{10, 40, 70, 100}));
}

// A quick-saved still names the camera's binning, pixel size and gain, as a FITS reader finds
// them.
TEST(FitsCaptureSave, AQuickSavedStillNamesBinningPixelSizeAndGain)
{
    {
        // The metadata list is shared by the whole program, so it is reset under its lock. The
        // block ends the guard before the save, because a std::mutex cannot be locked again by the
        // thread that holds it.
        std::lock_guard<std::mutex> guard(MetadataListLock());
        TheMetadataList() = MetadataList{};
        TheMetadataList().InitDefaults(true);
    }
    QTemporaryDir dir;
    CaptureSaveJob job;
    job.frame = TwoByTwo();
    job.path = dir.filePath(QStringLiteral("still.fit"));
    job.metadata.binning = 2;
    job.metadata.pixelSizeX = 3.76f;
    job.metadata.pixelSizeY = 3.76f;
    job.metadata.gain = 150;
    ASSERT_TRUE(SaveCaptureJob(job, AstronomyRoad()));

    fitsfile* f = nullptr;
    int status = 0;
    const QByteArray name = QFile::encodeName(job.path);
    ASSERT_EQ(fits_open_diskfile(&f, name.constData(), READONLY, &status), 0);
    long xbinning = 0, ybinning = 0, gain = 0;
    double xpixsz = 0, ypixsz = 0;
    // A missing key sets status and turns the reads after it into no-ops, so one check covers all
    // five keys.
    fits_read_key(f, TLONG, "XBINNING", &xbinning, nullptr, &status);
    fits_read_key(f, TLONG, "YBINNING", &ybinning, nullptr, &status);
    fits_read_key(f, TDOUBLE, "XPIXSZ", &xpixsz, nullptr, &status);
    fits_read_key(f, TDOUBLE, "YPIXSZ", &ypixsz, nullptr, &status);
    fits_read_key(f, TLONG, "GAIN", &gain, nullptr, &status);
    int closeStatus = 0;
    fits_close_file(f, &closeStatus);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(xbinning, 2);
    EXPECT_EQ(ybinning, 2);
    // The record holds floats, and 3.76 has no exact float value, so the comparison allows for the
    // rounding.
    EXPECT_NEAR(xpixsz, 3.76, 1e-6);
    EXPECT_NEAR(ypixsz, 3.76, 1e-6);
    EXPECT_EQ(gain, 150);
    // Puts an empty list back so that the defaults set here do not reach later tests.
    std::lock_guard<std::mutex> guard(MetadataListLock());
    TheMetadataList() = MetadataList{};
}

// The record's times are the local clock's; FITS readers take DATE-OBS and DATE as UTC. New York
// is five hours behind UTC in winter and four in summer (the zone database's rules).
TEST(FitsCaptureSave, ObservationAndFileDatesAreWrittenInUtc)
{
    {
        std::lock_guard<std::mutex> guard(MetadataListLock());
        TheMetadataList() = MetadataList{};
        TheMetadataList().InitDefaults(true);
    }
    const char* oldZone = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards oldZone
    // only tells whether the variable was set at all.
    const std::string keptZone = oldZone ? oldZone : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    QTemporaryDir dir;
    CaptureSaveJob job;
    job.frame = TwoByTwo();
    job.path = dir.filePath(QStringLiteral("dated.fits"));
    std::strcpy(job.metadata.dateTimeOrg, "2026-12-18T08:14:14");
    std::strcpy(job.metadata.dateTimeDig, "2026-07-01T22:30:05");
    // The result is kept and asserted only after the zone is restored: a failed ASSERT leaves the
    // function at once and would keep New York time for the tests that follow.
    const bool saved = SaveCaptureJob(job, AstronomyRoad());
    if (oldZone)
        setenv("TZ", keptZone.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_TRUE(saved);

    fitsfile* f = nullptr;
    int status = 0;
    const QByteArray name = QFile::encodeName(job.path);
    ASSERT_EQ(fits_open_diskfile(&f, name.constData(), READONLY, &status), 0);
    char observed[FLEN_VALUE] = {}, written[FLEN_VALUE] = {};
    fits_read_key(f, TSTRING, "DATE-OBS", observed, nullptr, &status);
    fits_read_key(f, TSTRING, "DATE", written, nullptr, &status);
    int closeStatus = 0;
    fits_close_file(f, &closeStatus);
    EXPECT_EQ(status, 0);
    // Winter time: 08:14:14 plus five hours.
    EXPECT_STREQ(observed, "2026-12-18T13:14:14");
    // 22:30:05 plus four hours is 02:30:05 on the next day, so the date has to move too.
    EXPECT_STREQ(written, "2026-07-02T02:30:05"); // summer time, past midnight in UTC
    std::lock_guard<std::mutex> guard(MetadataListLock());
    TheMetadataList() = MetadataList{};
}

// One good job stands between two that fail, which shows that a failure does not stop the queue
// and that each is reported once, in the order queued.
TEST(FitsCaptureSave, FailuresAreReportedByTheQueueOnce)
{
    QTemporaryDir dir;
    std::mutex lock;
    QStringList failed;
    CaptureSaveQueue::Hooks hooks;
    const CaptureFitsRoad road = AstronomyRoad();
    hooks.save = [road](CaptureSaveJob& job) { return SaveCaptureJob(job, road); };
    hooks.failed = [&](const QString& path, const QString&) {
        // The hook runs on the queue's worker while the list belongs to the test's thread, hence
        // the lock.
        std::lock_guard guard(lock);
        failed << path;
    };
    CaptureSaveQueue queue(std::move(hooks), 4);
    // The folder "no/such" does not exist, so the file cannot be created.
    const QString missing = dir.filePath(QStringLiteral("no/such/still.fits"));
    const QString good = dir.filePath(QStringLiteral("good.fits"));
    // A 32-bit picture is not written as FITS.
    const QString refused = dir.filePath(QStringLiteral("refused.fit"));
    for (const QString& path : {missing, good, refused}) {
        CaptureSaveJob job;
        job.frame = path == refused ? AllocateDib(2, 2, 32) : TwoByTwo();
        job.path = path;
        queue.Queue(std::move(job));
    }
    // The list and the files may be looked at only once the queue is idle; before that, jobs could
    // still be running.
    ASSERT_TRUE(queue.WaitIdle(10000));
    EXPECT_EQ(failed, (QStringList{missing, refused}));
    EXPECT_TRUE(QFile::exists(good));
    EXPECT_FALSE(QFile::exists(refused));
}

// The road has a writer but its astronomy switch is left at the default. The counter shows that
// having a writer is not enough for it to be called.
TEST(FitsCaptureSave, TheMicroscopeEditionNeverTakesTheFitsRoad)
{
    QTemporaryDir dir;
    int calls = 0;
    CaptureFitsRoad road;
    road.write = [&calls](const QString&, const PackedDib*, const ImageSaveInfo&, bool) {
        ++calls;
        return 0;
    };
    CaptureSaveJob job;
    job.frame = TwoByTwo();
    job.path = dir.filePath(QStringLiteral("still.png"));
    job.formatIndex = 1;
    EXPECT_TRUE(SaveCaptureJob(job, road));
    EXPECT_EQ(calls, 0);
}
