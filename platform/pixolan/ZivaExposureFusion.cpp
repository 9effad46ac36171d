// Exposure fusion in steps: weights per picture, then each picture's weighted pyramid added in,
// then the pyramid collapsed; the pictures are worked on side by side.
#include "platform/pixolan/ZivaExposureFusion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// Rows worked on between two looks at the stop flag. A twelve-megapixel picture's weights and
// conversions take seconds on a busy machine when done in one call, and Cancel must not wait for
// them; the filters below read the rows beside a band from the whole picture, so the banded
// result is the one a single call gives.
constexpr int kBandRows = 128;

// Runs work(first, end) over the picture's rows band by band; false once the stop flag is up.
template <typename Work>
bool InBands(int rows, const ZivaStitchCalls& calls, Work&& work)
{
    for (int first = 0; first < rows; first += kBandRows) {
        if (calls.stop())
            return false;
        work(first, std::min(rows, first + kBandRows));
    }
    return !calls.stop();
}

// The picture as 0..1 floats.
bool ToUnitFloats(const cv::Mat& picture, cv::Mat& img, const ZivaStitchCalls& calls)
{
    img.create(picture.size(), CV_32FC(picture.channels()));
    return InBands(picture.rows, calls, [&](int first, int end) {
        cv::Mat band = img.rowRange(first, end);
        picture.rowRange(first, end).convertTo(band, CV_32F, 1.0 / 255.0);
    });
}

// The weight of every pixel of one picture (0..1 floats in img): its local contrast, times its
// colour saturation for a colour picture. Closeness to mid-grey is left out, as the merge has
// always done: the contrast keeps the detail of the dark and the bright parts alike.
bool PictureWeights(const cv::Mat& img, cv::Mat& weight, const ZivaStitchCalls& calls)
{
    const int channels = img.channels();
    cv::Mat grey;
    if (channels == 3) {
        grey.create(img.size(), CV_32F);
        if (!InBands(img.rows, calls, [&](int first, int end) {
                cv::Mat band = grey.rowRange(first, end);
                cv::cvtColor(img.rowRange(first, end), band, cv::COLOR_RGB2GRAY);
            }))
            return false;
    } else {
        grey = img;
    }
    weight.create(img.size(), CV_32F);
    return InBands(img.rows, calls, [&](int first, int end) {
        cv::Mat contrast;
        cv::Laplacian(grey.rowRange(first, end), contrast, CV_32F);
        contrast = cv::abs(contrast);
        if (channels == 3) {
            std::vector<cv::Mat> planes;
            cv::split(img.rowRange(first, end), planes);
            cv::Mat mean(contrast.size(), CV_32F, cv::Scalar::all(0.0));
            for (const cv::Mat& plane : planes)
                mean += plane;
            mean /= double(channels);
            cv::Mat saturation(contrast.size(), CV_32F, cv::Scalar::all(0.0));
            for (const cv::Mat& plane : planes) {
                cv::Mat deviation = plane - mean;
                saturation += deviation.mul(deviation);
            }
            cv::sqrt(saturation, saturation);
            contrast = contrast.mul(saturation);
        }
        cv::Mat band = weight.rowRange(first, end);
        cv::add(contrast, cv::Scalar::all(1e-12), band);
    });
}

// cv::buildPyramid a level at a time, looking at the stop flag between levels.
bool BuildPyramid(const cv::Mat& base, std::vector<cv::Mat>& pyramid, int maxLevel,
                  const ZivaStitchCalls& calls)
{
    pyramid.assign(1, base);
    for (int level = 1; level <= maxLevel; ++level) {
        if (calls.stop())
            return false;
        cv::Mat down;
        cv::pyrDown(pyramid.back(), down);
        pyramid.push_back(std::move(down));
    }
    return true;
}

// Adds one picture's Laplacian pyramid, weighted by its normalised weight's Gaussian pyramid,
// into the result pyramid (one lock a level).
bool AddWeightedPyramid(const cv::Mat& img, const cv::Mat& weight, int maxLevel,
                        std::vector<cv::Mat>& sum, std::vector<std::mutex>& locks,
                        const ZivaStitchCalls& calls)
{
    std::vector<cv::Mat> imagePyramid, weightPyramid;
    if (!BuildPyramid(img, imagePyramid, maxLevel, calls) ||
        !BuildPyramid(weight, weightPyramid, maxLevel, calls))
        return false;
    for (int level = 0; level < maxLevel; ++level) {
        if (calls.stop())
            return false;
        cv::Mat up;
        cv::pyrUp(imagePyramid[size_t(level) + 1], up, imagePyramid[size_t(level)].size());
        imagePyramid[size_t(level)] -= up;
    }
    for (int level = 0; level <= maxLevel; ++level) {
        if (calls.stop())
            return false;
        cv::Mat& layer = imagePyramid[size_t(level)];
        const cv::Mat& levelWeight = weightPyramid[size_t(level)];
        if (!InBands(layer.rows, calls, [&](int first, int end) {
                cv::Mat band = layer.rowRange(first, end);
                std::vector<cv::Mat> planes;
                cv::split(band, planes);
                for (cv::Mat& plane : planes)
                    plane = plane.mul(levelWeight.rowRange(first, end));
                cv::merge(planes, band);
            }))
            return false;
        const std::lock_guard guard(locks[size_t(level)]);
        if (sum[size_t(level)].empty())
            sum[size_t(level)] = layer;
        else
            sum[size_t(level)] += layer;
    }
    return true;
}

} // namespace

cv::Mat ZivaFuseExposures(std::vector<cv::Mat> inputs, const ZivaStitchCalls& calls)
{
    const int n = int(inputs.size());
    if (n < 2)
        return {};
    const cv::Size size = inputs.front().size();
    const int channels = inputs.front().channels();
    for (const cv::Mat& m : inputs)
        if (m.empty() || m.size() != size || m.channels() != channels ||
            (channels != 1 && channels != 3))
            return {};
    // Two steps a picture (weights, pyramid) between 5 and 95 percent.
    std::atomic<int> stepsDone{0};
    const auto stepDone = [&] {
        const int done = ++stepsDone;
        if (calls.report)
            calls.report(5 + 90 * done / (2 * n));
    };

    std::vector<cv::Mat> weights(static_cast<size_t>(n));
    std::atomic<bool> stopped{false};
    cv::parallel_for_(cv::Range(0, n), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end && !stopped.load(); ++i) {
            cv::Mat img;
            if (!ToUnitFloats(inputs[size_t(i)], img, calls)) {
                stopped = true;
                return;
            }
            inputs[size_t(i)] = img;
            if (!PictureWeights(img, weights[size_t(i)], calls)) {
                stopped = true;
                return;
            }
            stepDone();
        }
    });
    if (stopped.load() || calls.stop())
        return {};
    cv::Mat weightSum(size, CV_32F, cv::Scalar::all(0.0));
    for (const cv::Mat& w : weights)
        weightSum += w;

    const int maxLevel =
        int(std::log(float(std::min(size.width, size.height))) / std::log(2.0f));
    std::vector<cv::Mat> sum(static_cast<size_t>(maxLevel) + 1);
    std::vector<std::mutex> locks(static_cast<size_t>(maxLevel) + 1);
    cv::parallel_for_(cv::Range(0, n), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end && !stopped.load(); ++i) {
            cv::Mat& weight = weights[size_t(i)];
            if (!InBands(weight.rows, calls, [&](int first, int end) {
                    cv::Mat band = weight.rowRange(first, end);
                    cv::divide(band, weightSum.rowRange(first, end), band);
                }) ||
                !AddWeightedPyramid(inputs[size_t(i)], weight, maxLevel, sum, locks, calls)) {
                stopped = true;
                return;
            }
            // The picture's full-size planes are not needed again.
            inputs[size_t(i)].release();
            weight.release();
            stepDone();
        }
    });
    if (stopped.load() || calls.stop())
        return {};
    for (int level = maxLevel; level > 0; --level) {
        if (calls.stop())
            return {};
        cv::Mat up;
        cv::pyrUp(sum[size_t(level)], up, sum[size_t(level) - 1].size());
        sum[size_t(level) - 1] += up;
        sum[size_t(level)].release();
    }
    return sum.front();
}
