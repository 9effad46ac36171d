// Panorama stitching and exposure fusion over OpenCV's stitcher and Mertens merge.
#include "platform/pixolan/ZivaStitch.h"

#include "platform/pixolan/Pixolan.h"
#include "platform/pixolan/ZivaImage.h"

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#include <opencv2/stitching.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>
#include <opencv2/stitching/detail/motion_estimators.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>
#include <opencv2/stitching/warpers.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool IsUsable24(const PackedDib* dib)
{
    return dib && dib->header.biBitCount == 24 && dib->header.biWidth > 0 &&
           dib->header.biHeight != 0;
}

// A 24-bit block from the program's allocator holding a display-order BGR matrix.
PackedDib* BlockOf(const cv::Mat& bgr)
{
    if (bgr.empty() || bgr.type() != CV_8UC3)
        return nullptr;
    PackedDibPtr made = AllocateDib(bgr.cols, bgr.rows, 24);
    if (!made)
        return nullptr;
    ZivaStoreDisplay(made.get(), bgr);
    const int64_t size = DibTotalSize(made.get());
    const ZivaAlloc alloc = ziva_allocator();
    void* block = alloc ? alloc(size_t(size)) : std::malloc(size_t(size));
    if (!block)
        return nullptr;
    std::memcpy(block, made.get(), size_t(size));
    return static_cast<PackedDib*>(block);
}

cv::Ptr<cv::WarperCreator> Warper(int32_t wrapType)
{
    switch (std::clamp(wrapType, 0, 6)) {
    case 0:
        return cv::makePtr<cv::PlaneWarper>();
    case 2:
        return cv::makePtr<cv::SphericalWarper>();
    case 3:
        return cv::makePtr<cv::FisheyeWarper>();
    case 4:
        return cv::makePtr<cv::StereographicWarper>();
    case 5:
        return cv::makePtr<cv::MercatorWarper>();
    case 6:
        return cv::makePtr<cv::TransverseMercatorWarper>();
    default:
        return cv::makePtr<cv::CylindricalWarper>();
    }
}

cv::Ptr<cv::detail::SeamFinder> Seams(int32_t seamFinder)
{
    using namespace cv::detail;
    switch (seamFinder) {
    case 0:
        return cv::makePtr<NoSeamFinder>();
    case 1:
        return cv::makePtr<VoronoiSeamFinder>();
    case 3:
        return cv::makePtr<GraphCutSeamFinder>(GraphCutSeamFinderBase::COST_COLOR_GRAD);
    default:
        return cv::makePtr<GraphCutSeamFinder>(GraphCutSeamFinderBase::COST_COLOR);
    }
}

cv::Ptr<cv::detail::ExposureCompensator> Exposure(int32_t exposure)
{
    using namespace cv::detail;
    switch (exposure) {
    case 0:
        return cv::makePtr<NoExposureCompensator>();
    case 1:
        return cv::makePtr<GainCompensator>();
    default:
        return cv::makePtr<BlocksGainCompensator>();
    }
}

bool Cancelled(const std::atomic<int32_t>* cancel)
{
    return cancel && cancel->load() != 0;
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
    const auto report = [&](int32_t percent) {
        if (progress)
            progress(percent, progressArgument);
    };
    try {
        std::vector<cv::Mat> pictures;
        for (int32_t i = 0; i < count; ++i)
            if (IsUsable24(images[i]))
                pictures.push_back(ZivaDisplayCopy(images[i]));
        if (pictures.size() < 2)
            return nullptr;
        report(5);
        // A plane projection is a flat field (a slide, a document): the scans model estimates
        // shifts and affine changes only, so the result keeps the scene's own scale.
        const bool flat = wrapType == 0;
        cv::Ptr<cv::Stitcher> stitcher =
            cv::Stitcher::create(flat ? cv::Stitcher::SCANS : cv::Stitcher::PANORAMA);
        const float confidence = float(std::clamp(matchConf, 1, 100)) / 100.0f;
        stitcher->setFeaturesFinder(cv::ORB::create(500 + 40 * std::clamp(matchStrength, 0, 100)));
        if (flat)
            stitcher->setFeaturesMatcher(
                cv::makePtr<cv::detail::AffineBestOf2NearestMatcher>(false, false, confidence));
        else
            stitcher->setFeaturesMatcher(
                cv::makePtr<cv::detail::BestOf2NearestMatcher>(false, confidence));
        stitcher->setPanoConfidenceThresh(double(std::clamp(confThresh, 1, 100)) / 100.0);
        if (!flat) {
            stitcher->setWarper(Warper(wrapType));
            if (bundleAdjust == 1)
                stitcher->setBundleAdjuster(cv::makePtr<cv::detail::BundleAdjusterReproj>());
            else
                stitcher->setBundleAdjuster(cv::makePtr<cv::detail::BundleAdjusterRay>());
            stitcher->setWaveCorrection(direction == 0 || direction == 1);
            stitcher->setWaveCorrectKind(direction == 1 ? cv::detail::WAVE_CORRECT_VERT
                                                        : cv::detail::WAVE_CORRECT_HORIZ);
        }
        stitcher->setSeamFinder(Seams(seamFinder));
        stitcher->setExposureCompensator(Exposure(exposure));
        // The blend width grows with the strength, as a share of the pictures' mean side.
        const double side = std::sqrt(double(pictures[0].total()));
        const double blendWidth = side * std::clamp(blendStrength, 0, 100) / 100.0;
        if (blendWidth < 1.0) {
            stitcher->setBlender(cv::makePtr<cv::detail::Blender>());
        } else {
            const int bands = std::max(1, int(std::ceil(std::log2(blendWidth))) - 1);
            stitcher->setBlender(cv::makePtr<cv::detail::MultiBandBlender>(false, bands));
        }
        if (Cancelled(cancel))
            return nullptr;
        if (stitcher->estimateTransform(pictures) != cv::Stitcher::OK)
            return nullptr;
        report(50);
        if (Cancelled(cancel))
            return nullptr;
        cv::Mat panorama;
        if (stitcher->composePanorama(panorama) != cv::Stitcher::OK || Cancelled(cancel))
            return nullptr;
        report(95);
        cv::Mat bgr;
        panorama.convertTo(bgr, CV_8UC3);
        PackedDib* made = BlockOf(bgr);
        report(100);
        return made;
    } catch (const cv::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

PackedDib* ziva_hdr(const PackedDib* const* images, int32_t count)
{
    if (!images || count < 2)
        return nullptr;
    try {
        std::vector<cv::Mat> pictures;
        for (int32_t i = 0; i < count; ++i) {
            if (!IsUsable24(images[i]))
                return nullptr;
            pictures.push_back(ZivaDisplayCopy(images[i]));
            if (pictures.back().size() != pictures.front().size())
                return nullptr;
        }
        cv::Mat fused;
        cv::createMergeMertens()->process(pictures, fused);
        // The pyramid blend overshoots past 1 at the brightest detail; scaling the whole
        // picture back keeps that detail instead of clipping it to white.
        double low = 0, high = 0;
        cv::minMaxLoc(fused.reshape(1), &low, &high);
        const double scale = 255.0 / std::max(1.0, high);
        cv::Mat bgr;
        fused.convertTo(bgr, CV_8UC3, scale);
        return BlockOf(bgr);
    } catch (const cv::Exception&) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
