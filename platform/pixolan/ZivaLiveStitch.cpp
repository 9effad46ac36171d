// The live stitcher: each frame is placed by phase correlation against a key frame (one placed
// earlier, kept while the two overlap widely), checked by the normalised correlation of their
// overlap, refined to a fraction of a pixel on larger pictures, and pasted onto a canvas that
// grows when a frame leaves it. A frame that matches nothing is looked for on the whole canvas.
#include "platform/pixolan/ZivaLiveStitch.h"

#include "platform/pixolan/FrameHandOver.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

namespace {

// Largest canvas the stitcher builds (its pixels, and a copy of the same size for the result).
constexpr int64_t MaxCanvasPixels = int64_t(160) << 20;
constexpr int32_t MaxCanvasSide = 32000;
// Frames are matched at this longer side at most: the shift is found with sub-pixel accuracy,
// so a smaller picture keeps the camera's rate without losing the placement.
constexpr int32_t MatchSide = 480;
// The placement is refined at this longer side at most: a match pixel is several frame pixels
// of a large camera, and a key is only as good as the place it was given.
constexpr int32_t FineSide = 960;
// The refinement cuts the overlap into this many patches a side; a patch counts on an axis when
// it fits this well and the fit falls away by this much a pixel to either side; at least this
// many must count on each axis.
constexpr int32_t RefineGrid = 5;
constexpr double PatchMatch = 0.8;
constexpr double PatchBend = 0.01;
constexpr size_t MinRefinePatches = 3;
// How many match pixels each way the refinement looks around the match.
constexpr int32_t RefineReach = 4;
// Overlap correlation of a good match, and of one still placed but shown as weak.
constexpr double GoodMatch = 0.80;
constexpr double WeakMatch = 0.70;
// Frames without a match before the stitcher counts itself lost.
constexpr int32_t LostAfter = 12;
// A frame becomes the new key once it lies this part of its side away from the key (or matches
// it only weakly). Measuring every frame against the one before it would add up the error of
// every step: a stage that creeps by less than a match pixel a frame would not be followed at
// all.
constexpr double KeyTravel = 0.25;

struct LiveStitch {
    int32_t flag = 0;
    int32_t w = 0, h = 0;
    int32_t background = 0;
    PixolanStitchData data = nullptr;
    PixolanStitchStatus status = nullptr;
    void* context = nullptr;

    FrameHandOver hand; // top-down BGR frames

    // The canvas, read by readdata and stop under its own lock.
    mutable std::mutex canvasLock;
    cv::Mat canvas;  // top-down BGR
    cv::Mat covered; // CV_8U, non-zero where a frame was pasted

    // Placement, touched by the thread only.
    double scale = 1.0;     // match pictures to frames
    double fineScale = 1.0; // refinement pictures to frames
    cv::Mat hann;
    cv::Mat keyGrey;     // the key frame at match size, CV_32F
    cv::Mat keyFine;     // and its refinement picture, CV_8U
    cv::Point2d keyAt;   // the key's top-left on the canvas, before rounding
    cv::Mat lastGrey;    // the same of the last placed frame
    cv::Mat lastFine;
    cv::Point2d lastAt;
    cv::Point pos{0, 0}; // top-left of the last placed frame on the canvas (rows top-down)
    bool anyPlaced = false;
    int32_t misses = 0;
    int32_t placedCount = 0;
    int32_t state = 0;

    void loop();
    bool place(const cv::Mat& frame);
    void report(int32_t newState, float fraction, bool changed, bool resized);
    bool grow(const cv::Rect& wanted, bool& tooLarge);
    cv::Mat MatchGrey(const cv::Mat& frame) const;
    cv::Mat FinePicture(const cv::Mat& frame) const;
    bool FindOnCanvas(const cv::Mat& frame, cv::Point& found, double& quality) const;
};

void FillBackground(cv::Mat& area, int32_t background)
{
    if (background == 1) {
        area.setTo(cv::Scalar::all(255));
        return;
    }
    if (background == 2) {
        area.setTo(cv::Scalar::all(0));
        return;
    }
    // A checker of 16-pixel squares in two greys, so the uncovered part reads as empty: two
    // rows of squares are drawn once and repeated down the area.
    cv::Mat band(std::min(32, area.rows), area.cols, CV_8UC3);
    for (int y = 0; y < band.rows; ++y) {
        auto* row = band.ptr<cv::Vec3b>(y);
        for (int x = 0; x < band.cols; ++x) {
            const uint8_t v = ((x / 16 + y / 16) & 1) ? 204 : 153;
            row[x] = cv::Vec3b(v, v, v);
        }
    }
    for (int y = 0; y < area.rows; y += band.rows) {
        const int rows = std::min(band.rows, area.rows - y);
        band.rowRange(0, rows).copyTo(area.rowRange(y, y + rows));
    }
}

// The correlation of two equal-sized pictures (1 for a perfect match, 0 when flat).
double Correlation(const cv::Mat& a, const cv::Mat& b)
{
    if (a.empty() || a.size() != b.size() || a.cols < 8 || a.rows < 8)
        return 0;
    // A flat picture correlates with nothing.
    cv::Scalar mean, spreadA, spreadB;
    cv::meanStdDev(a, mean, spreadA);
    cv::meanStdDev(b, mean, spreadB);
    if (spreadA[0] < 1e-3 || spreadB[0] < 1e-3)
        return 0;
    cv::Mat result;
    cv::matchTemplate(a, b, result, cv::TM_CCOEFF_NORMED);
    const double r = result.at<float>(0, 0);
    return std::isfinite(r) ? r : 0;
}

// Where a parabola through three samples around a peak has its top, -0.5..0.5 from the middle.
double ParabolaTop(double before, double at, double after)
{
    const double bend = before - 2.0 * at + after;
    return bend < 0 ? std::clamp(0.5 * (before - after) / bend, -0.5, 0.5) : 0.0;
}

// The offset of the new picture within the last one (new(x) = last(x + offset)) by phase
// correlation, to a fraction of a pixel of the match pictures, and the correlation of their
// overlap there (0 when too small or flat).
double MatchShift(const cv::Mat& last, const cv::Mat& next, const cv::Mat& window,
                  cv::Point2d& exact)
{
    // phaseCorrelate applies the window in place when the sizes need no padding: it gets
    // copies.
    cv::Point2d shift = cv::phaseCorrelate(last.clone(), next.clone(), window);
    if (!std::isfinite(shift.x) || !std::isfinite(shift.y)) // a flat picture
        return 0;
    // The overlap correlation at a whole-pixel offset; NaN when the overlap is too small.
    const auto overlap = [&](cv::Point offset) {
        const cv::Rect inLast = cv::Rect(offset, next.size()) & cv::Rect(cv::Point(), last.size());
        if (inLast.width < next.cols / 8 || inLast.height < next.rows / 8)
            return std::numeric_limits<double>::quiet_NaN();
        return Correlation(last(inLast), next(inLast - offset));
    };
    // The peak's sub-pixel estimate leans towards whole pixels unevenly; the whole-pixel
    // offset with the best overlap correlation next to it is the one kept ...
    const cv::Point rounded(int(std::lround(-shift.x)), int(std::lround(-shift.y)));
    double around[3][3];
    double best = 0;
    cv::Point at;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const double q = overlap(rounded + cv::Point(dx, dy));
            around[dy + 1][dx + 1] = q;
            if (q > best) {
                best = q;
                at = rounded + cv::Point(dx, dy);
            }
        }
    if (best <= 0)
        return 0;
    // ... and the correlation's top between it and its neighbours gives the fraction.
    const auto near = [&](cv::Point offset) {
        const cv::Point i = offset - rounded + cv::Point(1, 1);
        return i.x >= 0 && i.x <= 2 && i.y >= 0 && i.y <= 2 ? around[i.y][i.x] : overlap(offset);
    };
    exact = cv::Point2d(at);
    const double left = near(at - cv::Point(1, 0)), right = near(at + cv::Point(1, 0));
    if (std::isfinite(left) && std::isfinite(right))
        exact.x += ParabolaTop(left, best, right);
    const double up = near(at - cv::Point(0, 1)), down = near(at + cv::Point(0, 1));
    if (std::isfinite(up) && std::isfinite(down))
        exact.y += ParabolaTop(up, best, down);
    return best;
}

// Where the template fits best in the area around its own place (radius pixels each way), to a
// fraction of a pixel, per axis: nothing along an axis on which the fit does not fall away
// clearly (a band fits anywhere along itself), nor when the top lies at the area's edge.
struct PatchFit {
    std::optional<double> x, y; // offset from the middle of the area
};

PatchFit FitPatch(const cv::Mat& area, const cv::Mat& patch)
{
    PatchFit fit;
    cv::Mat result;
    cv::matchTemplate(area, patch, result, cv::TM_CCOEFF_NORMED);
    cv::patchNaNs(result, -1);
    cv::Point top;
    double best = 0;
    cv::minMaxLoc(result, nullptr, &best, nullptr, &top);
    if (best < PatchMatch || top.x < 1 || top.y < 1 || top.x > result.cols - 2 ||
        top.y > result.rows - 2)
        return fit;
    const auto at = [&](int x, int y) { return double(result.at<float>(y, x)); };
    const double left = at(top.x - 1, top.y), right = at(top.x + 1, top.y);
    const double up = at(top.x, top.y - 1), down = at(top.x, top.y + 1);
    if (left + right - 2 * best < -PatchBend)
        fit.x = top.x - (result.cols - 1) / 2 + ParabolaTop(left, best, right);
    if (up + down - 2 * best < -PatchBend)
        fit.y = top.y - (result.rows - 1) / 2 + ParabolaTop(up, best, down);
    return fit;
}

double MiddleOf(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The offset of next within key (next(x) = key(x + offset)) refined from a rough one: patches of
// the part of next that lies in the key at every offset within radius pixels of the rough one
// are each looked for there, and the middle of their offsets is taken on each axis, so that a
// part of the scene that moves on its own (a turning wheel, a swimming cell) pulls nothing.
// False when too few patches fix an axis.
bool RefineShift(const cv::Mat& key, const cv::Mat& next, cv::Point2d rough, int32_t radius,
                 cv::Point2d& exact)
{
    const cv::Point coarse(int(std::lround(rough.x)), int(std::lround(rough.y)));
    cv::Rect part =
        (cv::Rect(cv::Point(), key.size()) - coarse) & cv::Rect(cv::Point(), next.size());
    part.x += radius;
    part.y += radius;
    part.width -= 2 * radius;
    part.height -= 2 * radius;
    if (part.width < next.cols / 8 || part.height < next.rows / 8)
        return false;
    const cv::Size side(part.width / RefineGrid, part.height / RefineGrid);
    if (side.width < 8 || side.height < 8)
        return false;
    std::vector<double> xs, ys;
    for (int gy = 0; gy < RefineGrid; ++gy)
        for (int gx = 0; gx < RefineGrid; ++gx) {
            const cv::Rect patch(part.x + gx * side.width, part.y + gy * side.height, side.width,
                                 side.height);
            const cv::Rect area(patch.tl() + coarse - cv::Point(radius, radius),
                                side + cv::Size(2 * radius, 2 * radius));
            const PatchFit fit = FitPatch(key(area), next(patch));
            if (fit.x)
                xs.push_back(*fit.x);
            if (fit.y)
                ys.push_back(*fit.y);
        }
    if (xs.size() < MinRefinePatches || ys.size() < MinRefinePatches)
        return false;
    exact = cv::Point2d(coarse) + cv::Point2d(MiddleOf(xs), MiddleOf(ys));
    return true;
}

// The grey of a frame shrunk by factor (at most 1), CV_8U.
cv::Mat ShrunkGrey(const cv::Mat& frame, double factor)
{
    cv::Mat grey, small;
    cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
    if (factor >= 1.0)
        return grey;
    cv::resize(grey, small, cv::Size(), factor, factor, cv::INTER_AREA);
    return small;
}

// The refinement picture: the grey at the refinement size, softened a little, so that the
// correlation's top is round enough to be placed between pixels.
cv::Mat LiveStitch::FinePicture(const cv::Mat& frame) const
{
    cv::Mat soft;
    cv::GaussianBlur(ShrunkGrey(frame, fineScale), soft, cv::Size(5, 5), 1.0);
    return soft;
}

cv::Mat LiveStitch::MatchGrey(const cv::Mat& frame) const
{
    const cv::Mat small = ShrunkGrey(frame, scale);
    cv::Mat f;
    small.convertTo(f, CV_32F, 1.0 / 255.0);
    if (!flag)
        cv::GaussianBlur(f, f, cv::Size(3, 3), 0); // noisy sensors: the noise must not match
    return f;
}

// Looks for the frame on the covered part of the canvas at a coarse scale; the top-left of
// the best place and its correlation.
bool LiveStitch::FindOnCanvas(const cv::Mat& frame, cv::Point& found, double& quality) const
{
    cv::Mat canvasCopy, coveredCopy;
    {
        std::lock_guard guard(canvasLock);
        const cv::Rect box = cv::boundingRect(covered);
        if (box.width < w || box.height < h)
            return false;
        canvasCopy = canvas(box).clone();
        found = box.tl();
    }
    const double coarse = std::min(1.0, 96.0 / std::max(w, h));
    cv::Mat a, b;
    cv::cvtColor(canvasCopy, a, cv::COLOR_BGR2GRAY);
    cv::cvtColor(frame, b, cv::COLOR_BGR2GRAY);
    cv::Scalar mean, spread;
    cv::meanStdDev(b, mean, spread);
    if (spread[0] < 1.0) // a flat frame fits anywhere
        return false;
    cv::resize(a, a, cv::Size(), coarse, coarse, cv::INTER_AREA);
    cv::resize(b, b, cv::Size(), coarse, coarse, cv::INTER_AREA);
    if (b.cols > a.cols || b.rows > a.rows || b.cols < 8 || b.rows < 8)
        return false;
    cv::Mat result;
    cv::matchTemplate(a, b, result, cv::TM_CCOEFF_NORMED);
    double best = 0;
    cv::Point at;
    cv::minMaxLoc(result, nullptr, &best, nullptr, &at);
    found += cv::Point(int(std::lround(at.x / coarse)), int(std::lround(at.y / coarse)));
    quality = best;
    if (!std::isfinite(best))
        return false;
    // The coarse place is refined against the canvas there at the match scale.
    const cv::Rect place = cv::Rect(found, cv::Size(w, h)) & cv::Rect(cv::Point(), canvas.size());
    if (place.size() != cv::Size(w, h))
        return true;
    cv::Mat there;
    {
        std::lock_guard guard(canvasLock);
        there = canvas(place).clone();
    }
    cv::Point2d offset;
    const double refined = MatchShift(MatchGrey(there), MatchGrey(frame), hann, offset);
    if (refined >= quality) {
        found += cv::Point(int(std::lround(offset.x / scale)), int(std::lround(offset.y / scale)));
        quality = refined;
    }
    return true;
}

void LiveStitch::report(int32_t newState, float fraction, bool changed, bool resized)
{
    state = newState;
    if (!data)
        return;
    int32_t cw = 0, ch = 0;
    {
        std::lock_guard guard(canvasLock);
        cw = canvas.cols;
        ch = canvas.rows;
    }
    // The frame's lower-left corner, y counted from the canvas bottom.
    const int32_t x = pos.x;
    const int32_t y = ch - pos.y - h;
    data(context, w, h, cw, ch, placedCount, 0, 0, x, y, newState, std::clamp(fraction, 0.0f, 1.0f),
         changed ? 1 : 0, resized ? 1 : 0);
}

// Grows the canvas so that the rectangle fits, with a margin of a frame on the side that grew;
// positions move with the old content. False when the canvas may not grow that far.
bool LiveStitch::grow(const cv::Rect& wanted, bool& tooLarge)
{
    tooLarge = false;
    std::lock_guard guard(canvasLock);
    const int left = wanted.x < 0 ? -wanted.x + w : 0;
    const int top = wanted.y < 0 ? -wanted.y + h : 0;
    const int right = wanted.br().x > canvas.cols ? wanted.br().x - canvas.cols + w : 0;
    const int bottom = wanted.br().y > canvas.rows ? wanted.br().y - canvas.rows + h : 0;
    const int64_t nw = int64_t(canvas.cols) + left + right;
    const int64_t nh = int64_t(canvas.rows) + top + bottom;
    if (nw > MaxCanvasSide || nh > MaxCanvasSide || nw * nh > MaxCanvasPixels) {
        tooLarge = true;
        return false;
    }
    cv::Mat bigger(int(nh), int(nw), CV_8UC3);
    FillBackground(bigger, background);
    cv::Mat biggerCovered(int(nh), int(nw), CV_8U, cv::Scalar(0));
    canvas.copyTo(bigger(cv::Rect(left, top, canvas.cols, canvas.rows)));
    covered.copyTo(biggerCovered(cv::Rect(left, top, covered.cols, covered.rows)));
    canvas = std::move(bigger);
    covered = std::move(biggerCovered);
    pos += cv::Point(left, top);
    keyAt += cv::Point2d(left, top);
    lastAt += cv::Point2d(left, top);
    return true;
}

// Places one frame; false when the stitcher must end (the status callback was told why).
bool LiveStitch::place(const cv::Mat& frame)
{
    const cv::Mat grey = MatchGrey(frame);
    const cv::Mat fine = FinePicture(frame);
    cv::Point at = pos;
    cv::Point2d exactAt(pos);
    int32_t newState = StitchState::Placed;
    double quality = 1.0;
    bool newKey = true;
    if (anyPlaced) {
        // The windowed correlation is the surer one for small moves; a large move leaves
        // little overlap inside the window, so that case is tried without it as well.
        const auto measure = [&](const cv::Mat& earlier, cv::Point2d& offset) {
            double q = MatchShift(earlier, grey, hann, offset);
            if (q < GoodMatch) {
                cv::Point2d plain;
                const double plainQuality = MatchShift(earlier, grey, cv::Mat(), plain);
                if (plainQuality > q) {
                    q = plainQuality;
                    offset = plain;
                }
            }
            offset *= 1.0 / scale;
            return q;
        };
        cv::Point2d offset;
        quality = measure(keyGrey, offset);
        cv::Point2d from = keyAt;
        const cv::Mat* fromFine = &keyFine;
        // A quick move may have left the key behind while the last frame still overlaps.
        if (quality < GoodMatch && placedCount > 1 && lastAt != keyAt) {
            cv::Point2d fromLast;
            const double lastQuality = measure(lastGrey, fromLast);
            if (lastQuality > quality) {
                quality = lastQuality;
                offset = fromLast;
                from = lastAt;
                fromFine = &lastFine;
            }
        }
        if (quality >= WeakMatch) {
            // A match pixel is several of the frame's: the offset is taken to a fraction of a
            // frame pixel on the larger pictures, within the match's own error (a part of the
            // scene that moves on its own pulls the whole-frame match by a few match pixels).
            cv::Point2d refined;
            if (RefineShift(*fromFine, fine, offset * fineScale,
                            RefineReach * int32_t(std::ceil(fineScale / scale)) + 2, refined))
                offset = refined * (1.0 / fineScale);
            exactAt = from + offset;
            at = cv::Point(int(std::lround(exactAt.x)), int(std::lround(exactAt.y)));
            newState = quality >= GoodMatch ? StitchState::Placed : StitchState::Weak;
            // The key stays while the two overlap widely and match well.
            newKey = quality < GoodMatch || from != keyAt || std::abs(offset.x) > KeyTravel * w ||
                     std::abs(offset.y) > KeyTravel * h;
        } else {
            // Lost the neighbour: perhaps the frame shows a part already on the canvas.
            cv::Point found;
            double foundQuality = 0;
            if (FindOnCanvas(frame, found, foundQuality) && foundQuality >= GoodMatch) {
                at = found;
                exactAt = cv::Point2d(found);
                quality = foundQuality;
                newState = StitchState::Weak;
            } else {
                ++misses;
                report(misses >= LostAfter ? StitchState::Lost : StitchState::Searching,
                       float(std::max(quality, 0.0)), false, false);
                return true;
            }
        }
    } else {
        std::lock_guard guard(canvasLock);
        at = cv::Point((canvas.cols - w) / 2, (canvas.rows - h) / 2);
        exactAt = cv::Point2d(at);
    }

    bool resized = false;
    cv::Rect target(at, frame.size());
    bool inside = false;
    {
        std::lock_guard guard(canvasLock);
        inside = (target & cv::Rect(0, 0, canvas.cols, canvas.rows)) == target;
    }
    if (!inside) {
        if (status)
            status(context, StitchStatus::Expanding);
        pos = at; // grow moves it with the content
        bool tooLarge = false;
        if (!grow(target, tooLarge)) {
            if (status)
                status(context, tooLarge ? StitchStatus::TooLarge : StitchStatus::Failed);
            return false;
        }
        exactAt += cv::Point2d(pos - at);
        at = pos;
        target = cv::Rect(at, frame.size());
        resized = true;
        if (status)
            status(context, 0);
    }
    {
        std::lock_guard guard(canvasLock);
        frame.copyTo(canvas(target));
        covered(target).setTo(255);
    }
    pos = at;
    if (newKey) {
        keyGrey = grey;
        keyFine = fine;
        keyAt = exactAt;
    }
    lastGrey = grey;
    lastFine = fine;
    lastAt = exactAt;
    anyPlaced = true;
    misses = 0;
    ++placedCount;
    report(newState, float(std::max(quality, 0.0)), true, resized);
    return true;
}

void LiveStitch::loop()
{
    for (;;) {
        const cv::Mat frame = hand.Take();
        if (frame.empty())
            return;
        try {
            if (!place(frame))
                return;
        } catch (const std::bad_alloc&) {
            if (status)
                status(context, StitchStatus::NoMemory);
            return;
        } catch (const cv::Exception& e) {
            if (status)
                status(context,
                       e.code == cv::Error::StsNoMem ? StitchStatus::NoMemory : StitchStatus::Failed);
            return;
        }
    }
}

} // namespace

void* pixolan_stitch_new(int32_t flag, int32_t w, int32_t h, int32_t background,
                         PixolanStitchData data, PixolanStitchStatus status, void* context)
{
    if (w < 16 || h < 16 || int64_t(w) * 4 > MaxCanvasSide || int64_t(h) * 4 > MaxCanvasSide)
        return nullptr;
    auto* s = new (std::nothrow) LiveStitch;
    if (!s)
        return nullptr;
    try {
        s->flag = flag;
        s->w = w;
        s->h = h;
        s->background = std::clamp(background, 0, 2);
        s->data = data;
        s->status = status;
        s->context = context;
        s->scale = std::min(1.0, double(MatchSide) / std::max(w, h));
        s->fineScale = std::min(1.0, double(FineSide) / std::max(w, h));
        const cv::Size match(std::max(1, int(std::lround(w * s->scale))),
                             std::max(1, int(std::lround(h * s->scale))));
        cv::createHanningWindow(s->hann, match, CV_32F);
        // The canvas starts at four frames each way, the first frame in its middle.
        s->canvas.create(4 * h, 4 * w, CV_8UC3);
        FillBackground(s->canvas, s->background);
        s->covered = cv::Mat(4 * h, 4 * w, CV_8U, cv::Scalar(0));
        s->pos = cv::Point((s->canvas.cols - w) / 2, (s->canvas.rows - h) / 2);
    } catch (...) {
        delete s;
        return nullptr;
    }
    return s;
}

int32_t pixolan_stitch_start(void* object)
{
    auto* s = static_cast<LiveStitch*>(object);
    if (!s)
        return -1;
    // A stitch that was stopped has given its canvas away: it does not start again.
    s->hand.Start([s] { s->loop(); }, false);
    return 0;
}

void pixolan_stitch_feed(void* object, const void* data, int32_t width, int32_t height,
                         int32_t bitCount, int32_t flags)
{
    auto* s = static_cast<LiveStitch*>(object);
    if (!s || !data || (bitCount != 24 && bitCount != 32) || width != s->w || height != s->h)
        return;
    s->hand.Offer(TopDownBgr(data, width, height, bitCount, flags));
}

int32_t pixolan_stitch_readdata(void* object, void* pixels, int32_t width, int32_t height,
                                int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    auto* s = static_cast<LiveStitch*>(object);
    if (!s || !pixels || width <= 0 || height <= 0 || sw <= 0 || sh <= 0)
        return -1;
    const size_t stride = (size_t(width) * 24 + 31) / 32 * 4;
    cv::Mat out(height, width, CV_8UC3, cv::Scalar::all(0));
    {
        std::lock_guard guard(s->canvasLock);
        // The rectangle in top-down rows, and the part of it on the canvas.
        const cv::Rect asked(sx, s->canvas.rows - sy - sh, sw, sh);
        const cv::Rect part = asked & cv::Rect(0, 0, s->canvas.cols, s->canvas.rows);
        if (!part.empty()) {
            const double fx = double(width) / sw, fy = double(height) / sh;
            const cv::Rect dest(int(std::lround((part.x - asked.x) * fx)),
                                int(std::lround((part.y - asked.y) * fy)),
                                int(std::lround(part.width * fx)), int(std::lround(part.height * fy)));
            const cv::Rect clipped = dest & cv::Rect(0, 0, width, height);
            if (!clipped.empty()) {
                // Area averaging for moderate reductions; far out the view only needs a
                // quick sample of a large canvas part, read again for every change.
                const int inter = fx >= 1.0 && fy >= 1.0 ? cv::INTER_NEAREST
                                  : fx >= 0.5 && fy >= 0.5 ? cv::INTER_AREA
                                                          : cv::INTER_LINEAR;
                cv::resize(s->canvas(part), out(clipped), clipped.size(), 0, 0, inter);
            }
        }
    }
    auto* rows = static_cast<uint8_t*>(pixels);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = rows + size_t(y) * stride;
        std::memcpy(row, out.ptr(height - 1 - y), size_t(width) * 3);
        std::memset(row + size_t(width) * 3, 0, stride - size_t(width) * 3);
    }
    return 0;
}

PackedDib* pixolan_stitch_stop(void* object, int32_t keepResult, int32_t autoCrop)
{
    auto* s = static_cast<LiveStitch*>(object);
    if (!s)
        return nullptr;
    s->hand.Stop();
    if (!keepResult)
        return nullptr;
    std::lock_guard guard(s->canvasLock);
    const cv::Rect box = autoCrop ? cv::boundingRect(s->covered)
                                  : cv::Rect(0, 0, s->canvas.cols, s->canvas.rows);
    if (box.empty() || cv::countNonZero(s->covered) == 0)
        return nullptr;
    PackedDibPtr dib = AllocateDib(box.width, box.height, 24);
    if (!dib)
        return nullptr;
    const cv::Mat part = s->canvas(box);
    for (int y = 0; y < box.height; ++y)
        std::memcpy(DibStoredRow(dib.get(), box.height - 1 - y), part.ptr(y), size_t(box.width) * 3);
    return dib.release();
}

void pixolan_stitch_delete(void* object)
{
    auto* s = static_cast<LiveStitch*>(object);
    if (!s)
        return;
    pixolan_stitch_stop(s, 0, 0);
    delete s;
}
