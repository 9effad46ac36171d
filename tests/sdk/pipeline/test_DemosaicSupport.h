// Frames, maps and comparisons shared by the demosaic tests.
#pragma once

#include "sdk/pipeline/DemosaicFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace demosaic_test {

// channelMap for each byte order, entry 4p + 2(x mod 2) + (y mod 2).
constexpr uint8_t kMapBgr[16] = {1, 0, 2, 1, 2, 1, 1, 0, 0, 1, 1, 2, 1, 2, 0, 1};
constexpr uint8_t kMapRgb[16] = {1, 2, 0, 1, 0, 1, 1, 2, 2, 1, 1, 0, 1, 0, 2, 1};

template <typename T> struct Frame {
    int32_t w, h;
    std::vector<T> raw;
    T& at(int32_t x, int32_t y) { return raw[static_cast<std::size_t>(y) * w + x]; }
};

template <typename T> Frame<T> Uniform(int32_t w, int32_t h, T v)
{
    return {w, h, std::vector<T>(static_cast<std::size_t>(w) * h, v)};
}

template <typename T> Frame<T> Random(int32_t w, int32_t h, uint32_t maxValue, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<uint32_t> dist(0, maxValue);
    Frame<T> f{w, h, std::vector<T>(static_cast<std::size_t>(w) * h)};
    for (auto& s : f.raw) {
        s = static_cast<T>(dist(gen));
    }
    return f;
}

// An output frame of n samples per pixel, every sample preset to fill.
template <typename T> struct Image {
    int32_t w, h;
    uint32_t n;
    std::size_t stride;
    std::vector<T> data;

    Image(int32_t w_, int32_t h_, uint32_t n_, T fill = T{0xA5})
        : w(w_), h(h_), n(n_), stride(pel::DemosaicStride<T>(w_, n_)), data(stride * h_ + 64, fill)
    {
    }
    T* ptr() { return data.data(); }
    // Sample k of the pixel at output row r, column x.
    T at(int32_t x, int32_t r, uint32_t k) const { return data[r * stride + x * n + k]; }
    // Sample k of the pixel whose source row is y.
    T src(int32_t x, int32_t y, uint32_t k, bool upsideDown = true) const
    {
        return at(x, upsideDown ? y : h - 1 - y, k);
    }
};

// Expects b to hold a's rows in reverse order (samples 0..2 of every pixel).
// A horizontal ramp x + 40 in every sample: a frame whose colours all agree,
// so an interpolating demosaic must reproduce it inside the border ring.
inline Frame<uint16_t> HorizontalRamp(int32_t w, int32_t h)
{
    Frame<uint16_t> f = Uniform<uint16_t>(w, h, 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            f.at(x, y) = static_cast<uint16_t>(x + 40);
    return f;
}

// Every sample of every interior pixel (outside the 2-pixel ring) equals x + 40.
inline void ExpectRampInside(const Image<uint16_t>& out, int32_t w, int32_t h, uint8_t pattern)
{
    for (int32_t y = 2; y < h - 2; ++y)
        for (int32_t x = 2; x < w - 2; ++x)
            for (uint32_t k = 0; k < 3; ++k)
                ASSERT_EQ(out.at(x, y, k), x + 40)
                    << x << "," << y << " k" << k << " pattern " << int(pattern);
}

template <typename T> void ExpectRowsReversed(const Image<T>& a, const Image<T>& b)
{
    for (int32_t y = 0; y < a.h; ++y) {
        for (int32_t x = 0; x < a.w; ++x) {
            for (uint32_t k = 0; k < 3; ++k) {
                ASSERT_EQ(a.at(x, y, k), b.at(x, a.h - 1 - y, k)) << x << "," << y << " k" << k;
            }
        }
    }
}

// Expects b to equal a with samples 0 and 2 exchanged.
template <typename T> void ExpectSwapped(const Image<T>& a, const Image<T>& b)
{
    for (int32_t y = 0; y < a.h; ++y) {
        for (int32_t x = 0; x < a.w; ++x) {
            ASSERT_EQ(a.at(x, y, 0), b.at(x, y, 2)) << x << "," << y;
            ASSERT_EQ(a.at(x, y, 1), b.at(x, y, 1)) << x << "," << y;
            ASSERT_EQ(a.at(x, y, 2), b.at(x, y, 0)) << x << "," << y;
        }
    }
}

// Expects every sample 0..2 of every pixel to be v.
template <typename T> void ExpectAll(const Image<T>& img, uint32_t v)
{
    for (int32_t y = 0; y < img.h; ++y) {
        for (int32_t x = 0; x < img.w; ++x) {
            for (uint32_t k = 0; k < 3; ++k) {
                ASSERT_EQ(img.at(x, y, k), v) << x << "," << y << " k" << k;
            }
        }
    }
}

// Expects the fourth sample of every pixel and the row padding to keep the preset fill.
template <typename T> void ExpectUntouchedBeyondSamples(const Image<T>& img, T fill)
{
    for (int32_t r = 0; r < img.h; ++r) {
        for (std::size_t i = 0; i < img.stride; ++i) {
            const bool colour = i < static_cast<std::size_t>(img.w) * img.n && i % img.n < 3;
            if (!colour) {
                ASSERT_EQ(img.data[r * img.stride + i], fill) << "row " << r << " index " << i;
            }
        }
    }
}

} // namespace demosaic_test
