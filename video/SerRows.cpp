// Row conversions of the SER reader, scalar and by byte shuffles where the CPU has them.
#include "video/SerRows.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
// Byte j of output vector k takes input byte (16k + j) / 3: each byte three times.
__attribute__((target("ssse3"))) void MonoRow8Ssse3(const uint8_t* in, uint8_t* out, int64_t width)
{
    // For k = 1 the mask starts 5, 5, 6, 6, 6 because 16 / 3 and 17 / 3 are both 5: sample 5 has
    // its first copy at the end of the vector before. The largest index is 47 / 3 = 15, so no mask
    // byte has its top bit set, which would make the shuffle write zero.
    alignas(16) uint8_t masks[3][16];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 16; ++j)
            masks[k][j] = uint8_t((16 * k + j) / 3);
    const __m128i m0 = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[0]));
    const __m128i m1 = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[1]));
    const __m128i m2 = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[2]));
    int64_t x = 0;
    // Each pass reads 16 bytes and writes 48, so it runs only while 16 whole samples remain. A
    // width of 20 takes one pass and leaves x at 16.
    for (; x + 16 <= width; x += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        auto* o = reinterpret_cast<__m128i*>(out + 3 * x);
        _mm_storeu_si128(o, _mm_shuffle_epi8(v, m0));
        _mm_storeu_si128(o + 1, _mm_shuffle_epi8(v, m1));
        _mm_storeu_si128(o + 2, _mm_shuffle_epi8(v, m2));
    }
    // The scalar form finishes the last 0 to 15 samples, and does the whole row when it is
    // narrower than 16.
    SerMonoRow8Scalar(in + x, out + 3 * x, width - x);
}

// Output byte b of a group of eight samples takes byte b % 2 (swapped: the other one) of
// sample b / 6.
__attribute__((target("ssse3"))) void MonoRow16Ssse3(const uint8_t* in, uint8_t* out, int64_t width,
                                                     bool swap)
{
    alignas(16) uint8_t masks[3][16];
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 16; ++j) {
            const int b = 16 * k + j;
            // 2 * (b / 6) finds the sample and the low bit of b picks its byte. For b = 7 that is
            // byte 3 of the input, or byte 2 when swapped.
            masks[k][j] = uint8_t(2 * (b / 6) + ((b & 1) ^ (swap ? 1 : 0)));
        }
    const __m128i m0 = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[0]));
    const __m128i m1 = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[1]));
    const __m128i m2 = _mm_load_si128(reinterpret_cast<const __m128i*>(masks[2]));
    int64_t x = 0;
    // Eight samples are 16 bytes in and 48 bytes out; the scalar form takes the remaining 0 to 7
    // with the same swap.
    for (; x + 8 <= width; x += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x));
        auto* o = reinterpret_cast<__m128i*>(out + 6 * x);
        _mm_storeu_si128(o, _mm_shuffle_epi8(v, m0));
        _mm_storeu_si128(o + 1, _mm_shuffle_epi8(v, m1));
        _mm_storeu_si128(o + 2, _mm_shuffle_epi8(v, m2));
    }
    SerMonoRow16Scalar(in + 2 * x, out + 6 * x, width - x, swap);
}

// Must be asked before either vector form is called, since their instructions fault on a CPU
// without SSSE3. The static keeps the answer after the first call.
bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

} // namespace

// The rows must not overlap: out grows three times as fast as in, so writing pixel 0 in place
// would destroy samples 1 and 2 before they are read.
void SerMonoRow8Scalar(const uint8_t* in, uint8_t* out, int64_t width)
{
    for (int64_t x = 0; x < width; ++x) {
        out[3 * x] = in[x];
        out[3 * x + 1] = in[x];
        out[3 * x + 2] = in[x];
    }
}

void SerMonoRow16Scalar(const uint8_t* in, uint8_t* out, int64_t width, bool swap)
{
    // lo is the offset of the byte written first in each channel, so swap exchanges the bytes
    // without a second loop.
    const int lo = swap ? 1 : 0, hi = 1 - lo;
    for (int64_t x = 0; x < width; ++x) {
        const uint8_t a = in[2 * x + lo], b = in[2 * x + hi];
        for (int c = 0; c < 3; ++c) {
            out[6 * x + 2 * c] = a;
            out[6 * x + 2 * c + 1] = b;
        }
    }
}

void SerMonoRow8(const uint8_t* in, uint8_t* out, int64_t width)
{
#if defined(__x86_64__)
    if (HasSsse3())
        return MonoRow8Ssse3(in, out, width);
#endif
    SerMonoRow8Scalar(in, out, width);
}

void SerMonoRow16(const uint8_t* in, uint8_t* out, int64_t width, bool swap)
{
#if defined(__x86_64__)
    if (HasSsse3())
        return MonoRow16Ssse3(in, out, width, swap);
#endif
    SerMonoRow16Scalar(in, out, width, swap);
}

// Each value is read completely before it is written, so in and out may be the same row.
void SerSwapRow16(const uint8_t* in, uint8_t* out, int64_t samples)
{
    // Written on whole 16-bit values so the compiler turns it into vector rotates.
    for (int64_t i = 0; i < samples; ++i) {
        uint16_t v;
        // Copying through memcpy lets the rows start at odd addresses.
        std::memcpy(&v, in + 2 * i, 2);
        // The shift works on an int, and the cast drops what passes bit 15: 0x1234 becomes
        // 0x123412, then 0x3412.
        v = uint16_t(v << 8 | v >> 8);
        std::memcpy(out + 2 * i, &v, 2);
    }
}
