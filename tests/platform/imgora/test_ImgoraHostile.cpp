// Files whose headers promise pictures far larger than the file can hold, made by hand byte by
// byte, against honest files of the same formats written by OpenCV and libtiff: the first are
// refused before any decoder allocates for them, the second open with every sample.
#include "image/ImageSaveInfo.h"
#include "image/PackedDib.h"
#include "platform/imgora/Imgora.h"
#include "tests/ChildPeakMemory.h"
#include "tests/HostilePictures.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>


namespace {

namespace fs = std::filesystem;
using namespace hostile;

struct HostileLibraryBlock {
    PackedDib* p = nullptr;
    ~HostileLibraryBlock() { Imgora_Free(p); }
};

fs::path HostileTemp(const std::string& name)
{
    const fs::path dir = fs::path(testing::TempDir()) / "imgora-hostile";
    fs::create_directories(dir);
    return dir / name;
}

void HostileWriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes HostilePnm(const char* header)
{
    Bytes b;
    Text(b, header);
    b.insert(b.end(), 4096, uint8_t(0x55));
    return b;
}


// A colour PNG of kSide x kSide whose image data inflates to its first rows (all black) and
// then ends: a few hundred kilobytes that unpack to nearly two hundred megabytes.
Bytes HostileDeflatedPng(uint32_t rows)
{
    Bytes b;
    Text(b, "\x89PNG\r\n\x1A\n");
    Bytes ihdr;
    Be32(ihdr, kSide);
    Be32(ihdr, kSide);
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    PngChunk(b, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    const Bytes row(1 + 3 * kSide, 0);
    Bytes packed(1 << 20);
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    for (uint32_t r = 0; r < rows; ++r) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        deflate(&z, r + 1 == rows ? Z_FINISH : Z_NO_FLUSH);
    }
    packed.resize(z.total_out);
    deflateEnd(&z);
    PngChunk(b, "IDAT", packed);
    PngChunk(b, "IEND", {});
    return b;
}

// Lossless WebP: the size in its first bits, then a few bytes of stream.
Bytes HostileWebp()
{
    Bytes b;
    Text(b, "RIFF");
    Le32(b, 4 + 8 + 5 + 16);
    Text(b, "WEBPVP8L");
    Le32(b, 5 + 16);
    b.push_back(0x2F);
    Le32(b, (kSide - 1) | (kSide - 1) << 14);
    b.insert(b.end(), 16, uint8_t(0));
    return b;
}

// A JPEG 2000 codestream: its size segment, one tile part that ends at once.
Bytes HostileJ2k()
{
    Bytes b = {0xFF, 0x4F, 0xFF, 0x51};
    Be16(b, 38 + 3 * 3);
    Be16(b, 0);
    for (uint32_t v : {kSide, kSide, 0u, 0u, kSide, kSide, 0u, 0u})
        Be32(b, v);
    Be16(b, 3);
    for (int c = 0; c < 3; ++c)
        b.insert(b.end(), {7, 1, 1});
    b.insert(b.end(), {0xFF, 0x52});
    Be16(b, 12);
    b.insert(b.end(), {0, 0, 0, 1, 0, 5, 4, 4, 0, 0});
    b.insert(b.end(), {0xFF, 0x5C});
    Be16(b, 4);
    b.insert(b.end(), {0x40, 0x48});
    b.insert(b.end(), {0xFF, 0xD9});
    return b;
}

struct HostileCase {
    const char* name;
    Bytes bytes;
};

std::vector<HostileCase> HostileCases()
{
    return {
        {"huge.png", HostilePng()},
        {"huge-rle.bmp", HostileRleBmp()},
        {"huge-binary.pgm", HostilePnm("P5\n20000 20000\n255\n")},
        {"huge-commented.ppm", HostilePnm("P6\n# made by hand\n20000\n# rows\n20000 255\n")},
        {"huge-text.ppm", HostilePnm("P3 20000 20000 255\n")},
        {"huge.jpg", HostileJpeg()},
        // Run-length pictures of 32000 and 20000 pixels a side whose codes all end the
        // picture: the files grow by two bytes a code while giving no pixel.
        {"ended-32000-rle.bmp", HostileRleBmp(32000, 1500)},
        {"ended-20000-rle.bmp", HostileRleBmp(20000, 500)},
        // 16000 x 16000 frames whose 130 KB are comments around a scan of 100 bytes.
        {"commented-progressive.jpg", HostileJpeg(16000, 0xC2, 2, 65000, 100)},
        {"commented-baseline.jpg", HostileJpeg(16000, 0xC0, 2, 65000, 100)},
        {"deflated-rows.png", HostileDeflatedPng(2900)},
        {"huge.webp", HostileWebp()},
        {"huge.j2k", HostileJ2k()},
        {"huge-lzw.tif", HostileTiff(false)},
        {"huge-tiled.tif", HostileTiff(true)},
    };
}

TEST(ImgoraHostile, HugeHeadersInSmallFilesAreRefusedWithoutAllocating)
{
    for (const HostileCase& c : HostileCases()) {
        ASSERT_LT(c.bytes.size(), 200000u) << c.name;
        const fs::path path = HostileTemp(c.name);
        HostileWriteBytes(path, c.bytes);
        ImageSaveInfo info{};
        HostileLibraryBlock dib{Imgora_Open(path.u16string().c_str(), &info)};
        EXPECT_EQ(dib.p, nullptr) << c.name;
        EXPECT_NE(info.errorText[0], u'\0') << c.name;
        HostileLibraryBlock memory{Imgora_OpenMemory(c.bytes.data(), c.bytes.size(), nullptr)};
        EXPECT_EQ(memory.p, nullptr) << c.name;
        uint32_t w = 1, h = 1;
        HostileLibraryBlock reduced{Imgora_OpenReduced(path.u16string().c_str(), 160, 120, &w, &h)};
        EXPECT_EQ(reduced.p, nullptr) << c.name;
        EXPECT_EQ(w, 0u) << c.name;

        // Decoders that fill or clear the picture they allocated before the data ends would
        // touch its 1.2 GB; the open may grow by a little.
        const std::u16string wide = path.u16string();
        const long fileGrowth = ChildPeakGrowthKb([&] { Imgora_Free(Imgora_Open(wide.c_str(), nullptr)); });
        EXPECT_GE(fileGrowth, 0) << c.name;
        EXPECT_LT(fileGrowth, 100 * 1024) << c.name;
        const long memoryGrowth = ChildPeakGrowthKb(
            [&] { Imgora_Free(Imgora_OpenMemory(c.bytes.data(), c.bytes.size(), nullptr)); });
        EXPECT_GE(memoryGrowth, 0) << c.name;
        EXPECT_LT(memoryGrowth, 100 * 1024) << c.name;
        // The road of previews and the browser's thumbnails.
        const long reducedGrowth = ChildPeakGrowthKb([&] {
            uint32_t fw = 0, fh = 0;
            Imgora_Free(Imgora_OpenReduced(wide.c_str(), 160, 120, &fw, &fh));
        });
        EXPECT_GE(reducedGrowth, 0) << c.name;
        EXPECT_LT(reducedGrowth, 100 * 1024) << c.name;
    }
}

// The block's samples against OpenCV's reading of the same file (BGR, top row first).
void HostileExpectSameSamples(const PackedDib* dib, const cv::Mat& peer, const std::string& what)
{
    ASSERT_NE(dib, nullptr) << what;
    ASSERT_EQ(peer.depth(), CV_8U) << what;
    ASSERT_EQ(dib->header.biBitCount, peer.channels() * 8) << what;
    ASSERT_EQ(dib->header.biWidth, peer.cols) << what;
    ASSERT_EQ(dib->header.biHeight, peer.rows) << what;
    const size_t rowBytes = size_t(peer.cols) * size_t(peer.channels());
    int wrongRows = 0;
    for (int y = 0; y < peer.rows; ++y)
        wrongRows += std::memcmp(DibStoredRow(dib, peer.rows - 1 - y), peer.ptr(y), rowBytes) != 0;
    EXPECT_EQ(wrongRows, 0) << what;
}

// Blank pictures above the size any file may claim pack most tightly: each format's honest
// file of one opens whole, and so does one with detail.
TEST(ImgoraHostile, HonestLargePicturesOpenWhole)
{
    const int w = 5000;
    const int h = 4600; // 69 MB of colour samples
    cv::Mat detail(h, w, CV_8UC3);
    cv::randu(detail, 0, 256);
    const struct {
        const char* name;
        const cv::Mat* picture;
        std::vector<int> params;
    } cases[] = {
        {"blank.png", nullptr, {cv::IMWRITE_PNG_COMPRESSION, 9}},
        {"detail.png", &detail, {}},
        {"blank.bmp", nullptr, {}},
        {"blank.ppm", nullptr, {}},
        {"blank-lossless.webp", nullptr, {cv::IMWRITE_WEBP_QUALITY, 101}},
        {"blank-lzw.tif", nullptr, {cv::IMWRITE_TIFF_COMPRESSION, 5}},
        {"blank-deflate.tif", nullptr, {cv::IMWRITE_TIFF_COMPRESSION, 32946}},
        {"blank.jp2", nullptr, {}},
        {"blank.jpg", nullptr, {cv::IMWRITE_JPEG_QUALITY, 100}},
        {"blank-progressive.jpg", nullptr, {cv::IMWRITE_JPEG_PROGRESSIVE, 1}},
        {"blank-restarts.jpg", nullptr, {cv::IMWRITE_JPEG_RST_INTERVAL, 1}},
    };
    const cv::Mat blank(h, w, CV_8UC3, cv::Scalar(0, 0, 0));
    for (const auto& c : cases) {
        const fs::path path = HostileTemp(c.name);
        ASSERT_TRUE(cv::imwrite(path.string(), c.picture ? *c.picture : blank, c.params)) << c.name;
        const cv::Mat peer = cv::imread(path.string(), cv::IMREAD_COLOR);
        ASSERT_FALSE(peer.empty()) << c.name;
        ImageSaveInfo info{};
        HostileLibraryBlock dib{Imgora_Open(path.u16string().c_str(), &info)};
        HostileExpectSameSamples(dib.p, peer, c.name);
        std::ifstream in(path, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
        HostileLibraryBlock memory{Imgora_OpenMemory(bytes.data(), bytes.size(), nullptr)};
        HostileExpectSameSamples(memory.p, peer, std::string(c.name) + " from memory");
    }
}

// An honest run-length BMP above the size any file may claim: every pixel given by a run of
// at most 255 (row y from the bottom holds (y + x / 255) mod 256), a line end after each row,
// the picture's end after the last. It opens whole with the values it was made with.
TEST(ImgoraHostile, HonestLargeRunLengthBmpOpensWhole)
{
    const uint32_t w = 4800;
    const uint32_t h = 4800; // 69 MB as colour
    Bytes runs;
    for (uint32_t y = 0; y < h; ++y) {
        for (uint32_t x = 0; x < w; x += 255)
            runs.insert(runs.end(), {uint8_t(std::min<uint32_t>(255, w - x)), uint8_t((y + x / 255) % 256)});
        runs.insert(runs.end(), {0, 0});
    }
    runs.insert(runs.end(), {0, 1});
    Bytes b;
    Text(b, "BM");
    const uint32_t offset = 14 + 40 + 256 * 4;
    Le32(b, offset + uint32_t(runs.size()));
    Le32(b, 0);
    Le32(b, offset);
    Le32(b, 40);
    Le32(b, w);
    Le32(b, h);
    Le16(b, 1);
    Le16(b, 8);
    Le32(b, 1);
    Le32(b, uint32_t(runs.size()));
    Le32(b, 2835);
    Le32(b, 2835);
    Le32(b, 256);
    Le32(b, 0);
    for (int i = 0; i < 256; ++i)
        Le32(b, uint32_t(i * 0x010101));
    b.insert(b.end(), runs.begin(), runs.end());
    const fs::path path = HostileTemp("honest-rle.bmp");
    HostileWriteBytes(path, b);

    auto expectMade = [&](const PackedDib* dib, const char* what) {
        ASSERT_NE(dib, nullptr) << what;
        ASSERT_EQ(dib->header.biWidth, int32_t(w)) << what;
        ASSERT_EQ(dib->header.biHeight, int32_t(h)) << what;
        const int channels = dib->header.biBitCount / 8;
        int wrong = 0;
        for (uint32_t y = 0; y < h; y += 97)
            for (uint32_t x = 0; x < w; x += 13)
                for (int c = 0; c < channels; ++c)
                    wrong += DibStoredRow(dib, y)[size_t(x) * channels + c] != (y + x / 255) % 256;
        EXPECT_EQ(wrong, 0) << what;
    };
    HostileLibraryBlock dib{Imgora_Open(path.u16string().c_str(), nullptr)};
    expectMade(dib.p, "file");
    HostileLibraryBlock memory{Imgora_OpenMemory(b.data(), b.size(), nullptr)};
    expectMade(memory.p, "memory");
}

} // namespace
