// The capture record of a grabbed frame.
#include "video/CaptureMetadataFill.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

// Fills capture records from a fixed camera description and checks which fields are set. SdkInput
// gives an input of camera kind 1 in which just the named keys are enabled; a test changes what it
// needs, hands it to FillCaptureMetadata with a zeroed CaptureMetadata and reads the fields back.
// Because the record starts zeroed, a field that was skipped can be checked as 0 or an empty
// string.
CaptureMetadataInput SdkInput(const std::set<std::string>& enabled)
{
    CaptureMetadataInput in;
    in.cameraKind = 1;
    in.camera.exposureMicroseconds = 15000; // 15 ms as the camera reports it
    in.camera.gainPercent = 250;
    in.camera.model = QStringLiteral("Zeplo-A");
    in.camera.serialNumber = QStringLiteral("SN0001");
    in.now = QDateTime(QDate(2022, 10, 11), QTime(21, 5, 9));
    // The set is captured by value, because some callers pass a temporary that is gone before the
    // record is filled.
    in.enabled = [enabled](const char* key) { return enabled.count(key) != 0; };
    // The key is part of the answer, so a test can see which key a text field was filled from.
    in.text = [](const char* key) { return QStringLiteral("text of %1").arg(QLatin1String(key)); };
    return in;
}

} // namespace

TEST(CaptureMetadataFill, ExposureIsRecordedInMicroseconds)
{
    CaptureMetadata md{};
    FillCaptureMetadata(md, SdkInput({"exptime", "gain", "model", "sn", "datetimeorg"}));
    // 15 000 / 1 000 000 s = 15 ms; a reader dividing num by den gets 0.015 s.
    EXPECT_EQ(md.exposureNum, 15000);
    // The microsecond value goes in unchanged over one million, so nothing is rounded to whole
    // milliseconds.
    EXPECT_EQ(md.exposureDen, 1000000);
    EXPECT_DOUBLE_EQ(double(md.exposureNum) / md.exposureDen, 0.015);
    EXPECT_EQ(md.gain, 250u);
    EXPECT_STREQ(md.model, "Zeplo-A");
    EXPECT_STREQ(md.serialNumber, "SN0001");
    EXPECT_STREQ(md.dateTimeOrg, "2022-10-11T21:05:09");
    EXPECT_EQ(md.dateTimeDig[0], '\0'); // not enabled
}

TEST(CaptureMetadataFill, DisabledExposureStaysZeroAndOtherKindsAddNoCameraFields)
{
    CaptureMetadata md{};
    FillCaptureMetadata(md, SdkInput({"gain"}));
    EXPECT_EQ(md.exposureNum, 0);
    EXPECT_EQ(md.exposureDen, 0);

    CaptureMetadataInput in = SdkInput({"exptime", "model", "comment"});
    // Kind 3 drops exposure and model although both keys are enabled; the comment still comes
    // through the text callback.
    in.cameraKind = 3;
    CaptureMetadata uvc{};
    FillCaptureMetadata(uvc, in);
    EXPECT_EQ(uvc.exposureDen, 0);
    EXPECT_EQ(uvc.model[0], '\0');
    EXPECT_STREQ(uvc.comment, "text of comment");
}

TEST(CaptureMetadataFill, FrameStampAndLongTextsCutOnCharacterBoundaries)
{
    // With 0x2 in the first field the time stamp is recorded; noStamp below has 0 there, and its
    // 99 is ignored.
    GrabbedFrameInfo frame{0x2, 42, 123456789};
    CaptureMetadataInput in = SdkInput({"model"});
    in.frame = &frame;
    // 31 bytes fit in the model field; the 31st would split a two-byte character.
    in.camera.model = QString(30, QLatin1Char('a')) + QStringLiteral("\u00e9");
    CaptureMetadata md{};
    FillCaptureMetadata(md, in);
    EXPECT_EQ(md.timestamp, 123456789u);
    EXPECT_EQ(md.frameNumber, 42u);
    // 30 letters and a two-byte character make 32 bytes, one more than fits, so the whole last
    // character is dropped.
    EXPECT_EQ(std::strlen(md.model), 30u);

    GrabbedFrameInfo noStamp{0, 42, 99};
    in.frame = &noStamp;
    CaptureMetadata md2{};
    FillCaptureMetadata(md2, in);
    EXPECT_EQ(md2.timestamp, 0u);
}

// The binning and pixel size of the resolution a frame was taken at, as the FITS header wants
// them: binning 1 at the full resolution, else the resolution's whole ratio (a ratio like 3/2
// leaves 0, which no header writes), times the window's own binning.
TEST(CaptureMetadataFill, BinningAndPixelSizeOfTheResolutionInForce)
{
    const std::set<std::string> all = {"xbinning", "ybinning", "xpixsz", "ypixsz"};
    struct Case {
        const char* what;
        std::set<std::string> enabled;
        std::optional<uint32_t> index;
        std::optional<std::pair<int32_t, int32_t>> ratio;
        int32_t softwareBinning;
        int32_t binning;
        float pixel;
    };
    // Binning is the whole ratio times the window's own: 2/1 with 3 gives 6, while 3/2 gives 0
    // even with 2. It is also 0 with ybinning off, with no index, or with no ratio at index 1. An
    // unknown index clears the pixel size too; a missing ratio does not.
    const Case cases[] = {
        {"full resolution", all, 0u, std::make_pair(1, 1), 1, 1, 3.75f},
        {"full resolution, binned by the window", all, 0u, std::make_pair(1, 1), 2, 2, 3.75f},
        {"half resolution", all, 1u, std::make_pair(2, 1), 1, 2, 3.75f},
        {"half resolution, binned by the window", all, 1u, std::make_pair(2, 1), 3, 6, 3.75f},
        {"a ratio of 3/2", all, 2u, std::make_pair(3, 2), 2, 0, 3.75f},
        {"no ratio told", all, 1u, std::nullopt, 1, 0, 3.75f},
        {"resolution unknown", all, std::nullopt, std::make_pair(2, 1), 1, 0, 0},
        {"binning off", {"xpixsz", "ypixsz"}, 1u, std::make_pair(2, 1), 1, 0, 3.75f},
        {"one binning field off",
         {"xbinning", "xpixsz", "ypixsz"},
         1u,
         std::make_pair(2, 1),
         1,
         0,
         3.75f},
        {"pixel size off", {"xbinning", "ybinning"}, 1u, std::make_pair(2, 1), 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CaptureMetadataInput in = SdkInput(c.enabled);
        in.camera.resolutionIndex = c.index;
        in.camera.resolutionRatio = c.ratio;
        in.camera.pixelSize = std::make_pair(3.75f, 3.75f);
        in.softwareBinning = c.softwareBinning;
        CaptureMetadata md{};
        FillCaptureMetadata(md, in);
        EXPECT_EQ(md.binning, c.binning);
        // 3.75 has an exact float form, so plain equality works. The pixel size is not scaled by
        // the binning.
        EXPECT_EQ(md.pixelSizeX, c.pixel);
        EXPECT_EQ(md.pixelSizeY, c.pixel);
    }
}
