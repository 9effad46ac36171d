// A camera description for creating pipelines in tests, and small image helpers.
#pragma once

#include "sdk/pipeline/Pl.h"
#include "sdk/pipeline/PlCreate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace pipeline_test {

// Defaults: a colour RGGB camera of w x h, RGB24 output in R, G, B order, no workers, no
// settings store, no tone mapping or defect option changes.
struct Camera {
    pel::GainRange gain{100, 5000, 100};
    pel::TimeRange time{100, 3600000000u, 10000};
    pel::DepthCaps caps{};
    pel::PlParams initial{};
    pel::PlCreateParams cp{};

    Camera(int32_t w, int32_t h, bool colour = true)
    {
        cp.pixelFormat = 0;
        cp.upsideDown = 1;
        cp.outWidth = cp.rawWidth = w;
        cp.outHeight = cp.rawHeight = h;
        cp.bufferWidth = static_cast<uint32_t>(w);
        cp.bufferHeight = static_cast<uint32_t>(h);
        cp.colorSensor = colour ? 1 : 0;
        cp.aePolicyDefault = 1;
        cp.bayerPattern = 1; // RGGB
        cp.wbInitGain[0] = cp.wbInitGain[1] = cp.wbInitGain[2] = 256;
        cp.acesParams[0] = 0.5;
        cp.acesParams[1] = 1.0;
        cp.acesParams[2] = 1.0;
        for (int i = 0; i < 9; ++i) {
            cp.colorMatrix[i] = (i % 4 == 0) ? 1.0 : 0.0;
        }
        cp.gainRange = &gain;
        cp.timeRange = &time;
        cp.depthCaps = &caps;
    }
    // 12-bit capable sensor (the 16-bit instance then works at 12 bits).
    Camera& Deep12()
    {
        caps.bytes[2] = 1;
        return *this;
    }
    template <typename S> std::unique_ptr<pel::PL<S>> New() const
    {
        pel::PlCreateParams c = cp;
        c.gainRange = &gain;
        c.timeRange = &time;
        c.depthCaps = &caps;
        return pel::PL_New<S>(c);
    }
};

// A Bayer mosaic whose red, green and blue sites hold the given values (pattern 1, RGGB).
template <typename S> std::vector<S> Mosaic(int32_t w, int32_t h, S r, S g, S b)
{
    std::vector<S> raw(static_cast<std::size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const bool evenRow = (y & 1) == 0, evenCol = (x & 1) == 0;
            raw[static_cast<std::size_t>(y) * w + x] =
                evenRow && evenCol ? r : (!evenRow && !evenCol ? b : g);
        }
    }
    return raw;
}

template <typename S> std::vector<S> RandomSamples(std::size_t n, uint32_t maxValue, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<uint32_t> dist(0, maxValue);
    std::vector<S> v(n);
    for (auto& s : v) {
        s = static_cast<S>(dist(gen));
    }
    return v;
}

} // namespace pipeline_test
