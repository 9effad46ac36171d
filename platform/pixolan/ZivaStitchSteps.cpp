// The stitcher's steps over OpenCV's stitching parts.
#include "platform/pixolan/ZivaStitchSteps.h"

#include "platform/pixolan/ZivaBandBlender.h"

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/autocalib.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>
#include <opencv2/stitching/detail/matchers.hpp>
#include <opencv2/stitching/detail/motion_estimators.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>
#include <opencv2/stitching/detail/util.hpp>
#include <opencv2/stitching/warpers.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <thread>

namespace {

using namespace cv::detail;

// Working sizes in megapixels: registration, seams and exposure (as the library's stitcher).
constexpr double RegistrationMegapixels = 0.6;
constexpr double SeamMegapixels = 0.1;
// Rows warped between two looks at the cancel flag.
constexpr int WarpBandRows = 256;
// Bundle adjustment runs a few iterations between two looks at the cancel flag, up to the
// adjuster's own limit, and ends once the cameras no longer move.
constexpr int AdjustRoundIterations = 4;
// At four iterations a round this allows at most 250 rounds.
constexpr int AdjustMaxIterations = 1000;
// Compared with the result of CameraChange, where lengths are relative: for a focal length of 1000
// pixels the limit is a shift of 0.001 pixel.
constexpr double AdjustSettled = 1e-6;

// Out-of-range types are clamped, so -1 becomes the plane and 9 the transverse Mercator; after the
// clamp the default branch is reached by 1 alone.
cv::Ptr<cv::WarperCreator> Warper(int32_t wrapType)
{
    switch (std::clamp(wrapType, 0, 6)) {
    case 0:
        return cv::makePtr<cv::AffineWarper>();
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

// A number other than 0, 1 or 3 falls back to the graph cut on colour instead of failing.
cv::Ptr<SeamFinder> Seams(int32_t seamFinder)
{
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

// A number other than 0 or 1, negative ones included, selects the block gains.
cv::Ptr<ExposureCompensator> Exposure(int32_t exposure)
{
    switch (exposure) {
    case 0:
        return cv::makePtr<NoExposureCompensator>();
    case 1:
        return cv::makePtr<GainCompensator>();
    default:
        return cv::makePtr<BlocksGainCompensator>();
    }
}

// The camera matrix scaled to another working size.
cv::Mat ScaledK(const CameraParams& camera, double aspect)
{
    // The warpers take a float matrix, while K() yields doubles. Focal lengths and principal point
    // are lengths in pixels and scale with the picture; the remaining entries do not. With aspect
    // 0.4 a focal length of 1000 becomes 400.
    cv::Mat k;
    camera.K().convertTo(k, CV_32F);
    k.at<float>(0, 0) *= float(aspect);
    k.at<float>(0, 2) *= float(aspect);
    k.at<float>(1, 1) *= float(aspect);
    k.at<float>(1, 2) *= float(aspect);
    return k;
}

// Every pair of pictures, matched a few pairs at a time.
bool MatchPairs(FeaturesMatcher& matcher, const std::vector<ImageFeatures>& features,
                std::vector<MatchesInfo>& out, const ZivaStitchCalls& calls)
{
    const int n = int(features.size());
    // The table is n x n, with pair (i, j) at i * n + j. Cells that no batch fills, such as the
    // diagonal, keep a default MatchesInfo, so later steps can index the table freely.
    out.assign(size_t(n) * size_t(n), MatchesInfo());
    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < n - 1; ++i)
        for (int j = i + 1; j < n; ++j)
            pairs.emplace_back(i, j);
    // hardware_concurrency() may return 0 when the number is unknown; a batch of 0 would never
    // advance the loop.
    const size_t batch = std::max(1u, std::thread::hardware_concurrency());
    for (size_t first = 0; first < pairs.size(); first += batch) {
        if (calls.stop())
            return false;
        // The mask limits this call to the batch's pairs. Just the upper half is set, because the
        // matcher works on i < j and derives the opposite direction itself.
        cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(n, n);
        const size_t last = std::min(pairs.size(), first + batch);
        for (size_t p = first; p < last; ++p)
            mask(pairs[p].first, pairs[p].second) = 1;
        // The matcher sizes its output for the full n x n table at each call, so it gets a table
        // of its own, from which this batch's cells are copied. Passing out directly would
        // endanger the results of earlier batches.
        std::vector<MatchesInfo> some;
        matcher(features, some, mask.getUMat(cv::ACCESS_READ));
        for (size_t p = first; p < last; ++p) {
            const auto [i, j] = pairs[p];
            out[size_t(i * n + j)] = some[size_t(i * n + j)];
            out[size_t(j * n + i)] = some[size_t(j * n + i)];
        }
        // Matching covers 25 to 40 percent: with 10 pairs in batches of 4 the reports are 31, 37
        // and 40.
        calls.report(25 + int(15 * last / pairs.size()));
    }
    matcher.collectGarbage();
    return true;
}

// The largest change between two sets of cameras: focal length and principal point relative to
// their size, aspect and rotation as they stand.
double CameraChange(const std::vector<CameraParams>& a, const std::vector<CameraParams>& b)
{
    // The divisor is at least 1, so values near zero are compared by their plain difference
    // instead of being blown up by the division.
    const auto relative = [](double x, double y) {
        return std::abs(x - y) / std::max(1.0, std::abs(x));
    };
    double change = 0.0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        change = std::max({change, relative(a[i].focal, b[i].focal),
                           relative(a[i].ppx, b[i].ppx), relative(a[i].ppy, b[i].ppy),
                           std::abs(a[i].aspect - b[i].aspect),
                           cv::norm(a[i].R, b[i].R, cv::NORM_INF)});
    }
    return change;
}

// Bundle adjustment in rounds of a few iterations, each going on from the cameras the last one
// left, so that a cancel is seen between two rounds instead of after the whole refinement.
bool AdjustInRounds(BundleAdjusterBase& adjuster, const std::vector<ImageFeatures>& features,
                    const std::vector<MatchesInfo>& pairwise, std::vector<CameraParams>& cameras,
                    const ZivaStitchCalls& calls)
{
    // The iteration limit applies to one call of the adjuster, that is to one round; the loop
    // below keeps the overall limit.
    adjuster.setTermCriteria(cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS,
                                              AdjustRoundIterations, DBL_EPSILON));
    for (int done = 0; done < AdjustMaxIterations; done += AdjustRoundIterations) {
        if (calls.stop())
            return false;
        // Copying CameraParams clones its matrices, so this snapshot does not change when the
        // adjuster rewrites cameras in place.
        const std::vector<CameraParams> before = cameras;
        // False stands for a failed refinement as well as for a cancel; the caller gives up with
        // an empty picture in both cases.
        if (!adjuster(features, pairwise, cameras))
            return false;
        if (CameraChange(before, cameras) < AdjustSettled)
            break;
    }
    return !calls.stop();
}

// Exposure gains on a 16-bit picture (the compensator's own apply knows 8-bit ones only).
void ApplyGains(ExposureCompensator& compensator, int index, cv::Mat& picture)
{
    // The gains were worked out when the compensator was fed the small pictures, so feed must have
    // run before. If it offers no gains for this index, or throws when asked, the picture is left
    // unchanged.
    std::vector<cv::Mat> gains;
    try {
        compensator.getMatGains(gains);
    } catch (const cv::Exception&) {
        return;
    }
    if (size_t(index) >= gains.size() || gains[size_t(index)].empty())
        return;
    const cv::Mat& g = gains[size_t(index)];
    // A single value is one gain for the whole picture. It is converted first because its depth
    // depends on the compensator. The product saturates at 65535, which may lie above the job's
    // sampleMax; BlockOf caps it later.
    if (g.total() == 1) {
        cv::Mat gain;
        g.convertTo(gain, CV_64F);
        picture.convertTo(picture, -1, gain.at<double>(0));
        return;
    }
    // Block gains form a coarse map. Linear enlargement makes them change smoothly from block to
    // block, and the map is tripled because multiply needs as many channels as the picture has.
    cv::Mat map;
    cv::resize(g, map, picture.size(), 0, 0, cv::INTER_LINEAR);
    map.convertTo(map, CV_32F);
    cv::Mat map3;
    cv::merge(std::vector<cv::Mat>{map, map, map}, map3);
    cv::multiply(picture, map3, picture, 1.0, picture.type());
}

} // namespace

// Works at three scales: registration (workScale), seams and exposure (seamScale) and full size.
// Cameras are found in registration pixels and converted with the ratios seamAspect and
// composeAspect. An empty result means too few matching pictures, a failed step or a cancel;
// OpenCV exceptions pass through to the caller. Progress runs from 5 to 95 here, and the caller
// reports 100.
cv::Mat ZivaStitchPictures(const std::vector<cv::Mat>& pictures, double sampleMax,
                           const ZivaStitchSettings& s, const ZivaStitchCalls& calls)
{
    const int n = int(pictures.size());
    if (n < 2)
        return {};
    const bool deep = pictures[0].depth() == CV_16U;
    const bool flat = s.wrapType == 0;

    // Reduced 8-bit copies for registration and seams.
    const double area = double(pictures[0].total());
    // The first picture's area sets the scales for the whole job, and 1.0 caps them so that small
    // pictures are not enlarged. For 15 megapixels workScale is sqrt(0.6 / 15) = 0.2 and seamScale
    // about 0.082.
    const double workScale = std::min(1.0, std::sqrt(RegistrationMegapixels * 1e6 / area));
    const double seamScale = std::min(1.0, std::sqrt(SeamMegapixels * 1e6 / area));
    // The match strength sets how many ORB features are sought in a picture: 500 at 0, 2500 at 50,
    // 4500 at 100.
    cv::Ptr<cv::Feature2D> finder = cv::ORB::create(500 + 40 * std::clamp(s.matchStrength, 0, 100));
    std::vector<ImageFeatures> features(static_cast<size_t>(n));
    std::vector<cv::Mat> seamPictures(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (calls.stop())
            return {};
        cv::Mat eight;
        if (deep)
            pictures[size_t(i)].convertTo(eight, CV_8U, 255.0 / sampleMax);
        else
            eight = pictures[size_t(i)];
        cv::Mat work;
        cv::resize(eight, work, cv::Size(), workScale, workScale, cv::INTER_LINEAR_EXACT);
        computeImageFeatures(finder, work, features[size_t(i)]);
        features[size_t(i)].img_idx = i;
        cv::resize(eight, seamPictures[size_t(i)], cv::Size(), seamScale, seamScale,
                   cv::INTER_LINEAR_EXACT);
        calls.report(5 + 20 * (i + 1) / n);
    }

    // Matching and the pictures that belong to one panorama.
    const float confidence = float(std::clamp(s.matchConf, 1, 100)) / 100.0f;
    // Matcher, estimator and adjuster must be of one family: the affine ones for a flat field,
    // otherwise those that model a rotating camera.
    cv::Ptr<FeaturesMatcher> matcher;
    if (flat)
        matcher = cv::makePtr<AffineBestOf2NearestMatcher>(false, false, confidence);
    else
        matcher = cv::makePtr<BestOf2NearestMatcher>(false, confidence);
    std::vector<MatchesInfo> pairwise;
    if (!MatchPairs(*matcher, features, pairwise, calls))
        return {};
    const float confThresh = float(std::clamp(s.confThresh, 1, 100)) / 100.0f;
    // This also trims features and pairwise in place to the pictures kept. From here on cameras,
    // corners, masks and gains are indexed by position in kept, while pictures and seamPictures
    // need kept[i]. If pictures 0, 1 and 3 remain, cameras[2] belongs to pictures[3].
    const std::vector<int> kept = leaveBiggestComponent(features, pairwise, confThresh);
    if (kept.size() < 2 || calls.stop())
        return {};

    // Cameras: estimate, refine, straighten.
    std::vector<CameraParams> cameras;
    cv::Ptr<Estimator> estimator;
    if (flat)
        estimator = cv::makePtr<AffineBasedEstimator>();
    else
        estimator = cv::makePtr<HomographyBasedEstimator>();
    if (!(*estimator)(features, pairwise, cameras))
        return {};
    // The estimator delivers double matrices, but the bundle adjusters and warpers expect float
    // ones.
    for (CameraParams& c : cameras) {
        cv::Mat r;
        c.R.convertTo(r, CV_32F);
        c.R = r;
    }
    cv::Ptr<BundleAdjusterBase> adjuster;
    if (flat)
        adjuster = cv::makePtr<BundleAdjusterAffinePartial>();
    else if (s.bundleAdjust == 1)
        adjuster = cv::makePtr<BundleAdjusterReproj>();
    else
        adjuster = cv::makePtr<BundleAdjusterRay>();
    adjuster->setConfThresh(confThresh);
    if (!AdjustInRounds(*adjuster, features, pairwise, cameras, calls))
        return {};
    std::vector<double> focals;
    for (const CameraParams& c : cameras)
        focals.push_back(c.focal);
    // The median focal length becomes the projection's scale, so one badly estimated camera hardly
    // matters: 800, 820, 900 and 2000 give 860, where the mean would be 1130.
    std::sort(focals.begin(), focals.end());
    const size_t mid = focals.size() / 2;
    const double warpedScale =
        focals.size() % 2 ? focals[mid] : (focals[mid - 1] + focals[mid]) * 0.5;
    // Wave correction expects pure rotations. In a flat job R holds an affine transform, so it is
    // skipped there, as it is for direction 2.
    if (!flat && (s.direction == 0 || s.direction == 1)) {
        std::vector<cv::Mat> rotations;
        for (const CameraParams& c : cameras)
            rotations.push_back(c.R.clone());
        waveCorrect(rotations, s.direction == 1 ? WAVE_CORRECT_VERT : WAVE_CORRECT_HORIZ);
        for (size_t i = 0; i < cameras.size(); ++i)
            cameras[i].R = rotations[i];
    }
    calls.report(45);

    // Seams and exposure on the small copies.
    const int m = int(kept.size());
    // A plane projection is a flat field (a slide, a document): affine cameras, no warping.
    const cv::Ptr<cv::WarperCreator> creator = Warper(s.wrapType);
    // Converts registration pixels to seam pixels. The warper's scale and the camera matrices must
    // use the same ratio, or the warped pictures would not line up.
    const double seamAspect = seamScale / workScale;
    cv::Ptr<RotationWarper> seamWarper = creator->create(float(warpedScale * seamAspect));
    std::vector<cv::Point> corners(static_cast<size_t>(m));
    std::vector<cv::UMat> seamWarped(static_cast<size_t>(m)), seamMasks(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        const cv::Mat& small = seamPictures[size_t(kept[size_t(i)])];
        const cv::Mat k = ScaledK(cameras[size_t(i)], seamAspect);
        // The returned corner is the warped picture's top-left point in panorama coordinates
        // shared by the pictures, and may be negative. Reflection fills the rim with plausible
        // colours; the mask warped below tells which pixels are real.
        corners[size_t(i)] = seamWarper->warp(small, k, cameras[size_t(i)].R, cv::INTER_LINEAR,
                                              cv::BORDER_REFLECT, seamWarped[size_t(i)]);
        cv::Mat whole(small.size(), CV_8U, cv::Scalar::all(255));
        seamWarper->warp(whole, k, cameras[size_t(i)].R, cv::INTER_NEAREST, cv::BORDER_CONSTANT,
                         seamMasks[size_t(i)]);
    }
    cv::Ptr<ExposureCompensator> compensator = Exposure(s.exposure);
    if (calls.stop())
        return {};
    // Gains come from the overlaps of the small pictures and are applied before the seam search,
    // so that seams follow differences in content rather than in brightness.
    compensator->feed(corners, seamWarped, seamMasks);
    std::vector<cv::UMat> seamFloat(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        compensator->apply(i, corners[size_t(i)], seamWarped[size_t(i)], seamMasks[size_t(i)]);
        // The graph cut seam finders accept float pictures only.
        seamWarped[size_t(i)].convertTo(seamFloat[size_t(i)], CV_32F);
    }
    if (calls.stop())
        return {};
    // The finder cuts seamMasks in place; they are enlarged later to cut the full-size masks.
    Seams(s.seamFinder)->find(seamFloat, corners, seamMasks);
    seamWarped.clear();
    seamFloat.clear();
    calls.report(50);

    // Full size: each picture warped a band of rows at a time and blended.
    const double composeAspect = 1.0 / workScale;
    // Back from registration to full size: a workScale of 0.2 gives a factor of 5.
    cv::Ptr<RotationWarper> warper = creator->create(float(warpedScale * composeAspect));
    std::vector<CameraParams> full(cameras);
    std::vector<cv::Size> sizes(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        // Only the lengths in pixels are scaled; R stays, since the scale is carried by the camera
        // matrix and the warper.
        full[size_t(i)].ppx *= composeAspect;
        full[size_t(i)].ppy *= composeAspect;
        full[size_t(i)].focal *= composeAspect;
        cv::Mat k;
        full[size_t(i)].K().convertTo(k, CV_32F);
        const cv::Rect roi =
            warper->warpRoi(pictures[size_t(kept[size_t(i)])].size(), k, full[size_t(i)].R);
        // Replaces the seam-scale corners with full-size ones. This loop runs ahead of the warping
        // because the blender must know the whole panorama's rectangle before it is fed the first
        // picture.
        corners[size_t(i)] = roi.tl();
        sizes[size_t(i)] = roi.size();
    }
    // The blend reaches over a share of the pictures' mean side that grows with the strength.
    const double blendWidth = std::sqrt(area) * std::clamp(s.blendStrength, 0, 100) / 100.0;
    // Each further band doubles the reach of the blend, hence the logarithm. Pictures of 4000 x
    // 4000 at strength 5 give a width of 200, log2 of about 7.6, rounded up to 8, so 7 bands. A
    // width below one pixel means no bands.
    const int bands = blendWidth < 1.0 ? 0 : std::max(1, int(std::ceil(std::log2(blendWidth))) - 1);
    // Band differences can be negative, so 8-bit pictures are blended in signed 16-bit; deep
    // samples reach beyond that range and need float.
    ZivaBandBlender blender(deep ? CV_32F : CV_16S, bands, calls.stop);
    blender.Prepare(resultRoi(corners, sizes));
    for (int i = 0; i < m; ++i) {
        if (calls.stop())
            return {};
        const cv::Mat& picture = pictures[size_t(kept[size_t(i)])];
        cv::Mat k;
        full[size_t(i)].K().convertTo(k, CV_32F);
        cv::Mat xmap, ymap;
        warper->buildMaps(picture.size(), k, full[size_t(i)].R, xmap, ymap);
        cv::Mat warped(xmap.size(), picture.type()), mask(xmap.size(), CV_8U);
        const cv::Mat whole(picture.size(), CV_8U, cv::Scalar::all(255));
        for (int y = 0; y < xmap.rows; y += WarpBandRows) {
            if (calls.stop())
                return {};
            const cv::Range rows(y, std::min(xmap.rows, y + WarpBandRows));
            // Both are views into warped and mask. They already have the size and type remap
            // produces, so it writes straight into the full pictures. A height of 600 rows is done
            // as 256, 256 and 88.
            cv::Mat band = warped.rowRange(rows), maskBand = mask.rowRange(rows);
            cv::remap(picture, band, xmap.rowRange(rows), ymap.rowRange(rows), cv::INTER_LINEAR,
                      cv::BORDER_REFLECT);
            cv::remap(whole, maskBand, xmap.rowRange(rows), ymap.rowRange(rows), cv::INTER_NEAREST,
                      cv::BORDER_CONSTANT);
        }
        // The two float maps take 8 bytes per warped pixel, so they are dropped before the gains
        // and the blend need memory.
        xmap.release();
        ymap.release();
        if (calls.stop())
            return {};
        // The index is the position in feeding order, i, not the picture's number kept[i].
        if (deep)
            ApplyGains(*compensator, i, warped);
        else
            compensator->apply(i, corners[size_t(i)], warped, mask);
        if (calls.stop())
            return {};
        // The seam found on the small copy, brought to full size, cuts the picture's mask.
        cv::Mat dilated, seam;
        // Growing the small mask by a pixel makes neighbours overlap at the seam, so that
        // enlarging leaves no gap between them. Linear enlargement gives soft edges, and since
        // mask holds 0 or 255, the AND keeps those values inside the picture and clears them
        // outside.
        cv::dilate(seamMasks[size_t(i)], dilated, cv::Mat());
        cv::resize(dilated, seam, mask.size(), 0, 0, cv::INTER_LINEAR_EXACT);
        cv::bitwise_and(seam, mask, mask);
        cv::Mat feed;
        warped.convertTo(feed, deep ? CV_32F : CV_16S);
        warped.release();
        if (calls.stop() || !blender.Feed(feed, mask, corners[size_t(i)]))
            return {};
        calls.report(50 + 45 * (i + 1) / m);
    }
    cv::Mat blended, covered;
    if (!blender.Blend(blended, covered))
        return {};
    cv::Mat panorama;
    // The conversion saturates, so blend values below 0 or above the type's range are clipped
    // instead of wrapping round.
    blended.convertTo(panorama, deep ? CV_16U : CV_8U);
    return panorama;
}
