// Spectral state of the focus-measure method: complex 2-D FFTs of three channels and the sharpening
// filter.
#pragma once

#include "multiimage/edf/EdfFftw.h"
#include "multiimage/edf/EdfTypes.h"

#include <cstdint>

// Results of the spectral operations.
enum EdfSpectrumResult : int32_t {
    EdfSpectrumOk = 0,
    EdfSpectrumMissing = -1,   // a plane or plan is missing
    EdfSpectrumCancelled = -4, // the run flag was found cleared
};

class EdfSpectrum {
public:
    static constexpr float kFilterStart = 0.65f;
    static constexpr float kFilterWidth = 1.0f;

    // Planes and plans for H rows of W columns; EdfSpectrumMissing when they cannot be had.
    int32_t prepare(int32_t width, int32_t height, EdfRunFlag* runFlag);
    int32_t makeFilter();
    // The three channels of a 24-bit bottom-up image (stride EdfStride24) as
    // complex planes with zero imaginary parts.
    int32_t loadChannels(const uint8_t* rows);
    // Three float planes (blue, green, red) as complex planes.
    int32_t loadFloats(const float* const* planes);
    int32_t forward();
    int32_t applyFilter();
    int32_t backward();
    // round(|z| / (W x H)) of each channel, limited to 0..255, into 24-bit rows.
    int32_t storeMagnitudes(uint8_t* rows);

    // The filter's value at frequency row y, column x of the unshifted spectrum.
    static float filterValue(int32_t y, int32_t x, int32_t width, int32_t height);
    static uint64_t bytes(int32_t width, int32_t height);

private:
    bool running() const { return !runFlag_ || runFlag_->load(std::memory_order_relaxed) != 0; }
    int32_t transform(fftwf_plan plan);

    int32_t width_ = 0;
    int32_t height_ = 0;
    EdfRunFlag* runFlag_ = nullptr;
    EdfFftwBuffer<float> filter_;
    EdfFftwBuffer<fftwf_complex> planes_[3]; // blue, green, red; transformed in place
    EdfFftwPlan forward_;
    EdfFftwPlan backward_;
};
