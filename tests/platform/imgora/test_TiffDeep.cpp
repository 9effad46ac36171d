// Deep TIFF files opened by the library against OpenCV's reading of the same file, sample by
// sample: the layouts libtiff reads straight into the block, and those left to the general road.
#include "image/ImageSaveInfo.h"
#include "image/PackedDib.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/TiffDeep.h"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <tiffio.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

fs::path DeepTemp(const std::string& name)
{
    const fs::path dir = fs::path(testing::TempDir()) / "tiffdeep";
    fs::create_directories(dir);
    return dir / name;
}

struct DeepLibraryBlock {
    PackedDib* p = nullptr;
    ~DeepLibraryBlock() { Imgora_Free(p); }
};

// 16-bit samples that differ in every pixel and channel, the full range used.
cv::Mat Picture(int w, int h, int channels)
{
    cv::Mat m(h, w, CV_16UC(channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                m.ptr<uint16_t>(y)[x * channels + c] =
                    uint16_t((x * 977 + y * 6151 + c * 21011) % 65536);
    return m;
}

// The block's samples against OpenCV's picture (BGR, top row first; grey read into all three).
void DeepExpectSameSamples(const PackedDib* dib, const cv::Mat& peer, const std::string& what)
{
    ASSERT_NE(dib, nullptr) << what;
    ASSERT_EQ(dib->header.biBitCount, 48) << what;
    ASSERT_EQ(dib->header.biWidth, peer.cols) << what;
    ASSERT_EQ(dib->header.biHeight, peer.rows) << what;
    const int channels = peer.channels();
    int wrong = 0;
    for (int y = 0; y < peer.rows; ++y) {
        const auto* row =
            reinterpret_cast<const uint16_t*>(DibStoredRow(dib, peer.rows - 1 - y));
        const uint16_t* src = peer.ptr<uint16_t>(y);
        for (int x = 0; x < peer.cols; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += row[3 * x + c] != src[channels == 1 ? x : channels * x + c];
    }
    EXPECT_EQ(wrong, 0) << what;
}

// A TIFF written by libtiff itself, in the layouts OpenCV's writer does not make.
void WriteWithLibtiff(const fs::path& path, const cv::Mat& rgbTopDown, bool tiled)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(t, nullptr);
    const uint32_t w = uint32_t(rgbTopDown.cols);
    const uint32_t h = uint32_t(rgbTopDown.rows);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (tiled) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
        std::vector<uint16_t> tile(16 * 16 * 3);
        for (uint32_t ty = 0; ty < h; ty += 16)
            for (uint32_t tx = 0; tx < w; tx += 16) {
                std::fill(tile.begin(), tile.end(), 0);
                for (uint32_t y = ty; y < std::min(h, ty + 16); ++y)
                    for (uint32_t x = tx; x < std::min(w, tx + 16); ++x)
                        for (int c = 0; c < 3; ++c)
                            tile[((y - ty) * 16 + (x - tx)) * 3 + c] =
                                rgbTopDown.ptr<uint16_t>(int(y))[x * 3 + c];
                TIFFWriteTile(t, tile.data(), tx, ty, 0, 0);
            }
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
        for (uint32_t y = 0; y < h; ++y)
            TIFFWriteScanline(t, const_cast<uint16_t*>(rgbTopDown.ptr<uint16_t>(int(y))), y, 0);
    }
    TIFFClose(t);
}

TEST(TiffDeep, OpenedSamplesEqualOpenCvsReading)
{
    const struct {
        const char* name;
        int channels;
        int compression; // OpenCV's TIFF compression code
    } cases[] = {
        {"rgb-lzw.tif", 3, 5},
        {"rgb-none.tif", 3, 1},
        {"rgb-deflate.tif", 3, 32946},
        {"grey-lzw.tif", 1, 5},
        {"grey-none.tif", 1, 1},
    };
    for (const auto& c : cases) {
        const fs::path path = DeepTemp(c.name);
        ASSERT_TRUE(cv::imwrite(path.string(), Picture(61, 37, c.channels),
                                {cv::IMWRITE_TIFF_COMPRESSION, c.compression}));
        const cv::Mat peer = cv::imread(path.string(), cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        ASSERT_EQ(peer.depth(), CV_16U) << c.name;
        PackedDibPtr direct;
        EXPECT_EQ(ReadDeepTiff(path.string(), direct), TiffDeepRead::Read) << c.name;
        DeepLibraryBlock dib{Imgora_Open(path.u16string().c_str(), nullptr)};
        DeepExpectSameSamples(dib.p, peer, c.name);
    }
}

// Strips of three rows with a short last one, and tiles (which take the general road).
TEST(TiffDeep, LayoutsOfOtherWriters)
{
    // Samples in RGB order as libtiff stores them; OpenCV's reading turns them to BGR.
    const cv::Mat rgb = Picture(40, 23, 3);
    const struct {
        const char* name;
        bool tiled;
        TiffDeepRead road;
    } cases[] = {
        {"strips-3-rows.tif", false, TiffDeepRead::Read},
        {"tiled.tif", true, TiffDeepRead::NotHandled},
    };
    for (const auto& c : cases) {
        const fs::path path = DeepTemp(c.name);
        WriteWithLibtiff(path, rgb, c.tiled);
        const cv::Mat peer = cv::imread(path.string(), cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
        ASSERT_FALSE(peer.empty()) << c.name;
        PackedDibPtr direct;
        EXPECT_EQ(ReadDeepTiff(path.string(), direct), c.road) << c.name;
        DeepLibraryBlock dib{Imgora_Open(path.u16string().c_str(), nullptr)};
        DeepExpectSameSamples(dib.p, peer, c.name);
    }
}

TEST(TiffDeep, ACutFileIsRefusedNotHalfRead)
{
    const fs::path whole = DeepTemp("whole.tif");
    ASSERT_TRUE(cv::imwrite(whole.string(), Picture(64, 64, 3), {cv::IMWRITE_TIFF_COMPRESSION, 1}));
    const fs::path cut = DeepTemp("cut.tif");
    fs::copy_file(whole, cut, fs::copy_options::overwrite_existing);
    fs::resize_file(cut, fs::file_size(whole) / 2);
    ImageSaveInfo info{};
    DeepLibraryBlock dib{Imgora_Open(cut.u16string().c_str(), &info)};
    EXPECT_EQ(dib.p, nullptr);
    EXPECT_NE(info.errorText[0], u'\0');
}

// A suite of its own, so that its process has read no other file before: the peak resident
// size it watches is the process's.
TEST(TiffDeepHostile, AHugeHeaderInATinyFileAllocatesNothing)
{
    // Found by the fuzz target (width and height lowered to 8000 x 8000): a deflate TIFF of a
    // few hundred bytes whose header promises 16-bit grey samples that would take a 384 MB
    // block, cleared page by page before the first strip fails to decode.
    const char* root = std::getenv("ORB_TEST_DATA");
    const fs::path file =
        fs::path(root ? root : "tests/data") / "imgora" / "tiff" / "damaged-8000x8000.tif";
    ASSERT_LT(fs::file_size(file), 1000u);
    rusage before{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &before), 0);
    PackedDibPtr direct;
    EXPECT_EQ(ReadDeepTiff(file.string(), direct), TiffDeepRead::Damaged);
    EXPECT_FALSE(direct);
    rusage after{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &after), 0);
    // The peak resident size (kilobytes) may grow a little, never by hundreds of megabytes.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);
}

} // namespace
