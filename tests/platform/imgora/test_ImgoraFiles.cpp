// Image-file library: every format written and read against OpenCV, damaged files, EXIF, ".tft" and
// safe replacing.
#include "image/ImageSaveInfo.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/imgora/TftFile.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Temp(const std::string& name)
{
    const fs::path dir = fs::path(testing::TempDir()) / "imgora";
    fs::create_directories(dir);
    return dir / name;
}

std::u16string Wide(const fs::path& p)
{
    return p.u16string();
}

struct LibraryBlock {
    PackedDib* p = nullptr;
    ~LibraryBlock() { Imgora_Free(p); }
};

std::vector<uint8_t> ReadBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::u16string ErrorOf(const ImageSaveInfo& info)
{
    return std::u16string(info.errorText);
}

// A 7 x 5 colour picture whose every pixel differs (BGR), top row first, the way OpenCV
// holds it; the odd width makes the block's rows padded.
cv::Mat ColourPicture()
{
    cv::Mat m(5, 7, CV_8UC3);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            m.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uint8_t(10 * x), uint8_t(40 * y), uint8_t(3 * x + 7 * y));
    return m;
}

// The same picture as a 24-bit block (bottom-up), built pixel by pixel.
PackedDibPtr ColourBlock()
{
    const cv::Mat m = ColourPicture();
    PackedDibPtr dib = AllocateDib(m.cols, m.rows, 24);
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x)
            for (int c = 0; c < 3; ++c)
                DibStoredRow(dib.get(), m.rows - 1 - y)[3 * x + c] = m.at<cv::Vec3b>(y, x)[c];
    return dib;
}

cv::Vec3b BlockPixel(const PackedDib* dib, int x, int y)
{
    const uint8_t* p = DibStoredRow(dib, dib->header.biHeight - 1 - y) + 3 * x;
    return cv::Vec3b(p[0], p[1], p[2]);
}

} // namespace

TEST(ImgoraFormats, ExtensionTableAndFormatInfo)
{
    const struct {
        const char16_t* path;
        int32_t fmt;
    } cases[] = {
        {u"/a/b.JPG", ImgoraJpeg},
        {u"/a/b.jpeg", ImgoraJpeg},
        {u"x.tif", ImgoraTiff},
        {u"x.TIFF", ImgoraTiff},
        {u"x.png", ImgoraPng},
        {u"x.bmp", ImgoraBmp},
        {u"x.webp", ImgoraWebp},
        {u"x.jp2", ImgoraJpeg2000},
        {u"x.pgm", ImgoraPnm},
        {u"x.tft", ImgoraTft},
        {u"x.txt", ImgoraNoFormat},
        {u"noext", ImgoraNoFormat},
        {u"dir.png/file", ImgoraNoFormat},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Imgora_GetExtFmt(c.path), c.fmt) << std::string(c.path, c.path + 1);
    // Format 0 is no format; only ".tft" holds measurement blobs.
    EXPECT_EQ(Imgora_GetFmtInfo(ImgoraNoFormat), nullptr);
    for (int32_t fmt = 1; fmt <= ImgoraTft; ++fmt) {
        const ImgoraFmtInfo* info = Imgora_GetFmtInfo(fmt);
        ASSERT_NE(info, nullptr) << fmt;
        EXPECT_EQ((info->flags & ImgoraFmtHoldsMeasurements) != 0, fmt == ImgoraTft) << fmt;
    }
    ImgoraOptions jpeg;
    iopt_get_default(&jpeg, ImgoraJpeg);
    EXPECT_EQ(jpeg.word, 90u);
    EXPECT_TRUE(iopt_bDlg(ImgoraJpeg));
    EXPECT_FALSE(iopt_bDlg(ImgoraBmp));
}

TEST(ImgoraFiles, LosslessFormatsRoundTripAgainstOpenCV)
{
    const char* exts[] = {"bmp", "png", "tif", "ppm", "webp"};
    for (const char* ext : exts) {
        SCOPED_TRACE(ext);
        // Ours written, OpenCV reads.
        const fs::path ours = Temp(std::string("ours.") + ext);
        PackedDibPtr block = ColourBlock();
        ImageSaveInfo info{};
        if (std::string(ext) == "webp") {
            info.formatId = ImgoraWebp;
            info.formatOptions = 101; // lossless
        }
        ASSERT_NE(Imgora_Save(Wide(ours).c_str(), block.get(), &info), 0);
        const cv::Mat read = cv::imread(ours.string(), cv::IMREAD_UNCHANGED);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(cv::norm(read, ColourPicture(), cv::NORM_INF), 0.0);

        // OpenCV written, ours reads.
        const fs::path theirs = Temp(std::string("theirs.") + ext);
        std::vector<int> params;
        if (std::string(ext) == "webp")
            params = {cv::IMWRITE_WEBP_QUALITY, 101};
        ASSERT_TRUE(cv::imwrite(theirs.string(), ColourPicture(), params));
        ImageSaveInfo opened{};
        LibraryBlock dib{Imgora_Open(Wide(theirs).c_str(), &opened)};
        ASSERT_NE(dib.p, nullptr);
        EXPECT_EQ(opened.formatId, uint32_t(Imgora_GetExtFmt(Wide(theirs).c_str())));
        ASSERT_EQ(dib.p->header.biBitCount, 24);
        ASSERT_EQ(dib.p->header.biWidth, 7);
        ASSERT_EQ(dib.p->header.biHeight, 5);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                EXPECT_EQ(BlockPixel(dib.p, x, y), ColourPicture().at<cv::Vec3b>(y, x));
    }
}

TEST(ImgoraFiles, LossyFormatsStayClose)
{
    for (const char* ext : {"jpg", "jp2"}) {
        SCOPED_TRACE(ext);
        cv::Mat smooth(64, 64, CV_8UC3);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                smooth.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(2 * x), uint8_t(2 * y), 128);
        const fs::path p = Temp(std::string("lossy.") + ext);
        ASSERT_TRUE(cv::imwrite(p.string(), smooth));
        LibraryBlock dib{Imgora_Open(Wide(p).c_str(), nullptr)};
        ASSERT_NE(dib.p, nullptr);
        int worst = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(BlockPixel(dib.p, x, y)[c]) -
                                                     int(smooth.at<cv::Vec3b>(y, x)[c])));
        EXPECT_LE(worst, 12);
    }
}

TEST(ImgoraFiles, AnotherFormatThanTheRecordsStartsFromItsDefaults)
{
    // A record read from a PNG (compression 3) saved under a ".jpg" name: quality 90, the
    // JPEG default, not 3. Expected bytes: OpenCV's own encoding at quality 90.
    cv::Mat smooth(64, 64, CV_8UC3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            smooth.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(2 * x), uint8_t(2 * y), 128);
    PackedDibPtr dib = AllocateDib(64, 64, 24);
    for (int y = 0; y < 64; ++y)
        std::memcpy(DibStoredRow(dib.get(), 63 - y), smooth.ptr(y), 64 * 3);
    const struct {
        const char* what;
        uint32_t formatId;
        uint32_t word;
        int quality;
    } cases[] = {
        {"record of a PNG", ImgoraPng, 3, 90},
        {"record of a JPEG", ImgoraJpeg, 40, 40},
        // A record of no format carries no options: its word is nobody's quality.
        {"no record format", 0, 75, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ImageSaveInfo info{};
        info.formatId = c.formatId;
        info.formatOptions = c.word;
        const fs::path p = Temp("record.jpg");
        ASSERT_EQ(Imgora_Save(Wide(p).c_str(), dib.get(), &info), 1) << ErrorOf(info).size();
        std::vector<uint8_t> expected;
        ASSERT_TRUE(cv::imencode(".jpg", smooth, expected, {cv::IMWRITE_JPEG_QUALITY, c.quality}));
        EXPECT_EQ(ReadBytes(p), expected);
    }
}

namespace {

// The type of the first deflate block of a PNG's image data (its IDAT chunks joined, after the
// two-byte zlib header): 0 stored, 1 fixed, 2 dynamic Huffman codes; -1 for no image data.
int FirstDeflateBlockType(const std::vector<uint8_t>& png)
{
    std::vector<uint8_t> idat;
    for (size_t at = 8; at + 12 <= png.size();) {
        const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 |
                                uint32_t(png[at + 2]) << 8 | uint32_t(png[at + 3]);
        if (at + 12 + length > png.size())
            break;
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
            idat.insert(idat.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return idat.size() < 3 ? -1 : (idat[2] >> 1) & 3;
}

// The Compression field of a TIFF as libtiff reads it; 0 when it cannot.
int TiffCompression(const fs::path& file)
{
    TIFF* t = TIFFOpen(file.string().c_str(), "r");
    if (!t)
        return 0;
    uint16_t compression = 0;
    TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(t);
    return compression;
}

} // namespace

// A file written in another format than its record's, or from a record of no format (a quick
// save), takes that format's own default options: a PNG is deflated and a TIFF LZW-compressed,
// 8-bit and 16-bit pictures alike. A word of 0 from another format (or none) once wrote stored
// zlib blocks and uncompressed TIFFs. A record of the format keeps its own word, 0 included.
TEST(ImgoraFiles, AFormatWrittenTakesItsOwnDefaultOptions)
{
    PackedDibPtr colour = ColourBlock();
    PackedDibPtr deep = AllocateDib(7, 5, 48);
    for (int y = 0; y < 5; ++y)
        for (int i = 0; i < 21; ++i) {
            const uint16_t v = uint16_t(1000 * y + 97 * i);
            std::memcpy(DibStoredRow(deep.get(), y) + 2 * i, &v, 2);
        }
    const struct {
        const char* what;
        uint32_t formatId;
        uint32_t word;
        const char* ext;
        int expected; // PNG: the first deflate block's type (0 stored); TIFF: its Compression
    } cases[] = {
        {"a TIFF record saved as .png", ImgoraTiff, 1, "png", 1},
        {"a record of no format saved as .png", 0, 0, "png", 1},
        {"a PNG record that chose no compression", ImgoraPng, 0, "png", 0},
        {"a PNG record saved as .tif", ImgoraPng, 3, "tif", COMPRESSION_LZW},
        {"a record of no format saved as .tif", 0, 0, "tif", COMPRESSION_LZW},
        {"a TIFF record that chose none", ImgoraTiff, 0, "tif", COMPRESSION_NONE},
    };
    for (const auto& c : cases) {
        for (const PackedDib* image : {colour.get(), deep.get()}) {
            SCOPED_TRACE(std::string(c.what) + (image == deep.get() ? ", 16-bit" : ", 8-bit"));
            ImageSaveInfo info{};
            info.formatId = c.formatId;
            info.formatOptions = c.word;
            const fs::path p = Temp(std::string("options.") + c.ext);
            ASSERT_EQ(Imgora_Save(Wide(p).c_str(), image, &info), 1);
            if (std::string(c.ext) == "png") {
                const int type = FirstDeflateBlockType(ReadBytes(p));
                if (c.expected == 0)
                    EXPECT_EQ(type, 0);
                else
                    EXPECT_GT(type, 0) << "stored zlib blocks";
            } else {
                EXPECT_EQ(TiffCompression(p), c.expected);
            }
        }
    }
}

TEST(ImgoraFiles, SixteenBitSamplesAndGreyImages)
{
    // A 12-bit deep-colour block is stored as full-range 16-bit samples (the significant bits
    // repeated into the low ones), grey images as one channel.
    PackedDibPtr deep = AllocateDib(3, 2, 36);
    const uint16_t colour[3][3] = {{4095, 0, 2048}, {1, 2, 3}, {100, 200, 300}};
    for (int row = 0; row < 2; ++row)
        std::memcpy(DibStoredRow(deep.get(), row), colour, sizeof colour);
    for (const char* ext : {"png", "tif"}) {
        const fs::path p = Temp(std::string("deep.") + ext);
        ASSERT_NE(Imgora_Save(Wide(p).c_str(), deep.get(), nullptr), 0) << ext;
        const cv::Mat read = cv::imread(p.string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(read.type(), CV_16UC3) << ext;
        EXPECT_EQ(read.at<cv::Vec3w>(0, 0), cv::Vec3w(65535, 0, 32776)) << ext;
        EXPECT_EQ(read.at<cv::Vec3w>(1, 1), cv::Vec3w(16, 32, 48)) << ext;
    }
    // In an 8-bit format the same block is scaled by its real depth.
    const fs::path bmp = Temp("deep.bmp");
    ASSERT_NE(Imgora_Save(Wide(bmp).c_str(), deep.get(), nullptr), 0);
    EXPECT_EQ(cv::imread(bmp.string()).at<cv::Vec3b>(0, 0), cv::Vec3b(255, 0, 128));

    // A 16-bit grey file opens as 48-bit deep colour with equal samples.
    cv::Mat grey(2, 2, CV_16UC1, cv::Scalar(1000));
    grey.at<uint16_t>(0, 1) = 65535;
    const fs::path g = Temp("grey16.png");
    ASSERT_TRUE(cv::imwrite(g.string(), grey));
    LibraryBlock dib{Imgora_Open(Wide(g).c_str(), nullptr)};
    ASSERT_NE(dib.p, nullptr);
    EXPECT_EQ(dib.p->header.biBitCount, 48);
    uint16_t top[6];
    std::memcpy(top, DibStoredRow(dib.p, 1), sizeof top);
    EXPECT_EQ(std::vector<uint16_t>(top, top + 6),
              (std::vector<uint16_t>{1000, 1000, 1000, 65535, 65535, 65535}));

    // An 8-bit grey file opens as an 8-bit image with the full grey table.
    const fs::path g8 = Temp("grey8.pgm");
    ASSERT_TRUE(cv::imwrite(g8.string(), cv::Mat(3, 3, CV_8UC1, cv::Scalar(77))));
    LibraryBlock dib8{Imgora_Open(Wide(g8).c_str(), nullptr)};
    ASSERT_NE(dib8.p, nullptr);
    EXPECT_EQ(dib8.p->header.biBitCount, 8);
    EXPECT_TRUE(DibHasFullColorTable(dib8.p));
    EXPECT_TRUE(IsGreyDib(dib8.p));
    EXPECT_EQ(DibStoredRow(dib8.p, 0)[2], 77);
}

TEST(ImgoraFiles, DamagedFilesGiveAReason)
{
    cv::Mat picture(40, 40, CV_8UC3, cv::Scalar(10, 20, 30));
    std::vector<uint8_t> jpeg, png;
    ASSERT_TRUE(cv::imencode(".jpg", picture, jpeg));
    ASSERT_TRUE(cv::imencode(".png", picture, png));
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + jpeg.size() / 2)},
        {"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2)},
        {"text.png", {'h', 'e', 'l', 'l', 'o'}},
        {"empty.tif", {}},
    };
    for (const auto& c : cases) {
        const fs::path p = Temp(c.name);
        WriteBytes(p, c.bytes);
        ImageSaveInfo info{};
        LibraryBlock dib{Imgora_Open(Wide(p).c_str(), &info)};
        EXPECT_EQ(dib.p, nullptr) << c.name;
        EXPECT_FALSE(ErrorOf(info).empty()) << c.name;
    }
    ImageSaveInfo info{};
    EXPECT_EQ(Imgora_Open(Wide(Temp("missing.png")).c_str(), &info), nullptr);
    EXPECT_EQ(ErrorOf(info), u"No such file or directory");
    // The whole JPEG opens; the same bytes from memory too.
    LibraryBlock whole{Imgora_OpenMemory(jpeg.data(), jpeg.size(), nullptr)};
    EXPECT_NE(whole.p, nullptr);
    EXPECT_EQ(Imgora_OpenMemory(jpeg.data(), jpeg.size() - 10, nullptr), nullptr);
}

TEST(ImgoraFiles, MetadataTravelsThroughExif)
{
    ImageSaveInfo info{};
    std::strcpy(info.dateTimeOrg, "2024-03-05T14:07:09");
    std::strcpy(info.model, "Scope Cam 3");
    std::strcpy(info.copyright, "Lab 4");
    std::strcpy(info.observer, "A. Person");
    std::strcpy(info.description, "Sample 12");
    std::strcpy(info.comment, "stained");
    info.exposureNum = 1;
    info.exposureDen = 250;
    info.latitude = 47500000;
    info.longitude = -8250000;
    PackedDibPtr block = ColourBlock();
    for (const char* ext : {"jpg", "png", "tif", "webp"}) {
        SCOPED_TRACE(ext);
        const fs::path p = Temp(std::string("exif.") + ext);
        ASSERT_NE(Imgora_Save(Wide(p).c_str(), block.get(), &info), 0);
        // Read back by exiv2 itself.
        auto image = Exiv2::ImageFactory::open(p.string());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        EXPECT_EQ(exif["Exif.Image.Model"].toString(), "Scope Cam 3");
        EXPECT_EQ(exif["Exif.Photo.DateTimeOriginal"].toString(), "2024:03:05 14:07:09");
        EXPECT_EQ(exif["Exif.GPSInfo.GPSLongitudeRef"].toString(), "W");
        // And by the library into a fresh record.
        ImageSaveInfo back{};
        LibraryBlock dib{Imgora_Open(Wide(p).c_str(), &back)};
        ASSERT_NE(dib.p, nullptr);
        EXPECT_STREQ(back.dateTimeOrg, "2024-03-05T14:07:09");
        EXPECT_STREQ(back.model, "Scope Cam 3");
        EXPECT_STREQ(back.copyright, "Lab 4");
        EXPECT_STREQ(back.observer, "A. Person");
        EXPECT_STREQ(back.description, "Sample 12");
        EXPECT_STREQ(back.comment, "stained");
        EXPECT_EQ(back.exposureNum, 1u);
        EXPECT_EQ(back.exposureDen, 250u);
        EXPECT_NEAR(back.latitude, 47500000, 10);
        EXPECT_NEAR(back.longitude, -8250000, 10);
    }
    // A thumbnail open leaves the metadata alone.
    ImageSaveInfo thumb{};
    thumb.openFlag = 1;
    LibraryBlock dib{Imgora_Open(Wide(Temp("exif.jpg")).c_str(), &thumb)};
    EXPECT_EQ(thumb.model[0], '\0');
}

// A picture whose record asks for its unique image ID gets one of its own under the EXIF tag
// made for it: 32 hexadecimal digits, the capture's timestamp in the first 16, never the same
// twice; the frame number goes beside it, and both come back when the file opens.
// Degrees, minutes and seconds as exiv2 reads them: a part that rounds up to 60 carries into the
// next (70.6 degrees is 70 degrees 36 minutes, not 35 minutes 60 seconds). Worked by hand.
TEST(ImgoraFiles, GpsCoordinatesCarryRoundedSecondsIntoMinutesAndDegrees)
{
    const struct {
        int32_t micro; // millionths of a degree
        const char* dms;
        const char* ref;
    } cases[] = {
        {-70600000, "70/1 36/1 0/100", "W"},
        {48500000, "48/1 30/1 0/100", "E"},
        {12999999, "13/1 0/1 0/100", "E"},       // 59'59.99964" rounds to a whole degree
        {-33258333, "33/1 15/1 3000/100", "W"},  // 15'29.9988" rounds to 30.00"
        {10123457, "10/1 7/1 2445/100", "E"},    // 7'24.4452"
    };
    PackedDibPtr block = ColourBlock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.micro);
        ImageSaveInfo info{};
        info.longitude = c.micro;
        info.latitude = c.micro / 2;
        info.siteGiven = SiteLatitudeGiven | SiteLongitudeGiven;
        const fs::path p = Temp("gps.jpg");
        ASSERT_NE(Imgora_Save(Wide(p).c_str(), block.get(), &info), 0);
        auto image = Exiv2::ImageFactory::open(p.string());
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        EXPECT_EQ(exif["Exif.GPSInfo.GPSLongitude"].toString(), c.dms);
        EXPECT_EQ(exif["Exif.GPSInfo.GPSLongitudeRef"].toString(), c.ref);
    }
    // A latitude carries the same way.
    ImageSaveInfo info{};
    info.latitude = 45999999;
    info.siteGiven = SiteLatitudeGiven;
    const fs::path p = Temp("gpslat.jpg");
    ASSERT_NE(Imgora_Save(Wide(p).c_str(), block.get(), &info), 0);
    auto image = Exiv2::ImageFactory::open(p.string());
    image->readMetadata();
    EXPECT_EQ(image->exifData()["Exif.GPSInfo.GPSLatitude"].toString(), "46/1 0/1 0/100");
}

// A monochrome camera's 24-bit capture whose pixels are all grey is written as one grey
// channel when the record says so (libtiff and OpenCV read the files back); a picture with any
// colour, or a record without the flag, keeps its three channels.
TEST(ImgoraFiles, MonochromeCapturesAreSavedAsOneGreyChannel)
{
    PackedDibPtr grey = AllocateDib(7, 5, 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            std::memset(DibStoredRow(grey.get(), 4 - y) + 3 * x, 30 * y + 5 * x, 3);
    PackedDibPtr colour = ColourBlock();
    const struct {
        const char* what;
        const PackedDib* image;
        uint8_t mono;
        int channels;
    } cases[] = {
        {"grey, mono camera", grey.get(), 1, 1},
        {"grey, flag cleared", grey.get(), 0, 3},
        {"colour, mono camera", colour.get(), 1, 3},
    };
    for (const auto& c : cases) {
        for (const char* ext : {"tif", "png", "jpg", "bmp"}) {
            SCOPED_TRACE(std::string(c.what) + " as " + ext);
            ImageSaveInfo info{};
            info.mono = c.mono;
            const fs::path p = Temp(std::string("mono.") + ext);
            ASSERT_NE(Imgora_Save(Wide(p).c_str(), c.image, &info), 0);
            const cv::Mat back = cv::imread(p.string(), cv::IMREAD_UNCHANGED);
            ASSERT_FALSE(back.empty());
            EXPECT_EQ(back.channels(), c.channels);
            if (c.channels == 1 && std::string(ext) != "jpg") {
                EXPECT_EQ(back.at<uint8_t>(0, 0), 0);
                EXPECT_EQ(back.at<uint8_t>(4, 6), 150); // 30 x 4 + 5 x 6
            }
            if (std::string(ext) == "tif") {
                TIFF* t = TIFFOpen(p.string().c_str(), "r");
                ASSERT_NE(t, nullptr);
                uint16_t samples = 0, photometric = 0;
                TIFFGetField(t, TIFFTAG_SAMPLESPERPIXEL, &samples);
                TIFFGetField(t, TIFFTAG_PHOTOMETRIC, &photometric);
                TIFFClose(t);
                EXPECT_EQ(samples, c.channels);
                EXPECT_EQ(photometric, c.channels == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
            }
        }
    }
}

TEST(ImgoraFiles, EachPictureCarriesAUniqueImageId)
{
    PackedDibPtr block = ColourBlock();
    const uint64_t stamp = 0x0001234500abcdefULL;
    for (const char* ext : {"jpg", "png", "tif", "webp"}) {
        SCOPED_TRACE(ext);
        std::set<std::string> ids;
        for (int copy = 0; copy < 2; ++copy) {
            ImageSaveInfo info{};
            info.imageIdEnabled = 1;
            info.frameNumber = uint32_t(copy);
            info.timestamp = stamp;
            const fs::path p = Temp("id" + std::to_string(copy) + "." + ext);
            ASSERT_NE(Imgora_Save(Wide(p).c_str(), block.get(), &info), 0);
            auto image = Exiv2::ImageFactory::open(p.string());
            image->readMetadata();
            Exiv2::ExifData& exif = image->exifData();
            const auto id = exif.findKey(Exiv2::ExifKey("Exif.Photo.ImageUniqueID"));
            ASSERT_NE(id, exif.end());
            const std::string text = id->toString();
            ASSERT_EQ(text.size(), 32u) << text;
            EXPECT_EQ(text.find_first_not_of("0123456789abcdef"), std::string::npos) << text;
            EXPECT_EQ(text.substr(0, 16), "0001234500abcdef");
            ids.insert(text);
            EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.ImageID")), exif.end());
            const auto number = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageNumber"));
            ASSERT_NE(number, exif.end());
            EXPECT_EQ(number->toLong(0), copy);

            ImageSaveInfo back{};
            LibraryBlock dib{Imgora_Open(Wide(p).c_str(), &back)};
            ASSERT_NE(dib.p, nullptr);
            EXPECT_EQ(back.imageIdEnabled, 1);
            EXPECT_EQ(uint64_t(back.timestamp), stamp);
            EXPECT_EQ(back.frameNumber, uint32_t(copy));
        }
        EXPECT_EQ(ids.size(), 2u);
    }
    // Without the ID asked for, a timestamp goes alone, as files have carried it; with neither,
    // no ID at all.
    const struct {
        uint64_t timestamp;
        const char* expected;
    } plain[] = {{stamp, "0001234500abcdef"}, {0, nullptr}};
    for (const auto& c : plain) {
        ImageSaveInfo info{};
        info.timestamp = c.timestamp;
        const fs::path p = Temp("plain-id.jpg");
        ASSERT_NE(Imgora_Save(Wide(p).c_str(), block.get(), &info), 0);
        auto image = Exiv2::ImageFactory::open(p.string());
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        const auto id = exif.findKey(Exiv2::ExifKey("Exif.Photo.ImageUniqueID"));
        if (c.expected) {
            ASSERT_NE(id, exif.end());
            EXPECT_EQ(id->toString(), c.expected);
        } else {
            EXPECT_EQ(id, exif.end());
        }
    }
}

TEST(ImgoraFiles, TftVariantsCarryTheBlob)
{
    PackedDibPtr block = ColourBlock();
    const std::vector<uint8_t> blob = {'b', 'l', 'o', 'b', 1, 2, 3, 4, 5};
    for (uint32_t variant : {0u, 1u, 2u}) {
        SCOPED_TRACE(variant);
        const fs::path p = Temp("m" + std::to_string(variant) + ".tft");
        ImageSaveInfo info{};
        info.saveOption1 = variant;
        info.saveOption2 = 95;
        info.measureBlob = const_cast<uint8_t*>(blob.data());
        info.measureBlobSize = uint32_t(blob.size());
        ASSERT_NE(Imgora_Save(Wide(p).c_str(), block.get(), &info), 0);
        // The program's own ".tft" reader reads what the library wrote.
        TftViewRead read = ReadTftForView(Wide(p));
        ASSERT_NE(read.image, nullptr);
        EXPECT_EQ(read.variant, int32_t(variant));
        EXPECT_EQ(read.measureBytes, blob);
        if (variant != 2) {
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 7; ++x)
                    EXPECT_EQ(BlockPixel(read.image.get(), x, y),
                              ColourPicture().at<cv::Vec3b>(y, x));
        }
        // The library hands the blob back when asked for it.
        ImageSaveInfo opened{};
        opened.measureBlobSize = 1;
        LibraryBlock dib{Imgora_Open(Wide(p).c_str(), &opened)};
        ASSERT_NE(dib.p, nullptr);
        ASSERT_EQ(opened.measureBlobSize, blob.size());
        EXPECT_EQ(std::memcmp(opened.measureBlob, blob.data(), blob.size()), 0);
        Imgora_Free(opened.measureBlob);
    }
    // ".tft" stores 24 bits or less.
    ImageSaveInfo options{};
    options.formatId = ImgoraTft;
    PackedDibPtr deep = AllocateDib(2, 2, 48);
    EXPECT_EQ(Imgora_CanSave(deep.get(), &options), 0);
    EXPECT_NE(Imgora_CanSave(block.get(), &options), 0);
    options.formatId = ImgoraPng;
    EXPECT_NE(Imgora_CanSave(deep.get(), &options), 0);
}

TEST(ImgoraFiles, FailedSaveLeavesTheOldFileWhole)
{
    const fs::path p = Temp("keep.tft");
    const std::vector<uint8_t> old = {'o', 'l', 'd'};
    WriteBytes(p, old);
    PackedDibPtr deep = AllocateDib(2, 2, 48);
    ImageSaveInfo info{};
    EXPECT_EQ(Imgora_Save(Wide(p).c_str(), deep.get(), &info), 0);
    EXPECT_FALSE(ErrorOf(info).empty());
    EXPECT_EQ(ReadBytes(p), old);

    // A folder that cannot be written: the reason comes back and nothing is left behind.
    const fs::path locked = Temp("locked");
    fs::create_directories(locked);
    const fs::path inside = locked / "a.png";
    WriteBytes(inside, old);
    ::chmod(locked.c_str(), 0500);
    PackedDibPtr block = ColourBlock();
    ImageSaveInfo denied{};
    const int result = Imgora_Save(Wide(inside).c_str(), block.get(), &denied);
    ::chmod(locked.c_str(), 0700);
    if (::geteuid() != 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(ErrorOf(denied), u"Permission denied");
        EXPECT_EQ(ReadBytes(inside), old);
    }
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(locked)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);

    // A replaced file keeps its permissions.
    const fs::path shared = Temp("shared.png");
    WriteBytes(shared, old);
    ::chmod(shared.c_str(), 0664);
    ASSERT_NE(Imgora_Save(Wide(shared).c_str(), block.get(), nullptr), 0);
    struct stat st {};
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}
