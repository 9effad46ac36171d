// The live EDF object: per-pixel choice of the sharpest frame by smoothed Laplacian energy.
#include "platform/pixolan/ZivaLiveEdf.h"

#include "platform/pixolan/FrameHandOver.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Keeps, for each pixel, the colour from the frame that scored sharpest there so far. Fed frames
// pass through the hand-over to a worker thread, where loop takes one, fuse merges it into fused
// and best, and the data callback announces the result. Those two matrices belong together and
// change under resultLock, while the settings are filled in before the thread starts and only read
// later. The worker holds a bare pointer to the object, so it must be stopped before the object is
// freed.
struct LiveEdf {
    int32_t method = 0;
    PixolanEdfData data = nullptr;
    PixolanEdfError error = nullptr;
    void* context = nullptr;

    FrameHandOver hand; // top-down BGR frames

    // The fusion's state, read by readdata under its own lock.
    std::mutex resultLock;
    cv::Mat fused; // top-down BGR
    cv::Mat best;  // CV_32F focus energy of the chosen pixels
    std::atomic<uint64_t> fed{0};
    std::atomic<uint64_t> fusedCount{0};

    void loop();
    void fuse(const cv::Mat& frame);
};

// Returns one float per pixel of the full frame, larger where the neighbourhood shows more detail.
// Values are only comparable between frames measured with the same method, which is why the method
// stays fixed for an object's life.
cv::Mat FocusEnergy(const cv::Mat& frame, int32_t method)
{
    cv::Mat grey, response, energy;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    // Large frames are measured at half size: the choice of frame per pixel follows the
    // focus of a neighbourhood anyway, and the camera's rate is kept.
    const bool half = frame.total() >= 1000000;
    if (half)
        cv::resize(grey, grey, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    if (method == 2) {
        // Local variance: sharper detail raises the spread of grey levels.
        cv::Mat g32, mean, meanSq;
        grey.convertTo(g32, CV_32F);
        cv::blur(g32, mean, cv::Size(7, 7));
        cv::blur(g32.mul(g32), meanSq, cv::Size(7, 7));
        // Mean of squares minus square of the mean: a window split evenly between 100 and 110
        // gives 11050 - 11025 = 25, and a flat one about 0.
        energy = meanSq - mean.mul(mean);
    } else {
        cv::Laplacian(grey, response, CV_32F, 3);
        // Squaring makes dark-to-bright and bright-to-dark detail count alike, so the blur below
        // cannot cancel one against the other.
        energy = response.mul(response);
        // The wider window of method 1 gives steadier choices in noise but follows fine borders
        // less closely. The sigma of 0 lets OpenCV derive it from the size.
        const int size = method == 1 ? 9 : 5;
        cv::GaussianBlur(energy, energy, cv::Size(size, size), 0);
    }
    // The target size is given outright because doubling would miss odd sides: 1001 halves to a
    // whole number that cannot double back to 1001.
    if (half)
        cv::resize(energy, energy, frame.size(), 0, 0, cv::INTER_LINEAR);
    return energy;
}

void LiveEdf::fuse(const cv::Mat& frame)
{
    // Measured before the lock is taken, so a reader waits only for the merge and not for the
    // filters.
    const cv::Mat energy = FocusEnergy(frame, method);
    std::lock_guard guard(resultLock);
    if (fused.size() != frame.size()) {
        // The first frame, or a frame of another size: the fusion starts afresh.
        fused = frame.clone();
        best = energy.clone();
    } else {
        // One pass per row: a sharper pixel replaces the kept one and raises the bar.
        cv::parallel_for_(cv::Range(0, frame.rows), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const float* e = energy.ptr<float>(y);
                float* b = best.ptr<float>(y);
                const uint8_t* in = frame.ptr(y);
                uint8_t* out = fused.ptr(y);
                // On a tie the earlier frame's pixel stays, so a repeated identical frame changes
                // nothing.
                for (int x = 0; x < frame.cols; ++x)
                    if (e[x] > b[x]) {
                        b[x] = e[x];
                        out[3 * x] = in[3 * x];
                        out[3 * x + 1] = in[3 * x + 1];
                        out[3 * x + 2] = in[3 * x + 2];
                    }
            }
        });
    }
    fusedCount.fetch_add(1);
}

void LiveEdf::loop()
{
    for (;;) {
        const cv::Mat frame = hand.Take();
        // An empty frame is the hand-over's signal to end the thread.
        if (frame.empty())
            return;
        try {
            fuse(frame);
        } catch (const std::bad_alloc&) {
            if (error)
                error(context, 2);
            // A failure ends the loop after one report; what was fused stays readable.
            return;
        } catch (const cv::Exception& e) {
            if (error)
                error(context, e.code == cv::Error::StsNoMem ? 2 : 1);
            return;
        }
        // Called with resultLock released, so the callback may call pixolan_edf_readdata directly
        // without deadlock.
        if (data)
            data(context);
    }
}

} // namespace

void* pixolan_edf_new(int32_t method, PixolanEdfData data, PixolanEdfError error, void* context)
{
    auto* edf = new (std::nothrow) LiveEdf;
    if (!edf)
        return nullptr;
    edf->method = std::clamp(method, 0, 2);
    edf->data = data;
    edf->error = error;
    edf->context = context;
    return edf;
}

int32_t pixolan_edf_start(void* object)
{
    auto* edf = static_cast<LiveEdf*>(object);
    if (!edf)
        return -1;
    edf->hand.Start([edf] { edf->loop(); }, true);
    return 0;
}

void pixolan_edf_feed(void* object, const void* data, int32_t width, int32_t height,
                      int32_t bitCount, int32_t flags)
{
    auto* edf = static_cast<LiveEdf*>(object);
    if (!edf || !data || bitCount != 24 || width <= 0 || height <= 0)
        return;
    // Only frames the hand-over accepts are counted.
    if (edf->hand.Offer(TopDownBgr(data, width, height, 24, flags)))
        edf->fed.fetch_add(1);
}

int32_t pixolan_edf_readdata(void* object, void* pixels, int32_t width, int32_t height,
                             int32_t stride, int32_t bitCount)
{
    auto* edf = static_cast<LiveEdf*>(object);
    if (!edf || !pixels || (bitCount != 24 && bitCount != 32))
        return -1;
    std::lock_guard guard(edf->resultLock);
    if (edf->fused.empty() || edf->fused.cols != width || edf->fused.rows != height)
        return -1;
    const bool wide = bitCount == 32;
    // Compared in 64 bits so that a large width cannot overflow; a negative stride is refused here
    // too.
    if (int64_t(stride) < int64_t(width) * (wide ? 4 : 3))
        return -1;
    auto* out = static_cast<uint8_t*>(pixels);
    for (int32_t y = 0; y < height; ++y) {
        // The fused picture is top-down and the caller's rows bottom-up, so with height 480 output
        // row 0 comes from row 479.
        const uint8_t* in = edf->fused.ptr(height - 1 - y);
        uint8_t* row = out + size_t(y) * size_t(stride);
        if (!wide) {
            std::memcpy(row, in, size_t(width) * 3);
            continue;
        }
        for (int32_t x = 0; x < width; ++x) {
            row[4 * x] = in[3 * x];
            row[4 * x + 1] = in[3 * x + 1];
            row[4 * x + 2] = in[3 * x + 2];
            row[4 * x + 3] = 0;
        }
    }
    return 0;
}

void pixolan_edf_stop(void* object)
{
    auto* edf = static_cast<LiveEdf*>(object);
    if (!edf)
        return;
    edf->hand.Stop();
}

void pixolan_edf_delete(void* object)
{
    auto* edf = static_cast<LiveEdf*>(object);
    if (!edf)
        return;
    // Must come before the delete, since the running loop still uses the object's members.
    pixolan_edf_stop(edf);
    delete edf;
}

void pixolan_edf_counts(void* object, uint64_t* fed, uint64_t* fused)
{
    // Both counters are atomic, so they can be read during fusion without the lock; a null object
    // reports zeros.
    const auto* edf = static_cast<const LiveEdf*>(object);
    if (fed)
        *fed = edf ? edf->fed.load() : 0;
    if (fused)
        *fused = edf ? edf->fusedCount.load() : 0;
}
