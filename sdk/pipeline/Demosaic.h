// Demosaic dispatch: the user callback, or the built-in method chosen by number.
#pragma once

#include "sdk/pipeline/DemosaicHomogeneity.h"
#include "sdk/pipeline/Pl.h"

#include <cstdint>

namespace pel {

// What the dispatch reads of its pipeline. DemosaicSetupOf fills it from a PL; the method-3
// work images live as long as the pipeline that owns them.
template <typename T> struct DemosaicSetup {
    DemosaicCallback callback = nullptr;
    void* context = nullptr;
    uint8_t bitDepth = sizeof(T) * 8;
    uint8_t bytesPerPixel = 3;
    uint8_t colorBgr = 0;
    uint8_t upsideDown = 1;
    HomogeneityWork<T>* homogeneity = nullptr;
};

template <typename T>
DemosaicSetup<T> DemosaicSetupOf(const PL<T>& pl, HomogeneityWork<T>* homogeneity)
{
    DemosaicSetup<T> s;
    // The callback is read first and its context with it, so one call never pairs a callback
    // with a context read long after.
    s.callback = pl.demosaicCallback;
    s.context = pl.demosaicContext;
    s.bitDepth = pl.bitDepth;
    s.bytesPerPixel = pl.bytesPerPixel;
    s.colorBgr = pl.colorBgr;
    s.upsideDown = pl.upsideDown;
    s.homogeneity = homogeneity;
    return s;
}

// Demosaics one raw frame into the output frame. Method 1 is the gradient method, 2 the
// edge-directed method, 3 the homogeneity method; every other number (4 included: there is no
// performance-primitives library here) takes the bilinear default.
void PL_Demosaic(const DemosaicSetup<uint8_t>& setup, uint8_t pattern, const uint8_t* channelMap,
                 uint8_t method, int32_t width, int32_t height, const uint8_t* input,
                 uint8_t* output);
void PL_Demosaic(const DemosaicSetup<uint16_t>& setup, uint8_t pattern, const uint8_t* channelMap,
                 uint8_t method, int32_t width, int32_t height, const uint16_t* input,
                 uint16_t* output);

} // namespace pel
