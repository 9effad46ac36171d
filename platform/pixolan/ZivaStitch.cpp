// Panorama stitching and exposure fusion of grey, colour and deep-colour images over OpenCV's
// stitching parts and exposure fusion.
#include "platform/pixolan/ZivaStitch.h"

#include "platform/pixolan/Pixolan.h"
#include "platform/pixolan/ZivaExposureFusion.h"
#include "platform/pixolan/ZivaImage.h"
#include "platform/pixolan/ZivaStitchSteps.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// What the images of one job are; the result is of the same kind. Grey: every image is 8-bit
// with the grey palette. Colour: 24-bit, and 8-bit images through their palette. Deep: one
// deep-colour bit count.
struct Pictures {
    std::vector<cv::Mat> mats; // display order: CV_8UC3 (grey and colour) or CV_16UC3
    bool grey = true;
    int deepBits = 0;
    double sampleMax = 255.0;
};

bool Usable(const PackedDib* dib)
{
    return ZivaLayoutOf(dib) != ZivaLayout::None;
}

// An 8-bit image through its colour table, display order.
cv::Mat PaletteToBgr(const PackedDib* dib)
{
    const cv::Mat indices = ZivaDisplayCopy(dib);
    if (indices.empty())
        return {};
    const RgbQuad* table = DibColorTable(dib);
    const int entries = DibColorTableEntries(dib);
    cv::Mat lut(1, 256, CV_8UC3, cv::Scalar::all(0));
    for (int i = 0; i < std::min(entries, 256); ++i)
        lut.at<cv::Vec3b>(i) = cv::Vec3b(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
    cv::Mat bgr;
    cv::cvtColor(indices, bgr, cv::COLOR_GRAY2BGR);
    cv::LUT(bgr, lut, bgr);
    return bgr;
}

// The images that take part: the first usable one fixes whether the job is deep (and its bit
// count) or not; images of the other sort are left out.
Pictures Collect(const PackedDib* const* images, int32_t count)
{
    Pictures p;
    for (int32_t i = 0; i < count; ++i) {
        const PackedDib* dib = images[i];
        if (!Usable(dib))
            continue;
        const int bits = dib->header.biBitCount;
        const bool deep = IsDeepColorBitCount(bits);
        if (p.mats.empty()) {
            p.deepBits = deep ? bits : 0;
            p.sampleMax = ZivaSampleMax(dib);
        }
        if ((p.deepBits != 0) != deep || (deep && bits != p.deepBits))
            continue;
        cv::Mat m = bits == 8 ? PaletteToBgr(dib) : ZivaDisplayCopy(dib);
        if (m.empty())
            continue;
        p.grey = p.grey && bits == 8 && IsGreyDib(dib);
        p.mats.push_back(std::move(m));
    }
    p.grey = p.grey && p.deepBits == 0 && !p.mats.empty();
    return p;
}

// A block from the program's allocator holding a display-order picture: 8-bit grey from a grey
// job (one channel, or three equal ones), 24-bit colour, or the job's deep bit count.
PackedDib* BlockOf(const cv::Mat& picture, const Pictures& kind)
{
    if (picture.empty())
        return nullptr;
    cv::Mat m = picture;
    int bits = 24;
    if (kind.deepBits) {
        bits = kind.deepBits;
        m = cv::min(picture, kind.sampleMax);
    } else if (kind.grey) {
        bits = 8;
        if (m.channels() == 3)
            cv::cvtColor(picture, m, cv::COLOR_BGR2GRAY);
    }
    PackedDibPtr made = AllocateDib(m.cols, m.rows, bits);
    if (!made)
        return nullptr;
    ZivaStoreDisplay(made.get(), m);
    const int64_t size = DibTotalSize(made.get());
    const ZivaAlloc alloc = ziva_allocator();
    void* block = alloc ? alloc(size_t(size)) : std::malloc(size_t(size));
    if (!block)
        return nullptr;
    std::memcpy(block, made.get(), size_t(size));
    return static_cast<PackedDib*>(block);
}

} // namespace

PackedDib* ziva_stitch(int32_t wrapType, int32_t /*feature*/, int32_t seamFinder, int32_t exposure,
                       int32_t bundleAdjust, int32_t matchConf, int32_t confThresh,
                       int32_t blendStrength, int32_t matchStrength, const PackedDib* const* images,
                       int32_t count, int32_t direction, ZivaProgress progress,
                       uint64_t progressArgument, const std::atomic<int32_t>* cancel)
{
    if (!images || count < 2)
        return nullptr;
    ZivaStitchCalls calls;
    calls.report = [&](int32_t percent) {
        if (progress)
            progress(percent, progressArgument);
    };
    calls.stop = [cancel] { return cancel && cancel->load() != 0; };
    try {
        const Pictures pictures = Collect(images, count);
        if (pictures.mats.size() < 2 || calls.stop())
            return nullptr;
        calls.report(5);
        ZivaStitchSettings s;
        s.wrapType = wrapType;
        s.seamFinder = seamFinder;
        s.exposure = exposure;
        s.bundleAdjust = bundleAdjust;
        s.matchConf = matchConf;
        s.confThresh = confThresh;
        s.blendStrength = blendStrength;
        s.matchStrength = matchStrength;
        s.direction = direction;
        const cv::Mat panorama = ZivaStitchPictures(pictures.mats, pictures.sampleMax, s, calls);
        if (panorama.empty() || calls.stop())
            return nullptr;
        PackedDib* made = BlockOf(panorama, pictures);
        calls.report(100);
        return made;
    } catch (const cv::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PackedDib* ziva_hdr(const PackedDib* const* images, int32_t count, ZivaProgress progress,
                    uint64_t progressArgument, const std::atomic<int32_t>* cancel)
{
    if (!images || count < 2)
        return nullptr;
    ZivaStitchCalls calls;
    calls.report = [&](int32_t percent) {
        if (progress)
            progress(percent, progressArgument);
    };
    calls.stop = [cancel] { return cancel && cancel->load() != 0; };
    try {
        Pictures pictures = Collect(images, count);
        if (int32_t(pictures.mats.size()) != count || calls.stop())
            return nullptr;
        const cv::Size size = pictures.mats.front().size();
        std::vector<cv::Mat> inputs;
        for (cv::Mat& m : pictures.mats) {
            if (calls.stop() || m.size() != size)
                return nullptr;
            cv::Mat input;
            if (pictures.grey)
                cv::cvtColor(m, input, cv::COLOR_BGR2GRAY);
            else if (pictures.deepBits)
                m.convertTo(input, CV_32F, 255.0 / pictures.sampleMax); // the merge reads 0..255
            else
                input = m;
            m.release();
            inputs.push_back(std::move(input));
        }
        const cv::Mat fused = ZivaFuseExposures(std::move(inputs), calls);
        if (fused.empty() || calls.stop())
            return nullptr;
        // The pyramid blend overshoots past 1 at the brightest detail; scaling the whole
        // picture back keeps that detail instead of clipping it to white.
        double low = 0, high = 0;
        cv::minMaxLoc(fused.reshape(1), &low, &high);
        const double scale = pictures.sampleMax / std::max(1.0, high);
        cv::Mat out;
        fused.convertTo(out, pictures.deepBits ? CV_16U : CV_8U, scale);
        PackedDib* made = BlockOf(out, pictures);
        calls.report(100);
        return made;
    } catch (const cv::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
