// Reference choice and frame registration for EDF over OpenCV: grey entropy, phase correlation,
// ECC.
#include "platform/pixolan/ZivaEdf.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cmath>

namespace {

int64_t Stride24(int64_t width)
{
    return (width * 24 + 31) / 32 * 4;
}

bool Usable(int32_t width, int32_t height)
{
    return width > 0 && height > 0 && width <= (1 << 16) && height <= (1 << 16);
}

// A view over caller-owned rows; the caller keeps the pixels alive.
cv::Mat View(const uint8_t* rows, int32_t width, int32_t height)
{
    return cv::Mat(height, width, CV_8UC3, const_cast<uint8_t*>(rows), size_t(Stride24(width)));
}

// Grey float image at most `side` pixels on its longer side; `scale` is small / full.
cv::Mat SmallGrey(const cv::Mat& bgr, int side, double& scale)
{
    scale = std::min(1.0, double(side) / std::max(bgr.cols, bgr.rows));
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::Mat small;
    if (scale < 1.0)
        cv::resize(grey, small, cv::Size(), scale, scale, cv::INTER_AREA);
    else
        small = grey;
    cv::Mat f;
    small.convertTo(f, CV_32F, 1.0 / 255.0);
    // Frames of a focus stack differ in sharpness; registering their smoothed
    // versions keeps the match from chasing detail that only one of them has.
    cv::GaussianBlur(f, f, cv::Size(0, 0), 1.5);
    return f;
}

} // namespace

int32_t ziva_entropy(const uint8_t* const* frames, int32_t count, int32_t width, int32_t height)
{
    if (!frames || count < 2 || !Usable(width, height))
        return 0;
    int32_t best = 0;
    double bestEntropy = -1;
    const int64_t stride = Stride24(width);
    const int step = std::max(1, int(std::sqrt(double(width) * height / 262144.0)));
    for (int32_t f = 0; f < count; ++f) {
        if (!frames[f])
            return 0;
        int64_t histogram[256] = {};
        int64_t total = 0;
        for (int32_t y = 0; y < height; y += step) {
            const uint8_t* row = frames[f] + y * stride;
            for (int32_t x = 0; x < width; x += step) {
                const uint8_t* p = row + 3 * x;
                ++histogram[(p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8];
                ++total;
            }
        }
        double entropy = 0;
        for (const int64_t n : histogram) {
            if (n == 0)
                continue;
            const double p = double(n) / double(total);
            entropy -= p * std::log2(p);
        }
        if (entropy > bestEntropy + 1e-12) {
            bestEntropy = entropy;
            best = f;
        }
    }
    return best;
}

int32_t ziva_matcher(uint8_t* copy, const uint8_t* reference, int32_t width, int32_t height)
{
    if (!copy || !reference || !Usable(width, height))
        return -1;
    try {
        cv::Mat moving = View(copy, width, height);
        const cv::Mat fixed = View(reference, width, height);
        double scale = 1;
        const cv::Mat a = SmallGrey(fixed, 640, scale);
        const cv::Mat b = SmallGrey(moving, 640, scale);
        if (a.cols < 16 || a.rows < 16)
            return 0; // too small to register: used as it is

        // Coarse shift by phase correlation, then shift, rotation and scale by ECC.
        cv::Mat window;
        cv::createHanningWindow(window, a.size(), CV_32F);
        const cv::Point2d shift = cv::phaseCorrelate(a, b, window);
        cv::Mat warp = (cv::Mat_<float>(2, 3) << 1, 0, float(shift.x), 0, 1, float(shift.y));
        const cv::TermCriteria stop(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 60, 1e-5);
        try {
            cv::findTransformECC(a, b, warp, cv::MOTION_AFFINE, stop, cv::noArray(), 5);
        } catch (const cv::Exception&) {
            // ECC found no better transform: the phase-correlation shift stands.
        }

        const double tx = warp.at<float>(0, 2) / scale;
        const double ty = warp.at<float>(1, 2) / scale;
        const double m00 = warp.at<float>(0, 0), m01 = warp.at<float>(0, 1);
        const double m10 = warp.at<float>(1, 0), m11 = warp.at<float>(1, 1);
        const double sx = std::hypot(m00, m10);
        const double sy = std::hypot(m01, m11);
        const double angle = std::atan2(m10, m00);
        // Only what a focus stack can hold: small shifts, a little breathing and tilt.
        if (!std::isfinite(tx + ty + sx + sy) || std::abs(tx) > width / 8.0 ||
            std::abs(ty) > height / 8.0 || sx < 0.9 || sx > 1.1 || sy < 0.9 || sy > 1.1 ||
            std::abs(angle) > 0.2)
            return -2;
        const double reach = std::abs(m00 - 1) * width + std::abs(m01) * height +
                             std::abs(m10) * width + std::abs(m11 - 1) * height;
        if (std::abs(tx) < 0.05 && std::abs(ty) < 0.05 && reach < 0.05)
            return 0;

        // The warp maps reference coordinates into the moving image.
        const cv::Mat full = (cv::Mat_<double>(2, 3) << m00, m01, tx, m10, m11, ty);
        cv::Mat out;
        cv::warpAffine(moving, out, full, moving.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_REFLECT);
        out.copyTo(moving);
        return 0;
    } catch (const cv::Exception&) {
        return -3;
    }
}
