// Raw grabs saved as DNG (the microscope edition's file of triggered and series RAW frames): the
// file lands, and libtiff reads back the sensor's samples top row first with the mosaic named
// for that order, the camera's depth as white level and the DNG identity.
#include "video/CaptureJobSave.h"
#include "video/RawDngFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libraw/libraw.h>
#include <tiffio.h>

#include "tests/RawDngRead.h"
#include "tests/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using rawdng::CodeOf;
using rawdng::DngRead;
using rawdng::ReadDng;

struct LibrawClose {
    void operator()(libraw_data_t* d) const { libraw_close(d); }
};

// What the raw developer library makes of a DNG file: whether it opens and unpacks it, its
// colours, and the sensor samples (top row first) when it keeps one sample a site.
struct LibrawView {
    int openError = LIBRAW_SUCCESS;
    int unpackError = LIBRAW_SUCCESS;
    int colors = 0;
    int width = 0, height = 0;
    std::vector<std::vector<uint16_t>> rows;
};

LibrawView ReadWithLibraw(const QString& path)
{
    LibrawView v;
    std::unique_ptr<libraw_data_t, LibrawClose> d(libraw_init(0));
    v.openError = libraw_open_file(d.get(), path.toLocal8Bit().constData());
    if (v.openError != LIBRAW_SUCCESS)
        return v;
    v.unpackError = libraw_unpack(d.get());
    if (v.unpackError != LIBRAW_SUCCESS)
        return v;
    v.colors = d->idata.colors;
    v.width = d->sizes.raw_width;
    v.height = d->sizes.raw_height;
    if (const unsigned short* raw = d->rawdata.raw_image) {
        const int pitch = d->sizes.raw_pitch / 2;
        for (int y = 0; y < v.height; ++y)
            v.rows.emplace_back(raw + y * pitch, raw + y * pitch + v.width);
    }
    return v;
}

} // namespace

// The mosaic's name: the grab names its cells column by column from the bottom stored row; the
// file from its top row, row by row. Worked by hand for even and odd heights.
TEST(RawDngFile, TriggeredRawFramesLandAsDngMosaicsTopRowFirst)
{
    struct Case {
        const char* what;
        int width, height, depth;
        uint32_t code;
        const char* cfa; // "" for mono
    } const cases[] = {
        // RGGB column-wise: bottom rows R G / G B read upwards; with 4 rows the top row is G B.
        {"12-bit RGGB, even height", 6, 4, 12, CodeOf("RGGB"), "GBRG"},
        // With 3 rows the top row has the bottom row's phase: R G over G B.
        {"12-bit RGGB, odd height", 5, 3, 12, CodeOf("RGGB"), "RGGB"},
        // GRBG column-wise: bottom row G B, next row R G; 2 rows: top row R G.
        {"8-bit GRBG", 4, 2, 8, CodeOf("GRBG"), "RGGB"},
        {"16-bit BGGR", 2, 2, 16, CodeOf("BGGR"), "GRBG"},
        {"mono 10-bit", 3, 3, 10, CodeOf("YYYY"), ""},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        CaptureSaveJob job;
        job.frame = rawdng::TestGrab(c.width, c.height, c.depth, c.code);
        job.formatIndex = 1;
        std::strcpy(job.metadata.model, "Zeplo-G");
        job.path = dir.filePath(QStringLiteral("raw%1.dng").arg(c.what).replace(u' ', u'_'));
        ASSERT_TRUE(SaveCaptureJob(job)) << c.what << ": " << job.failureReason.toStdString();

        const DngRead r = ReadDng(job.path.toStdString());
        EXPECT_EQ(r.width, uint32_t(c.width)) << c.what;
        EXPECT_EQ(r.height, uint32_t(c.height)) << c.what;
        EXPECT_EQ(r.bits, c.depth > 8 ? 16 : 8) << c.what;
        EXPECT_EQ(r.photometric, *c.cfa ? 32803 : 34892) << c.what; // CFA, or Linear Raw
        EXPECT_EQ(r.cfa, c.cfa) << c.what;
        EXPECT_EQ(r.white, (1u << c.depth) - 1) << c.what;
        EXPECT_EQ(r.version, (std::vector<uint8_t>{1, 4, 0, 0})) << c.what;
        EXPECT_EQ(r.model, "Zeplo-G") << c.what;
        ASSERT_EQ(r.rows.size(), size_t(c.height)) << c.what;
        for (int y = 0; y < c.height; ++y) {
            const int stored = c.height - 1 - y;
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(r.rows[size_t(y)][size_t(x)],
                          c.depth > 8 ? 100 * stored + x : 10 * stored + x)
                    << c.what << " at " << x << "," << y;
        }

    }
}

// The raw developer library opens and unpacks the files: a mosaic as three colours, a mono grab
// as one (a DNG of one sample a site without a mosaic is Linear Raw), with the sensor's samples.
// It refuses pictures under 22 sites a side, so these are larger.
TEST(RawDngFile, TheRawDeveloperOpensMosaicAndMonoFiles)
{
    const struct {
        const char* what;
        int width, height, depth;
        uint32_t code;
        int colors;
    } cases[] = {
        {"12-bit RGGB", 24, 22, 12, CodeOf("RGGB"), 3},
        {"12-bit mono", 24, 22, 12, CodeOf("YYYY"), 1},
        {"8-bit mono, odd height", 23, 25, 8, CodeOf("YYYY"), 1},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        CaptureSaveJob job;
        job.frame = rawdng::TestGrab(c.width, c.height, c.depth, c.code);
        job.formatIndex = 1;
        job.path = dir.filePath(QStringLiteral("dev%1.dng").arg(c.width * 100 + c.depth));
        ASSERT_TRUE(SaveCaptureJob(job)) << c.what << ": " << job.failureReason.toStdString();

        const LibrawView l = ReadWithLibraw(job.path);
        ASSERT_EQ(l.openError, LIBRAW_SUCCESS) << c.what << ": " << libraw_strerror(l.openError);
        ASSERT_EQ(l.unpackError, LIBRAW_SUCCESS) << c.what << ": " << libraw_strerror(l.unpackError);
        EXPECT_EQ(l.colors, c.colors) << c.what;
        EXPECT_EQ(l.width, c.width) << c.what;
        EXPECT_EQ(l.height, c.height) << c.what;
        ASSERT_EQ(l.rows.size(), size_t(c.height)) << c.what;
        for (int y = 0; y < c.height; ++y) {
            const int stored = c.height - 1 - y; // the grab's rows are bottom-up
            for (int x = 0; x < c.width; ++x)
                EXPECT_EQ(l.rows[size_t(y)][size_t(x)],
                          c.depth > 8 ? 100 * stored + x : (10 * stored + x) & 0xFF)
                    << c.what << " at " << x << "," << y;
        }
    }
}

TEST(RawDngFile, PicturesThatAreNoRawGrabsAreRefusedAndWriteNothing)
{
    QTemporaryDir dir;
    PackedDibPtr developed = AllocateDib(4, 4, 24);
    PackedDibPtr short_ = rawdng::TestGrab(4, 4, 12, CodeOf("RGGB"));
    short_->header.biSizeImage = 4 * 4; // claims fewer bytes than its 16-bit sites need
    PackedDibPtr deep = rawdng::TestGrab(2, 2, 12, CodeOf("RGGB"));
    deep->header.biBitCount = 17;
    const struct {
        const char* what;
        const PackedDib* frame;
    } cases[] = {{"24-bit picture", developed.get()},
                 {"samples beyond the block", short_.get()},
                 {"17 bits", deep.get()},
                 {"no frame", nullptr}};
    for (const auto& c : cases) {
        const std::string path = dir.filePath(QStringLiteral("x.dng")).toStdString();
        std::string error;
        EXPECT_FALSE(WriteRawDng(path, c.frame, {}, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << c.what;
    }
}

// A disk without room: the save fails with the system's reason and leaves no partial file.
TEST(RawDngFile, AFullDiskFailsWithItsReasonAndNoPartFile)
{
    QTemporaryDir dir;
    const auto saveOnSmallDisk = [&](const std::filesystem::path& disk) {
        CaptureSaveJob job;
        job.frame = rawdng::TestGrab(400, 200, 12, CodeOf("RGGB")); // 160 000 bytes of samples
        job.formatIndex = 1;
        job.path = QString::fromStdString((disk / "raw0001.dng").string());
        const bool saved = SaveCaptureJob(job);
        const bool nothingLeft =
            QDir(QString::fromStdString(disk.string())).entryList(QDir::Files).isEmpty();
        QFile out(dir.filePath(QStringLiteral("reason.txt")));
        if (!out.open(QIODevice::WriteOnly))
            return 2;
        out.write(job.failureReason.toUtf8());
        return saved ? 1 : nothingLeft ? 0 : 3;
    };
    const int status = smalldisk::Run(std::filesystem::path(dir.path().toStdString()) / "disk",
                                      64 << 10, saveOnSmallDisk);
    if (status == smalldisk::Unavailable)
        GTEST_SKIP() << "no private mount of a small disk here";
    ASSERT_EQ(status, 0) << "1: saved, 3: a part file stayed";
    QFile in(dir.filePath(QStringLiteral("reason.txt")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QString reason = QString::fromUtf8(in.readAll());
    EXPECT_TRUE(reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << reason.toStdString();
}
