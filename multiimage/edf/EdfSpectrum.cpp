// Complex FFTs of three channels with the focus-measure sharpening filter.
#include "multiimage/edf/EdfSpectrum.h"

#include <algorithm>
#include <cmath>
#include <mutex>

// Sharpens a three-channel image in the frequency domain: pixels become complex planes, are
// transformed in place, weighted by a radial filter, transformed back and written out as
// magnitudes. prepare must succeed first, since it sets the size, buffers, plans and run flag the
// other steps share. A full pass then loads with loadChannels or loadFloats and calls forward,
// applyFilter, backward and storeMagnitudes, with makeFilter run some time before applyFilter.
// Steps poll the run flag as they go, so a cancelled one leaves its planes or output rows partly
// processed.
int32_t EdfSpectrum::prepare(int32_t width, int32_t height, EdfRunFlag* runFlag)
{
    width_ = width;
    height_ = height;
    runFlag_ = runFlag;
    const size_t n = size_t(width) * size_t(height);
    filter_ = EdfFftwAlloc<float>(n);
    for (auto& p : planes_)
        p = EdfFftwAlloc<fftwf_complex>(n);
    if (!filter_ || !planes_[0] || !planes_[1] || !planes_[2])
        return EdfSpectrumMissing;
    {
        // FFTW's planner is not thread-safe, unlike executing a finished plan, so creating both
        // plans is serialised under the shared lock.
        const std::lock_guard lock(EdfFftwPlannerLock());
        // FFTW wants the slowest-varying dimension first, hence height before width. Both plans
        // are made on plane 0 alone, and transform applies them to all three.
        forward_.reset(fftwf_plan_dft_2d(height, width, planes_[0].get(), planes_[0].get(),
                                         FFTW_FORWARD, FFTW_ESTIMATE));
        backward_.reset(fftwf_plan_dft_2d(height, width, planes_[0].get(), planes_[0].get(),
                                          FFTW_BACKWARD, FFTW_ESTIMATE));
    }
    return forward_ && backward_ ? EdfSpectrumOk : EdfSpectrumMissing;
}

float EdfSpectrum::filterValue(int32_t y, int32_t x, int32_t width, int32_t height)
{
    // a and b run from 1 at index 0 through 0 at the middle of the axis, so r is the distance from
    // the highest frequency, scaled to 1 at the zero frequency. Indices y and height - y give the
    // same square, which keeps the filter symmetric and a real image real after the inverse.
    const float a = 1.0f - float(y) * (2.0f / float(height));
    const float b = 1.0f - float(x) * (2.0f / float(width));
    const float r = std::sqrt(a * a + b * b) / 1.4142135f;
    const float l = std::clamp(r - kFilterStart, 0.0f, 1.0f);
    if (l > kFilterWidth)
        return 0;
    // The value is 1 - sin(l * pi / 2): 1 wherever r is at most 0.65, falling towards the zero
    // frequency. At y = x = 0, r is 1 and l is 0.35, giving about 0.48.
    const float v = std::sin(l / kFilterWidth * 1.5707964f - 3.14159265f) + 1.0f;
    return v < 0 ? 0 : v;
}

uint64_t EdfSpectrum::bytes(int32_t width, int32_t height)
{
    // One filter float and three complex values make 4 + 3 * 8 = 28 bytes per pixel, so 100 x 100
    // needs 280000 bytes. The factors are widened first so that the product is not formed in 32
    // bits.
    return uint64_t(width) * uint64_t(height) * (sizeof(float) + 3 * sizeof(fftwf_complex));
}

int32_t EdfSpectrum::makeFilter()
{
    if (!filter_)
        return EdfSpectrumMissing;
    for (int32_t y = 0; y < height_; ++y) {
        if (!running())
            return EdfSpectrumCancelled;
        float* row = filter_.get() + int64_t(y) * width_;
        for (int32_t x = 0; x < width_; ++x)
            row[x] = filterValue(y, x, width_, height_);
    }
    return EdfSpectrumOk;
}

int32_t EdfSpectrum::loadChannels(const uint8_t* rows)
{
    if (!planes_[0])
        return EdfSpectrumMissing;
    const int64_t stride = EdfStride24(width_);
    for (int32_t y = 0; y < height_; ++y) {
        if (!running())
            return EdfSpectrumCancelled;
        const uint8_t* src = rows + y * stride;
        for (int c = 0; c < 3; ++c) {
            fftwf_complex* dst = planes_[c].get() + int64_t(y) * width_;
            for (int32_t x = 0; x < width_; ++x) {
                // Row y of the image goes to row y of the plane, so the bottom-up order is kept
                // and storeMagnitudes can write it back unflipped.
                dst[x][0] = float(src[3 * x + c]);
                dst[x][1] = 0.0f;
            }
        }
    }
    return EdfSpectrumOk;
}

int32_t EdfSpectrum::loadFloats(const float* const* planes)
{
    if (!planes_[0])
        return EdfSpectrumMissing;
    // The input planes must be packed, width_ * height_ floats without row padding, because they
    // are copied as one run.
    const int64_t n = int64_t(width_) * height_;
    for (int c = 0; c < 3; ++c) {
        if (!running())
            return EdfSpectrumCancelled;
        fftwf_complex* dst = planes_[c].get();
        for (int64_t i = 0; i < n; ++i) {
            dst[i][0] = planes[c][i];
            dst[i][1] = 0.0f;
        }
    }
    return EdfSpectrumOk;
}

int32_t EdfSpectrum::transform(fftwf_plan plan)
{
    if (!plan || !planes_[0])
        return EdfSpectrumMissing;
    for (auto& p : planes_) {
        if (!running())
            return EdfSpectrumCancelled;
        // Running a plan on other arrays than it was made for requires the same size, alignment
        // and in-place layout, so every plane has to come from the same allocator as plane 0.
        fftwf_execute_dft(plan, p.get(), p.get());
    }
    return EdfSpectrumOk;
}

int32_t EdfSpectrum::forward()
{
    return transform(forward_.get());
}

int32_t EdfSpectrum::backward()
{
    return transform(backward_.get());
}

int32_t EdfSpectrum::applyFilter()
{
    if (!filter_ || !planes_[0])
        return EdfSpectrumMissing;
    // Dividing by the value at the zero frequency keeps the mean brightness and lifts fine detail
    // instead: with about 0.48 there, the highest frequencies gain roughly 2.1. A value near zero
    // would blow up the division, so the filter is then used as it is.
    const float zero = filter_[0];
    const float norm = zero > 1.0f / 1024.0f ? 1.0f / zero : 1.0f;
    for (int32_t y = 0; y < height_; ++y) {
        if (!running())
            return EdfSpectrumCancelled;
        const float* f = filter_.get() + int64_t(y) * width_;
        for (auto& p : planes_) {
            fftwf_complex* row = p.get() + int64_t(y) * width_;
            for (int32_t x = 0; x < width_; ++x) {
                const float k = f[x] * norm;
                row[x][0] *= k;
                row[x][1] *= k;
            }
        }
    }
    return EdfSpectrumOk;
}

int32_t EdfSpectrum::storeMagnitudes(uint8_t* rows)
{
    if (!planes_[0])
        return EdfSpectrumMissing;
    const int64_t stride = EdfStride24(width_);
    // FFTW does not normalise, so forward followed by backward multiplies by the pixel count. At
    // 200 x 100 a pixel of 128 comes back as 2560000, and dividing by 20000 restores it.
    const float scale = float(int64_t(width_) * height_);
    for (int32_t y = 0; y < height_; ++y) {
        if (!running())
            return EdfSpectrumCancelled;
        uint8_t* dst = rows + y * stride;
        for (int c = 0; c < 3; ++c) {
            const fftwf_complex* src = planes_[c].get() + int64_t(y) * width_;
            for (int32_t x = 0; x < width_; ++x) {
                const float m =
                    std::round(std::sqrt(src[x][0] * src[x][0] + src[x][1] * src[x][1]) / scale);
                // A magnitude cannot be negative, so only the upper end needs limiting before the
                // cast to a byte.
                dst[3 * x + c] = uint8_t(m >= 255.0f ? 255.0f : m);
            }
        }
    }
    return EdfSpectrumOk;
}
