// The processing library's resize over PackedDib blocks.
#include "platform/pixolan/Pixolan.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The offset skips a 40-byte header and nothing else, so it suits the 24-bit blocks used here,
// which have no colour table before their samples.
uint8_t* Rows(PackedDib* d)
{
    return reinterpret_cast<uint8_t*>(d) + 40;
}

} // namespace

TEST(Pixolan, ResizesIntoTheCallersRows)
{
    PackedDibPtr src = AllocateDib(7, 5, 24);
    PackedDibPtr dst = AllocateDib(3, 9, 24);
    ASSERT_TRUE(src && dst);
    for (int64_t r = 0; r < 5; ++r)
        for (int64_t x = 0; x < 7; ++x) {
            // DIB rows are padded to four bytes: 7 pixels take 21 bytes, so the stride is 24.
            uint8_t* p = Rows(src.get()) + r * DibStride(7, 24) + 3 * x;
            p[0] = 10;
            p[1] = 120;
            p[2] = 240;
        }
    ASSERT_EQ(pixolan_resize(src.get(), dst.get(), 0), 0);
    for (int64_t r = 0; r < 9; ++r) {
        const uint8_t* p = Rows(dst.get()) + r * DibStride(3, 24);
        // Bytes 6 to 8 are the last pixel of a 3-pixel row (stride 12). A flat source must stay
        // flat whatever the interpolation.
        EXPECT_EQ(p[6], 10);
        EXPECT_EQ(p[7], 120);
        EXPECT_EQ(p[8], 240);
    }
}

TEST(Pixolan, RefusesWhatItCannotServe)
{
    PackedDibPtr src = AllocateDib(4, 4, 24);
    PackedDibPtr dst = AllocateDib(2, 2, 24);
    PackedDibPtr grey = AllocateDib(2, 2, 8);
    // Each refused call differs from a plain 24-bit resize in one argument.
    EXPECT_LT(pixolan_resize(src.get(), dst.get(), 1), 0);
    EXPECT_LT(pixolan_resize(src.get(), grey.get(), 0), 0);
    EXPECT_LT(pixolan_resize(nullptr, dst.get(), 0), 0);
    EXPECT_LT(pixolan_resize(src.get(), nullptr, 0), 0);
}
