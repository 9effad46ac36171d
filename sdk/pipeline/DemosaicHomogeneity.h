// Demosaic method 3: homogeneity-directed choice between row and column candidates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pel {

// Work images of method 3, kept from frame to frame by the pipeline. They are allocated on the
// first call for the larger of the pipeline's biggest frame and the frame at hand, and reused
// afterwards. Candidates and their luminance/chroma images hold three samples per pixel in
// source row order.
template <typename T> class HomogeneityWork {
public:
    HomogeneityWork() = default;
    HomogeneityWork(int32_t bufferWidth, int32_t bufferHeight)
        : bufferWidth_(bufferWidth), bufferHeight_(bufferHeight)
    {
    }

    // Makes room for a width x height frame; false when the memory is not available.
    bool Reserve(int32_t width, int32_t height);

    std::vector<T> candidateHorz, candidateVert, ycbcrHorz, ycbcrVert;
    std::vector<T> lumaThreshold;
    // Chroma distances pass the sample range (the root of two squared 16-bit differences),
    // so the threshold is kept in 32 bits.
    std::vector<uint32_t> chromaThreshold;
    std::vector<uint8_t> homogeneityHorz, homogeneityVert;

private:
    int32_t bufferWidth_ = 0;
    int32_t bufferHeight_ = 0;
    std::size_t pixels_ = 0;
};

extern template class HomogeneityWork<uint8_t>;
extern template class HomogeneityWork<uint16_t>;

// Border ring, two directional candidates, per-pixel choice by homogeneity, then the
// colour-artefact median filter. colorBgr tells which sample is red for the colour conversion.
void DemosaicHomogeneity(HomogeneityWork<uint8_t>& work, uint8_t pattern, const uint8_t* channelMap,
                         int32_t width, int32_t height, const uint8_t* raw, uint8_t* output,
                         uint8_t bitDepth, uint8_t colorBgr, uint8_t samplesPerPixel,
                         uint8_t upsideDown);
void DemosaicHomogeneity(HomogeneityWork<uint16_t>& work, uint8_t pattern,
                         const uint8_t* channelMap, int32_t width, int32_t height,
                         const uint16_t* raw, uint16_t* output, uint8_t bitDepth, uint8_t colorBgr,
                         uint8_t samplesPerPixel, uint8_t upsideDown);

// Median of colour differences over the neighbours, in place on a finished output frame's
// interior, in source row order; each pixel sees the updated values of those before it.
void ReduceColourArtefacts(uint8_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                           uint8_t samplesPerPixel, uint8_t upsideDown);
void ReduceColourArtefacts(uint16_t* output, int32_t width, int32_t height, uint8_t bitDepth,
                           uint8_t samplesPerPixel, uint8_t upsideDown);

} // namespace pel
