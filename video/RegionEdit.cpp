// RegionEdit: mouse editing of the camera regions and sending them to the camera.
#include "video/RegionEdit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Finds what the mouse grips on a region, moves or resizes the region within the picture, and
// carries it to and from the camera. A hit test gives a handle number, which decides the edges a
// resize moves. Mouse steps are first turned into picture pixels, and the edited rectangle is
// mapped to camera coordinates before it is sent. SDK cameras take the four edges in one call,
// while network cameras take position and size as four separate parameters, scaled between the
// camera's size and the video size.
constexpr double MinRegionHeight = 32;
// A region within this of the picture's size in both directions covers it.
constexpr double WholeTolerance = 1.2e-7;

// Which edges a handle moves.
struct Edges {
    bool left, top, right, bottom;
};

// Handles run clockwise from 1 at the top left to 8 at the middle of the left side. A corner moves
// two edges, a side one, any other number none.
Edges EdgesOf(int32_t handle)
{
    return {handle == 1 || handle == 7 || handle == 8, handle == 1 || handle == 2 || handle == 3,
            handle == 3 || handle == 4 || handle == 5, handle == 5 || handle == 6 || handle == 7};
}

// Gives the handle on the opposite side when a drag crosses the region's other edge; 2 and 6 lie
// on the middle line and stay.
int32_t MirrorX(int32_t h)
{
    switch (h) {
    case 1:
        return 3;
    case 3:
        return 1;
    case 4:
        return 8;
    case 8:
        return 4;
    case 5:
        return 7;
    case 7:
        return 5;
    default:
        return h;
    }
}

int32_t MirrorY(int32_t h)
{
    switch (h) {
    case 1:
        return 7;
    case 7:
        return 1;
    case 2:
        return 6;
    case 6:
        return 2;
    case 3:
        return 5;
    case 5:
        return 3;
    default:
        return h;
    }
}

// a × b / c rounded to the nearest integer; c must not be 0.
int32_t MulDivRound(int64_t a, int64_t b, int64_t c)
{
    const int64_t p = a * b;
    const int64_t half = std::llabs(c) / 2;
    // Works on absolute values and puts the sign back, so halves go away from zero: 5 x 1 / 2
    // gives 3 and -5 x 1 / 2 gives -3.
    const int64_t q = ((p < 0) == (c < 0)) ? (std::llabs(p) + half) / std::llabs(c)
                                           : -((std::llabs(p) + half) / std::llabs(c));
    return int32_t(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

} // namespace

int32_t HitTestRegion(const QPointF& p, const QRectF& w, const QRectF& shownImage, bool coversWhole,
                      double half)
{
    const QPointF c = w.center();
    // The order must match the numbers EdgesOf expects, since the index plus 1 is the handle.
    const QPointF handles[8] = {
        w.topLeft(),     QPointF(c.x(), w.top()),    w.topRight(),   QPointF(w.right(), c.y()),
        w.bottomRight(), QPointF(c.x(), w.bottom()), w.bottomLeft(), QPointF(w.left(), c.y())};
    // Handles come before the inside, and where they overlap on a small region the lowest number
    // wins.
    for (int i = 0; i < 8; ++i)
        if (std::abs(p.x() - handles[i].x()) <= half && std::abs(p.y() - handles[i].y()) <= half)
            return i + 1;
    if (w.width() >= shownImage.width() && w.height() >= shownImage.height())
        return RegionHandle::None;
    if (!w.adjusted(half, half, -half, -half).contains(p))
        return RegionHandle::None;
    return coversWhole ? RegionHandle::None : RegionHandle::Inside;
}

// Compares sizes only, not the position.
bool RegionCoversWhole(const RegionRect& r, double width, double height)
{
    return std::abs((r.right - r.left) - width) <= WholeTolerance * std::max(1.0, width) &&
           std::abs((r.bottom - r.top) - height) <= WholeTolerance * std::max(1.0, height);
}

bool MoveRegionRect(double dx, double dy, RegionRect& r, double width, double height)
{
    // The range includes 0 even for a region already over an edge, so the lower bound cannot
    // exceed the upper one. With the right edge at 90 of 100, a step of 25 becomes 10.
    dx = std::clamp(dx, std::min(0.0, -double(r.left)), std::max(0.0, width - r.right));
    dy = std::clamp(dy, std::min(0.0, -double(r.top)), std::max(0.0, height - r.bottom));
    if (dx == 0 && dy == 0)
        return false;
    r = {float(r.left + dx), float(r.top + dy), float(r.right + dx), float(r.bottom + dy)};
    return true;
}

bool ResizeRegionRect(double dx, double dy, int32_t& handle, RegionRect& r, double width,
                      double height)
{
    const Edges e = EdgesOf(handle);
    const RegionRect before = r;
    double l = r.left, t = r.top, rt = r.right, b = r.bottom;
    if (e.left)
        l = std::clamp(l + dx, 0.0, width);
    if (e.right)
        rt = std::clamp(rt + dx, 0.0, width);
    if (e.top)
        t = std::clamp(t + dy, 0.0, height);
    if (e.bottom)
        b = std::clamp(b + dy, 0.0, height);
    // The dragged edge has crossed the other one. Dragging the left edge from 10 by 50 past a
    // right edge at 30 gives 30 to 60, and handle 8 becomes 4, so the next step goes on moving the
    // edge under the mouse.
    if (l > rt) {
        std::swap(l, rt);
        handle = MirrorX(handle);
    }
    if (t > b) {
        std::swap(t, b);
        handle = MirrorY(handle);
    }
    r = {float(l), float(t), float(rt), float(b)};
    return !(r == before);
}

// Here the edges cannot cross, so the handle stays: with the right edge at 100 and a minimum of
// 40, the left one stops at 60. The picture's bounds are applied last and win over the minimum.
bool ResizeRegionRectMin(double dx, double dy, int32_t handle, RegionRect& r, double width,
                         double height, double minWidth)
{
    const Edges e = EdgesOf(handle);
    const RegionRect before = r;
    double l = r.left, t = r.top, rt = r.right, b = r.bottom;
    if (e.left)
        l = std::max(0.0, std::min(l + dx, rt - minWidth));
    if (e.right)
        rt = std::min(width, std::max(rt + dx, l + minWidth));
    if (e.top)
        t = std::max(0.0, std::min(t + dy, b - MinRegionHeight));
    if (e.bottom)
        b = std::min(height, std::max(b + dy, t + MinRegionHeight));
    r = {float(l), float(t), float(rt), float(b)};
    return !(r == before);
}

QSizeF RegionBounds(const LiveVideoGeometry& g)
{
    const double w = g.roiActive ? g.roiWidth : g.videoWidth;
    const double h = g.roiActive ? g.roiHeight : g.videoHeight;
    return LiveAxesSwapped(g) ? QSizeF(h, w) : QSizeF(w, h);
}

QPointF RegionDragDelta(const QPoint& step, const LiveVideoGeometry& g)
{
    const double num = g.displayNum > 0 ? g.displayNum : 1;
    const double den = g.displayDen > 0 ? g.displayDen : 1;
    const double bin = g.bin > 0 ? g.bin : 1;
    // At zoom 1/2 and bin 2, a mouse step of 10 is 40 picture pixels.
    return QPointF(step) * (den * bin / num);
}

RegionRect RegionToCamera(const RegionRect& view, const SensorOrientation& o,
                          const LiveVideoGeometry& g)
{
    RegionRect r = MapRectToSensor(view, o, g, true);
    // The ROI's offset is in preview pixels, so it is added after the mapping, not before.
    if (g.roiActive)
        r = {r.left + float(g.roiX), r.top + float(g.roiY), r.right + float(g.roiX),
             r.bottom + float(g.roiY)};
    return r;
}

bool SendSdkRegion(int32_t region, const RegionRect& camera, void* device,
                   const CameraRegionCalls& calls)
{
    CameraRegionCalls::PutRect put = nullptr;
    if (region == CameraRegion::Exposure)
        put = calls.putExposure;
    else if (region == CameraRegion::WhiteBalance)
        put = calls.putWhiteBalance;
    else if (region == CameraRegion::BlackBalance)
        put = calls.putBlackBalance;
    // An unknown region leaves the call null too, and ends here like a missing one.
    if (!device || !put)
        return false;
    const int32_t rect[4] = {int32_t(camera.left), int32_t(camera.top), int32_t(camera.right),
                             int32_t(camera.bottom)};
    return put(device, rect) >= 0;
}

SensorOrientation ReadNetworkOrientation(void* device, const NetworkCameraCalls& calls)
{
    SensorOrientation o;
    int value = 0;
    if (device && calls.getPara && calls.getPara(device, 37, &value) >= 0)
        o.hflip = value != 0;
    // Cleared so that the first answer cannot carry over into the second flag.
    value = 0;
    if (device && calls.getPara && calls.getPara(device, 36, &value) >= 0)
        o.vflip = value != 0;
    return o;
}

RegionRect LoadNetworkWhiteBalance(void* device, const NetworkCameraCalls& calls,
                                   const LiveVideoGeometry& g)
{
    const RegionRect centre = CentreBox(float(g.videoWidth), float(g.videoHeight));
    int v[4] = {};
    if (!device || !calls.getPara)
        return centre;
    // The four parameters are x, y, width and height; if one cannot be read, the centre box
    // replaces them all.
    for (int i = 0; i < 4; ++i)
        if (calls.getPara(device, uint32_t(32 + i), &v[i]) < 0)
            return centre;
    int nw = 0, nh = 0;
    // A camera that reports no size of its own is taken as the video size (no division by 0).
    if (calls.getSize && calls.getSize(device, &nw, &nh) >= 0 && nw > 0 && nh > 0 &&
        (nw != g.videoWidth || nh != g.videoHeight)) {
        // From the camera's size to the video's: x 200 at a camera width of 1920 becomes 100 at a
        // video width of 960.
        v[0] = MulDivRound(v[0], g.videoWidth, nw);
        v[2] = MulDivRound(v[2], g.videoWidth, nw);
        v[1] = MulDivRound(v[1], g.videoHeight, nh);
        v[3] = MulDivRound(v[3], g.videoHeight, nh);
    }
    // The sums are made in 64 bits, so huge values are turned down before the plain int sums
    // below.
    if (v[0] < 0 || v[1] < 0 || v[2] <= 0 || v[3] <= 0 || int64_t(v[0]) + v[2] > g.videoWidth ||
        int64_t(v[1]) + v[3] > g.videoHeight)
        return centre;
    const RegionRect camera{float(v[0]), float(v[1]), float(v[0] + v[2]), float(v[1] + v[3])};
    return MapRectToSensor(camera, ReadNetworkOrientation(device, calls), g, false);
}

bool SendNetworkWhiteBalance(const RegionRect& camera, void* device,
                             const NetworkCameraCalls& calls, const LiveVideoGeometry& g)
{
    if (!device || !calls.putPara)
        return false;
    int v[4] = {int(camera.left), int(camera.top), int(camera.right - camera.left),
                int(camera.bottom - camera.top)};
    int nw = 0, nh = 0;
    if (calls.getCapSize && calls.getCapSize(device, &nw, &nh) >= 0 && nw > 0 && nh > 0 &&
        g.videoWidth > 0 && g.videoHeight > 0 && (nw != g.videoWidth || nh != g.videoHeight)) {
        v[0] = MulDivRound(v[0], nw, g.videoWidth);
        v[2] = MulDivRound(v[2], nw, g.videoWidth);
        v[1] = MulDivRound(v[1], nh, g.videoHeight);
        v[3] = MulDivRound(v[3], nh, g.videoHeight);
    }
    bool ok = true;
    // The call stands before "&& ok", so the remaining parameters are still sent after one fails.
    for (int i = 0; i < 4; ++i)
        ok = calls.putPara(device, uint32_t(32 + i), v[i]) >= 0 && ok;
    return ok;
}
