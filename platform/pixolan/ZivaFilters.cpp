// The processing library's filters over OpenCV: each computes into buffers of its own and
// copies the result over the caller's rows only when it succeeded.
#include "platform/pixolan/ZivaFilters.h"

#include "platform/pixolan/Pixolan.h"
#include "platform/pixolan/ZivaImage.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool IsGreyOrColour8(ZivaLayout layout)
{
    return layout == ZivaLayout::Grey8 || layout == ZivaLayout::Bgr24;
}

// Samples as floats on their own scale.
cv::Mat ToFloat(const cv::Mat& rows)
{
    cv::Mat f;
    rows.convertTo(f, CV_MAKETYPE(CV_32F, rows.channels()));
    return f;
}

// Rounds and limits float samples to 0..max in the type of rows, then writes them over rows.
void StoreFloat(const cv::Mat& f, cv::Mat& rows, double max)
{
    cv::Mat limited = cv::min(cv::max(f, 0.0), max);
    cv::Mat out;
    limited.convertTo(out, rows.type());
    out.copyTo(rows);
}

// A Gaussian blur whose cost does not grow with sigma: large sigmas blur a reduced copy.
cv::Mat WideBlur(const cv::Mat& f, double sigma)
{
    const double factor = std::max(1.0, sigma / 8.0);
    if (factor <= 1.0) {
        cv::Mat out;
        cv::GaussianBlur(f, out, cv::Size(), sigma);
        return out;
    }
    const cv::Size small(std::max(1, int(f.cols / factor)), std::max(1, int(f.rows / factor)));
    cv::Mat reduced, blurred, out;
    cv::resize(f, reduced, small, 0, 0, cv::INTER_AREA);
    cv::GaussianBlur(reduced, blurred, cv::Size(), sigma / factor);
    cv::resize(blurred, out, f.size(), 0, 0, cv::INTER_LINEAR);
    return out;
}

// Runs an 8-bit colour filter on a deep-colour image: the filter sees the image reduced to 8
// bits, and its change is scaled back and added to the deep samples, so the detail below one
// 8-bit step survives.
int Through8Bit(PackedDib* image, const std::function<void(const cv::Mat&, cv::Mat&)>& filter)
{
    cv::Mat rows = ZivaRows(image);
    const double max = ZivaSampleMax(image);
    cv::Mat in8, out8;
    rows.convertTo(in8, CV_8UC3, 255.0 / max);
    filter(in8, out8);
    cv::Mat change;
    cv::subtract(out8, in8, change, cv::noArray(), CV_32FC3);
    cv::Mat result = ToFloat(rows) + change * (max / 255.0);
    StoreFloat(result, rows, max);
    return ZivaDone;
}

// 8-bit grey, 24-bit and deep colour through an 8-bit colour filter.
int Colour8OrDeep(PackedDib* image, const std::function<void(const cv::Mat&, cv::Mat&)>& filter)
{
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (layout != ZivaLayout::Bgr24 && layout != ZivaLayout::Deep)
        return ZivaUnsupported;
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    return ZivaGuard([&] {
        if (layout == ZivaLayout::Deep)
            return Through8Bit(image, filter);
        cv::Mat out;
        filter(rows, out);
        out.copyTo(rows);
        return ZivaDone;
    });
}

// The luminance of 8-bit rows (the grey level itself for one channel).
cv::Mat Luminance8(const cv::Mat& rows)
{
    if (rows.channels() == 1)
        return rows;
    cv::Mat grey;
    cv::cvtColor(rows, grey, cv::COLOR_BGR2GRAY);
    return grey;
}

// The values below which and above which a fraction of all samples lie, from a fine
// histogram of the samples' range.
std::pair<double, double> CentralRange(const cv::Mat& f, double fraction)
{
    const cv::Mat flat = f.reshape(1);
    double lo = 0, hi = 0;
    cv::minMaxLoc(flat, &lo, &hi);
    if (!(hi > lo))
        return {lo, hi};
    constexpr int Bins = 4096;
    std::vector<int64_t> counts(Bins, 0);
    const double scale = (Bins - 1) / (hi - lo);
    for (int y = 0; y < flat.rows; ++y) {
        const float* p = flat.ptr<float>(y);
        for (int x = 0; x < flat.cols; ++x)
            ++counts[size_t((p[x] - lo) * scale)];
    }
    const auto total = int64_t(flat.total());
    const auto cut = int64_t(double(total) * fraction);
    int first = 0, last = Bins - 1;
    for (int64_t seen = 0; first < Bins - 1 && (seen += counts[size_t(first)]) <= cut;)
        ++first;
    for (int64_t seen = 0; last > 0 && (seen += counts[size_t(last)]) <= cut;)
        --last;
    return {lo + first / scale, lo + last / scale};
}

} // namespace

int ziva_nlm(PackedDib* image, float h, float hColor, int templateWindow, int searchWindow)
{
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (!IsGreyOrColour8(layout) || templateWindow < 1 || searchWindow < 1)
        return ZivaUnsupported;
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    return ZivaGuard([&] {
        cv::Mat out;
        if (layout == ZivaLayout::Grey8)
            cv::fastNlMeansDenoising(rows, out, h, templateWindow, searchWindow);
        else
            cv::fastNlMeansDenoisingColored(rows, out, h, hColor, templateWindow, searchWindow);
        out.copyTo(rows);
        return ZivaDone;
    });
}

int ziva_bilateral(PackedDib* image, int valueDomain, int spaceDomain)
{
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (layout == ZivaLayout::None || valueDomain < 1 || spaceDomain < 1)
        return ZivaUnsupported;
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    // Ten grey levels a step of the value domain; a fifth of a pixel a step of the space one.
    const double max = ZivaSampleMax(image);
    const double sigmaColour = valueDomain * 10.0 * max / 255.0;
    const double sigmaSpace = spaceDomain / 5.0;
    return ZivaGuard([&] {
        cv::Mat out;
        if (layout == ZivaLayout::Deep) {
            cv::bilateralFilter(ToFloat(rows), out, -1, sigmaColour, sigmaSpace);
            StoreFloat(out, rows, max);
        } else {
            cv::bilateralFilter(rows, out, -1, sigmaColour, sigmaSpace);
            out.copyTo(rows);
        }
        return ZivaDone;
    });
}

int ziva_clahe(PackedDib* image, int strength)
{
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (!IsGreyOrColour8(layout) || strength < 1)
        return ZivaUnsupported;
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    return ZivaGuard([&] {
        cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(strength / 10.0, cv::Size(8, 8));
        if (layout == ZivaLayout::Grey8) {
            cv::Mat out;
            clahe->apply(rows, out);
            out.copyTo(rows);
            return ZivaDone;
        }
        // Colour: equalise the lightness and keep the colour components.
        cv::Mat lab, out;
        cv::cvtColor(rows, lab, cv::COLOR_BGR2Lab);
        std::vector<cv::Mat> planes;
        cv::split(lab, planes);
        cv::Mat lightness;
        clahe->apply(planes[0], lightness);
        planes[0] = lightness;
        cv::merge(planes, lab);
        cv::cvtColor(lab, out, cv::COLOR_Lab2BGR);
        out.copyTo(rows);
        return ZivaDone;
    });
}

int ziva_unsharp_mask(PackedDib* image, int radius, int threshold, int amount)
{
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (layout == ZivaLayout::None || radius < 1 || threshold < 0 || amount < 0)
        return ZivaUnsupported;
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    const double max = ZivaSampleMax(image);
    return ZivaGuard([&] {
        const cv::Mat f = ToFloat(rows);
        cv::Mat blurred;
        cv::GaussianBlur(f, blurred, cv::Size(), double(radius));
        cv::Mat difference = f - blurred;
        // Differences below the threshold are noise, not edges: they are left alone.
        cv::Mat small = cv::abs(difference) < threshold * max / 255.0;
        difference.setTo(0, small);
        StoreFloat(f + difference * double(amount), rows, max);
        return ZivaDone;
    });
}

int ziva_llc(PackedDib* image, int radius)
{
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (!IsGreyOrColour8(layout) || radius < 1)
        return ZivaUnsupported;
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    return ZivaGuard([&] {
        // The mask: the inverse luminance blurred over the radius. A dark surround (a high
        // mask) lifts a pixel with a gamma below 1, a bright one lowers it.
        cv::Mat mask = 255 - Luminance8(rows);
        cv::GaussianBlur(mask, mask, cv::Size(), double(radius));
        // One table row per mask level: level v under mask m.
        std::vector<uint8_t> table(256 * 256);
        for (int m = 0; m < 256; ++m) {
            const double exponent = std::pow(2.0, (128.0 - m) / 128.0);
            for (int v = 0; v < 256; ++v)
                table[size_t(m * 256 + v)] =
                    uint8_t(std::lround(255.0 * std::pow(v / 255.0, exponent)));
        }
        cv::Mat out(rows.size(), rows.type());
        const int channels = rows.channels();
        for (int y = 0; y < rows.rows; ++y) {
            const uint8_t* in = rows.ptr<uint8_t>(y);
            const uint8_t* m = mask.ptr<uint8_t>(y);
            uint8_t* o = out.ptr<uint8_t>(y);
            for (int x = 0; x < rows.cols; ++x) {
                const uint8_t* row = &table[size_t(m[x]) * 256];
                for (int c = 0; c < channels; ++c)
                    o[x * channels + c] = row[in[x * channels + c]];
            }
        }
        out.copyTo(rows);
        return ZivaDone;
    });
}

int ziva_edgepreservingsmooth(PackedDib* image, int mode, int spatialSigma, int rangeSigma)
{
    if ((mode != 1 && mode != 2) || spatialSigma < 0 || rangeSigma < 0)
        return ZivaUnsupported;
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (layout != ZivaLayout::Bgr24 && layout != ZivaLayout::Deep)
        return ZivaUnsupported;
    // A sigma of 0 smooths nothing in its domain: the image stays (the filter itself would
    // divide by it and turn the picture black).
    if (spatialSigma == 0 || rangeSigma == 0)
        return ZivaDone;
    const int flags = mode == 1 ? cv::RECURS_FILTER : cv::NORMCONV_FILTER;
    return Colour8OrDeep(image, [&](const cv::Mat& in, cv::Mat& out) {
        cv::edgePreservingFilter(in, out, flags, float(spatialSigma), rangeSigma / 100.0f);
    });
}

int ziva_detailenhance(PackedDib* image, int spatialSigma, int rangeSigma)
{
    if (spatialSigma < 0 || rangeSigma < 0)
        return ZivaUnsupported;
    const ZivaLayout layout = ZivaLayoutOf(image);
    if (layout != ZivaLayout::Bgr24 && layout != ZivaLayout::Deep)
        return ZivaUnsupported;
    // As for the smoothing: a sigma of 0 enhances nothing (the filter would turn it white).
    if (spatialSigma == 0 || rangeSigma == 0)
        return ZivaDone;
    return Colour8OrDeep(image, [&](const cv::Mat& in, cv::Mat& out) {
        cv::detailEnhance(in, out, float(spatialSigma), rangeSigma / 100.0f);
    });
}

int ziva_awf(PackedDib* image)
{
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    const double max = ZivaSampleMax(image);
    return ZivaGuard([&] {
        const cv::Mat f = ToFloat(rows);
        const cv::Size window(5, 5);
        cv::Mat mean, meanOfSquares;
        cv::boxFilter(f, mean, CV_32F, window, cv::Point(-1, -1), true, cv::BORDER_REFLECT);
        cv::boxFilter(f.mul(f), meanOfSquares, CV_32F, window, cv::Point(-1, -1), true,
                      cv::BORDER_REFLECT);
        const cv::Mat variance = cv::max(meanOfSquares - mean.mul(mean), 0.0);
        // The noise of each channel: the mean of its local variances.
        const cv::Scalar noise = cv::mean(variance);
        std::vector<cv::Mat> v, m, x;
        cv::split(variance, v);
        cv::split(mean, m);
        cv::split(f, x);
        for (size_t c = 0; c < v.size(); ++c) {
            const double n = noise[int(c)];
            const cv::Mat gain = cv::max(v[c] - n, 0.0) / cv::max(v[c], std::max(n, 1e-12));
            x[c] = m[c] + gain.mul(x[c] - m[c]);
        }
        cv::Mat result;
        cv::merge(x, result);
        StoreFloat(result, rows, max);
        return ZivaDone;
    });
}

int ziva_laplaciansharp(PackedDib* image)
{
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    const double max = ZivaSampleMax(image);
    return ZivaGuard([&] {
        const cv::Mat f = ToFloat(rows);
        cv::Mat laplacian;
        cv::Laplacian(f, laplacian, CV_32F, 1, 1.0, 0.0, cv::BORDER_REPLICATE);
        StoreFloat(f - laplacian, rows, max);
        return ZivaDone;
    });
}

int ziva_amsr(PackedDib* image)
{
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    const double max = ZivaSampleMax(image);
    return ZivaGuard([&] {
        const cv::Mat lifted = ToFloat(rows) + 1.0;
        cv::Mat logImage;
        cv::log(lifted, logImage);
        // Scales follow the image size, so a small image is not blurred flat.
        const double side = std::min(rows.cols, rows.rows);
        const double scales[3] = {std::max(1.0, side / 64.0), std::max(2.0, side / 12.0),
                                  std::max(4.0, side / 4.0)};
        cv::Mat retinex = cv::Mat::zeros(logImage.size(), logImage.type());
        for (double sigma : scales) {
            cv::Mat logBlurred;
            cv::log(WideBlur(lifted, sigma), logBlurred);
            retinex += (logImage - logBlurred) / 3.0;
        }
        // Adaptive gain: the central 98 % of the retinex values span the output range.
        const auto [low, high] = CentralRange(retinex, 0.01);
        if (!(high > low))
            return ZivaDone; // a flat image has nothing to correct
        StoreFloat((retinex - low) * (max / (high - low)), rows, max);
        return ZivaDone;
    });
}

int ziva_deinterlace(PackedDib* image)
{
    cv::Mat rows = ZivaRows(image);
    if (rows.empty())
        return ZivaUnsupported;
    return ZivaGuard([&] {
        // Display row d is stored row h - 1 - d; the odd display rows are remade.
        const int h = rows.rows;
        cv::Mat out = rows.clone();
        for (int d = 1; d < h; d += 2) {
            const int stored = h - 1 - d;
            const cv::Mat above = rows.row(stored + 1);
            if (d + 1 < h) {
                const cv::Mat below = rows.row(stored - 1);
                cv::Mat mean;
                cv::addWeighted(above, 0.5, below, 0.5, 0.0, mean);
                mean.copyTo(out.row(stored));
            } else {
                above.copyTo(out.row(stored));
            }
        }
        out.copyTo(rows);
        return ZivaDone;
    });
}

PackedDib* ziva_decolor(const PackedDib* image, int* status)
{
    int local = 0;
    int& result = status ? *status : local;
    result = ZivaUnsupported;
    if (ZivaLayoutOf(image) != ZivaLayout::Bgr24)
        return nullptr;
    const cv::Mat rows = ZivaRows(const_cast<PackedDib*>(image));
    if (rows.empty())
        return nullptr;
    PackedDib* made = nullptr;
    result = ZivaGuard([&] {
        cv::Mat grey, boost;
        cv::decolor(rows, grey, boost);
        PackedDibPtr out = AllocateDib(image->header.biWidth, image->header.biHeight, 8);
        if (!out)
            return ZivaNoMemory;
        out->header.biXPelsPerMeter = image->header.biXPelsPerMeter;
        out->header.biYPelsPerMeter = image->header.biYPelsPerMeter;
        for (int y = 0; y < grey.rows; ++y)
            std::memcpy(DibStoredRow(out.get(), y), grey.ptr(y), size_t(grey.cols));
        // The block the program frees comes from the allocator it gave the library.
        const int64_t size = DibTotalSize(out.get());
        const ZivaAlloc alloc = ziva_allocator();
        void* block = alloc ? alloc(size_t(size)) : std::malloc(size_t(size));
        if (!block)
            return ZivaNoMemory;
        std::memcpy(block, out.get(), size_t(size));
        made = static_cast<PackedDib*>(block);
        return ZivaDone;
    });
    return made;
}
