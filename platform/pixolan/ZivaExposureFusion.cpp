// Exposure fusion in steps: weights per picture, then each picture's weighted pyramid added in,
// then the pyramid collapsed; the pictures are worked on side by side.
#include "platform/pixolan/ZivaExposureFusion.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace {

// The weight of every pixel of one picture (0..1 floats in img): its local contrast, times its
// colour saturation for a colour picture. Closeness to mid-grey is left out, as the merge has
// always done: the contrast keeps the detail of the dark and the bright parts alike.
bool PictureWeights(const cv::Mat& img, cv::Mat& weight, const ZivaStitchCalls& calls)
{
    const int channels = img.channels();
    cv::Mat grey;
    if (channels == 3)
        cv::cvtColor(img, grey, cv::COLOR_RGB2GRAY);
    else
        grey = img;
    cv::Mat contrast;
    cv::Laplacian(grey, contrast, CV_32F);
    grey.release();
    contrast = cv::abs(contrast);
    if (calls.stop())
        return false;
    weight = contrast;
    if (channels == 3) {
        std::vector<cv::Mat> planes;
        cv::split(img, planes);
        cv::Mat mean(img.size(), CV_32F, cv::Scalar::all(0.0));
        for (const cv::Mat& plane : planes)
            mean += plane;
        mean /= double(channels);
        if (calls.stop())
            return false;
        cv::Mat saturation(img.size(), CV_32F, cv::Scalar::all(0.0));
        for (const cv::Mat& plane : planes) {
            cv::Mat deviation = plane - mean;
            saturation += deviation.mul(deviation);
        }
        cv::sqrt(saturation, saturation);
        weight = contrast.mul(saturation);
    }
    weight += 1e-12f;
    return !calls.stop();
}

// Adds one picture's Laplacian pyramid, weighted by its normalised weight's Gaussian pyramid,
// into the result pyramid (one lock a level).
bool AddWeightedPyramid(const cv::Mat& img, const cv::Mat& weight, int maxLevel,
                        std::vector<cv::Mat>& sum, std::vector<std::mutex>& locks,
                        const ZivaStitchCalls& calls)
{
    std::vector<cv::Mat> imagePyramid, weightPyramid;
    cv::buildPyramid(img, imagePyramid, maxLevel);
    if (calls.stop())
        return false;
    cv::buildPyramid(weight, weightPyramid, maxLevel);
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
        std::vector<cv::Mat> planes;
        cv::split(layer, planes);
        for (cv::Mat& plane : planes)
            plane = plane.mul(weightPyramid[size_t(level)]);
        cv::merge(planes, layer);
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
            inputs[size_t(i)].convertTo(img, CV_32F, 1.0 / 255.0);
            inputs[size_t(i)] = img;
            if (calls.stop() || !PictureWeights(img, weights[size_t(i)], calls)) {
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
            weight /= weightSum;
            if (calls.stop() ||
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
