// Segmentation for automatic counting over OpenCV: thresholds or colour boxes give a mask per
// category, holes are filled, split lines cut it, connected components with statistics give
// the objects, and touching objects (several peaks of the distance transform in one component)
// are separated by a watershed on that transform.
#include "platform/pixolan/ZivaSegm.h"

#include "platform/pixolan/ZivaFilters.h"
#include "platform/pixolan/ZivaImage.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

// Keeps one private copy of an image together with its counting settings, and re-derives the list
// of objects from them whenever a setting changes. Most entry points follow one path: change the
// state on the handle, let Segment rebuild the objects, then let ShowOutput copy the clean input
// into the caller's image and paint over it. Pixel work is done in stored rows, bottom row first,
// while split points, probe positions and reported centres count y from the top and are flipped on
// the way. Init must come first, and the image handed to later calls is purely an output target
// that must match the first one in size and bit count.
struct ZivaSegm {
    struct Category {
        SegmRequest request;
        // Own copy of the request's samples; ziva_segm_pro clears the pointer inside request, so
        // Segment reads the samples from here.
        std::vector<ColorCubeSample> samples;
        SegmParams params;
    };

    struct SplitStep {
        int32_t id = 0;
        std::vector<cv::Point> points; // stored rows
    };

    // An object with its pixels: a mask over its bounding box.
    struct FoundObject {
        SegmObject record;
        // For a part cut out by the watershed this is still the box of the whole component, so it
        // can be larger than the part itself.
        cv::Rect box;
        cv::Mat mask; // CV_8U, box size
    };

    int width = 0, height = 0, bitCount = 0;
    // Highest sample value of the input. It also sets the scale of the HSV copy and the number of
    // histogram bins, which is maxValue + 1.
    int maxValue = 255;
    cv::Mat input; // BGR, stored rows, CV_8UC3 or CV_16UC3
    cv::Mat grey;  // CV_32F intensity
    cv::Mat hsv;   // H, S, V in 0 .. maxValue; made on first use
    // outlineStyle 1 fills the objects, 0 draws their outlines, and other values leave the counted
    // image unpainted. shape chooses the radii: 1 the enclosing circle, 2 a fitted ellipse,
    // otherwise the circle of equal area.
    int32_t outlineStyle = 1, withHoles = 0, shape = 0;
    std::vector<Category> categories;
    std::vector<SplitStep> steps;
    // Steps with a higher id stay stored but are not applied, which is how undo and redo work:
    // with steps 1, 2 and 3 and a value of 2, the third cut is ignored until the value reaches 3
    // again.
    int32_t currentStep = 0;
    cv::Rect roi; // empty: whole image
    // Result of the last Segment run. Each record's category is an index into categories, so the
    // two must be renewed together.
    std::vector<FoundObject> objects;
};

namespace {

// False for a null image too. This lets callers pass null to update the objects without getting a
// picture back.
bool SameGeometry(const ZivaSegm* s, const PackedDib* image)
{
    return image && image->header.biWidth == s->width && image->header.biHeight == s->height &&
           image->header.biBitCount == s->bitCount;
}

// The image's pixels as BGR in stored order; empty for layouts the library does not count.
cv::Mat ReadInput(const PackedDib* image)
{
    if (!image || image->header.biWidth <= 0 || image->header.biHeight <= 0)
        return {};
    const int bits = image->header.biBitCount;
    const int w = image->header.biWidth, h = image->header.biHeight;
    // Bounds the row length before it is used as an int. The widest image let through has
    // 268,435,455 pixels a row, which at six bytes a pixel is 1,610,612,730 bytes and still fits.
    if (int64_t(w) * 4 > INT32_MAX / 2)
        return {};
    // The cast is there because cv::Mat takes a non-const pointer; the pixels are only read. The
    // stride goes along explicitly because DIB rows are padded.
    auto* bitsPtr = const_cast<uint8_t*>(DibBits(image));
    const size_t stride = size_t(DibStride(image));
    cv::Mat out;
    if (bits == 24 || IsDeepColorBitCount(bits)) {
        // The copy detaches the result from the caller's memory, so the handle does not depend on
        // the image staying alive after init.
        cv::Mat(h, w, bits == 24 ? CV_8UC3 : CV_16UC3, bitsPtr, stride).copyTo(out);
    } else if (bits == 32) {
        cv::cvtColor(cv::Mat(h, w, CV_8UC4, bitsPtr, stride), out, cv::COLOR_BGRA2BGR);
    } else if (bits == 8) {
        const int entries = DibColorTableEntries(image);
        const RgbQuad* table = DibColorTable(image);
        // cv::LUT needs a full 256 entries, so indices beyond a shorter colour table come out
        // black instead of reading past it.
        cv::Mat lut(1, 256, CV_8UC3, cv::Scalar(0, 0, 0));
        for (int i = 0; i < std::min(entries, 256); ++i)
            lut.at<cv::Vec3b>(0, i) =
                cv::Vec3b(table[i].rgbBlue, table[i].rgbGreen, table[i].rgbRed);
        // The index is repeated in three channels so that each one is looked up in its own column
        // of the table, giving the palette colour and not the index.
        cv::Mat grey(h, w, CV_8UC1, bitsPtr, stride), three;
        cv::cvtColor(grey, three, cv::COLOR_GRAY2BGR);
        cv::LUT(three, lut, out);
    }
    return out;
}

// Writes a BGR matrix of the input's type into the image's rows in the image's own layout.
void WriteOutput(const ZivaSegm* s, PackedDib* image, const cv::Mat& bgr)
{
    if (!SameGeometry(s, image))
        return;
    auto* bitsPtr = DibBits(image);
    const size_t stride = size_t(DibStride(image));
    const int bits = s->bitCount;
    if (bits == 24 || IsDeepColorBitCount(bits)) {
        cv::Mat rows(s->height, s->width, bits == 24 ? CV_8UC3 : CV_16UC3, bitsPtr, stride);
        // When the target came from OutputTarget, bgr already is the image's memory and there is
        // nothing left to copy.
        if (bgr.data != rows.data)
            bgr.copyTo(rows);
    } else if (bits == 32) {
        // Three channels are mapped onto four, so the fourth byte of each pixel keeps the value it
        // had in the caller's image.
        cv::Mat rows(s->height, s->width, CV_8UC4, bitsPtr, stride);
        const int fromTo[] = {0, 0, 1, 1, 2, 2};
        cv::mixChannels(&bgr, 1, &rows, 1, fromTo, 3);
    } else if (bits == 8) {
        // rows already has the size and type of the result, so cvtColor writes straight into the
        // image instead of allocating new memory.
        cv::Mat rows(s->height, s->width, CV_8UC1, bitsPtr, stride);
        cv::cvtColor(bgr, rows, cv::COLOR_BGR2GRAY);
    }
}

// The rows of the image itself when its layout is the input's (painting then needs no
// further copy), else a fresh matrix.
cv::Mat OutputTarget(const ZivaSegm* s, PackedDib* image)
{
    // The matrix returned here borrows the image's memory and must not outlive it. Whatever is
    // painted on it is in the image at once.
    if (SameGeometry(s, image) && (s->bitCount == 24 || IsDeepColorBitCount(s->bitCount)))
        return cv::Mat(s->height, s->width, s->input.type(), DibBits(image),
                       size_t(DibStride(image)));
    return cv::Mat(s->height, s->width, s->input.type());
}

// Converts on the first call and returns the cached matrix afterwards. The cache needs no refresh
// because the input is not changed after init.
const cv::Mat& Hsv(ZivaSegm* s)
{
    if (!s->hsv.empty())
        return s->hsv;
    if (s->input.depth() == CV_8U) {
        // The FULL variant spreads hue over the whole byte; the plain 8-bit conversion would stop
        // at 179 and leave the scale of the other channels.
        cv::cvtColor(s->input, s->hsv, cv::COLOR_BGR2HSV_FULL);
    } else {
        cv::Mat f;
        // OpenCV has no HSV conversion for 16-bit samples, so the way leads through floats in
        // 0..1. With a maxValue of 4095, a hue of 120 degrees is then stored as 120 * 4095 / 360 =
        // 1365.
        s->input.convertTo(f, CV_32F, 1.0 / s->maxValue);
        cv::cvtColor(f, f, cv::COLOR_BGR2HSV); // H 0..360, S and V 0..1
        std::vector<cv::Mat> ch;
        cv::split(f, ch);
        ch[0] *= s->maxValue / 360.0;
        ch[1] *= s->maxValue;
        ch[2] *= s->maxValue;
        cv::merge(ch, f);
        f.convertTo(s->hsv, CV_16UC3);
    }
    return s->hsv;
}

// Limits are put in the matrix's channel order: b, g, r. For the HSV matrix the same slots
// therefore bound hue, saturation and value in that order. cv::inRange includes both ends.
cv::Scalar Low(const ColorRange& r)
{
    return cv::Scalar(r.bmin, r.gmin, r.rmin);
}
cv::Scalar High(const ColorRange& r)
{
    return cv::Scalar(r.bmax, r.gmax, r.rmax);
}

ColorRange RangeOf(const SegmRequest& q)
{
    return ColorRange{q.rmin, q.rmax, q.gmin, q.gmax, q.bmin, q.bmax};
}

// The pixels a request picks, limited to the region when clip is set.
cv::Mat PickMask(ZivaSegm* s, const SegmRequest& q, const ColorCubeSample* samples, int count,
                 bool clip)
{
    cv::Mat mask;
    // Method 0 tests the input's colours and method 1 the HSV copy, both against one box. Method 2
    // combines the sample boxes, and other values pick nothing.
    if (q.method == 0 || q.method == 1) {
        const cv::Mat& source = q.method == 0 ? s->input : Hsv(s);
        const ColorRange r = RangeOf(q);
        cv::inRange(source, Low(r), High(r), mask);
    } else if (q.method == 2) {
        cv::Mat include, exclude, box;
        for (int i = 0; i < count; ++i) {
            cv::inRange(s->input, Low(samples[i].r), High(samples[i].r), box);
            cv::Mat& into = samples[i].invert ? exclude : include;
            // The clone is needed because box is reused by the next inRange call, which would
            // otherwise overwrite the collected mask.
            if (into.empty())
                into = box.clone();
            else
                cv::bitwise_or(into, box, into);
        }
        // With nothing but inverted samples the mask starts as the whole image and loses the
        // excluded colours; with no samples at all it stays empty.
        if (include.empty())
            include = cv::Mat(s->height, s->width, CV_8U, cv::Scalar(exclude.empty() ? 0 : 255));
        // Exclusion comes after the including boxes are joined, so it wins whatever the order of
        // the samples.
        if (!exclude.empty())
            include.setTo(0, exclude);
        mask = include;
    } else {
        mask = cv::Mat::zeros(s->height, s->width, CV_8U);
    }
    if (clip && !s->roi.empty()) {
        cv::Mat limited = cv::Mat::zeros(mask.size(), CV_8U);
        mask(s->roi).copyTo(limited(s->roi));
        mask = limited;
    }
    return mask;
}

// Redraws the outer contours filled, in place. An object lying inside another one's hole is
// swallowed by it and no longer counted separately.
void FillHoles(cv::Mat& mask)
{
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
    cv::drawContours(mask, contours, -1, cv::Scalar(255), cv::FILLED);
}

void ApplySplits(const ZivaSegm* s, cv::Mat& mask)
{
    for (const ZivaSegm::SplitStep& step : s->steps) {
        if (step.id > s->currentStep || step.points.size() < 2)
            continue;
        // Two pixels of thickness matter because components are joined over corners as well:
        // across a one-pixel diagonal line the two sides would still touch.
        cv::polylines(mask, step.points, false, cv::Scalar(0), 2, cv::LINE_8);
    }
}

struct Peak {
    cv::Point at;
    float value;
};

// Peaks of the distance transform per component: local maxima, the highest first, each at
// least three quarters of an accepted peak's radius from it (so one round object keeps one).
std::vector<std::vector<Peak>> FindPeaks(const cv::Mat& mask, const cv::Mat& labels,
                                         int componentCount, cv::Mat& dist)
{
    cv::distanceTransform(mask, dist, cv::DIST_L2, cv::DIST_MASK_5);
    cv::Mat dilated, peaks;
    // A pixel that equals the maximum of its 5 x 5 neighbourhood is a local maximum. The
    // background passes this test too, as 0 equals 0, and is removed by the lower limit of 2,
    // along with specks and thin strands.
    cv::dilate(dist, dilated, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(5, 5)));
    cv::compare(dist, dilated, peaks, cv::CMP_GE);
    peaks.setTo(0, dist < 2.0f);
    cv::Mat peakLabels, stats, centroids;
    // Neighbouring maxima of equal height form a plateau, which is reduced here to one candidate.
    const int n = cv::connectedComponentsWithStats(peaks, peakLabels, stats, centroids, 8, CV_32S);
    std::vector<std::vector<Peak>> candidates(static_cast<size_t>(componentCount));
    for (int i = 1; i < n; ++i) {
        const int x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
        // A pixel of the peak region itself (the centroid of a bent plateau may lie outside).
        cv::Point at(x, y);
        // The top row of the region's box holds at least one of its pixels, so this scan finds a
        // true member of the peak.
        for (int xx = x; xx < x + stats.at<int>(i, cv::CC_STAT_WIDTH); ++xx)
            if (peakLabels.at<int>(y, xx) == i) {
                at = cv::Point(xx, y);
                break;
            }
        const int component = labels.at<int>(at);
        if (component > 0 && component < componentCount)
            candidates[size_t(component)].push_back(Peak{at, dist.at<float>(at)});
    }
    for (auto& list : candidates) {
        if (list.size() < 2)
            continue;
        // Highest first, so that a lower peak is judged against stronger ones already kept and the
        // comparison uses the larger radius.
        std::sort(list.begin(), list.end(),
                  [](const Peak& a, const Peak& b) { return a.value > b.value; });
        std::vector<Peak> kept;
        for (const Peak& p : list) {
            bool apart = true;
            for (const Peak& k : kept) {
                const double d = std::hypot(double(p.at.x - k.at.x), double(p.at.y - k.at.y));
                // Example: beside a kept peak of value 20 the limit is 15 pixels, so a second peak
                // 14 pixels away is dropped and one 16 pixels away starts an object of its own.
                if (d < 0.75 * k.value) {
                    apart = false;
                    break;
                }
            }
            if (apart)
                kept.push_back(p);
        }
        list = std::move(kept);
    }
    return candidates;
}

// Splits one component (its mask over box) among its peaks.
std::vector<cv::Mat> SplitComponent(const cv::Mat& componentMask, const cv::Mat& dist,
                                    const std::vector<Peak>& peaks, const cv::Rect& box)
{
    // Marker values: 0 is undecided, 1 is everything outside the component, and peak k gets k + 2.
    // Peaks are in image coordinates and are moved by the box corner.
    cv::Mat markers(componentMask.size(), CV_32S, cv::Scalar(0));
    markers.setTo(1, componentMask == 0);
    for (size_t k = 0; k < peaks.size(); ++k)
        cv::circle(markers, peaks[k].at - box.tl(), 1, cv::Scalar(int(k) + 2), cv::FILLED);
    cv::Mat relief;
    double maxDist = 0;
    // The maximum is taken under the component's mask, since the box may also contain pixels of a
    // neighbour with a larger distance.
    cv::minMaxLoc(dist, nullptr, &maxDist, nullptr, nullptr, componentMask);
    // Turns the distance upside down so that peaks become basins for the flooding. With a maximum
    // of 20, a distance of 20 becomes 0, 15 becomes 64 and 0 becomes 255.
    dist.convertTo(relief, CV_8U, maxDist > 0 ? -255.0 / maxDist : 0, 255);
    cv::Mat relief3;
    // cv::watershed accepts just 8-bit three-channel images, hence the grey relief in triplicate.
    cv::cvtColor(relief, relief3, cv::COLOR_GRAY2BGR);
    cv::watershed(relief3, markers);
    // Watershed lines and stray pixels of the object go to the nearest peak, so the parts
    // keep the whole area.
    for (int y = 0; y < markers.rows; ++y) {
        int* row = markers.ptr<int>(y);
        const uint8_t* m = componentMask.ptr<uint8_t>(y);
        for (int x = 0; x < markers.cols; ++x) {
            if (!m[x]) {
                row[x] = 0;
                continue;
            }
            // The values below 2 include the -1 that watershed writes on its dividing lines and
            // along the border of the matrix. The component touches the box edges, so without this
            // step its outermost pixels would be lost.
            if (row[x] >= 2)
                continue;
            double best = 1e300;
            for (size_t k = 0; k < peaks.size(); ++k) {
                const cv::Point p = peaks[k].at - box.tl();
                const double d = double(p.x - x) * (p.x - x) + double(p.y - y) * (p.y - y);
                // On equal distance the earlier peak keeps the pixel, which is the higher one
                // because the list is sorted.
                if (d < best) {
                    best = d;
                    row[x] = int(k) + 2;
                }
            }
        }
    }
    std::vector<cv::Mat> parts;
    for (size_t k = 0; k < peaks.size(); ++k) {
        cv::Mat part = markers == int(k) + 2;
        // A peak whose marker was overdrawn by a later one can end up without pixels; it yields no
        // part.
        if (cv::countNonZero(part) > 0)
            parts.push_back(part);
    }
    return parts;
}

// Measures one object; false when the filters of its category drop it.
bool MeasureObject(const ZivaSegm* s, const SegmParams& params, ZivaSegm::FoundObject& object)
{
    const cv::Mat& m = object.mask;
    // Area is a pixel count, while perimeter below runs through the centres of the border pixels.
    // A solid 10 x 10 square has area 100 and perimeter 36, and a single pixel has perimeter 0.
    const double area = cv::countNonZero(m);
    if (area <= 0)
        return false;
    std::vector<std::vector<cv::Point>> contours;
    // Outer contours only, so holes add nothing to the perimeter. A mask in several pieces adds up
    // the outlines of them all, and the longest one serves for the shape fit.
    cv::findContours(m.clone(), contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    double perimeter = 0;
    size_t largest = 0;
    for (size_t i = 0; i < contours.size(); ++i) {
        perimeter += cv::arcLength(contours[i], true);
        if (contours[i].size() > contours[largest].size())
            largest = i;
    }
    // Limits given in reverse order are accepted, and values equal to a limit pass.
    const double areaMin = std::min(params.areaMin, params.areaMax);
    const double areaMax = std::max(params.areaMin, params.areaMax);
    const double perMin = std::min(params.perimeterMin, params.perimeterMax);
    const double perMax = std::max(params.perimeterMin, params.perimeterMax);
    if (area < areaMin || area > areaMax || perimeter < perMin || perimeter > perMax)
        return false;
    // In binary mode m00 is the pixel count, already known to be above zero, so the divisions
    // below are defined.
    const cv::Moments mo = cv::moments(m, true);
    SegmObject& r = object.record;
    r.x = float(object.box.x + mo.m10 / mo.m00);
    // From box row to image row, then to a y counted from the top. With height 100, box.y 20 and a
    // mean row of 4.5 the result is 99 - 24.5 = 74.5.
    r.y = float(s->height - 1 - (object.box.y + mo.m01 / mo.m00));
    r.area = area;
    r.perimeter = perimeter;
    r.mean = cv::mean(s->grey(object.box), m)[0];
    // Radius of a circle with the same area: 314 pixels give about 10. It stays in place when the
    // chosen fit is not possible.
    const float radius = float(std::sqrt(area / CV_PI));
    r.r = r.b = radius;
    if (s->shape == 1 && !contours.empty()) {
        cv::Point2f centre;
        cv::minEnclosingCircle(contours[largest], centre, r.r);
        // fitEllipse needs at least five points; smaller objects keep the equal-area circle.
        // Otherwise r becomes the long half-axis and b the short one.
        r.b = r.r;
    } else if (s->shape == 2 && !contours.empty() && contours[largest].size() >= 5) {
        const cv::RotatedRect e = cv::fitEllipse(contours[largest]);
        r.r = std::max(e.size.width, e.size.height) / 2;
        r.b = std::min(e.size.width, e.size.height) / 2;
    }
    return true;
}

cv::Scalar Colour(const SegmParams& p)
{
    return cv::Scalar(p.blue, p.green, p.red);
}

void PaintObjects(const ZivaSegm* s, cv::Mat& out)
{
    for (const ZivaSegm::FoundObject& o : s->objects) {
        const ZivaSegm::Category& c = s->categories[size_t(o.record.category)];
        // A view into out, not a copy, so masks and contours in box coordinates land at the right
        // place.
        cv::Mat area = out(o.box);
        if (s->outlineStyle == 1) {
            area.setTo(Colour(c.params), o.mask);
        } else if (s->outlineStyle == 0) {
            std::vector<std::vector<cv::Point>> contours;
            cv::findContours(o.mask.clone(), contours,
                             s->withHoles ? cv::RETR_LIST : cv::RETR_EXTERNAL,
                             cv::CHAIN_APPROX_SIMPLE);
            cv::drawContours(area, contours, -1, Colour(c.params), 1, cv::LINE_8);
        }
    }
}

// Rebuilds the object list from the categories, split steps, region and options. It is a full run
// over the image for every enabled category and paints nothing; callers follow it with ShowOutput.
void Segment(ZivaSegm* s)
{
    s->objects.clear();
    // Numbering continues across categories: if the first one has five objects, the second starts
    // at 6.
    int32_t number = 0;
    for (size_t ci = 0; ci < s->categories.size(); ++ci) {
        const ZivaSegm::Category& c = s->categories[ci];
        if (!c.request.enable)
            continue;
        // Objects are found in the whole image and measured whole; the region keeps those
        // whose centre lies in it, so an object cut by its edge is neither lost nor halved.
        cv::Mat mask = PickMask(s, c.request, c.samples.data(), int(c.samples.size()), false);
        if (!s->withHoles)
            FillHoles(mask);
        // Cuts come after the filling; a cut lying wholly inside an object would otherwise be a
        // hole and be filled up again.
        ApplySplits(s, mask);
        cv::Mat labels, stats, centroids;
        const int n = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
        // Label 0 is the background and is included in n, so 1 means that no object was found.
        if (n <= 1)
            continue;
        cv::Mat dist;
        const auto peaks = FindPeaks(mask, labels, n, dist);
        std::vector<ZivaSegm::FoundObject> found;
        for (int i = 1; i < n; ++i) {
            const cv::Rect box(
                stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
            // The box may overlap other components, so the mask is limited to pixels with this
            // label.
            cv::Mat own = labels(box) == i;
            std::vector<cv::Mat> parts;
            if (peaks[size_t(i)].size() >= 2)
                parts = SplitComponent(own, dist(box), peaks[size_t(i)], box);
            else
                parts.push_back(own);
            for (cv::Mat& part : parts) {
                ZivaSegm::FoundObject o;
                o.box = box;
                o.mask = part;
                o.record.category = int32_t(ci);
                if (!MeasureObject(s, c.params, o))
                    continue;
                // Back to stored rows, in which the region is kept. The added half moves the point
                // to the middle of its pixel, so a centre at column 10 is tested as 10.5.
                const cv::Point2f centre(o.record.x, float(s->height - 1) - o.record.y);
                if (!s->roi.empty() &&
                    !cv::Rect2f(s->roi).contains(centre + cv::Point2f(0.5f, 0.5f)))
                    continue;
                found.push_back(std::move(o));
            }
        }
        // Numbers run as the image is read: by centre from the top down, left to right.
        std::stable_sort(found.begin(), found.end(),
                         [](const ZivaSegm::FoundObject& a, const ZivaSegm::FoundObject& b) {
                             // Rounding to whole rows lets x decide between objects at nearly the
                             // same height: centres at 9.6 and 10.4 both count as row 10. A
                             // tolerance on the difference would not give the consistent order
                             // that sorting needs.
                             const float ay = std::floor(a.record.y + 0.5f);
                             const float by = std::floor(b.record.y + 0.5f);
                             return ay != by ? ay < by : a.record.x < b.record.x;
                         });
        for (ZivaSegm::FoundObject& o : found) {
            o.record.number = ++number;
            s->objects.push_back(std::move(o));
        }
    }
}

// The input is copied first because the target may be the caller's image itself, still carrying
// the objects painted last time.
void ShowOutput(ZivaSegm* s, PackedDib* image)
{
    cv::Mat out = OutputTarget(s, image);
    s->input.copyTo(out);
    PaintObjects(s, out);
    WriteOutput(s, image, out);
}

// The bodies use the handle without checking it, as they do not run for a null one. They return
// plain int, which is why ZivaUnsupported is cast where a lambda has several returns.
int Guarded(ZivaSegmHandle handle, const std::function<int()>& body)
{
    if (!handle)
        return ZivaUnsupported;
    return ZivaGuard(body);
}

// Otsu's threshold of a histogram of bins levels.
int32_t OtsuLevel(const uint32_t* counts, int bins)
{
    double total = 0, sum = 0;
    for (int i = 0; i < bins; ++i) {
        total += counts[i];
        sum += double(i) * counts[i];
    }
    // With no pixels, or with all of them at one level, no split into two classes exists and the
    // top level is returned.
    if (total <= 0)
        return bins - 1;
    double weightBelow = 0, sumBelow = 0, bestVariance = -1;
    int32_t best = bins - 1;
    for (int t = 0; t < bins - 1; ++t) {
        weightBelow += counts[t];
        sumBelow += double(t) * counts[t];
        // Levels up to and including t form the lower class. The loop stops before the last level,
        // which would leave the upper class empty.
        const double weightAbove = total - weightBelow;
        if (weightBelow <= 0 || weightAbove <= 0)
            continue;
        const double meanBelow = sumBelow / weightBelow;
        const double meanAbove = (sum - sumBelow) / weightAbove;
        const double variance =
            weightBelow * weightAbove * (meanBelow - meanAbove) * (meanBelow - meanAbove);
        // Strictly greater keeps the lowest of equal candidates. For counts 5, 0, 0, 5 the levels
        // 0, 1 and 2 all score 5 * 5 * 3 * 3 = 225, and 0 is returned.
        if (variance > bestVariance) {
            bestVariance = variance;
            best = t;
        }
    }
    return best;
}

int Histograms(ZivaSegm* s, const cv::Mat& source, bool hsvOrder, uint32_t* counts, int32_t out[3])
{
    // counts must have room for three runs of maxValue + 1 entries, 768 when maxValue is 255.
    // Channel c starts at c * bins.
    const int bins = s->maxValue + 1;
    std::memset(counts, 0, sizeof(uint32_t) * size_t(bins) * 3);
    // Library channel 0 first: red (input index 2) or value (HSV index 2), then 1, then 2.
    (void)hsvOrder;
    const int sourceIndex[3] = {2, 1, 0};
    for (int y = 0; y < source.rows; ++y) {
        if (source.depth() == CV_8U) {
            const uint8_t* p = source.ptr<uint8_t>(y);
            for (int x = 0; x < source.cols; ++x, p += 3)
                for (int c = 0; c < 3; ++c)
                    ++counts[size_t(c) * size_t(bins) + p[sourceIndex[c]]];
        } else {
            // Samples above maxValue are counted in the last bin; unclamped they would spill into
            // the next channel's run or past the end of the buffer.
            const uint16_t* p = source.ptr<uint16_t>(y);
            for (int x = 0; x < source.cols; ++x, p += 3)
                for (int c = 0; c < 3; ++c)
                    ++counts[size_t(c) * size_t(bins) +
                             std::min<int>(p[sourceIndex[c]], s->maxValue)];
        }
    }
    for (int c = 0; c < 3; ++c)
        out[c] = OtsuLevel(counts + size_t(c) * size_t(bins), bins);
    return 0;
}

} // namespace

ZivaSegmHandle ziva_segm_init(const PackedDib* image, int32_t outlineStyle, int32_t withHoles,
                              int32_t shape)
{
    try {
        cv::Mat input = ReadInput(image);
        if (input.empty())
            return nullptr;
        auto* s = new ZivaSegm;
        s->width = image->header.biWidth;
        s->height = image->header.biHeight;
        s->bitCount = image->header.biBitCount;
        // Has to be known before the first HSV conversion or histogram, as both derive their scale
        // from it.
        s->maxValue = int(ZivaSampleMax(image));
        s->input = std::move(input);
        cv::Mat grey;
        cv::cvtColor(s->input, grey, cv::COLOR_BGR2GRAY);
        grey.convertTo(s->grey, CV_32F);
        s->outlineStyle = outlineStyle;
        s->withHoles = withHoles;
        s->shape = shape;
        return s;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ziva_segm_fini(ZivaSegmHandle handle)
{
    delete handle;
}

int ziva_segm_split_add(ZivaSegmHandle handle, PackedDib* image, const int32_t* points,
                        int32_t pairCount, int32_t stepId)
{
    return Guarded(handle, [&] {
        ZivaSegm::SplitStep step;
        step.id = stepId;
        // points holds x, y pairs, and y is flipped to stored rows here once, so that ApplySplits
        // can draw the points directly.
        for (int32_t i = 0; points && i < pairCount; ++i)
            step.points.emplace_back(points[2 * i], handle->height - 1 - points[2 * i + 1]);
        const bool cuts = !step.points.empty();
        // A step replaces one of the same id (a redo after an undo).
        std::erase_if(handle->steps, [&](const ZivaSegm::SplitStep& s) { return s.id == stepId; });
        handle->steps.push_back(std::move(step));
        std::sort(
            handle->steps.begin(), handle->steps.end(),
            [](const ZivaSegm::SplitStep& a, const ZivaSegm::SplitStep& b) { return a.id < b.id; });
        // The new step becomes the current one. Stored steps with higher ids are kept but stay out
        // of effect.
        handle->currentStep = stepId;
        // A step without points is recorded and made current without a new segmentation or any
        // painting.
        if (cuts) {
            Segment(handle);
            ShowOutput(handle, image);
        }
        return 0;
    });
}

int ziva_segm_split_del(ZivaSegmHandle handle, PackedDib* image, int32_t stepId)
{
    return Guarded(handle, [&] {
        std::erase_if(handle->steps, [&](const ZivaSegm::SplitStep& s) { return s.id == stepId; });
        Segment(handle);
        ShowOutput(handle, image);
        return 0;
    });
}

int ziva_segm_split_uid(ZivaSegmHandle handle, PackedDib* image, int32_t stepId)
{
    return Guarded(handle, [&] {
        // Moves the undo position without deleting a step, so a later call with a higher id brings
        // the cuts back.
        handle->currentStep = stepId;
        Segment(handle);
        ShowOutput(handle, image);
        return 0;
    });
}

int ziva_segm_pro(ZivaSegmHandle handle, PackedDib* image, int32_t count,
                  const SegmRequest* requests, const SegmParams* params)
{
    return Guarded(handle, [&] {
        if (count < 0 || (count > 0 && (!requests || !params)))
            return int(ZivaUnsupported);
        // The new list is built completely before it replaces the old one, so a failed allocation
        // leaves the handle's categories as they were. A count of 0 removes them all and shows the
        // plain input.
        std::vector<ZivaSegm::Category> categories;
        for (int32_t i = 0; i < count; ++i) {
            ZivaSegm::Category c{requests[i], {}, params[i]};
            if (requests[i].samples && requests[i].sampleCount > 0)
                c.samples.assign(requests[i].samples,
                                 requests[i].samples + requests[i].sampleCount);
            // The caller's array may be gone by the next segmentation, so the stored request does
            // not keep a pointer to it.
            c.request.samples = nullptr;
            c.request.sampleCount = int32_t(c.samples.size());
            categories.push_back(std::move(c));
        }
        handle->categories = std::move(categories);
        Segment(handle);
        ShowOutput(handle, image);
        return 0;
    });
}

int ziva_segm_del(ZivaSegmHandle handle, PackedDib* image, int32_t index)
{
    return Guarded(handle, [&] {
        if (index < 0 || size_t(index) >= handle->categories.size())
            return int(ZivaUnsupported);
        // Later categories move down by one index. The Segment call that follows renews the
        // indices held in the objects, which PaintObjects relies on.
        handle->categories.erase(handle->categories.begin() + index);
        Segment(handle);
        ShowOutput(handle, image);
        return 0;
    });
}

// Preview of one request: it shows the raw picked pixels within the region, without hole filling,
// cuts or size filters, and leaves the stored categories and objects untouched.
int ziva_segm_render(ZivaSegmHandle handle, PackedDib* image, const SegmRequest* request,
                     const SegmParams* params)
{
    return Guarded(handle, [&] {
        if (!request || !params)
            return int(ZivaUnsupported);
        cv::Mat out = OutputTarget(handle, image);
        handle->input.copyTo(out);
        if (request->enable) {
            cv::Mat mask = PickMask(handle, *request, request->samples,
                                    request->samples ? request->sampleCount : 0, true);
            if (handle->outlineStyle == 0) {
                std::vector<std::vector<cv::Point>> contours;
                cv::findContours(mask, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
                cv::drawContours(out, contours, -1, Colour(*params), 1, cv::LINE_8);
            } else {
                // The outline-free style still shows the picked pixels while thresholds move.
                out.setTo(Colour(*params), mask);
            }
        }
        WriteOutput(handle, image, out);
        return 0;
    });
}

int ziva_segm_inimg(ZivaSegmHandle handle, PackedDib* image)
{
    return Guarded(handle, [&] {
        WriteOutput(handle, image, handle->input);
        return 0;
    });
}

int ziva_segm_outimg(ZivaSegmHandle handle, PackedDib* image)
{
    return Guarded(handle, [&] {
        // Paints the objects of the last segmentation again without computing them anew.
        ShowOutput(handle, image);
        return 0;
    });
}

int ziva_segm_pos(ZivaSegmHandle handle, int32_t rgb, int32_t x, int32_t y, int32_t averaging,
                  int32_t* c0, int32_t* c1, int32_t* c2)
{
    return Guarded(handle, [&] {
        if (!c0 || !c1 || !c2)
            return int(ZivaUnsupported);
        *c0 = *c1 = *c2 = -1;
        // A position outside the image is no error: the result is 0 and the three values stay -1.
        if (x < 0 || y < 0 || x >= handle->width || y >= handle->height)
            return 0;
        // Gives a window of 1, 3 or 5 pixels a side. At the border it is cut to the image, so the
        // 5 x 5 window shrinks to 3 x 3 in a corner.
        const int half = std::clamp(averaging, 0, 2);
        const int sy = handle->height - 1 - y;
        const cv::Rect window = cv::Rect(x - half, sy - half, 2 * half + 1, 2 * half + 1) &
                                cv::Rect(0, 0, handle->width, handle->height);
        const cv::Scalar m = cv::mean((rgb ? handle->input : Hsv(handle))(window));
        if (rgb) {
            *c0 = int32_t(std::lround(m[2]));
            *c1 = int32_t(std::lround(m[1]));
            *c2 = int32_t(std::lround(m[0]));
        } else {
            *c0 = int32_t(std::lround(m[0]));
            *c1 = int32_t(std::lround(m[1]));
            *c2 = int32_t(std::lround(m[2]));
        }
        return 0;
    });
}

int ziva_segm_histogram_rgb(ZivaSegmHandle handle, uint32_t* counts, int32_t out[3])
{
    return Guarded(handle, [&] {
        if (!counts || !out)
            return int(ZivaUnsupported);
        return Histograms(handle, handle->input, false, counts, out);
    });
}

int ziva_segm_histogram_hsv(ZivaSegmHandle handle, uint32_t* counts, int32_t out[3])
{
    return Guarded(handle, [&] {
        if (!counts || !out)
            return int(ZivaUnsupported);
        return Histograms(handle, Hsv(handle), true, counts, out);
    });
}

int ziva_segm_result(ZivaSegmHandle handle, double* referenceArea, SegmObject** objects)
{
    // Set before the other checks so that the caller sees null on each path that returns 0.
    if (objects)
        *objects = nullptr;
    if (!handle || !objects)
        return 0;
    // Pixels the objects can be related to: the region when one is set, else the whole image.
    if (referenceArea)
        *referenceArea = handle->roi.empty() ? double(handle->width) * handle->height
                                             : double(handle->roi.area());
    const size_t n = handle->objects.size();
    if (n == 0)
        return 0;
    // The block is a separate copy made with malloc. The handle keeps no pointer to it, so it
    // stays valid after later segmentations and after fini.
    auto* block = static_cast<SegmObject*>(std::malloc(n * sizeof(SegmObject)));
    if (!block)
        return 0;
    for (size_t i = 0; i < n; ++i)
        block[i] = handle->objects[i].record;
    *objects = block;
    return int(n);
}

int ziva_segm_global(ZivaSegmHandle handle, PackedDib* image, int32_t outlineStyle,
                     int32_t withHoles, int32_t shape)
{
    return Guarded(handle, [&] {
        handle->outlineStyle = outlineStyle;
        handle->withHoles = withHoles;
        handle->shape = shape;
        // Painting again would not be enough: withHoles changes the masks and shape changes the
        // measured radii.
        Segment(handle);
        ShowOutput(handle, image);
        return 0;
    });
}

int ziva_segm_roi(ZivaSegmHandle handle, PackedDib* image, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1)
{
    if (!handle)
        return 0;
    cv::Rect roi;
    // Four zeros mean the whole image. Corners may come in either order, and the larger one is
    // exclusive: 10, 10 and 20, 30 give a region 10 wide and 20 high.
    if (x0 || y0 || x1 || y1)
        roi = cv::Rect(cv::Point(std::min(x0, x1), std::min(y0, y1)),
                       cv::Point(std::max(x0, x1), std::max(y0, y1))) &
              cv::Rect(0, 0, handle->width, handle->height);
    // A region covering the full image is stored as empty, so both ways of asking for the whole
    // image compare equal below and skip the costly run.
    if (roi.width >= handle->width && roi.height >= handle->height)
        roi = cv::Rect();
    if (roi == handle->roi)
        return 0;
    handle->roi = roi;
    const int rc = ZivaGuard([&] {
        Segment(handle);
        ShowOutput(handle, image);
        return 0;
    });
    // Here 1 means that the region changed and the objects were renewed; 0 covers an unchanged
    // region, a null handle and a failed run.
    return rc == 0 ? 1 : 0;
}
