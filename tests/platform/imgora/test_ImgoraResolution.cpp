// Image-file library: the image's resolution is written into every format with a field for it,
// as another reader (Qt's image readers, libtiff, the JP2 boxes walked by hand) sees it, and read
// back from files that other writers made.
#include "image/ImageSaveInfo.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/imgora/ImgoraResolution.h"

#include <gtest/gtest.h>

#include <QImage>

#include <opencv2/imgcodecs.hpp>

#include <tiffio.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

fs::path ResolutionDir()
{
    const fs::path dir =
        fs::path(testing::TempDir()) / ("imgora-resolution-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A 640 x 480 picture of three grey steps with the given resolution in its header.
PackedDibPtr StepsWithResolution(int32_t ppm)
{
    PackedDibPtr dib = AllocateDib(640, 480, 24);
    for (int y = 0; y < 480; ++y) {
        uint8_t* row = DibStoredRow(dib.get(), y);
        for (int x = 0; x < 3 * 640; ++x)
            row[x] = uint8_t(x / (3 * 214) * 100);
    }
    dib->header.biXPelsPerMeter = ppm;
    dib->header.biYPelsPerMeter = ppm;
    return dib;
}

bool SaveAs(const fs::path& file, const PackedDib* image)
{
    ImageSaveInfo info{};
    return Imgora_Save(file.u16string().c_str(), image, &info) != 0;
}

// The resolution libtiff reads, in pixels per metre.
double TiffPixelsPerMetre(const fs::path& file, bool across)
{
    TIFF* t = TIFFOpen(file.string().c_str(), "r");
    if (!t)
        return -1;
    float value = 0;
    uint16_t unit = RESUNIT_INCH;
    const bool has =
        TIFFGetField(t, across ? TIFFTAG_XRESOLUTION : TIFFTAG_YRESOLUTION, &value) == 1;
    TIFFGetFieldDefaulted(t, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFClose(t);
    if (!has)
        return 0;
    return unit == RESUNIT_INCH ? value / 0.0254 : unit == RESUNIT_CENTIMETER ? value * 100 : 0;
}

std::vector<uint8_t> FileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint32_t Big32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// What a JP2 file's default display resolution box says, in pixels per metre across and down,
// walked box by box as the file format lays them out: the resolution superbox inside the header
// box, its 'resd' box of numerator, denominator and power of ten, vertical first. {0, 0} when
// the file has none.
std::pair<double, double> Jp2DisplayResolution(const std::vector<uint8_t>& b)
{
    std::pair<double, double> found{0, 0};
    const auto walk = [&](auto&& self, size_t at, size_t end) -> void {
        while (at + 8 <= end) {
            const uint32_t length = Big32(&b[at]);
            const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
            if (length < 8 || length > end - at)
                return;
            if (type == "jp2h" || type == "res ")
                self(self, at + 8, at + length);
            if (type == "resd" && length == 18) {
                const uint8_t* f = &b[at + 8];
                const auto value = [](const uint8_t* n, const uint8_t* d, uint8_t e) {
                    return double(n[0] << 8 | n[1]) / double(d[0] << 8 | d[1]) *
                           std::pow(10.0, int8_t(e));
                };
                found = {value(f + 4, f + 6, f[9]), value(f, f + 2, f[8])};
            }
            at += length;
        }
    };
    walk(walk, 0, b.size());
    return found;
}

TEST(ImgoraResolution, EveryFormatWithAFieldKeepsTheImagesResolution)
{
    const fs::path dir = ResolutionDir();
    struct Case {
        const char* name;
        int32_t ppm;      // in the image's header
        int32_t readBack; // what the file gives back: JPEG keeps whole dots per cm
    };
    // 3780 and 11811 pixels per metre are 96 and 300 dots per inch; 5123 is neither.
    const Case cases[] = {
        {"a.png", 3780, 3780},   {"b.png", 5123, 5123},   {"a.bmp", 3780, 3780},
        {"b.bmp", 5123, 5123},   {"a.jpg", 11811, 11811}, {"b.jpg", 5123, 5100},
        {"a.tif", 11811, 11811}, {"b.tif", 5123, 5123},   {"a.jp2", 3780, 3780},
        {"b.jp2", 5123, 5123},   {"c.jp2", 118110, 118110},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / c.name;
        const PackedDibPtr image = StepsWithResolution(c.ppm);
        ASSERT_TRUE(SaveAs(file, image.get()));
        // What another reader finds in the file.
        if (file.extension() == ".tif") {
            EXPECT_NEAR(TiffPixelsPerMetre(file, true), c.readBack, 0.5);
            EXPECT_NEAR(TiffPixelsPerMetre(file, false), c.readBack, 0.5);
        } else if (file.extension() == ".jp2") {
            // The boxes as the format lays them out, and a whole file for OpenJPEG.
            const std::pair<double, double> density = Jp2DisplayResolution(FileBytes(file));
            EXPECT_DOUBLE_EQ(density.first, c.readBack);
            EXPECT_DOUBLE_EQ(density.second, c.readBack);
            const cv::Mat peer = cv::imread(file.string(), cv::IMREAD_UNCHANGED);
            ASSERT_EQ(peer.cols, 640);
            ASSERT_EQ(peer.rows, 480);
        } else {
            const QImage peer(QString::fromStdString(file.string()));
            ASSERT_FALSE(peer.isNull());
            EXPECT_EQ(peer.dotsPerMeterX(), c.readBack);
            EXPECT_EQ(peer.dotsPerMeterY(), c.readBack);
        }
        // And what the program reads when it opens the file again.
        PackedDib* opened = Imgora_Open(file.u16string().c_str(), nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->header.biXPelsPerMeter, c.readBack);
        EXPECT_EQ(opened->header.biYPelsPerMeter, c.readBack);
        Imgora_Free(opened);
    }
    // An image without a resolution writes none: the readers find no density.
    const fs::path none = dir / "none.png";
    ASSERT_TRUE(SaveAs(none, StepsWithResolution(0).get()));
    PackedDib* opened = Imgora_Open(none.u16string().c_str(), nullptr);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->header.biXPelsPerMeter, 0);
    Imgora_Free(opened);
    fs::remove_all(dir);
}

// A capture's metadata goes into the file after its resolution: the resolution stays.
TEST(ImgoraResolution, MetadataWrittenAfterTheResolutionKeepsIt)
{
    const fs::path dir = ResolutionDir();
    for (const char* name : {"exif.jp2", "exif.png", "exif.jpg", "exif.tif"}) {
        SCOPED_TRACE(name);
        const fs::path file = dir / name;
        ImageSaveInfo info{};
        std::strcpy(info.model, "Zeplo-A");
        ASSERT_TRUE(Imgora_Save(file.u16string().c_str(), StepsWithResolution(5123).get(), &info));
        if (file.extension() == ".jp2") {
            EXPECT_DOUBLE_EQ(Jp2DisplayResolution(FileBytes(file)).first, 5123);
        }
        PackedDib* opened = Imgora_Open(file.u16string().c_str(), nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_NEAR(opened->header.biXPelsPerMeter, 5123, 23); // JPEG: whole dots per cm
        Imgora_Free(opened);
    }
    fs::remove_all(dir);
}

TEST(ImgoraResolution, FilesOfOtherWritersOpenWithTheirResolution)
{
    const fs::path dir = ResolutionDir();
    // Qt writes the density of PNG, BMP and JPEG files (a JPEG's in whole dots per inch).
    for (const char* name : {"qt.png", "qt.bmp", "qt.jpg"}) {
        SCOPED_TRACE(name);
        QImage picture(64, 48, QImage::Format_RGB888);
        picture.fill(Qt::darkCyan);
        picture.setDotsPerMeterX(11811);
        picture.setDotsPerMeterY(5906); // 300 by 150 dots per inch
        const fs::path file = dir / name;
        ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
        PackedDib* opened = Imgora_Open(file.u16string().c_str(), nullptr);
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened->header.biXPelsPerMeter, 11811);
        EXPECT_EQ(opened->header.biYPelsPerMeter, 5906);
        Imgora_Free(opened);
    }
    // OpenJPEG (through OpenCV) writes no resolution box: one made by hand, holding only the
    // capture resolution, goes at the end of its header box. 72 by 36 pixels per centimetre:
    // 72 * 10^2 across, 180 / 5 * 10^2 down.
    {
        std::vector<uint8_t> jp2;
        ASSERT_TRUE(cv::imencode(".jp2", cv::Mat(48, 64, CV_8UC3, cv::Scalar(40, 90, 160)), jp2));
        ASSERT_GE(jp2.size(), 40u);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(&jp2[36]), 4), "jp2h");
        const uint32_t header = Big32(&jp2[32]);
        const uint8_t res[] = {0, 0, 0, 26, 'r', 'e', 's', ' ', 0,   0, 0, 18, 'r', 'e',
                               's', 'c', 0, 180, 0, 5, 0, 72, 0, 1, 2, 2};
        jp2.insert(jp2.begin() + 32 + header, std::begin(res), std::end(res));
        const uint32_t grown = header + sizeof res;
        const uint8_t length[4] = {uint8_t(grown >> 24), uint8_t(grown >> 16), uint8_t(grown >> 8),
                                   uint8_t(grown)};
        std::copy(std::begin(length), std::end(length), jp2.begin() + 32);
        const fs::path file = dir / "openjpeg.jp2";
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(jp2.data()), std::streamsize(jp2.size()));
        ASSERT_FALSE(cv::imread(file.string()).empty()); // still a file its writer reads
        PackedDib* fromJp2 = Imgora_Open(file.u16string().c_str(), nullptr);
        ASSERT_NE(fromJp2, nullptr);
        EXPECT_EQ(fromJp2->header.biXPelsPerMeter, 7200);
        EXPECT_EQ(fromJp2->header.biYPelsPerMeter, 3600);
        Imgora_Free(fromJp2);
    }
    // libtiff: 72 by 36 pixels per centimetre.
    const fs::path tif = dir / "lib.tif";
    TIFF* t = TIFFOpen(tif.string().c_str(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_CENTIMETER);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 72.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, 36.0f);
    uint8_t row[8] = {0, 30, 60, 90, 120, 150, 180, 210};
    for (uint32_t y = 0; y < 4; ++y)
        ASSERT_EQ(TIFFWriteScanline(t, row, y, 0), 1);
    TIFFClose(t);
    PackedDib* opened = Imgora_Open(tif.u16string().c_str(), nullptr);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->header.biXPelsPerMeter, 7200);
    EXPECT_EQ(opened->header.biYPelsPerMeter, 3600);
    Imgora_Free(opened);
    fs::remove_all(dir);
}

// The readers take the first bytes of any file: a field that claims more than the bytes hold,
// or a unit that is only an aspect ratio, gives no resolution.
TEST(ImgoraResolution, DensityFieldsThatDoNotHoldGiveNone)
{
    const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto png = [&](uint32_t length, const char* type, std::vector<uint8_t> data) {
        std::vector<uint8_t> b = signature;
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(uint8_t(length >> s));
        b.insert(b.end(), type, type + 4);
        b.insert(b.end(), data.begin(), data.end());
        b.insert(b.end(), 4, 0); // the CRC, not checked here
        return b;
    };
    const std::vector<uint8_t> metre = {0, 0, 0x0E, 0xC4, 0, 0, 0x0E, 0xC4, 1};
    std::vector<uint8_t> aspect = metre;
    aspect.back() = 0;
    const std::vector<uint8_t> jfif = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F',
                                       0,    1,    1,    0,    0, 96, 0,   96,  0,   0};
    std::vector<uint8_t> jfifLong = jfif;
    jfifLong[5] = 0xFF; // a segment longer than the file
    // A JP2 signature, then a header box holding only a resolution box with one field box.
    auto jp2 = [](uint32_t headerLength, uint32_t fieldLength, const char* field,
                  std::vector<uint8_t> values) {
        std::vector<uint8_t> b = {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
        const auto box = [&b](uint32_t length, const char* type) {
            for (int s = 24; s >= 0; s -= 8)
                b.push_back(uint8_t(length >> s));
            b.insert(b.end(), type, type + 4);
        };
        box(headerLength, "jp2h");
        box(8 + 8 + uint32_t(values.size()), "res ");
        box(fieldLength, field);
        b.insert(b.end(), values.begin(), values.end());
        return b;
    };
    const std::vector<uint8_t> perMetre = {0x0E, 0xC4, 0, 1, 0x0E, 0xC4, 0, 1, 0, 0};
    std::vector<uint8_t> noDenominator = perMetre;
    noDenominator[7] = 0;
    struct Case {
        const char* what;
        int32_t format;
        std::vector<uint8_t> bytes;
        int32_t x;
    };
    const Case cases[] = {
        {"JP2 in metres", ImgoraJpeg2000, jp2(34, 18, "resd", perMetre), 3780},
        {"JP2 capture resolution", ImgoraJpeg2000, jp2(34, 18, "resc", perMetre), 3780},
        {"JP2 denominator 0", ImgoraJpeg2000, jp2(34, 18, "resd", noDenominator), 0},
        {"JP2 field box of another size", ImgoraJpeg2000, jp2(34, 17, "resd", perMetre), 0},
        {"JP2 header box past the end", ImgoraJpeg2000, jp2(0x7FFFFFF0u, 18, "resd", perMetre), 0},
        {"JP2 field box past the end", ImgoraJpeg2000, jp2(34, 0xFFFFFF00u, "resd", perMetre), 0},
        {"JP2 cut in its header", ImgoraJpeg2000, {0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D}, 0},
        {"PNG in metres", ImgoraPng, png(9, "pHYs", metre), 3780},
        {"PNG aspect ratio", ImgoraPng, png(9, "pHYs", aspect), 0},
        {"PNG chunk past the end", ImgoraPng, png(0xFFFFFFF0u, "pHYs", metre), 0},
        {"PNG cut in its chunk", ImgoraPng, {signature.begin(), signature.end()}, 0},
        {"JPEG aspect ratio", ImgoraJpeg, jfif, 0},
        {"JPEG segment past the end", ImgoraJpeg, jfifLong, 0},
        {"BMP cut in its header", ImgoraBmp, {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolutionOfEncoded(c.format, c.bytes.data(), c.bytes.size()).x, c.x) << c.what;
}

} // namespace
