// SER frame rows: the vector row forms against the scalar ones, and frames read in bands into
// handed-back images against samples written by hand.
#include "video/SdkDeBayer.h"
#include "video/SerFile.h"
#include "video/SerRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t n, uint32_t seed)
{
    Bytes b(n);
    for (auto& v : b) {
        // A linear congruential step; the unsigned wrap-around is part of it. The top byte is
        // taken because the low bits of such a sequence repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        v = uint8_t(seed >> 24);
    }
    return b;
}

// The sample a generated file holds at (frame, row, column), before any byte swap.
uint16_t Sample(int frame, int row, int col, int depth)
{
    // Frame, row and column each have their own factor, so a read that is one off in any of them
    // gives a different value. At depth 8, (1, 2, 5) gives 7919 + 262 + 15 = 8196, and 8196 & 255
    // = 4.
    return uint16_t((frame * 7919 + row * 131 + col * 3) & ((1 << depth) - 1));
}

fs::path MakeSer(const std::string& name, int colorId, int width, int height, int depth,
                 bool highFirst, int frames)
{
    // The header is written as raw memory, so SerHeader must have the file's exact layout, without
    // padding. fileId takes 14 characters and no terminator.
    SerHeader h{};
    std::memcpy(h.fileId, "LUCAM-RECORDER", 14);
    h.colorId = colorId;
    // The field works against its name: 1 marks samples stored high byte first.
    h.littleEndian = highFirst ? 1 : 0;
    h.imageWidth = width;
    h.imageHeight = height;
    h.pixelDepthPerPlane = depth;
    h.frameCount = frames;
    const fs::path p = fs::path(testing::TempDir()) / ("serrows_" + name);
    fs::remove(p);
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&h), sizeof h);
    for (int f = 0; f < frames; ++f)
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c) {
                const uint16_t v = Sample(f, r, c, depth);
                if (depth <= 8) {
                    out.put(char(v));
                } else {
                    out.put(char(highFirst ? v >> 8 : v & 255));
                    out.put(char(highFirst ? v & 255 : v >> 8));
                }
            }
    return p;
}

Bytes g_plane;
// Takes the decoder's place and keeps a copy of the plane it is given, tightly packed, two bytes a
// sample above depth 8. The output image is left alone.
int CapturePlane(uint32_t, int32_t width, int32_t height, const void* input, void*, uint8_t depth,
                 uint8_t)
{
    const size_t n = size_t(width) * size_t(height) * (depth > 8 ? 2 : 1);
    g_plane.assign(static_cast<const uint8_t*>(input), static_cast<const uint8_t*>(input) + n);
    return 0;
}

} // namespace

TEST(SerRows, VectorFormsMatchScalarOnOddWidthsAndUnalignedStarts)
{
    // The widths sit on and beside 8, 16 and 32, so that loops over whole vectors and the
    // leftovers after them both run; offsets 1 and 3 start rows on odd addresses.
    const int widths[] = {1, 7, 8, 9, 15, 16, 17, 31, 33, 100, 257};
    const int offsets[] = {0, 1, 3};
    for (int w : widths)
        for (int at : offsets) {
            SCOPED_TRACE(testing::Message() << "width " << w << " offset " << at);
            const Bytes in = Pattern(size_t(2 * w + at), uint32_t(w * 31 + at));
            // Both buffers are compared whole. The offset bytes in front and at least five behind
            // keep 0xEE, so a vector store outside the row shows as a difference.
            Bytes fast(size_t(6 * w + at + 5), 0xEE), slow = fast;
            SerMonoRow8(in.data() + at, fast.data() + at, w);
            SerMonoRow8Scalar(in.data() + at, slow.data() + at, w);
            EXPECT_EQ(fast, slow);
            for (bool swap : {false, true}) {
                Bytes fast16(size_t(6 * w + at + 5), 0xEE), slow16 = fast16;
                SerMonoRow16(in.data() + at, fast16.data() + at, w, swap);
                SerMonoRow16Scalar(in.data() + at, slow16.data() + at, w, swap);
                EXPECT_EQ(fast16, slow16) << "swap " << swap;
            }
        }
}

TEST(SerRows, ScalarFormsSpreadEachSample)
{
    // The test above only shows that the two forms agree; these handwritten rows fix what they
    // have to produce. With swap, 0x12 0x34 comes out as 0x34 0x12 three times, once for each
    // channel.
    const uint8_t in[] = {0x12, 0x34, 0x56, 0x78};
    uint8_t out8[12];
    SerMonoRow8Scalar(in, out8, 4);
    const uint8_t want8[] = {0x12, 0x12, 0x12, 0x34, 0x34, 0x34,
                             0x56, 0x56, 0x56, 0x78, 0x78, 0x78};
    EXPECT_EQ(0, std::memcmp(out8, want8, 12));
    uint8_t out16[12];
    SerMonoRow16Scalar(in, out16, 2, true);
    const uint8_t want16[] = {0x34, 0x12, 0x34, 0x12, 0x34, 0x12,
                              0x78, 0x56, 0x78, 0x56, 0x78, 0x56};
    EXPECT_EQ(0, std::memcmp(out16, want16, 12));
    uint8_t swapped[4];
    SerSwapRow16(in, swapped, 2);
    const uint8_t wantSwap[] = {0x34, 0x12, 0x78, 0x56};
    EXPECT_EQ(0, std::memcmp(swapped, wantSwap, 4));
}

// Frames taller than one read band, of odd widths (row padding), read into images handed
// back full of other bytes.
TEST(SerRows, MonoFramesFillHandedBackImagesWhole)
{
    struct Case {
        int depth;
        bool highFirst;
        int width, height;
    };
    // 1001 pixels take 3003 bytes at 24 bits and are padded to 3004; at two bytes a sample, 6006
    // becomes 6008.
    const Case cases[] = {{8, false, 1001, 300}, {16, false, 1001, 300}, {12, true, 999, 301}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " swapped " << c.highFirst);
        const fs::path p = MakeSer("mono.ser", 0, c.width, c.height, c.depth, c.highFirst, 3);
        SerFile ser;
        ASSERT_EQ(SerOpen(p.u16string(), ser), 0);
        const bool deep = c.depth > 8;
        // Depth 12 reports 36 bits but is laid out in 16-bit samples, so the stride is that of 48
        // bits.
        const int64_t stride = DibStride(c.width, deep ? 48 : 24);
        PackedDibPtr shown;
        // The first image is handed back after the second read, so reads three and four are the
        // ones that can be given a dirty image.
        for (int f : {0, 1, 2, 0}) {
            PackedDibPtr frame = SerReadFrame(ser, SerMoveTo(f));
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->header.biBitCount, deep ? 3 * c.depth : 24);
            for (int r = 0; r < c.height; ++r) {
                const uint8_t* row = DibStoredRow(frame.get(), c.height - 1 - r);
                for (int x = 0; x < c.width; ++x) {
                    const uint16_t v = Sample(f, r, x, c.depth);
                    for (int ch = 0; ch < 3; ++ch) {
                        uint16_t got = row[3 * x + ch];
                        if (deep)
                            std::memcpy(&got, row + 6 * x + 2 * ch, 2);
                        ASSERT_EQ(got, v) << "frame " << f << " row " << r << " x " << x;
                    }
                }
                // The 0xA5 fill below reaches the padding as well, so a reader that leaves these
                // bytes alone in a reused image fails here.
                const int64_t used = int64_t(c.width) * (deep ? 6 : 3);
                for (int64_t i = used; i < stride; ++i)
                    ASSERT_EQ(row[i], 0) << "padding of row " << r;
            }
            // The viewer's turn: the image shown before is handed back dirty.
            if (shown) {
                std::memset(DibBits(shown.get()), 0xA5, size_t(stride * c.height));
                SerRecycleFrame(ser, std::move(shown));
            }
            shown = std::move(frame);
        }
    }
}

TEST(SerRows, BayerPlaneIsTurnedAndSwappedAcrossBands)
{
    SetSdkDeBayer(&CapturePlane);
    struct Case {
        int depth;
        bool highFirst;
        int height;
    };
    // 2000-byte rows: bands of 131 rows, the last one odd or even.
    const Case cases[] = {{16, true, 301}, {16, false, 262}, {8, false, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " height " << c.height);
        const int width = c.depth > 8 ? 1000 : 2000;
        const fs::path p = MakeSer("bayer.ser", 8, width, c.height, c.depth, c.highFirst, 2);
        SerFile ser;
        ASSERT_EQ(SerOpen(p.u16string(), ser), 0);
        g_plane.clear();
        ASSERT_TRUE(SerReadFrame(ser, SerMoveTo(1)));
        const int bytes = c.depth > 8 ? 2 : 1;
        ASSERT_EQ(g_plane.size(), size_t(width) * c.height * bytes);
        for (int i = 0; i < c.height; ++i)
            for (int x = 0; x < width; ++x) {
                uint16_t got = g_plane[(size_t(i) * width + x) * bytes];
                if (bytes == 2)
                    std::memcpy(&got, &g_plane[(size_t(i) * width + x) * 2], 2);
                // Plane row i is image row height - 1 - i. In the second case the first sample is
                // Sample(1, 261, 0, 16) = 7919 + 34191 = 42110.
                ASSERT_EQ(got, Sample(1, c.height - 1 - i, x, c.depth)) << i << "," << x;
            }
    }
    SetSdkDeBayer(nullptr);
}
