// JPEG previews at a reduced scale: the EXIF orientation read from hand-made segments, the
// scale chosen for a box, the upright picture against OpenCV's own decode, and damaged files.
#include "image/ImageSaveInfo.h"
#include "platform/imgora/ExifOrientation.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/JpegReduced.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v, bool big)
{
    b.push_back(uint8_t(big ? v >> 8 : v));
    b.push_back(uint8_t(big ? v : v >> 8));
}

void Put32(Bytes& b, uint32_t v, bool big)
{
    Put16(b, uint16_t(big ? v >> 16 : v), big);
    Put16(b, uint16_t(big ? v : v >> 16), big);
}

// An APP1 segment's contents: "Exif\0\0", a TIFF header and one directory whose entries are
// (tag, type, count, first short of the value).
struct Entry {
    uint16_t tag, type;
    uint32_t count;
    uint16_t value;
};
Bytes ExifSegment(bool big, const std::vector<Entry>& entries)
{
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    b.push_back(big ? 'M' : 'I');
    b.push_back(big ? 'M' : 'I');
    Put16(b, 42, big);
    Put32(b, 8, big);
    Put16(b, uint16_t(entries.size()), big);
    for (const Entry& e : entries) {
        Put16(b, e.tag, big);
        Put16(b, e.type, big);
        Put32(b, e.count, big);
        Put16(b, e.value, big);
        Put16(b, 0, big);
    }
    Put32(b, 0, big);
    return b;
}

void WriteFile(const fs::path& p, const Bytes& b)
{
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                             std::streamsize(b.size()));
}

// The JPEG with an APP1 segment holding the EXIF block inserted right after its SOI marker.
Bytes WithExif(const Bytes& jpeg, const Bytes& segment)
{
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(0xE1);
    Put16(out, uint16_t(segment.size() + 2), true);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A smooth picture with a distinct top-left quadrant: red there, a blue-green gradient
// elsewhere, so a wrong turn or scale shows.
cv::Mat TestPicture(int w, int h)
{
    cv::Mat m(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool corner = x < w / 2 && y < h / 2;
            m.at<cv::Vec3b>(y, x) = corner ? cv::Vec3b(0, 0, 230)
                                           : cv::Vec3b(uint8_t(40 + 150 * x / w),
                                                       uint8_t(60 + 120 * y / h), 20);
        }
    return m;
}

Bytes EncodeJpeg(const cv::Mat& m)
{
    std::vector<uint8_t> b;
    cv::imencode(".jpg", m, b, {cv::IMWRITE_JPEG_QUALITY, 95});
    return b;
}

// The block's rows as a top-down picture.
cv::Mat PictureOf(const PackedDib* dib)
{
    const int w = dib->header.biWidth;
    const int h = dib->header.biHeight;
    cv::Mat m(h, w, dib->header.biBitCount == 8 ? CV_8UC1 : CV_8UC3);
    for (int y = 0; y < h; ++y)
        std::memcpy(m.ptr(y), DibStoredRow(dib, h - 1 - y), m.cols * m.elemSize());
    return m;
}

double MeanAbsDifference(const cv::Mat& a, const cv::Mat& b)
{
    cv::Mat d;
    cv::absdiff(a, b, d);
    const cv::Scalar s = cv::mean(d);
    return (s[0] + s[1] + s[2]) / a.channels();
}

} // namespace

TEST(ExifOrientation, ReadsTheTagOrFallsBackToUpright)
{
    struct Case {
        const char* what;
        Bytes segment;
        int orientation;
    };
    Bytes cut = ExifSegment(false, {{0x0100, 3, 1, 640}, {0x0112, 3, 1, 6}});
    cut.resize(cut.size() - 14); // the second entry is cut off
    Bytes farDirectory = ExifSegment(false, {{0x0112, 3, 1, 6}});
    farDirectory[10] = 0xF0; // directory offset beyond the segment
    Bytes notExif = ExifSegment(false, {{0x0112, 3, 1, 6}});
    notExif[0] = 'X';
    Bytes badMagic = ExifSegment(true, {{0x0112, 3, 1, 6}});
    badMagic[9] = 43;
    const Case cases[] = {
        {"little-endian 6", ExifSegment(false, {{0x0112, 3, 1, 6}}), 6},
        {"big-endian 8", ExifSegment(true, {{0x0112, 3, 1, 8}}), 8},
        {"after other tags", ExifSegment(true, {{0x010F, 2, 4, 0x4142}, {0x0112, 3, 1, 3}}), 3},
        {"no orientation tag", ExifSegment(false, {{0x0100, 3, 1, 640}}), 1},
        {"value 9", ExifSegment(false, {{0x0112, 3, 1, 9}}), 1},
        {"value 0", ExifSegment(false, {{0x0112, 3, 1, 0}}), 1},
        {"wrong type", ExifSegment(false, {{0x0112, 4, 1, 6}}), 1},
        {"entry cut off", cut, 1},
        {"directory outside", farDirectory, 1},
        {"not EXIF", notExif, 1},
        {"not TIFF", badMagic, 1},
        {"empty", Bytes{}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExifOrientationOf(c.segment.data(), c.segment.size()), c.orientation) << c.what;
}

TEST(JpegReduced, ChoosesTheSmallestScaleThatCoversTheBox)
{
    struct Case {
        int w, h, box;
        int denominator;
    };
    // 1/8 of 1600 x 1200 is 200 x 150; 1/2 of 300 x 200 is 150 x 100 (1/4 would be 75 wide);
    // a picture no larger than the box decodes whole; a strip keeps its short side whole.
    const Case cases[] = {
        {1600, 1200, 96, 8}, {1600, 1200, 256, 4}, {300, 200, 96, 2},
        {90, 60, 96, 1},     {1000, 20, 96, 1},    {1000, 100, 96, 1}, {4000, 800, 96, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " in " << c.box);
        const Bytes jpeg = EncodeJpeg(TestPicture(c.w, c.h));
        const JpegReduced r = DecodeJpegReduced(jpeg.data(), jpeg.size(), c.box, c.box);
        ASSERT_EQ(r.read, JpegReducedRead::Decoded);
        EXPECT_EQ(r.scaleDenominator, c.denominator);
        EXPECT_EQ(r.fullWidth, uint32_t(c.w));
        EXPECT_EQ(r.fullHeight, uint32_t(c.h));
        ASSERT_TRUE(r.image);
        EXPECT_EQ(r.image->header.biWidth, (c.w + c.denominator - 1) / c.denominator);
        EXPECT_EQ(r.image->header.biHeight, (c.h + c.denominator - 1) / c.denominator);
        EXPECT_EQ(r.image->header.biBitCount, 24);
    }
}

// Every EXIF orientation turns the reduced picture as OpenCV turns its full decode; the full
// size is the upright one.
TEST(JpegReduced, TurnsUprightLikeTheFullDecode)
{
    const fs::path dir = fs::path(testing::TempDir()) / "jpeg_reduced_turn";
    fs::create_directories(dir);
    const Bytes plain = EncodeJpeg(TestPicture(1200, 800));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const Bytes jpeg =
            WithExif(plain, ExifSegment(orientation % 2 == 0, {{0x0112, 3, 1, uint16_t(orientation)}}));
        const fs::path file = dir / ("turn" + std::to_string(orientation) + ".jpg");
        WriteFile(file, jpeg);
        uint32_t fw = 0, fh = 0;
        PackedDibPtr reduced(Imgora_OpenReduced(file.u16string().c_str(), 96, 96, &fw, &fh));
        ASSERT_TRUE(reduced);
        const bool quarter = orientation >= 5;
        EXPECT_EQ(fw, quarter ? 800u : 1200u);
        EXPECT_EQ(fh, quarter ? 1200u : 800u);
        const cv::Mat ours = PictureOf(reduced.get());
        EXPECT_EQ(ours.cols, quarter ? 100 : 150);
        EXPECT_EQ(ours.rows, quarter ? 150 : 100);

        const cv::Mat full = cv::imread(file.string(), cv::IMREAD_COLOR);
        ASSERT_EQ(full.cols, int(fw));
        cv::Mat reference;
        cv::resize(full, reference, ours.size(), 0, 0, cv::INTER_AREA);
        EXPECT_LT(MeanAbsDifference(ours, reference), 2.0);
    }
    // Quarter turn clockwise: the red corner that was top-left is top-right.
    const Bytes turned = WithExif(plain, ExifSegment(false, {{0x0112, 3, 1, 6}}));
    const JpegReduced r = DecodeJpegReduced(turned.data(), turned.size(), 96, 96);
    ASSERT_TRUE(r.image);
    const cv::Mat m = PictureOf(r.image.get());
    EXPECT_EQ(m.at<cv::Vec3b>(10, m.cols - 10), cv::Vec3b(0, 0, 230));
    EXPECT_NE(m.at<cv::Vec3b>(10, 10), cv::Vec3b(0, 0, 230));
}

TEST(JpegReduced, GreyStaysGreyAndDamagedFilesDoNotOpen)
{
    const fs::path dir = fs::path(testing::TempDir()) / "jpeg_reduced_damage";
    fs::create_directories(dir);
    cv::Mat grey;
    cv::cvtColor(TestPicture(800, 600), grey, cv::COLOR_BGR2GRAY);
    const fs::path greyFile = dir / "grey.jpg";
    WriteFile(greyFile, EncodeJpeg(grey));
    uint32_t fw = 0, fh = 0;
    PackedDibPtr g(Imgora_OpenReduced(greyFile.u16string().c_str(), 96, 96, &fw, &fh));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->header.biBitCount, 8);
    EXPECT_TRUE(IsGreyDib(g.get()));
    EXPECT_EQ(fw, 800u);
    EXPECT_EQ(g->header.biWidth, 200); // 1/8 would be 75 high

    const Bytes whole = EncodeJpeg(TestPicture(800, 600));
    Bytes truncated(whole.begin(), whole.begin() + whole.size() / 2);
    Bytes badHeader = whole;
    // The frame header's component count (after marker, length, precision, height, width).
    for (size_t i = 2; i + 9 < badHeader.size(); ++i)
        if (badHeader[i] == 0xFF && badHeader[i + 1] == 0xC0) {
            badHeader[i + 9] = 0;
            break;
        }
    Bytes badData = whole;
    // The scan names Huffman tables the file does not define (after marker, length, count
    // and the first component's id): its data cannot be decoded.
    for (size_t i = 2; i + 6 < badData.size(); ++i)
        if (badData[i] == 0xFF && badData[i + 1] == 0xDA) {
            badData[i + 6] = 0x33;
            break;
        }
    const struct {
        const char* name;
        const Bytes* bytes;
    } damaged[] = {{"truncated.jpg", &truncated}, {"header.jpg", &badHeader}, {"data.jpg", &badData}};
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.name);
        const fs::path file = dir / d.name;
        WriteFile(file, *d.bytes);
        // The full open refuses these files too: the preview road is no more lenient.
        PackedDibPtr full(Imgora_Open(file.u16string().c_str(), nullptr));
        EXPECT_FALSE(full);
        fw = fh = 7;
        PackedDibPtr reduced(Imgora_OpenReduced(file.u16string().c_str(), 96, 96, &fw, &fh));
        EXPECT_FALSE(reduced);
        EXPECT_EQ(fw, 0u);
        EXPECT_EQ(fh, 0u);
    }
    EXPECT_FALSE(Imgora_OpenReduced((dir / "missing.jpg").u16string().c_str(), 96, 96, &fw, &fh));
}

// A scan cut short but closed with the end-of-image marker: the decoder would make up the rest
// in grey. Every road refuses it, whatever the coding; the whole file opens on each.
TEST(JpegReduced, ScansCutShortAreRefusedOnEveryRoad)
{
    const fs::path dir = fs::path(testing::TempDir()) / "jpeg_cut_scans";
    fs::create_directories(dir);
    const cv::Mat picture = TestPicture(1600, 1200);
    const struct {
        const char* name;
        std::vector<int> params;
    } codings[] = {
        {"baseline", {cv::IMWRITE_JPEG_QUALITY, 95}},
        {"progressive", {cv::IMWRITE_JPEG_QUALITY, 95, cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
    };
    for (const auto& coding : codings) {
        SCOPED_TRACE(coding.name);
        Bytes whole;
        ASSERT_TRUE(cv::imencode(".jpg", picture, whole, coding.params));
        // The first scan's data is cut at a third of the file, then the end marker follows.
        size_t scan = 0;
        for (size_t i = 2; i + 1 < whole.size() && !scan; ++i)
            if (whole[i] == 0xFF && whole[i + 1] == 0xDA)
                scan = i;
        ASSERT_GT(scan, 0u);
        const size_t cut = std::max(scan + 200, whole.size() / 3);
        Bytes cutShort(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        cutShort.insert(cutShort.end(), {0xFF, 0xD9});

        const fs::path wholeFile = dir / (std::string(coding.name) + "-whole.jpg");
        const fs::path cutFile = dir / (std::string(coding.name) + "-cut.jpg");
        WriteFile(wholeFile, whole);
        WriteFile(cutFile, cutShort);
        ImageSaveInfo info{};
        PackedDibPtr opened(Imgora_Open(cutFile.u16string().c_str(), &info));
        EXPECT_FALSE(opened);
        EXPECT_NE(info.errorText[0], u'\0');
        PackedDibPtr memory(Imgora_OpenMemory(cutShort.data(), cutShort.size(), nullptr));
        EXPECT_FALSE(memory);
        uint32_t fw = 7, fh = 7;
        PackedDibPtr reduced(Imgora_OpenReduced(cutFile.u16string().c_str(), 96, 96, &fw, &fh));
        EXPECT_FALSE(reduced);
        EXPECT_EQ(fw, 0u);

        // The whole file decodes to OpenCV's own samples.
        PackedDibPtr good(Imgora_Open(wholeFile.u16string().c_str(), nullptr));
        ASSERT_TRUE(good);
        const cv::Mat peer = cv::imread(wholeFile.string(), cv::IMREAD_COLOR);
        EXPECT_EQ(cv::norm(PictureOf(good.get()), peer, cv::NORM_INF), 0.0);
    }
}

// The whole decode of turned and grey files matches OpenCV's sample for sample.
TEST(JpegReduced, WholeDecodeMatchesOpenCv)
{
    const fs::path dir = fs::path(testing::TempDir()) / "jpeg_whole";
    fs::create_directories(dir);
    const Bytes plain = EncodeJpeg(TestPicture(640, 480));
    cv::Mat grey;
    cv::cvtColor(TestPicture(640, 480), grey, cv::COLOR_BGR2GRAY);
    const struct {
        const char* name;
        Bytes bytes;
        int readFlags;
    } cases[] = {
        {"upright.jpg", plain, cv::IMREAD_COLOR},
        {"turned-half.jpg", WithExif(plain, ExifSegment(false, {{0x0112, 3, 1, 3}})), cv::IMREAD_COLOR},
        {"turned-quarter.jpg", WithExif(plain, ExifSegment(true, {{0x0112, 3, 1, 6}})), cv::IMREAD_COLOR},
        {"grey.jpg", EncodeJpeg(grey), cv::IMREAD_GRAYSCALE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        WriteFile(file, c.bytes);
        const cv::Mat peer = cv::imread(file.string(), c.readFlags);
        PackedDibPtr fromFile(Imgora_Open(file.u16string().c_str(), nullptr));
        PackedDibPtr fromMemory(Imgora_OpenMemory(c.bytes.data(), c.bytes.size(), nullptr));
        for (const PackedDib* dib : {fromFile.get(), fromMemory.get()}) {
            ASSERT_NE(dib, nullptr);
            const cv::Mat ours = PictureOf(dib);
            ASSERT_EQ(ours.size(), peer.size());
            ASSERT_EQ(ours.channels(), peer.channels());
            EXPECT_EQ(cv::norm(ours, peer, cv::NORM_INF), 0.0);
        }
    }
}
