// The capture library's own dark and flat field: a captured frame averaged from live frames,
// taken off or divided into later frames, and its bitmap file written and read back.
#include "platform/tesvik/FieldCorrection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// A 2 x 2 frame of 24-bit pixels, rows padded to 8 bytes; samples given top row first.
TesvikFrame Frame(const std::vector<uint8_t>& samples, bool topDown = true)
{
    TesvikFrame f;
    f.width = 2;
    f.height = 2;
    f.stride = TesvikStride24(2);
    f.topDown = topDown;
    f.pixels.assign(size_t(f.stride) * 2, 0xEE);
    for (int y = 0; y < 2; ++y) {
        const int row = topDown ? y : 1 - y;
        for (int i = 0; i < 6; ++i)
            f.pixels[size_t(row) * size_t(f.stride) + size_t(i)] = samples[size_t(y * 6 + i)];
    }
    return f;
}

std::vector<uint8_t> Samples(const TesvikFrame& f)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < 2; ++y) {
        const int row = f.topDown ? y : 1 - y;
        for (int i = 0; i < 6; ++i)
            out.push_back(f.pixels[size_t(row) * size_t(f.stride) + size_t(i)]);
    }
    return out;
}

struct FieldTempDir {
    FieldTempDir()
        : path(std::filesystem::temp_directory_path() /
               ("fieldcorrection-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(path);
    }
    ~FieldTempDir() { std::filesystem::remove_all(path); }
    std::filesystem::path path;
};

} // namespace

TEST(FieldCorrection, DarkFrameIsTheRoundedMeanAndIsTakenOff)
{
    FieldCorrection dark(FieldCorrection::Kind::Dark);
    EXPECT_FALSE(dark.Present());
    dark.SetEnabled(true);
    EXPECT_FALSE(dark.Enabled()) << "nothing to switch on without a frame";
    dark.Capture(2);
    TesvikFrame a = Frame({10, 20, 30, 0, 1, 2, 5, 5, 5, 9, 9, 9});
    TesvikFrame b = Frame({11, 20, 30, 0, 2, 2, 5, 5, 5, 9, 9, 200});
    dark.Apply(a);
    EXPECT_FALSE(dark.Present()) << "one of two frames";
    dark.Apply(b);
    ASSERT_TRUE(dark.Present());
    EXPECT_EQ(Samples(b), Samples(Frame({11, 20, 30, 0, 2, 2, 5, 5, 5, 9, 9, 200})))
        << "frames of a capture stay as they are";
    dark.SetEnabled(true);
    // The dark frame: 11 (10.5 rounded), 20, 30, 0, 2 (1.5), 2, 5, 5, 5, 9, 9, 105 (104.5).
    TesvikFrame c = Frame({100, 100, 100, 100, 100, 100, 3, 5, 7, 9, 9, 255}, false);
    dark.Apply(c);
    EXPECT_EQ(Samples(c), (std::vector<uint8_t>{89, 80, 70, 100, 98, 98, 0, 0, 2, 0, 0, 150}));
    EXPECT_EQ(c.pixels[6], 0xEE) << "row padding untouched";
}

TEST(FieldCorrection, FlatFrameEvensEachChannelToItsMean)
{
    FieldCorrection flat(FieldCorrection::Kind::Flat);
    flat.Capture(1);
    // Blue 100, 200, 100, 200 (mean 150); green 50 everywhere; red 0, 40, 40, 40 (mean 30).
    TesvikFrame f = Frame({100, 50, 0, 200, 50, 40, 100, 50, 40, 200, 50, 40});
    flat.Apply(f);
    flat.SetEnabled(true);
    TesvikFrame g = Frame({100, 50, 1, 100, 50, 40, 100, 60, 40, 100, 50, 40});
    flat.Apply(g);
    // Factors: blue 1.5, 0.75, 1.5, 0.75; green 1; red 30 (a sample of 0 counts as 1), 0.75.
    EXPECT_EQ(Samples(g), (std::vector<uint8_t>{150, 50, 30, 75, 50, 30, 150, 60, 30, 75, 50, 30}));
}

TEST(FieldCorrection, BitmapFileRoundTripAndRefusals)
{
    FieldTempDir dir;
    FieldCorrection dark(FieldCorrection::Kind::Dark);
    const std::string file = (dir.path / "dunkel Ä.bmp").string();
    EXPECT_EQ(dark.Export(file), int32_t(0x8000FFFFu)) << "no frame to write";
    dark.Capture(1);
    TesvikFrame f = Frame({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    dark.Apply(f);
    ASSERT_EQ(dark.Export(file), 0);
    EXPECT_FALSE(std::filesystem::exists(file + ".part"));
    // 54 header bytes and two rows of 8 bytes, the bottom row first.
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 54u + 16u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[54], 7);
    EXPECT_EQ(bytes[62], 1);

    FieldCorrection back(FieldCorrection::Kind::Dark);
    EXPECT_EQ(back.Import(file, 2, 2), 0);
    EXPECT_TRUE(back.Present());
    back.SetEnabled(true);
    TesvikFrame g = Frame({50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50});
    back.Apply(g);
    EXPECT_EQ(Samples(g), (std::vector<uint8_t>{49, 48, 47, 46, 45, 44, 43, 42, 41, 40, 39, 38}));

    // Another frame size or pixel format: InvalidArg; no whole bitmap: Fail (damaged); a file that
    // cannot be read: AccessDenied.
    const int32_t invalid = int32_t(0x80070057u), damaged = int32_t(0x80004005u),
                  unreadable = int32_t(0x80070005u);
    FieldCorrection other(FieldCorrection::Kind::Dark);
    EXPECT_EQ(other.Import(file, 4, 2), invalid) << "another frame size";
    std::vector<uint8_t> deep = bytes;
    deep[28] = 32; // a 32-bit bitmap
    const std::string deepFile = (dir.path / "deep.bmp").string();
    std::ofstream(deepFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(deep.data()), std::streamsize(deep.size()));
    EXPECT_EQ(other.Import(deepFile, 2, 2), invalid) << "another pixel format";
    EXPECT_EQ(other.Import((dir.path / "missing.bmp").string(), 2, 2), unreadable);
    const std::string junk = (dir.path / "junk.bmp").string();
    std::ofstream(junk, std::ios::binary)
        << "BM not a bitmap at all, but long enough for a header, and some more";
    EXPECT_EQ(other.Import(junk, 2, 2), damaged);
    // A header that claims more rows than the file holds.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 60);
    const std::string shortFile = (dir.path / "short.bmp").string();
    std::ofstream(shortFile, std::ios::binary).write(reinterpret_cast<const char*>(cut.data()), 60);
    EXPECT_EQ(other.Import(shortFile, 2, 2), damaged);
    EXPECT_FALSE(other.Present());
}
