// The live stacker: registration by phase correlation onto the run's first frame (a newer anchor
// only once the scene has changed past recognition); a sum over the newest frames, additive
// (clipped) or averaged.
#include "platform/pixolan/ZivaLiveStack.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Below this peak of the phase correlation the shift found is noise, not the picture's: a
// frame of unrelated content peaks near 0.02, consecutive frames of one scene near 1.
constexpr double MinResponse = 0.1;
// Registration works on the frame shrunk to this longest side: averaging the pixels takes out
// the sensor's noise, which would otherwise flatten the correlation's peak, and keeps the
// stacker at the camera's rate.
constexpr int RegisterSide = 1024;
// Frames in a row that match the stacked picture or the newest frame but not the anchor before
// the anchor moves on. A steady scene misses now and then through noise alone, and each move
// carries the new anchor's own small error into every later frame.
constexpr int AnchorMissesToMove = 10;
// A deep-sky frame needs this many stars to be registered.
constexpr int MinStars = 3;

int64_t Stride24(int32_t width)
{
    return ((int64_t(width) * 24 + 31) / 32) * 4;
}

struct LiveStack {
    int32_t mode = ZivaLiveStack::Additive;
    int32_t type = ZivaLiveStack::Planet;
    ZivaLiveStackStatus status = nullptr;
    void* context = nullptr;
    std::atomic<bool> align{true};
    std::atomic<int32_t> number{10};

    std::mutex handLock;
    std::condition_variable handWake;
    std::vector<uint8_t> waiting; // padded rows of the newest frame, empty when none waits
    int32_t waitingWidth = 0, waitingHeight = 0;
    bool stopping = false;
    bool running = false;
    std::thread worker;

    // The thread's own state. Each frame is registered against an anchor whose own shift from
    // the run's first frame is known: the first frame itself for as long as frames still match
    // it, so the shifts of a steady scene never add up errors from frame to frame. Only a scene
    // that keeps missing it, changed past recognition (a planet turning, a field rotating),
    // moves the anchor on, to the newest frame stacked, which still matches its neighbour.
    cv::Mat anchor;          // CV_32F edges of the grey frame, shrunk for registration
    cv::Point2d anchorShift; // its shift from the run's first frame, full-frame pixels
    cv::Mat newest;          // the newest frame stacked, shrunk, and its shift
    cv::Point2d newestShift;
    int anchorMisses = 0;   // frames in a row that matched only the newest frame
    double scale = 1;       // full frame over shrunk frame
    cv::Size frameSize; // of the run's frames
    std::deque<cv::Mat> frames; // CV_32FC3, aligned, newest last
    cv::Mat sum;                // CV_32FC3 over `frames`
    std::vector<uint8_t> result;

    void loop();
    void stack(std::vector<uint8_t>& pixels, int32_t width, int32_t height);
    int32_t Register(const cv::Mat& small, const cv::Mat& grey, cv::Point2d& shift);
    cv::Mat Shrunk(const cv::Mat& grey) const;
    // The stacked picture as registration sees a frame.
    cv::Mat StackedEdges() const;
};

cv::Mat LiveStack::Shrunk(const cv::Mat& grey) const
{
    cv::Mat small;
    if (scale <= 1)
        small = grey;
    else
        cv::resize(grey, small, cv::Size(), 1 / scale, 1 / scale, cv::INTER_AREA);
    // Edges are matched, not brightness: a change of exposure or gain, or light that grows and
    // fades over a gradient, then moves nothing the correlation sees.
    cv::Mat gx, gy, edges;
    cv::Sobel(small, gx, CV_32F, 1, 0);
    cv::Sobel(small, gy, CV_32F, 0, 1);
    cv::magnitude(gx, gy, edges);
    return edges;
}

cv::Mat LiveStack::StackedEdges() const
{
    cv::Mat grey;
    cv::cvtColor(sum / double(frames.size()), grey, cv::COLOR_BGR2GRAY);
    return Shrunk(grey);
}

int CountStars(const cv::Mat& grey)
{
    // Stars: small spots well above the background's spread.
    cv::Scalar mean, deviation;
    cv::meanStdDev(grey, mean, deviation);
    cv::Mat bright = grey > mean[0] + 5 * std::max(1.0, deviation[0]);
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(bright, labels, stats, centroids, 8);
    int stars = 0;
    for (int i = 1; i < count; ++i)
        if (stats.at<int>(i, cv::CC_STAT_AREA) <= 400)
            ++stars;
    return stars;
}

// Tiles of the shrunk frames are registered one by one when they are at least this large: a
// part of the scene that moves on its own (a turning wheel, a passing satellite, a bird) then
// outvotes nobody, where it would pull the correlation of the whole frame, or wreck it.
constexpr int MinTileSide = 64;
constexpr int MaxTilesPerSide = 4;
// A tile's shift counts only above this peak, and only when it agrees with the median of the
// counted ones to within this many shrunk pixels; most of the counted tiles must agree.
constexpr double MinTileResponse = 0.3;
constexpr double TileAgreement = 1.0;
constexpr size_t MinAgreeingTiles = 3;

double Median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// The shift of small against reference from the tiles that agree; false when too few do.
bool MatchByTiles(const cv::Mat& reference, const cv::Mat& small, cv::Point2d& step)
{
    const int cols = std::min(MaxTilesPerSide, small.cols / MinTileSide);
    const int rows = std::min(MaxTilesPerSide, small.rows / MinTileSide);
    if (cols < 2 || rows < 2)
        return false;
    const cv::Size tile(small.cols / cols, small.rows / rows);
    cv::Mat window;
    cv::createHanningWindow(window, tile, CV_32F);
    std::vector<cv::Point2d> found;
    for (int ty = 0; ty < rows; ++ty)
        for (int tx = 0; tx < cols; ++tx) {
            const cv::Rect r(tx * tile.width, ty * tile.height, tile.width, tile.height);
            double response = 0;
            const cv::Point2d p = cv::phaseCorrelate(reference(r), small(r), window, &response);
            if (response >= MinTileResponse)
                found.push_back(p);
        }
    if (found.size() < MinAgreeingTiles)
        return false;
    std::vector<double> xs, ys;
    for (const cv::Point2d& p : found) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    const cv::Point2d median(Median(xs), Median(ys));
    cv::Point2d sum(0, 0);
    size_t agreeing = 0;
    for (const cv::Point2d& p : found)
        if (std::abs(p.x - median.x) <= TileAgreement &&
            std::abs(p.y - median.y) <= TileAgreement) {
            sum += p;
            ++agreeing;
        }
    if (agreeing < MinAgreeingTiles || 2 * agreeing <= found.size())
        return false;
    step = sum / double(agreeing);
    return true;
}

// The shift of small against a reference that lies at refShift, in full-frame pixels; false
// when the two do not match.
bool Match(const cv::Mat& reference, const cv::Point2d& refShift, const cv::Mat& small,
           double scale, cv::Point2d& shift)
{
    cv::Point2d step;
    if (!MatchByTiles(reference, small, step)) {
        // Frames too small for tiles, or a scene whose detail the tiles do not share out (a
        // planet in one of them): the whole frame decides.
        // Where tiles were possible, a weak whole-frame peak is the noise or the part that
        // moves on its own answering, not the scene: it asks as much as a tile does.
        const bool tileable = small.cols / MinTileSide >= 2 && small.rows / MinTileSide >= 2;
        cv::Mat window;
        cv::createHanningWindow(window, small.size(), CV_32F);
        double response = 0;
        step = cv::phaseCorrelate(reference, small, window, &response);
        if (response < (tileable ? MinTileResponse : MinResponse))
            return false;
    }
    shift = refShift + step * scale;
    return true;
}

int32_t LiveStack::Register(const cv::Mat& small, const cv::Mat& grey, cv::Point2d& shift)
{
    shift = {0, 0};
    if (!align.load() || anchor.empty())
        return ZivaLiveStack::Normal;
    if (type == ZivaLiveStack::DeepSky && CountStars(grey) < MinStars)
        return ZivaLiveStack::NoStars;
    // A frame without a single edge (an even field: a flat, a covered lens) looks the same
    // wherever it lies; it stacks where it is.
    if (cv::countNonZero(small) == 0)
        return ZivaLiveStack::Normal;
    if (Match(anchor, anchorShift, small, scale, shift)) {
        anchorMisses = 0;
        return ZivaLiveStack::Normal;
    }
    // A frame that misses the anchor (for a moment: a passing object, a gust) is placed by the
    // stacked picture, which lies where the run's first frame lies and follows the scene as it
    // changes; a scene that keeps missing the anchor makes the stacked picture the new anchor,
    // so no frame's own error is carried over. Only a scene that has outrun the stack too is
    // placed through the newest frame stacked, which still matches its neighbour.
    if (!frames.empty()) {
        const cv::Mat stacked = StackedEdges();
        if (Match(stacked, {0, 0}, small, scale, shift)) {
            if (++anchorMisses >= AnchorMissesToMove) {
                anchor = stacked;
                anchorShift = {0, 0};
                anchorMisses = 0;
            }
            return ZivaLiveStack::Normal;
        }
    }
    if (!newest.empty() && Match(newest, newestShift, small, scale, shift)) {
        if (++anchorMisses >= AnchorMissesToMove) {
            anchor = newest;
            anchorShift = newestShift;
            anchorMisses = 0;
        }
        return ZivaLiveStack::Normal;
    }
    return type == ZivaLiveStack::DeepSky ? ZivaLiveStack::NoMatches
                                          : ZivaLiveStack::ValidationFailed;
}

void LiveStack::stack(std::vector<uint8_t>& pixels, int32_t width, int32_t height)
{
    const int64_t stride = Stride24(width);
    const cv::Mat view(height, width, CV_8UC3, pixels.data(), size_t(stride));
    cv::Mat colour, grey;
    view.convertTo(colour, CV_32FC3);
    cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
    if (!anchor.empty() && frameSize != grey.size()) {
        // Another frame size: the stack starts afresh.
        anchor.release();
        newest.release();
        anchorMisses = 0;
        frames.clear();
        sum.release();
    }
    const bool firstOfRun = anchor.empty();
    if (firstOfRun) {
        frameSize = grey.size();
        scale = std::max(1.0, double(std::max(grey.cols, grey.rows)) / RegisterSide);
    }
    const cv::Mat small = Shrunk(grey);
    cv::Point2d shift;
    const int32_t code = Register(small, grey, shift);
    if (code != ZivaLiveStack::Normal) {
        // The frame is left out; the next one is matched against the same neighbour.
        status(context, pixels.data(), width, height, code, nullptr);
        return;
    }
    if (firstOfRun) {
        anchor = small;
        anchorShift = {0, 0};
        anchorMisses = 0;
    }
    newest = small;
    newestShift = shift;
    if (shift.x != 0 || shift.y != 0) {
        // Move the frame back onto the reference.
        const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, -shift.x, 0, 1, -shift.y);
        cv::warpAffine(colour, colour, move, colour.size(), cv::INTER_LINEAR,
                       cv::BORDER_REPLICATE);
    }
    if (sum.empty())
        sum = cv::Mat::zeros(colour.size(), CV_32FC3);
    sum += colour;
    frames.push_back(colour);
    const size_t keep = size_t(std::clamp(number.load(), 1, 99));
    while (frames.size() > keep) {
        sum -= frames.front();
        frames.pop_front();
    }
    cv::Mat out;
    if (mode == ZivaLiveStack::Average)
        out = sum / double(frames.size());
    else
        out = sum;
    result.assign(size_t(stride) * size_t(height), 0);
    cv::Mat target(height, width, CV_8UC3, result.data(), size_t(stride));
    out.convertTo(target, CV_8UC3); // saturating: an additive stack clips at white
    status(context, pixels.data(), width, height, ZivaLiveStack::Normal, result.data());
}

void LiveStack::loop()
{
    std::vector<uint8_t> pixels;
    for (;;) {
        int32_t width = 0, height = 0;
        {
            std::unique_lock lock(handLock);
            handWake.wait(lock, [this] { return stopping || !waiting.empty(); });
            if (stopping)
                return;
            pixels.swap(waiting);
            waiting.clear();
            width = waitingWidth;
            height = waitingHeight;
        }
        try {
            stack(pixels, width, height);
        } catch (const std::exception&) {
            // A frame OpenCV cannot take (no memory) is told as one that failed.
            status(context, pixels.data(), width, height, ZivaLiveStack::ValidationFailed,
                   nullptr);
        }
    }
}

LiveStack* Of(void* stacker)
{
    return static_cast<LiveStack*>(stacker);
}

} // namespace

void* ziva_livestack_new(int32_t mode, int32_t type, ZivaLiveStackStatus status, void* context)
{
    auto* s = new (std::nothrow) LiveStack;
    if (!s)
        return nullptr;
    s->mode = mode == ZivaLiveStack::Average ? ZivaLiveStack::Average : ZivaLiveStack::Additive;
    s->type = type == ZivaLiveStack::DeepSky ? ZivaLiveStack::DeepSky : ZivaLiveStack::Planet;
    s->status = status;
    s->context = context;
    return s;
}

void ziva_livestack_setalign(void* stacker, int32_t align)
{
    if (stacker)
        Of(stacker)->align = align != 0;
}

void ziva_livestack_setnum(void* stacker, int32_t number)
{
    if (stacker)
        Of(stacker)->number = std::clamp(number, 1, 99);
}

int32_t ziva_livestack_start(void* stacker)
{
    LiveStack* s = Of(stacker);
    if (!s || !s->status)
        return -1;
    std::lock_guard lock(s->handLock);
    if (s->running)
        return 0;
    s->stopping = false;
    s->waiting.clear();
    s->running = true;
    s->worker = std::thread([s] { s->loop(); });
    return 0;
}

void ziva_livestack_add(void* stacker, const void* pixels, int32_t width, int32_t height)
{
    LiveStack* s = Of(stacker);
    if (!s || !pixels || width <= 0 || height <= 0)
        return;
    const size_t bytes = size_t(Stride24(width)) * size_t(height);
    {
        std::lock_guard lock(s->handLock);
        if (!s->running || s->stopping)
            return;
        s->waiting.resize(bytes);
        std::memcpy(s->waiting.data(), pixels, bytes);
        s->waitingWidth = width;
        s->waitingHeight = height;
    }
    s->handWake.notify_one();
}

void ziva_livestack_stop(void* stacker)
{
    LiveStack* s = Of(stacker);
    if (!s)
        return;
    {
        std::lock_guard lock(s->handLock);
        if (!s->running)
            return;
        s->stopping = true;
    }
    s->handWake.notify_one();
    if (s->worker.joinable())
        s->worker.join();
    std::lock_guard lock(s->handLock);
    s->running = false;
    s->waiting.clear();
}

void ziva_livestack_delete(void* stacker)
{
    LiveStack* s = Of(stacker);
    if (!s)
        return;
    ziva_livestack_stop(s);
    delete s;
}
