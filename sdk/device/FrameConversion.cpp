// FrameConversion: pixel routines on raw frame buffers; table lookups, no allocation.
#include "sdk/device/FrameConversion.h"

#include <cstring>

namespace pelmora {

namespace {

// Precomputes each product for all 256 byte values, so that a pixel costs only lookups and
// additions. The casts cut towards zero: luma 235 gives 219 × 1.164 = 254.9, stored as 254, and
// luma 0 gives -18.
YuvTables BuildTables() {
    YuvTables t{};
    for (int v = 0; v < 256; ++v) {
        t.y[v] = static_cast<int32_t>(static_cast<float>(v - 16) * 1.164f);
        t.kr[v] = static_cast<int32_t>(static_cast<float>(v - 128) * 1.596f);
        t.kgb[v] = static_cast<int32_t>(static_cast<float>(v - 128) * 0.391f);
        t.kgr[v] = static_cast<int32_t>(static_cast<float>(v - 128) * 0.813f);
        t.kb[v] = static_cast<int32_t>(static_cast<float>(v - 128) * 2.018f);
    }
    return t;
}

// The table sums leave the byte range easily: luma 235 with a cr of 255 gives 254 + 202 = 456,
// which must become 255 and not wrap.
inline uint8_t Clamp8(int32_t x) {
    return static_cast<uint8_t>(x < 0 ? 0 : (x > 255 ? 255 : x));
}

// One pixel from luma byte y, Kr/Kgr chroma byte cr and Kb/Kgb chroma byte cb.
inline void Pixel(const YuvTables& t, uint8_t y, uint8_t cr, uint8_t cb, uint8_t* out) {
    const int32_t yy = t.y[y];
    out[0] = Clamp8(yy + t.kr[cr]);
    out[1] = Clamp8(yy - t.kgr[cr] - t.kgb[cb]);
    out[2] = Clamp8(yy + t.kb[cb]);
}

// Computes each output row from input rows i and i + 2. The buffers must not overlap, since later
// pixels still read input next to those already written. Width must be at least 4 and height at
// least 6, or the border copies at the end take pixels that were never computed.
template <typename T, int32_t Max> void CorrectRows(const T* in, T* out, int width, int height) {
    auto clamp = [](int32_t x) -> T { return static_cast<T>(x < 0 ? 0 : (x > Max ? Max : x)); };
    for (int i = 0; i + 2 < height; ++i) {
        const T* a = in + static_cast<size_t>(i) * width;
        const T* b = in + static_cast<size_t>(i + 2) * width;
        T* o = out + static_cast<size_t>(i) * width;
        // The roles of the two rows change in a cycle of four: swapped for rows 0 and 3, straight
        // for rows 1 and 2.
        const bool swap = (i % 4 == 0) || (i % 4 == 3);
        for (int j = 1; j + 1 < width; ++j) {
            // The difference between the mean of the side neighbours and the pixel itself:
            // neighbours 10 and 20 around 12 give 15 - 12 = 3.
            int32_t e = ((int32_t{a[j - 1]} + a[j + 1]) >> 1) - a[j];
            int32_t f = ((int32_t{b[j - 1]} + b[j + 1]) >> 1) - b[j];
            if (swap) {
                const int32_t s = e;
                e = f;
                f = s;
            }
            int32_t g = f;
            int32_t l = e;
            // Neighbouring columns see the difference with opposite sign, so odd columns are
            // negated to bring them in line.
            if (j % 2 == 1) {
                g = -g;
                l = -l;
            }
            const int32_t h = (int32_t{a[j]} + a[j + 1] + b[j] + b[j + 1]) >> 2;
            const int32_t m = 2 * h + g - l;
            const int32_t oo = h - 2 * g - (l >> 1);
            const int32_t tt = 2 * l + h + (g >> 1);
            const bool iOdd = (i % 2) == 1;
            const bool jOdd = (j % 2) == 1;
            // The parity of row and column picks the formula: mixed parity takes m, both odd takes
            // oo, both even takes tt.
            if (iOdd != jOdd)
                o[j] = clamp(m);
            else if (iOdd)
                o[j] = clamp(oo);
            else
                o[j] = clamp(tt);
        }
        // The loop leaves out the first and last column. They are filled from two columns away,
        // which keeps the same column parity.
        o[0] = o[2];
        o[width - 1] = o[width - 3];
    }
    const size_t row = static_cast<size_t>(width) * sizeof(T);
    auto copyRow = [&](int dst, int src) {
        std::memcpy(out + static_cast<size_t>(dst) * width, out + static_cast<size_t>(src) * width,
                    row);
    };
    // The border rows also come from two rows away to keep their parity; this replaces the values
    // computed for rows 0 and 1.
    copyRow(0, 2);
    copyRow(1, 3);
    copyRow(height - 2, height - 4);
    copyRow(height - 1, height - 3);
}

} // namespace

const YuvTables& GetYuvTables() {
    // Built on the first call; C++ guarantees that concurrent first calls initialise a local
    // static just once.
    static const YuvTables tables = BuildTables();
    return tables;
}

// Each 4-byte group holds cr, luma, cb, luma and yields two pixels that share the chroma. An odd
// pixel count loses its last pixel: 3 × 3 gives 4 groups, or 8 pixels.
void ConvertYuv422ToRgb24(const uint8_t* in, uint8_t* out, int width, int height) {
    const YuvTables& t = GetYuvTables();
    const int64_t groups = int64_t{width} * height / 2;
    for (int64_t g = 0; g < groups; ++g, in += 4, out += 6) {
        Pixel(t, in[1], in[0], in[2], out);
        Pixel(t, in[3], in[0], in[2], out + 3);
    }
}

// The same conversion for groups stored in reverse, as cb, cr, luma, luma: byte 3 is the luma of
// the first pixel and byte 2 that of the second.
void ConvertYuv422ToRgb24Alt(const uint8_t* in, uint8_t* out, int width, int height) {
    const YuvTables& t = GetYuvTables();
    const int64_t groups = int64_t{width} * height / 2;
    for (int64_t g = 0; g < groups; ++g, in += 4, out += 6) {
        Pixel(t, in[3], in[1], in[0], out);
        Pixel(t, in[2], in[1], in[0], out + 3);
    }
}

// Crops in place by moving rows to the front of the buffer in ascending order, so no row is
// overwritten before it is read. The window must lie inside the full frame; this is not checked.
// With a full width of 8, a 4-wide window at (2, 1) and 1 byte per pixel, the rows move from
// offsets 10 and 18 to 0 and 4.
void CopyImageRows(uint8_t* buffer, int fullWidth, int fullHeight, int width, int height, int x0,
                   int y0, uint8_t bytesPerPixel, uint32_t trailerBytes) {
    const size_t r = static_cast<size_t>(width) * bytesPerPixel;
    for (int k = 0; k < height; ++k) {
        const size_t src =
            size_t{bytesPerPixel} * (static_cast<size_t>(x0) +
                                     static_cast<size_t>(fullWidth) * static_cast<size_t>(y0 + k));
        std::memmove(buffer + static_cast<size_t>(k) * r, buffer + src, r);
    }
    // The trailer behind the full frame must move last, because its new place can still hold rows
    // of the window until they are copied.
    if (trailerBytes != 0) {
        const size_t frame =
            static_cast<size_t>(fullWidth) * bytesPerPixel * static_cast<size_t>(fullHeight);
        std::memmove(buffer + static_cast<size_t>(height) * r, buffer + frame, trailerBytes);
    }
}

void CorrectBayerRows8(const uint8_t* in, uint8_t* out, int width, int height) {
    CorrectRows<uint8_t, 255>(in, out, width, height);
}

void CorrectBayerRows16(const uint16_t* in, uint16_t* out, int width, int height) {
    // Results are limited to 4095, the 12-bit maximum, although the samples are stored in 16 bits.
    CorrectRows<uint16_t, 4095>(in, out, width, height);
}

} // namespace pelmora
