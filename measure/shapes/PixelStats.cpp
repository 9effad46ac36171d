// Pixel statistics under a shape: luminance by the BT.601 weights, region spans, two passes.
#include "measure/shapes/PixelStats.h"

#include "image/PackedDib.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

int32_t ImageHeight(const PackedDib* image)
{
    const int32_t h = image->header.biHeight;
    return h < 0 ? -h : h;
}

const uint8_t* RowOf(const PackedDib* image, int32_t y)
{
    const int32_t h = image->header.biHeight;
    return DibStoredRow(image, h > 0 ? int64_t(h) - 1 - y : int64_t(y));
}

// The BT.601 weights 0.299, 0.587 and 0.114, the weighted sum rounded once: a grey pixel keeps
// its own value (white 255 reads 255, a band of 220 reads 220). Truncating each product on its
// own lost up to two levels. Eight-bit samples use the weights in units of 1/2^15, which is the
// grey conversion the counting measures with, so both give the same value for the same pixel.
int32_t Luma(uint32_t r, uint32_t g, uint32_t b)
{
    constexpr uint32_t kRed = 9798, kGreen = 19235, kBlue = 3735, kShift = 15;
    static_assert(kRed + kGreen + kBlue == 1u << kShift);
    return int32_t((r * kRed + g * kGreen + b * kBlue + (1u << (kShift - 1))) >> kShift);
}

// Deep-colour samples (up to 65535) in exact thousandths, so the rounding stays right at every
// level of a 16-bit range.
int32_t DeepLuma(uint32_t r, uint32_t g, uint32_t b)
{
    return int32_t((r * 299u + g * 587u + b * 114u + 500u) / 1000u);
}

// Calls f(value) for every pixel of the spans, with the format chosen once per call.
template <class F> void ForEachValue(const PackedDib* image, std::span<const PixelSpan> spans, F f)
{
    const int bits = image->header.biBitCount;
    if (bits == 30 || bits == 36 || bits == 42 || bits == 48) {
        for (const PixelSpan& s : spans) {
            const uint8_t* row = RowOf(image, s.y);
            for (int32_t x = s.x0; x < s.x1; ++x) {
                uint16_t bgr[3];
                std::memcpy(bgr, row + size_t(x) * 6, 6);
                f(DeepLuma(bgr[2], bgr[1], bgr[0]));
            }
        }
    } else if (bits == 24 || bits == 32) {
        const size_t step = size_t(bits / 8);
        for (const PixelSpan& s : spans) {
            const uint8_t* p = RowOf(image, s.y) + size_t(s.x0) * step;
            for (int32_t x = s.x0; x < s.x1; ++x, p += step)
                f(Luma(p[2], p[1], p[0]));
        }
    } else {
        // Palette images: the luminance of each table entry, then one lookup per pixel.
        const RgbQuad* table = DibColorTable(image);
        std::array<int32_t, 256> lut{};
        for (int i = 0; i < (1 << bits); ++i)
            lut[size_t(i)] = Luma(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        const uint32_t mask = (1u << bits) - 1;
        for (const PixelSpan& s : spans) {
            const uint8_t* row = RowOf(image, s.y);
            for (int32_t x = s.x0; x < s.x1; ++x) {
                const int64_t bit = int64_t(x) * bits;
                const uint8_t byte = row[bit / 8];
                const int shift = 8 - bits - int(bit % 8);
                f(lut[(byte >> shift) & mask]);
            }
        }
    }
}

// Keeps a span inside the image and the row inside its height.
void AddSpan(std::vector<PixelSpan>& spans, int32_t y, int32_t x0, int32_t x1, int32_t width)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width);
    if (x0 < x1)
        spans.push_back(PixelSpan{y, x0, x1});
}

// Spans of the positions an inside test accepts within a box (right and bottom excluded).
template <class Inside>
std::vector<PixelSpan> TestedSpans(const PackedDib* image, int64_t left, int64_t top, int64_t right,
                                   int64_t bottom, Inside inside)
{
    std::vector<PixelSpan> spans;
    if (!IsStatsImage(image))
        return spans;
    const int64_t width = image->header.biWidth, height = ImageHeight(image);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, height);
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, width);
    for (int64_t y = y0; y < y1; ++y) {
        int64_t start = -1;
        for (int64_t x = x0; x < x1; ++x) {
            const bool in = inside(int32_t(x), int32_t(y));
            if (in && start < 0)
                start = x;
            else if (!in && start >= 0) {
                spans.push_back(PixelSpan{int32_t(y), int32_t(start), int32_t(x)});
                start = -1;
            }
        }
        if (start >= 0)
            spans.push_back(PixelSpan{int32_t(y), int32_t(start), int32_t(x1)});
    }
    return spans;
}

// floor(n / d) for d > 0.
template <class I> I FloorDiv(I n, I d)
{
    I q = n / d;
    if ((n % d) != 0 && n < 0)
        --q;
    return q;
}

} // namespace

bool IsStatsImage(const PackedDib* image)
{
    if (!image || image->header.biWidth <= 0 || image->header.biHeight == 0)
        return false;
    switch (image->header.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32:
    case 30:
    case 36:
    case 42:
    case 48:
        return true;
    default:
        return false;
    }
}

int32_t PixelValueAt(const PackedDib* image, int32_t x, int32_t y)
{
    int32_t value = 0;
    const PixelSpan one{y, x, x + 1};
    ForEachValue(image, std::span<const PixelSpan>(&one, 1), [&](int32_t v) { value = v; });
    return value;
}

RegionSums SumRegionSpans(const PackedDib* image, std::span<const PixelSpan> spans)
{
    RegionSums sums;
    int32_t count = 0, minimum = sums.minimum, maximum = sums.maximum;
    uint64_t sum = 0;
    ForEachValue(image, spans, [&](int32_t v) {
        ++count;
        sum += uint64_t(v);
        minimum = std::min(minimum, v);
        maximum = std::max(maximum, v);
    });
    sums.count = count;
    sums.minimum = minimum;
    sums.maximum = maximum;
    sums.sum = sum;
    return sums;
}

double SumSquaresRegionSpans(const PackedDib* image, std::span<const PixelSpan> spans, double mean)
{
    double s = 0;
    ForEachValue(image, spans, [&](int32_t v) {
        const double d = double(v) - mean;
        s += d * d;
    });
    return s;
}

bool StatsFromSpans(const PackedDib* image, std::span<const PixelSpan> spans, PixelStats& out)
{
    if (!IsStatsImage(image))
        return false;
    const RegionSums sums = SumRegionSpans(image, spans);
    if (sums.count < 2)
        return false;
    PixelStats st;
    st.count = sums.count;
    st.minimum = sums.minimum;
    st.maximum = sums.maximum;
    st.mean = double(sums.sum) / double(sums.count);
    const double s = SumSquaresRegionSpans(image, spans, st.mean);
    st.stdDevPopulation = std::sqrt(s / double(st.count));
    st.stdDevSample = std::sqrt(s / double(st.count - 1));
    out = st;
    return true;
}

std::vector<PixelSpan> RectRegionSpans(const PackedDib* image, const RECT& box)
{
    std::vector<PixelSpan> spans;
    if (!IsStatsImage(image))
        return spans;
    const RECT r = NormalizeRect(box);
    const int32_t y0 = std::max(r.top, 0), y1 = std::min(r.bottom, ImageHeight(image));
    for (int32_t y = y0; y < y1; ++y)
        AddSpan(spans, y, r.left, r.right, image->header.biWidth);
    return spans;
}

std::vector<PixelSpan> EllipseRegionSpans(const PackedDib* image, const RECT& box)
{
    const RECT r = NormalizeRect(box);
    const double cx = (double(r.left) + r.right) / 2, cy = (double(r.top) + r.bottom) / 2;
    const double a = (double(r.right) - r.left) / 2, b = (double(r.bottom) - r.top) / 2;
    return TestedSpans(image, r.left, r.top, r.right, r.bottom, [&](int32_t x, int32_t y) {
        const double dx = x - cx, dy = y - cy;
        return dx * dx / (a * a) + dy * dy / (b * b) <= 1;
    });
}

bool PolygonContainsPoint(std::span<const POINT> pts, int32_t x, int32_t y)
{
    const size_t n = pts.size();
    int32_t winding = 0;
    for (size_t i = 0; i < n; ++i) {
        const POINT& a = pts[i];
        const POINT& b = pts[(i + 1) % n];
        const __int128 c = __int128(int64_t(y) - a.y) * (int64_t(b.x) - a.x) -
                           __int128(int64_t(x) - a.x) * (int64_t(b.y) - a.y);
        if (a.y <= y && y < b.y && c > 0)
            ++winding;
        else if (b.y <= y && y < a.y && c < 0)
            --winding;
    }
    return winding != 0;
}

// For each row, every edge that spans it contributes its sign to the winding number of the
// columns left of its crossing. The crossing column is found exactly in integers, so the
// spans hold the same positions the winding test accepts.
std::vector<PixelSpan> PolygonRegionSpans(const PackedDib* image, std::span<const POINT> pts)
{
    std::vector<PixelSpan> spans;
    if (!IsStatsImage(image) || pts.size() < 3)
        return spans;
    int64_t left = pts[0].x, top = pts[0].y, right = pts[0].x, bottom = pts[0].y;
    bool small = true;
    for (const POINT& p : pts) {
        left = std::min<int64_t>(left, p.x);
        right = std::max<int64_t>(right, p.x);
        top = std::min<int64_t>(top, p.y);
        bottom = std::max<int64_t>(bottom, p.y);
        small = small && std::abs(int64_t(p.x)) < (int64_t(1) << 30) &&
                std::abs(int64_t(p.y)) < (int64_t(1) << 30);
    }
    right = std::max<int64_t>(right, 0);
    bottom = std::max<int64_t>(bottom, 0);
    const int64_t width = image->header.biWidth, height = ImageHeight(image);
    const int64_t y0 = std::max<int64_t>(top, 0), y1 = std::min<int64_t>(bottom, height);
    const int64_t x0 = std::max<int64_t>(left, 0), x1 = std::min<int64_t>(right, width);
    if (y0 >= y1 || x0 >= x1)
        return spans;

    struct Edge {
        int64_t ylo, yhi; // the rows it spans: ylo <= y < yhi
        int64_t xa, ya, dx, dy;
        int32_t sign; // +1 upward (ya < yb), -1 downward
    };
    std::vector<Edge> edges;
    edges.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        const POINT& a = pts[i];
        const POINT& b = pts[(i + 1) % pts.size()];
        if (a.y == b.y)
            continue;
        Edge e{
            std::min<int64_t>(a.y, b.y), std::max<int64_t>(a.y, b.y), a.x, a.y, int64_t(b.x) - a.x,
            int64_t(b.y) - a.y,          a.y < b.y ? 1 : -1};
        if (e.yhi <= y0 || e.ylo >= y1)
            continue;
        edges.push_back(e);
    }
    std::sort(edges.begin(), edges.end(),
              [](const Edge& p, const Edge& q) { return p.ylo < q.ylo; });

    struct Crossing {
        int64_t last; // the largest column the edge still counts for
        int32_t sign;
    };
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    size_t next = 0;
    for (int64_t y = y0; y < y1; ++y) {
        while (next < edges.size() && edges[next].ylo <= y)
            active.push_back(&edges[next++]);
        std::erase_if(active, [y](const Edge* e) { return e->yhi <= y; });
        if (active.empty())
            continue;
        crossings.clear();
        int32_t winding = 0;
        for (const Edge* e : active) {
            // Upward edge: counts where (y - ya) dx - (x - xa) dy > 0, i.e. x dy < t with
            // t = (y - ya) dx + xa dy. Downward (dy < 0): counts where that is < 0, i.e. x (-dy) <
            // -t. Either way x D < N with D = |dy| > 0, so the last column is floor((N - 1) / D).
            int64_t last;
            if (small) {
                const int64_t t = (y - e->ya) * e->dx + e->xa * e->dy;
                last =
                    e->dy > 0 ? FloorDiv<int64_t>(t - 1, e->dy) : FloorDiv<int64_t>(-t - 1, -e->dy);
            } else {
                const __int128 t = __int128(y - e->ya) * e->dx + __int128(e->xa) * e->dy;
                last = int64_t(e->dy > 0 ? FloorDiv<__int128>(t - 1, e->dy)
                                         : FloorDiv<__int128>(-t - 1, -e->dy));
            }
            crossings.push_back(Crossing{last, e->sign});
            winding += e->sign;
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& p, const Crossing& q) { return p.last < q.last; });
        // Left of every crossing all edges count; passing a crossing removes its edge.
        int64_t from = x0;
        for (const Crossing& c : crossings) {
            const int64_t to = std::min<int64_t>(c.last + 1, x1); // columns from..to-1
            if (winding != 0 && from < to)
                spans.push_back(PixelSpan{int32_t(y), int32_t(from), int32_t(to)});
            from = std::max(from, to);
            winding -= c.sign;
        }
        if (winding != 0 && from < x1)
            spans.push_back(PixelSpan{int32_t(y), int32_t(from), int32_t(x1)});
    }
    // Adjacent spans of one row are merged so each pass walks each run once.
    std::vector<PixelSpan> merged;
    merged.reserve(spans.size());
    for (const PixelSpan& s : spans) {
        if (!merged.empty() && merged.back().y == s.y && merged.back().x1 == s.x0)
            merged.back().x1 = s.x1;
        else
            merged.push_back(s);
    }
    return merged;
}

bool RotatedRectContainsPoint(POINT p0, POINT p2, double angle, int32_t x, int32_t y)
{
    const double c = std::cos(angle), s = std::sin(angle);
    auto u = [&](double px, double py) { return c * px - s * py; };
    auto v = [&](double px, double py) { return s * px + c * py; };
    const double uq = u(x, y), vq = v(x, y);
    const double u0 = u(p0.x, p0.y), u2 = u(p2.x, p2.y);
    const double v0 = v(p0.x, p0.y), v2 = v(p2.x, p2.y);
    return std::min(u0, u2) < uq && uq < std::max(u0, u2) && std::min(v0, v2) < vq &&
           vq < std::max(v0, v2);
}

std::vector<PixelSpan> RotatedRectRegionSpans(const PackedDib* image, POINT p0, POINT p1, POINT p2,
                                              double angle)
{
    const POINT p3{p0.x - p1.x + p2.x, p0.y - p1.y + p2.y};
    const std::array<POINT, 4> corners = {p0, p1, p2, p3};
    int64_t left = p0.x, top = p0.y, right = p0.x, bottom = p0.y;
    for (const POINT& p : corners) {
        left = std::min<int64_t>(left, p.x);
        right = std::max<int64_t>(right, p.x);
        top = std::min<int64_t>(top, p.y);
        bottom = std::max<int64_t>(bottom, p.y);
    }
    return TestedSpans(
        image, left, top, std::max<int64_t>(right, 0), std::max<int64_t>(bottom, 0),
        [&](int32_t x, int32_t y) { return RotatedRectContainsPoint(p0, p2, angle, x, y); });
}

bool FociEllipseContainsPoint(PointD f1, PointD f2, double a, int32_t x, int32_t y)
{
    return std::hypot(x - f1.x, y - f1.y) + std::hypot(x - f2.x, y - f2.y) < 2 * a;
}

std::vector<PixelSpan> FociEllipseRegionSpans(const PackedDib* image, PointD centre, double a,
                                              PointD f1, PointD f2)
{
    // The box of the text: truncation toward zero, right and bottom half a pixel further.
    const int64_t left = int64_t(centre.x - a), top = int64_t(centre.y - a);
    const int64_t right = int64_t(centre.x + a + 0.5), bottom = int64_t(centre.y + a + 0.5);
    return TestedSpans(image, left, top, right, bottom, [&](int32_t x, int32_t y) {
        return FociEllipseContainsPoint(f1, f2, a, x, y);
    });
}
