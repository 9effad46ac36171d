// Drawings as watermarks: a hand-written DXF file (a red and a green line, a blue circle, a
// square on a yellow layer, and a block that is never inserted) drawn at a known size, where
// each stroke lands worked out by hand; drawings that cannot be shown are refused.
#include "platform/tesvik/DxfDrawing.h"
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/TesvikSource.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path DataFile(const char* name)
{
    const char* root = std::getenv("ORB_TEST_DATA");
    return fs::path(root ? root : "tests/data") / "video" / name;
}

struct TempDir {
    fs::path path;
    TempDir()
    {
        path = fs::temp_directory_path() /
               ("tesvik-dxf-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Pixel (x, y) from the top of a bitmap with bottom-up 32-bit rows: 0xAARRGGBB.
uint32_t Pixel(const std::vector<uint8_t>& bmp, int x, int y)
{
    int32_t w = 0, h = 0;
    std::memcpy(&w, bmp.data() + 4, 4);
    std::memcpy(&h, bmp.data() + 8, 4);
    const uint8_t* p = bmp.data() + 40 + (size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// A playing source for the overlay calls.
TesvikHandle OpenClip(const fs::path& dir)
{
    const fs::path file = dir / "clip.avi";
    cv::VideoWriter writer(file.string(), cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 10,
                           cv::Size(64, 48));
    for (int i = 0; i < 3; ++i)
        writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar(i * 40, 0, 0)));
    writer.release();
    return tesvik_file(0, 1, file.u16string().c_str());
}

void WriteText(const fs::path& file, const std::string& text)
{
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace

TEST(DxfWatermark, StrokesLandWhereTheDrawingPutsThem)
{
    // The drawing spans x 0..100 and y 0..50 (the block far away does not count). At 203 x 103
    // with a one-pixel pen and half a pen plus a half-pixel margin, the scale is 2 and drawing
    // point (x, y) lands on pixel (1 + 2x, 1 + 2 (50 - y)).
    DxfDrawing drawing;
    std::string error;
    ASSERT_TRUE(ReadDxfDrawing(DataFile("reticle.dxf").string(), &drawing, &error)) << error;
    EXPECT_DOUBLE_EQ(drawing.minX, 0);
    EXPECT_DOUBLE_EQ(drawing.maxX, 100);
    EXPECT_DOUBLE_EQ(drawing.minY, 0);
    EXPECT_DOUBLE_EQ(drawing.maxY, 50);
    const std::vector<uint8_t> bmp = RenderDxfDrawing(drawing, 203, 103);
    ASSERT_EQ(bmp.size(), 40u + 203u * 103u * 4u);
    uint16_t bits = 0;
    std::memcpy(&bits, bmp.data() + 14, 2);
    EXPECT_EQ(bits, 32);

    const struct {
        int x, y;
        uint32_t argb;
        const char* what;
    } expected[] = {
        {101, 101, 0xFFFF0000, "red base line, middle"},
        {200, 101, 0xFFFF0000, "red base line, right end"},
        {1, 51, 0xFF00FF00, "green side line, middle"},
        {1, 2, 0xFF00FF00, "green side line, top"},
        {121, 51, 0xFF0000FF, "blue circle, right"},
        {81, 51, 0xFF0000FF, "blue circle, left"},
        {101, 31, 0xFF0000FF, "blue circle, top"},
        {101, 71, 0xFF0000FF, "blue circle, bottom"},
        {171, 21, 0xFFFFFF00, "yellow square (layer colour), bottom edge"},
        {161, 11, 0xFFFFFF00, "yellow square, left edge"},
        {181, 11, 0xFFFFFF00, "yellow square, right edge (closed)"},
        {171, 1, 0xFFFFFF00, "yellow square, top edge"},
        {101, 51, 0x00000000, "circle centre: clear"},
        {171, 11, 0x00000000, "inside the square: clear"},
        {50, 50, 0x00000000, "open ground: clear"},
        {202, 0, 0x00000000, "corner: clear"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(Pixel(bmp, e.x, e.y), e.argb)
            << e.what << std::hex << " got " << Pixel(bmp, e.x, e.y);
}

TEST(DxfWatermark, LiveWatermarkFromADrawingAndDrawingsRefused)
{
    TempDir dir;
    const TesvikHandle h = OpenClip(dir.path);
    ASSERT_NE(h, 0u);

    // A drawing becomes the watermark, drawn the size of the live picture; it moves like one.
    const std::u16string reticle = DataFile("reticle.dxf").u16string();
    const WatermarkSource drawing{reticle.c_str(), nullptr};
    ASSERT_EQ(tesvik_set_water(h, &drawing, 640, 480, nullptr), 0);
    EXPECT_NE(tesvik_water_can(h), 0);
    TesvikOverlay overlay;
    ASSERT_TRUE(tesvik_get_overlay(h, &overlay));
    ASSERT_GE(overlay.waterBitmap.size(), 40u);
    int32_t w = 0, hgt = 0;
    std::memcpy(&w, overlay.waterBitmap.data() + 4, 4);
    std::memcpy(&hgt, overlay.waterBitmap.data() + 8, 4);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(hgt, 480);
    EXPECT_EQ(tesvik_water_move(h, 3, 4) & 0xFFFFFFFF, 3);

    const std::string header = "0\nSECTION\n2\nENTITIES\n";
    struct Case {
        const char* name;
        std::string text; // written to the file; empty: the file is not made
    } refused[] = {
        {"missing.dxf", ""},
        {"drawing.dwg", "AC1032 binary drawing"},
        {"empty.dxf", header + "0\nENDSEC\n0\nEOF\n"},
        {"not-a-drawing.dxf", "hello\nworld\n"},
        {"only-a-block.dxf",
         "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nB\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n"
         "0\nENDSEC\n0\nEOF\n"},
        // Coordinates no drawing of a reticle has: damage, not drawing.
        {"out-of-range.dxf",
         header + "0\nLINE\n10\n1e13\n20\n0\n11\n1\n21\n1\n0\nCIRCLE\n10\n0\n20\n0\n40\n"
                  "-2e15\n0\nENDSEC\n0\nEOF\n"},
    };
    for (const Case& c : refused) {
        const fs::path file = dir.path / c.name;
        if (!c.text.empty())
            WriteText(file, c.text);
        const std::u16string path = file.u16string();
        const WatermarkSource source{path.c_str(), nullptr};
        EXPECT_EQ(tesvik_set_water(h, &source, 640, 480, nullptr), int32_t(0x80070057u)) << c.name;
        EXPECT_EQ(tesvik_water_can(h), 0) << c.name;
    }
    tesvik_free(h);
}
