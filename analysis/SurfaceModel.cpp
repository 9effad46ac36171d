// The surface plot's model.
#include "analysis/SurfaceModel.h"

#include "imageops/DibAccess.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Turns a 24-bit image into the heights, colours and normals of a 3D plot, and holds the
// arithmetic of its view, shading and rulers. ComputeSurfaceStats supplies the largest luminance
// for ResetSurfaceState and the byte range for SurfaceHeightScale. SampleSurface then fixes the
// grid, and the normal functions walk its x and r lists in the same order, rows outside and
// columns inside, so one index serves heights, colours and normals. They read heights from the
// image again, so they need the very image the grid was sampled from, not null.
Vec3 Normalise(Vec3 v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (len <= 0)
        return v;
    return {v.x / len, v.y / len, v.z / len};
}

namespace {

float Dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

const uint8_t* Pixel(const PackedDib* dib, int32_t row, int32_t x)
{
    return DibStoredRow(dib, row) + size_t(x) * 3;
}

int Lum(const PackedDib* dib, int32_t row, int32_t x)
{
    const uint8_t* p = Pixel(dib, row, x);
    return SurfaceLuminance(p[2], p[1], p[0]);
}

} // namespace

int SurfaceLuminance(uint8_t r, uint8_t g, uint8_t b)
{
    // The weights add up to 1, so the result stays within 0..255 and fits a byte; pure red gives
    // 76.245, returned as 76.
    return int(std::round(0.299 * r + 0.587 * g + 0.114 * b));
}

SurfaceImageStats ComputeSurfaceStats(const PackedDib* dib)
{
    SurfaceImageStats st;
    if (!dib || dib->header.biBitCount != 24)
        return st;
    const int32_t w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    st.minByte = 255;
    st.maxByte = 0;
    for (int32_t r = 0; r < h; ++r) {
        const uint8_t* row = DibStoredRow(dib, r);
        // Only the w * 3 pixel bytes are scanned, since padding at the end of a stored row would
        // distort the range.
        const auto [lo, hi] = std::minmax_element(row, row + size_t(w) * 3);
        st.minByte = std::min<int32_t>(st.minByte, *lo);
        st.maxByte = std::max<int32_t>(st.maxByte, *hi);
    }
    for (int32_t r = 0; r < h; r += 10)
        for (int32_t x = 0; x < w; x += 10)
            st.maxLuminance = std::max<uint32_t>(st.maxLuminance, uint32_t(Lum(dib, r, x)));
    if (w <= 0 || h <= 0)
        st.minByte = 0;
    return st;
}

SurfaceState ResetSurfaceState(int32_t width, int32_t height, uint32_t maxLuminance)
{
    SurfaceState s;
    const Vec3 centre{float(width / 2), float(maxLuminance), float(height / 2)};
    s.lightPosition = centre;
    s.eyePosition = centre;
    return s;
}

float SurfaceHeightScale(const SurfaceState& s, const SurfaceImageStats& st)
{
    const int32_t range = std::max(1, st.maxByte - st.minByte);
    return s.zoom / (float(range) * s.heightRatio);
}

SurfaceViewport ComputeSurfaceViewport(int32_t imageWidth, int32_t imageHeight, int clientWidth,
                                       int clientHeight, int maxDim)
{
    double vw = 8192, vh = imageWidth > 0 ? double(imageHeight) * 8192 / imageWidth : 8192;
    // A very tall image asks for a viewport beyond what GL draws: both sides shrink together.
    const double limit = std::max(1, maxDim);
    // A 1000 x 2000 image asks for 8192 x 16384; with a limit of 8192 it becomes 4096 x 8192.
    if (vh > limit) {
        vw = vw * limit / vh;
        vh = limit;
    }
    if (vw > limit)
        vw = limit;
    vw = std::max(1.0, vw), vh = std::max(1.0, vh);
    return {int(-(vw - clientWidth) / 2), int(-(vh - clientHeight) / 2), int(vw), int(vh)};
}

void DragRotate(SurfaceState& s, int dx, int dy)
{
    s.turn = std::min(std::max(s.turn + float(dx), -90.0f), 90.0f);
    s.tilt = std::max(std::min(s.tilt + float(dy), -10.0f), -90.0f);
}

void WheelZoom(SurfaceState& s, int d, int clientWidth)
{
    if (d == 0)
        return;
    double step = 12.0;
    const double ad = std::abs(d);
    // A full step of 12 would take the zoom to zero or below, so the step halves with each such
    // notch, down to 3: exponent 1 gives 6, exponent 2 gives 3.
    if (12.0 / ad >= s.zoom && d < 0) {
        ++s.wheelExponent;
        step = std::max(12.0 / std::pow(2.0, s.wheelExponent), 3.0);
    } else if (6.0 / ad >= s.zoom && d > 0) {
        --s.wheelExponent;
        step = std::max(12.0 / std::pow(2.0, s.wheelExponent + 2), 3.0);
    }
    const double next = std::max(s.zoom + step / d, clientWidth / 16384.0);
    // A step past 2 is dropped whole, not cut to fit: from 1.95 a delta of 120 asks for 2.05 and
    // the zoom stays 1.95.
    if (next > 2.0)
        return;
    s.zoom = float(next);
}

Vec3 SurfacePaletteColour(uint8_t r, uint8_t g, uint8_t b)
{
    // The bounds lie between whole levels: up to 63 is grey, 64 to 84 blue, 85 to 127 teal, 128 to
    // 191 red, and 192 upwards white.
    const double m = std::max({r, g, b});
    if (m < 63.75)
        return {0.2f, 0.2f, 0.2f};
    if (m < 84.15)
        return {0, 0.2f, 0.7f};
    if (m < 127.5)
        return {0, 0.6f, 0.5f};
    if (m < 191.25)
        return {1, 0, 0};
    return {1, 1, 1};
}

Vec3 ShadeVertex(const SurfaceState& s, Vec3 p, Vec3 n, Vec3 c)
{
    if (!s.light)
        return {1, 1, 1};
    const Vec3 lv =
        Normalise({s.lightPosition.x - p.x, s.lightPosition.y - p.y, s.lightPosition.z - p.z});
    const Vec3 v = Normalise({s.eyePosition.x - p.x, s.eyePosition.y - p.y, s.eyePosition.z - p.z});
    const float diffuse = std::max(0.0f, Dot(n, lv));
    // Mirrors the ray from the light about the normal, which must have unit length; light straight
    // above a level point comes back straight up.
    const float nd = Dot(n, {-lv.x, -lv.y, -lv.z});
    const Vec3 rf{-lv.x - 2 * nd * n.x, -lv.y - 2 * nd * n.y, -lv.z - 2 * nd * n.z};
    // Negative cosines are cut to 0 first, because pow of a negative base with a fractional
    // exponent gives NaN.
    const float specular = std::pow(std::max(0.0f, Dot(rf, v)), s.shininess);
    const float lum = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
    // The highlight adds the same grey amount to each channel, and the sum is not held to 1: white
    // facing both light and eye reaches 0.8 + 1 + 1 = 2.8 with the default factors.
    auto f = [&](float k) {
        return k * diffuse * s.diffuse + s.ambient * k + specular * lum * s.specular;
    };
    return {f(c.x), f(c.y), f(c.z)};
}

SurfaceGrid SampleSurface(const PackedDib* dib, int32_t rowStep, int32_t columnStep)
{
    SurfaceGrid g;
    // Bad input gives a grid of zero rows and columns; a step below 1 would keep the loops below
    // from ending.
    if (!dib || dib->header.biBitCount != 24 || rowStep < 1 || columnStep < 1)
        return g;
    const int32_t w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    g.step = columnStep;
    g.rowStep = rowStep;
    for (int32_t x = 0; x < w; x += columnStep)
        g.x.push_back(x);
    for (int32_t r = 0; r < h; r += rowStep)
        g.r.push_back(r);
    g.columns = int32_t(g.x.size());
    g.rows = int32_t(g.r.size());
    g.height.resize(size_t(g.columns) * size_t(g.rows));
    g.colour.resize(g.height.size());
    size_t i = 0;
    for (int32_t r : g.r)
        for (int32_t x : g.x) {
            const uint8_t* p = Pixel(dib, r, x);
            g.height[i] = uint8_t(SurfaceLuminance(p[2], p[1], p[0]));
            g.colour[i++] = {p[2], p[1], p[0]};
        }
    return g;
}

std::vector<Vec3> QuadNormals(const PackedDib* dib, const SurfaceGrid& g)
{
    std::vector<Vec3> normals(size_t(g.columns) * size_t(g.rows));
    const int32_t w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    const int32_t S = g.rowStep, D = g.step;
    size_t i = 0;
    for (int32_t r : g.r)
        for (int32_t x : g.x) {
            auto height = [&](int32_t xx, int32_t rr) {
                if (xx < 0 || xx >= w)
                    xx = x;
                if (rr < 0 || rr >= h)
                    rr = r;
                return float(Lum(dib, rr, xx));
            };
            const float hL = height(x - D, r), hR = height(x + D, r);
            const float hP = height(x, r - S), hN = height(x, r + S);
            // The slopes over two steps, multiplied by 2 * S * D to avoid dividing. With S = D =
            // 10, hL = 100, hR = 120 and equal hP and hN the vector is (-200, 200, 0), leaning
            // away from the rise.
            normals[i++] = Normalise({float(S) * (hL - hR), 2.0f * S * D, float(D) * (hN - hP)});
        }
    return normals;
}

namespace {

// Runs shape over every grid point with a height lookup whose neighbours outside the image take
// the centre's row or column.
template <typename Shape>
std::vector<Vec3> GridNormals(const PackedDib* dib, const SurfaceGrid& g, Shape shape)
{
    std::vector<Vec3> normals(size_t(g.columns) * size_t(g.rows));
    const int32_t w = dib->header.biWidth, h = std::abs(dib->header.biHeight);
    size_t i = 0;
    for (int32_t r : g.r)
        for (int32_t x : g.x) {
            auto height = [&](int32_t dx, int32_t dr) {
                int32_t xx = x + dx, rr = r + dr;
                if (xx < 0 || xx >= w)
                    xx = x;
                if (rr < 0 || rr >= h)
                    rr = r;
                return float(Lum(dib, rr, xx));
            };
            normals[i++] = Normalise(shape(height, float(g.rowStep), float(g.step)));
        }
    return normals;
}

} // namespace

std::vector<Vec3> TriangleNormals(const PackedDib* dib, const SurfaceGrid& g)
{
    const int32_t S = g.rowStep, D = g.step;
    return GridNormals(dib, g, [S, D](auto&& h, float s, float d) {
        // The weights add up to six times the slope, matching 6 * s * d: a rise of one level per
        // column step gives x = -6 * s.
        const float hU = h(0, -S), hUR = h(D, -S), hR = h(D, 0), hB = h(0, S), hBL = h(-D, S),
                    hL = h(-D, 0);
        return Vec3{s * (hU - hUR - 2 * hR + hBL - hB + 2 * hL), 6 * s * d,
                    d * (2 * hB - 2 * hU + hR - hUR + hBL - hL)};
    });
}

std::vector<Vec3> LineNormals(const PackedDib* dib, const SurfaceGrid& g)
{
    const int32_t S = g.rowStep, D = g.step;
    return GridNormals(dib, g, [S, D](auto&& h, float s, float d) {
        const float hUL = h(-D, -S), hUR = h(D, -S), hBL = h(-D, S), hBR = h(D, S);
        return Vec3{s * ((hUR + hBR) - (hUL + hBL)), -4 * s * d, d * ((hUL + hUR) - (hBL + hBR))};
    });
}

int32_t SurfaceAxisUnit(int32_t width, int32_t height)
{
    int32_t t = std::max(width, height) / 10;
    if (t <= 0)
        return 0;
    int32_t p = 1;
    // For 1234 x 600, t is 123 and p ends at 100, so the unit is 100; for 750 x 600 it is 70.
    while (p * 10 <= t)
        p *= 10;
    return t - t % p;
}

RulerTicks SurfaceRulerTicks(int32_t length, int32_t unit)
{
    RulerTicks t;
    if (unit > 0)
        for (int32_t x = 0; x < length; x += unit)
            t.major.push_back(x);
    const int32_t half = unit / 2, tenth = unit / 10;
    if (half > 0)
        for (int32_t x = half; x < length; x += unit)
            t.half.push_back(x);
    // With unit 70 the minor ticks run 7, 14, 21, 28, then 42: 35 and 70 are multiples of half and
    // already have ticks of their own.
    if (tenth > 0)
        for (int32_t x = tenth; x < length; x += tenth)
            if (half <= 0 || x % half != 0)
                t.minor.push_back(x);
    if (unit > 0)
        for (int32_t x = 2 * unit; x < length; x += 2 * unit)
            t.numbers.push_back(x);
    return t;
}
