// Focus-measure fusion: per-pixel detail against a sharpened copy, smoothed, as weights of a mean.
#include "multiimage/edf/EdfFocusMeasure.h"

#include "multiimage/edf/EdfSpectrum.h"
#include "platform/pixolan/ZivaEdf.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Fuses a stack into one image as a weighted mean, where a pixel weighs more the more it differs
// from a spectrally filtered copy of its frame. Frame 0 is the reference; each later frame is
// matched to it and skipped if that fails. The same spectrum object filters every frame used and
// finally the mean itself, which goes to the output. Errors and cancellation leave through
// Reporter, which sends the code to the callback and returns false for the caller to pass on.
class Reporter {
public:
    explicit Reporter(const EdfFocusJob& job) : job_(job), n_(300 * int64_t(job.count) + 400) {}
    void progress(int64_t x) const
    {
        // The job fills the last progressSpan percent: with span 50 and two frames n_ is 1000, so
        // x = 700 gives 35 - 50 + 100 = 85.
        call(nullptr, int32_t(x * job_.progressSpan / n_ - job_.progressSpan + 100));
    }
    bool fail(int32_t code) const
    {
        call(nullptr, code);
        return false;
    }
    bool running() const { return !job_.runFlag || job_.runFlag->load() != 0; }

private:
    void call(void* arg, int32_t code) const { job_.callback(arg, 0, 0, job_.cookie, code); }
    const EdfFocusJob& job_;
    int64_t n_;
};

template <class T> std::unique_ptr<T[]> Allocate(size_t n)
{
    // Returns null instead of throwing, and leaves the elements uninitialised, so sums must be
    // cleared before use.
    return std::unique_ptr<T[]>(new (std::nothrow) T[n]);
}

// Detail of a pixel: per channel d = v - s and d * (d - v / 64); values below 4 count as 0.
int32_t Measure(const uint8_t* v, const uint8_t* s)
{
    int32_t sum = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t d = int32_t(v[c]) - int32_t(s[c]);
        // v = 200, s = 190 gives 10 * (10 - 3) = 70, but s = 210 gives -10 * -13 = 130: a pixel
        // darker than its copy counts more.
        const int32_t t = d * (d - (int32_t(v[c]) >> 6));
        sum += t < 4 ? 0 : t;
    }
    return sum;
}

// One 3 x 3 mean pass: the interior from the values before the pass, then the
// border pixels as the mean of the pixels around them inside the image (4 at
// a corner, 6 along an edge), taking the values as they stand.
bool SmoothPass(int32_t* m, int32_t* old, int32_t w, int32_t h, const Reporter& r)
{
    // The interior needs the values from before the pass; averaging in place would mix in results
    // already written.
    std::memcpy(old, m, size_t(w) * size_t(h) * sizeof(int32_t));
    for (int32_t y = 1; y + 1 < h; ++y) {
        if (!r.running())
            return false;
        const int32_t* a = old + int64_t(y - 1) * w;
        const int32_t* b = a + w;
        const int32_t* c = b + w;
        int32_t* out = m + int64_t(y) * w;
        for (int32_t x = 1; x + 1 < w; ++x)
            out[x] = (a[x - 1] + a[x] + a[x + 1] + b[x - 1] + b[x] + b[x + 1] + c[x - 1] + c[x] +
                      c[x + 1]) /
                     9;
    }
    // Works in place, so the call order matters: each border pixel sees the new interior and the
    // border pixels done before it. The pixel itself always counts, so n is at least 1.
    auto border = [&](int32_t y, int32_t x) {
        int64_t sum = 0;
        int32_t n = 0;
        for (int32_t dy = -1; dy <= 1; ++dy) {
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t yy = y + dy, xx = x + dx;
                if (yy < 0 || xx < 0 || yy >= h || xx >= w)
                    continue;
                sum += m[int64_t(yy) * w + xx];
                ++n;
            }
        }
        m[int64_t(y) * w + x] = int32_t(sum / n);
    };
    for (int32_t x = 0; x < w; ++x) {
        border(0, x);
        // In a one-row image both borders are the same row, which must not be averaged twice.
        if (h > 1)
            border(h - 1, x);
    }
    // The corners were done with the top and bottom rows.
    for (int32_t y = 1; y + 1 < h; ++y) {
        border(y, 0);
        if (w > 1)
            border(y, w - 1);
    }
    return true;
}

} // namespace

uint64_t EdfFocusMeasureBytes(int32_t width, int32_t height)
{
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    const uint64_t image = uint64_t(EdfStride24(width)) * uint64_t(height);
    // Measure plane and its copy, weight sums, three float sums, scratch and
    // frame copy, and the spectral planes.
    return pixels * (3 * sizeof(int32_t) + 3 * sizeof(float)) + 2 * image +
           EdfSpectrum::bytes(width, height);
}

bool EdfFuseByFocusMeasure(const EdfFocusJob& job)
{
    const Reporter r(job);
    const int32_t w = job.width;
    const int32_t h = job.height;
    if (w < 1 || h < 1 || job.count < 1 || !job.frames || !job.output)
        return r.fail(EdfErrNoMemory);
    // A budget of 0 means no limit.
    if (job.memoryBudget != 0 && EdfFocusMeasureBytes(w, h) > job.memoryBudget)
        return r.fail(EdfErrNoMemory);
    const size_t pixels = size_t(w) * size_t(h);
    const size_t imageBytes = size_t(EdfStride24(w)) * size_t(h);
    auto measure = Allocate<int32_t>(pixels);
    auto previous = Allocate<int32_t>(pixels);
    auto weights = Allocate<int32_t>(pixels);
    std::unique_ptr<float[]> sums[3] = {Allocate<float>(pixels), Allocate<float>(pixels),
                                        Allocate<float>(pixels)};
    auto scratch = Allocate<uint8_t>(imageBytes);
    auto copy = Allocate<uint8_t>(imageBytes);
    if (!measure || !previous || !weights || !sums[0] || !sums[1] || !sums[2] || !scratch || !copy)
        return r.fail(EdfErrNoMemory);
    std::fill_n(weights.get(), pixels, 0);
    for (auto& s : sums)
        std::fill_n(s.get(), pixels, 0.0f);

    EdfSpectrum spectrum;
    if (spectrum.prepare(w, h, job.runFlag) != EdfSpectrumOk)
        return r.fail(EdfErrNoMemory);
    r.progress(100);
    if (const int32_t code = spectrum.makeFilter(); code != EdfSpectrumOk)
        return r.fail(code);

    const int64_t stride = EdfStride24(w);
    // Counts only frames after the first, so a job with one frame ends in EdfErrNoFrame.
    int32_t registered = 0;
    for (int32_t p = 0; p < job.count; ++p) {
        if (!r.running())
            return r.fail(EdfErrCancelled);
        const uint8_t* frame = job.frames[0];
        if (p > 0) {
            // The matcher gets a private copy, so the caller's frame stays as it is.
            std::memcpy(copy.get(), job.frames[p], imageBytes);
            if (ziva_matcher(copy.get(), job.frames[0], w, h) < 0)
                continue; // not registered: this frame is left out
            ++registered;
            frame = copy.get();
        }
        // scratch is first the spectrum's input and later receives the filtered image, while frame
        // keeps the pixels to compare it with.
        std::memcpy(scratch.get(), frame, imageBytes);
        int32_t code = spectrum.loadChannels(scratch.get());
        if (code == EdfSpectrumOk)
            code = spectrum.forward();
        if (code != EdfSpectrumOk)
            return r.fail(code);
        r.progress(300 * int64_t(p) + 200);
        code = spectrum.applyFilter();
        if (code == EdfSpectrumOk)
            code = spectrum.backward();
        if (code != EdfSpectrumOk)
            return r.fail(code);
        r.progress(300 * int64_t(p) + 300);
        if (const int32_t c = spectrum.storeMagnitudes(scratch.get()); c != EdfSpectrumOk)
            return r.fail(c);

        for (int32_t y = 0; y < h; ++y) {
            if (!r.running())
                return r.fail(EdfErrCancelled);
            const uint8_t* v = frame + y * stride;
            const uint8_t* s = scratch.get() + y * stride;
            int32_t* out = measure.get() + int64_t(y) * w;
            for (int32_t x = 0; x < w; ++x)
                out[x] = Measure(v + 3 * x, s + 3 * x);
        }
        // Each pass carries detail one pixel further into the interior, so weights change
        // gradually between neighbours instead of switching at single pixels.
        for (int pass = 0; pass < 5; ++pass) {
            if (!SmoothPass(measure.get(), previous.get(), w, h, r))
                return r.fail(EdfErrCancelled);
        }
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* v = frame + y * stride;
            const int64_t row = int64_t(y) * w;
            for (int32_t x = 0; x < w; ++x) {
                // A weight of at least 1 keeps the later division away from zero; where no frame
                // shows detail the result is the plain mean.
                const int32_t m = std::max(measure[size_t(row + x)], 1);
                weights[size_t(row + x)] += m;
                for (int c = 0; c < 3; ++c)
                    sums[c][size_t(row + x)] += float(m) * float(EdfTone(v[3 * x + c]));
            }
        }
        r.progress(300 * int64_t(p) + 400);
    }
    if (registered == 0)
        return r.fail(EdfErrNoFrame);

    // Weights 30 and 10 on tones 100 and 200 give (3000 + 2000) / 40 = 125.
    for (size_t i = 0; i < pixels; ++i)
        for (auto& s : sums)
            s[i] /= float(weights[i]);
    const float* averages[3] = {sums[0].get(), sums[1].get(), sums[2].get()};
    int32_t code = spectrum.loadFloats(averages);
    if (code == EdfSpectrumOk)
        code = spectrum.forward();
    if (code == EdfSpectrumOk)
        code = spectrum.applyFilter();
    if (code == EdfSpectrumOk)
        code = spectrum.backward();
    if (code == EdfSpectrumOk)
        code = spectrum.storeMagnitudes(job.output);
    if (code != EdfSpectrumOk)
        return r.fail(code);
    // The rows' padding bytes belong to the caller's image too.
    for (int32_t y = 0; y < h; ++y)
        std::fill(job.output + y * stride + 3 * int64_t(w), job.output + (y + 1) * stride,
                  uint8_t(0));
    // The loop's last progress value is 300 * count + 100 out of 300 * count + 400, so completion
    // needs its own call, made once the output is whole.
    job.callback(nullptr, 0, 0, job.cookie, 100);
    return true;
}
