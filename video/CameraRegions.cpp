// CameraRegions: orientation mapping, default placement, view scaling and autofocus zones.
#include "video/CameraRegions.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the camera's measuring regions into boxes for the view, and converts between image points
// and autofocus zones. LoadSdkCameraRegions joins the parts: it reads each region, replaces one
// that RegionInside refuses with a DefaultRegionBox, takes off the ROI origin and passes the box
// through MapRectToSensor. Extents, offset and binning all come from the LiveVideoGeometry, so
// ReadSdkCameraGeometry has to refresh it before regions are loaded or drawn from the camera's
// state.
bool SwappedAxes(int32_t rotation)
{
    return rotation == 90 || rotation == 270;
}

float ExtentWidth(const LiveVideoGeometry& g)
{
    return float(g.roiActive ? g.roiWidth : g.videoWidth);
}

float ExtentHeight(const LiveVideoGeometry& g)
{
    return float(g.roiActive ? g.roiHeight : g.videoHeight);
}

// Each mirror also exchanges the two edges, so left stays below right: with w = 100, the span
// 10..30 becomes 70..90. Both extents belong to the unturned camera picture, so this works only on
// camera-side rectangles.
RegionRect Flipped(RegionRect r, const SensorOrientation& o, float w, float h)
{
    if (o.hflip)
        r = {w - r.right, r.top, w - r.left, r.bottom};
    if (o.vflip)
        r = {r.left, h - r.bottom, r.right, h - r.top};
    return r;
}

// A quarter turn each way; e is the extent of the axis counted back. The camera's turn of 90
// shows its last column as the picture's top row and its first row as the picture's left
// column; 270 the other way round. At 90 a picture rectangle goes back to the camera through
// TurnForth and a camera rectangle into the picture through TurnBack, with the camera's width
// as the extent; at 270 the two change places, with the camera's height.
RegionRect TurnForth(const RegionRect& r, float e)
{
    // With e = 100, {10, 20, 30, 60} becomes {40, 10, 80, 30}; TurnBack with the same e restores
    // it.
    return {e - r.bottom, r.left, e - r.top, r.right};
}

RegionRect TurnBack(const RegionRect& r, float e)
{
    return {r.top, e - r.right, r.bottom, e - r.left};
}

int32_t EvenDown(int32_t v)
{
    return v - (v & 1);
}

// Truncates toward zero, and leaves the value unscaled when the denominator is not positive.
int32_t Scaled(float v, int64_t num, int64_t den)
{
    if (den <= 0)
        return int32_t(v);
    return int32_t(double(v) * double(num) / double(den));
}

// The product is formed in 64 bits so that it cannot overflow before the division. 7 * 1 / 2 gives
// (7 + 1) / 2 = 4, and -7 gives -4; a zero divisor answers -1.
int32_t MulDiv(int32_t a, int32_t b, int32_t c)
{
    if (c == 0)
        return -1;
    const int64_t p = int64_t(a) * b;
    // Rounded to nearest, halves away from zero.
    const int64_t q = (p >= 0) == (c > 0) ? (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c)
                                          : -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c));
    return int32_t(q);
}

} // namespace

RegionRect MapRectToSensor(const RegionRect& in, const SensorOrientation& o,
                           const LiveVideoGeometry& g, bool toCamera)
{
    if (!o.hflip && !o.vflip && o.rotation == 0)
        return in;
    // The extents are the camera's, unturned: the video size or the ROI's.
    const float w = ExtentWidth(g), h = ExtentHeight(g);
    RegionRect r = in;
    if (!toCamera) {
        // Flips come before the turn here and after the reverse turn on the way to the camera.
        // Exchanging the steps would mirror the wrong axis at 90 and 270 degrees.
        r = Flipped(r, o, w, h);
        if (o.rotation == 90)
            r = TurnBack(r, w);
        else if (o.rotation == 180)
            r = {w - r.right, h - r.bottom, w - r.left, h - r.top};
        else if (o.rotation == 270)
            r = TurnForth(r, h);
        return r;
    }
    if (o.rotation == 90)
        r = TurnForth(r, w);
    else if (o.rotation == 180)
        r = {w - r.right, h - r.bottom, w - r.left, h - r.top};
    else if (o.rotation == 270)
        r = TurnBack(r, h);
    return Flipped(r, o, w, h);
}

RegionRect CentreBox(float width, float height)
{
    return {width * 0.4f, height * 0.4f, width * 0.6f, height * 0.6f};
}

RegionRect DefaultRegionBox(float left, float top, float width, float height)
{
    // c is the margin on each side as a share of the size, and the smaller side decides it for
    // both axes. A 100 x 400 area gets 0.2, so the box spans 20..80 by 80..320; a 640 x 480 area
    // keeps 0.4.
    float c = 0.4f;
    if (width < 64 || height < 64)
        c = 0.1f;
    else if (width < 128 || height < 128)
        c = 0.2f;
    else if (width < 256 || height < 256)
        c = 0.3f;
    const float l = left + c * width, t = top + c * height;
    return {l, t, l + (1 - 2 * c) * width, t + (1 - 2 * c) * height};
}

bool RegionInside(const RegionRect& r, const RegionRect& bounds)
{
    // Touching the bounds is allowed, but an empty or inverted rectangle is refused, so four zeros
    // from a camera count as no region.
    return r.left >= bounds.left && r.top >= bounds.top && r.right <= bounds.right &&
           r.bottom <= bounds.bottom && r.left < r.right && r.top < r.bottom;
}

QRect RegionRectInView(int32_t region, const RegionRect& r, const LiveVideoGeometry& g)
{
    const int64_t num = g.displayNum;
    // Binning shrinks the live image against the unbinned coordinates, so it joins the divisor: at
    // bin 2 and display scale 1/2, 400 lands on 100. The grey calibration region is already in
    // live-image pixels and skips it.
    const int64_t den =
        int64_t(g.displayDen) * (region == CameraRegion::GreyCalibration ? 1 : std::max(g.bin, 1));
    const int32_t l = Scaled(r.left, num, den), t = Scaled(r.top, num, den);
    const int32_t rt = Scaled(r.right, num, den), b = Scaled(r.bottom, num, den);
    // QRect's corner points are inclusive; the minus one keeps the width at rt - l.
    return QRect(QPoint(l, t), QPoint(rt - 1, b - 1));
}

QSize RoiCaptionSize(const RegionRect& roi, const LiveVideoGeometry& g)
{
    // Even coordinates, as the ROI is handed to the camera.
    auto side = [](float from, float to) {
        // The start goes down to even and the end up: 11..112 gives a = 10, b = 111 raised to 112,
        // hence a side of 102.
        int32_t a = int32_t(from);
        a -= a & 1;
        int32_t b = a + int32_t(to - from);
        b += b & 1;
        return b - a;
    };
    int32_t w = side(roi.left, roi.right), h = side(roi.top, roi.bottom);
    if (SwappedAxes(int32_t(g.rotation)))
        std::swap(w, h);
    if (g.bin > 1) {
        // 102 at bin 4 divides to 25 and is shown as 24.
        w = EvenDown(w / g.bin);
        h = EvenDown(h / g.bin);
    }
    return QSize(w, h);
}

int32_t AfZoneFromPoint(int32_t x, int32_t y, int32_t cols, int32_t rows,
                        const LiveVideoGeometry& g)
{
    if (cols <= 0 || rows <= 0)
        return -1;
    // A picture smaller than the grid still has cells of one pixel.
    const int32_t cw = std::max(1, GetLiveImageWidth(g) / cols);
    const int32_t ch = std::max(1, GetLiveImageHeight(g) / rows);
    // Pixels left over by the integer division belong to the last cell: a width of 100 in 3
    // columns has cells of 33, and x = 99 would otherwise give column 3. Points outside the
    // picture go to the nearest edge cell.
    const int32_t col = std::clamp(x / cw, 0, cols - 1);
    const int32_t row = std::clamp(y / ch, 0, rows - 1);
    return col + cols * row;
}

QRect AfZoneRect(int32_t zone, int32_t cols, int32_t rows, const LiveVideoGeometry& g)
{
    if (cols <= 0 || rows <= 0 || zone < 0 || zone >= cols * rows)
        return {};
    const int32_t cw = GetLiveImageWidth(g) / cols, ch = GetLiveImageHeight(g) / rows;
    const int32_t col = zone % cols, row = zone / cols;
    // Each edge is scaled from its cell boundary rather than from a scaled cell size, so
    // neighbouring zones round to the same line. Zone 4 of 3 columns is column 1, row 1; with
    // cells 200 wide at scale 1/2 it runs from 100 to 200.
    const int32_t l = MulDiv(col * cw, g.displayNum, g.displayDen);
    const int32_t t = MulDiv(row * ch, g.displayNum, g.displayDen);
    const int32_t r = MulDiv((col + 1) * cw, g.displayNum, g.displayDen);
    const int32_t b = MulDiv((row + 1) * ch, g.displayNum, g.displayDen);
    return QRect(QPoint(l, t), QPoint(r, b));
}

void ReadSdkCameraGeometry(void* camera, const CameraRegionCalls& calls, LiveVideoGeometry& g)
{
    uint32_t x = 0, y = 0, w = 0, h = 0;
    // A failed call or an empty ROI falls back to the whole video, so later extents are not taken
    // from a zero-sized ROI.
    if (camera && calls.getRoi && calls.getRoi(camera, &x, &y, &w, &h) >= 0 && w > 0 && h > 0)
        SetLiveRoiGeometry(g, int32_t(x), int32_t(y), int32_t(w), int32_t(h));
    else
        SetLiveRoiGeometry(g, 0, 0, g.videoWidth, g.videoHeight);
    int32_t rotation = 0, bin = 1;
    if (camera && calls.getOption) {
        if (calls.getOption(camera, CameraOptionRotate, &rotation) < 0)
            rotation = 0;
        if (calls.getOption(camera, CameraOptionBinning, &bin) < 0)
            bin = 1;
    }
    // Other angles count as unturned, and only the low four bits of the binning value are used,
    // with 0 raised to 1 because it serves as a divisor.
    g.rotation = rotation == 90 || rotation == 180 || rotation == 270 ? uint32_t(rotation) : 0;
    g.bin = std::max(1, bin & 0xF);
}

AfZoneSetup ReadSdkAfZone(void* camera, const CameraRegionCalls& calls, uint64_t modelFlags)
{
    // The defaults, no grid and zone -1, are the answer for each early exit; AfZoneFromPoint and
    // AfZoneRect then report no zone.
    AfZoneSetup out;
    constexpr uint64_t AfParamFlag = uint64_t(1) << 37, AutoFocusFlag = 0x800000;
    if (!camera || !(modelFlags & AfParamFlag) || !calls.getAfParam)
        return out;
    int32_t param[7] = {};
    if (calls.getAfParam(camera, param) < 0)
        return out;
    out.cols = param[5];
    out.rows = param[6];
    int32_t zone = 0;
    // A zone that cannot be read leaves the grid usable.
    if ((modelFlags & AutoFocusFlag) && calls.getOption &&
        calls.getOption(camera, CameraOptionAfZone, &zone) >= 0)
        out.zone = zone;
    return out;
}

SensorOrientation ReadSensorOrientation(void* camera, const CameraRegionCalls& calls)
{
    SensorOrientation o;
    if (!camera)
        return o;
    int32_t v = 0;
    if (calls.getHFlip && calls.getHFlip(camera, &v) >= 0)
        o.hflip = v != 0;
    // Cleared before each call so that the previous answer cannot leak into the next setting.
    v = 0;
    if (calls.getVFlip && calls.getVFlip(camera, &v) >= 0)
        o.vflip = v != 0;
    v = 0;
    if (calls.getOption && calls.getOption(camera, CameraOptionRotate, &v) >= 0)
        o.rotation = v;
    return o;
}

std::array<RegionRect, 4> LoadSdkCameraRegions(void* camera, const CameraRegionCalls& calls,
                                               const LiveVideoGeometry& g)
{
    std::array<RegionRect, 4> out{};
    // The bounds are in whole-sensor coordinates, ROI offset included, because the raw regions are
    // compared with them before that offset is removed.
    RegionRect bounds{0, 0, float(g.videoWidth), float(g.videoHeight)};
    uint32_t x = 0, y = 0, w = 0, h = 0;
    if (camera && calls.getRoi && calls.getRoi(camera, &x, &y, &w, &h) >= 0 && w > 0 && h > 0)
        bounds = {float(x), float(y), float(x + w), float(y + h)};
    const SensorOrientation o = ReadSensorOrientation(camera, calls);

    struct Road {
        int32_t region;
        CameraRegionCalls::GetRect get;
        CameraRegionCalls::PutRect put;
    };
    const Road roads[] = {
        {CameraRegion::WhiteBalance, calls.getWhiteBalance, calls.putWhiteBalance},
        {CameraRegion::BlackBalance, calls.getBlackBalance, calls.putBlackBalance},
        {CameraRegion::Exposure, calls.getExposure, calls.putExposure}};
    for (const Road& road : roads) {
        int32_t raw[4] = {};
        bool ok = camera && road.get && road.get(camera, raw) >= 0;
        RegionRect r{float(raw[0]), float(raw[1]), float(raw[2]), float(raw[3])};
        if (!ok || !RegionInside(r, bounds)) {
            // A region the camera keeps outside its ROI is placed anew and read back.
            r = DefaultRegionBox(bounds.left, bounds.top, bounds.right - bounds.left,
                                 bounds.bottom - bounds.top);
            const int32_t placed[4] = {int32_t(r.left), int32_t(r.top), int32_t(r.right),
                                       int32_t(r.bottom)};
            // The camera may adjust what it is given, so its own answer is preferred; if writing
            // or reading back fails, the requested box is used.
            if (camera && road.put && road.put(camera, placed) >= 0 && road.get &&
                road.get(camera, raw) >= 0)
                r = {float(raw[0]), float(raw[1]), float(raw[2]), float(raw[3])};
            else
                r = {float(placed[0]), float(placed[1]), float(placed[2]), float(placed[3])};
        }
        // MapRectToSensor mirrors and turns within the ROI's extents, so the offset must go first:
        // with the ROI at x = 200, a left edge of 460 becomes 260.
        if (g.roiActive)
            r = {r.left - float(g.roiX), r.top - float(g.roiY), r.right - float(g.roiX),
                 r.bottom - float(g.roiY)};
        // Stored by region constant, since the table's order differs from the array's.
        out[size_t(road.region)] = MapRectToSensor(r, o, g, false);
    }
    float rw = ExtentWidth(g), rh = ExtentHeight(g);
    // The ROI box is in picture orientation, where a quarter turn exchanges width and height.
    if (SwappedAxes(int32_t(g.rotation)))
        std::swap(rw, rh);
    out[CameraRegion::Roi] = {0, 0, rw, rh};
    return out;
}
