// DxfDrawing: dxflib calls us back with each entity; we keep the strokes of model space.
#include "platform/tesvik/DxfDrawing.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

namespace {

// Turns a DXF drawing into coloured strokes of points and paints those strokes into a 32-bit
// bitmap in memory. ReadDxfDrawing and ParseDxfDrawing run dxflib over a file or a string, and its
// callbacks land in Collector, which writes strokes, bounds and the point count straight into the
// caller's DxfDrawing. Polyline vertices arrive one at a time and wait in Collector until Flush,
// so Finish has to run after the parse and before the result is used. RenderDxfDrawing fits the
// drawing by the collected bounds and draws each segment through Canvas.
constexpr double Pi = 3.14159265358979323846;
// Coordinates beyond this are taken as damage, not drawing.
constexpr double MaxCoordinate = 1e12;
// Circles and arcs become at most this many segments, at least a few.
constexpr int MaxArcSegments = 360;

// The first nine colours of the drawing colour index; the others draw white.
uint32_t IndexColour(int index)
{
    static constexpr uint32_t table[10] = {0xFFFFFF, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                           0x0000FF, 0xFF00FF, 0xFFFFFF, 0x808080, 0xC0C0C0};
    const int i = std::abs(index); // a negative index is a layer that is off: its colour holds
    // Index 0 and anything above 9 fall through to white, so entry 0 of the table is a filler that
    // keeps the indices aligned.
    return i >= 1 && i <= 9 ? table[i] : 0xFFFFFF;
}

// NaN and the infinities fail too. Add puts each point through this test, which keeps the
// drawing's bounds finite for the scaling in RenderDxfDrawing.
bool Usable(double v)
{
    return std::isfinite(v) && std::fabs(v) <= MaxCoordinate;
}

// Serves one parse: the flags are not reset, and m_out is borrowed, so the drawing must outlive
// the collector. Each entity callback calls Flush first, because the next entity may be the first
// sign that a polyline has ended.
class Collector final : public DL_CreationAdapter {
public:
    explicit Collector(DxfDrawing* out) : m_out(out) {}

    bool tooLarge() const { return m_tooLarge; }

    void addLayer(const DL_LayerData& data) override
    {
        const DL_Attributes a = getAttributes();
        // A 24-bit colour wins over the index. Colour looks layers up as entities arrive, so a
        // layer has to be recorded before the entities that refer to it.
        m_layers[data.name] =
            a.getColor24() >= 0 ? uint32_t(a.getColor24()) & 0xFFFFFF : IndexColour(a.getColor());
    }

    // Block definitions are drawn only where they are inserted; inserts are not followed,
    // so what a block holds stays out of the picture.
    void addBlock(const DL_BlockData&) override
    {
        // Flush comes before the flag changes, so a polyline begun outside the block is still
        // kept.
        Flush();
        m_inBlock = true;
    }
    void endBlock() override
    {
        // Flush runs while the flag is still set, so Add drops a polyline that belongs to the
        // block.
        Flush();
        m_inBlock = false;
    }

    void addPoint(const DL_PointData& d) override
    {
        Flush();
        // The point is doubled because RenderDxfDrawing walks pairs of points; a stroke of one
        // point would draw nothing.
        Stroke({{d.x, d.y}, {d.x, d.y}});
    }
    void addLine(const DL_LineData& d) override
    {
        Flush();
        Stroke({{d.x1, d.y1}, {d.x2, d.y2}});
    }
    void addCircle(const DL_CircleData& d) override
    {
        Flush();
        Arc(d.cx, d.cy, d.radius, d.radius, 0, 0, 2 * Pi);
    }
    void addArc(const DL_ArcData& d) override
    {
        Flush();
        double a1 = d.angle1 * Pi / 180, a2 = d.angle2 * Pi / 180;
        if (!Usable(a1) || !Usable(a2))
            return;
        a1 = std::fmod(a1, 2 * Pi);
        a2 = std::fmod(a2, 2 * Pi);
        // From 270 to 90 degrees the end is raised to 450, a sweep of 180. Equal angles become a
        // full turn.
        if (a2 <= a1)
            a2 += 2 * Pi; // arcs run anticlockwise from the first angle to the second
        Arc(d.cx, d.cy, d.radius, d.radius, 0, a1, a2);
    }
    void addEllipse(const DL_EllipseData& d) override
    {
        Flush();
        const double major = std::hypot(d.mx, d.my);
        if (!Usable(major) || !Usable(d.ratio) || !Usable(d.angle1) || !Usable(d.angle2))
            return;
        // A whole ellipse given as 0 to 2 Pi comes out of fmod as 0 to 0, and the next step
        // restores the full turn.
        double a1 = std::fmod(d.angle1, 2 * Pi), a2 = std::fmod(d.angle2, 2 * Pi);
        if (a2 <= a1)
            a2 += 2 * Pi;
        // The major axis is the vector (mx, my): its length is one radius and its direction the
        // rotation. The ratio scales the other radius.
        Arc(d.cx, d.cy, major, major * std::fabs(d.ratio), std::atan2(d.my, d.mx), a1, a2);
    }
    void addPolyline(const DL_PolylineData& d) override
    {
        Flush();
        m_polyline = true;
        m_polylineClosed = (d.flags & 1) != 0;
        // Taken now, since Flush may run from a later entity's callback, when getAttributes
        // describes that entity instead.
        m_polylineColour = Colour();
        m_vertices.clear();
    }
    void addVertex(const DL_VertexData& d) override
    {
        if (!m_polyline || m_tooLarge)
            return;
        // Bounds the memory held by vertices that are still waiting; Add makes the exact check
        // once the arcs have been divided.
        if (m_vertices.size() + m_out->pointCount > DxfMaxPoints) {
            m_tooLarge = true;
            return;
        }
        m_vertices.push_back(Vertex{d.x, d.y, d.bulge});
    }
    void endSequence() override { Flush(); }

    // The polyline in hand is complete: its vertices, with arcs where a bulge asks for one.
    void Flush()
    {
        if (!m_polyline)
            return;
        m_polyline = false;
        std::vector<Vertex> v = std::move(m_vertices);
        m_vertices.clear();
        if (v.empty())
            return;
        // The repeated first vertex gives the closing segment an end. That segment bends by the
        // last real vertex's bulge, so the copy's own 0 is not read.
        if (m_polylineClosed && v.size() > 1)
            v.push_back(Vertex{v.front().x, v.front().y, 0});
        std::vector<DxfPoint> points;
        points.push_back({v[0].x, v[0].y});
        for (size_t i = 1; i < v.size(); ++i) {
            const double bulge = v[i - 1].bulge;
            // A bulge is the arc's height over half the chord. Near zero the arc is as good as
            // straight, and at either extreme the sine that BulgeArc divides by approaches zero.
            if (Usable(bulge) && std::fabs(bulge) > 1e-9 && std::fabs(bulge) < 1e6)
                BulgeArc(v[i - 1], v[i], bulge, &points);
            points.push_back({v[i].x, v[i].y});
        }
        // A polyline of one vertex is doubled like a point, so it shows as a dot.
        if (points.size() == 1)
            points.push_back(points[0]);
        Add(std::move(points), m_polylineColour);
    }

private:
    struct Vertex {
        double x, y, bulge;
    };

    uint32_t Colour()
    {
        const DL_Attributes a = getAttributes();
        if (a.getColor24() >= 0)
            return uint32_t(a.getColor24()) & 0xFFFFFF;
        const int index = a.getColor();
        // The layer must have been seen by now; an unknown one gives white.
        if (index == 256) { // the layer's colour
            const auto layer = m_layers.find(a.getLayer());
            return layer != m_layers.end() ? layer->second : 0xFFFFFF;
        }
        return IndexColour(index);
    }

    void Stroke(std::vector<DxfPoint> points) { Add(std::move(points), Colour()); }

    // Every stroke enters the drawing here. It is taken whole or not at all: the coordinates and
    // the limit are checked before the bounds or the count change.
    void Add(std::vector<DxfPoint> points, uint32_t rgb)
    {
        if (m_inBlock || m_tooLarge)
            return;
        for (const DxfPoint& p : points)
            if (!Usable(p.x) || !Usable(p.y))
                return;
        // Exactly DxfMaxPoints points are still accepted. Once the flag is set no more strokes are
        // added, and Finish discards those already collected.
        if (m_out->pointCount + points.size() > DxfMaxPoints) {
            m_tooLarge = true;
            return;
        }
        for (const DxfPoint& p : points) {
            // The first point sets the bounds. Starting from the default zeros would stretch a
            // drawing around (1000, 1000) back to the origin.
            if (m_out->pointCount == 0) {
                m_out->minX = m_out->maxX = p.x;
                m_out->minY = m_out->maxY = p.y;
            }
            m_out->minX = std::min(m_out->minX, p.x);
            m_out->maxX = std::max(m_out->maxX, p.x);
            m_out->minY = std::min(m_out->minY, p.y);
            m_out->maxY = std::max(m_out->maxY, p.y);
            ++m_out->pointCount;
        }
        m_out->strokes.push_back(DxfStroke{std::move(points), rgb});
    }

    // An elliptical arc about (cx, cy) with radii rx, ry, turned by rotation, from a1 to a2.
    void Arc(double cx, double cy, double rx, double ry, double rotation, double a1, double a2)
    {
        if (!Usable(cx) || !Usable(cy) || !Usable(rx) || !Usable(ry) || rx < 0 || ry < 0)
            return;
        const double sweep = std::min(a2 - a1, 2 * Pi);
        // About one segment per degree: a full circle gets 360 and a quarter turn about 90, while
        // an arc of one degree is raised to 4.
        const int n =
            std::clamp(int(std::ceil(sweep / (2 * Pi) * MaxArcSegments)), 4, MaxArcSegments);
        const double c = std::cos(rotation), s = std::sin(rotation);
        std::vector<DxfPoint> points;
        points.reserve(size_t(n) + 1);
        // Both ends are included, so n segments give n + 1 points. The angle t is the ellipse's
        // parameter, applied before the rotation, not the direction seen from the centre.
        for (int i = 0; i <= n; ++i) {
            const double t = a1 + sweep * i / n;
            const double x = rx * std::cos(t), y = ry * std::sin(t);
            points.push_back({cx + x * c - y * s, cy + x * s + y * c});
        }
        Stroke(std::move(points));
    }

    // The arc a polyline's bulge makes from a to b (bulge: tangent of a quarter of its angle,
    // positive anticlockwise), without its ends.
    static void BulgeArc(const Vertex& a, const Vertex& b, double bulge,
                         std::vector<DxfPoint>* points)
    {
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double chord = std::hypot(dx, dy);
        // Coinciding ends define no circle, and the division by the chord below would fail.
        // Written as a negation, the test also catches NaN.
        if (!(chord > 0) || !std::isfinite(chord))
            return;
        // For a = (0, 0), b = (2, 0) and bulge 1 the angle is Pi, the radius 1 and the centre (1,
        // 0). The start angle is Pi, and the arc passes through (1, -1) on its way to b.
        const double angle = 4 * std::atan(bulge);
        const double radius = chord / (2 * std::sin(std::fabs(angle) / 2));
        // The centre lies off the chord's middle, on the side the bulge turns to.
        const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
        // For a half circle the difference is zero, and rounding could make it slightly negative;
        // the max keeps the root from giving NaN.
        const double h = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4));
        // A positive bulge puts the centre left of the direction from a to b as long as the arc is
        // under half a turn; beyond that it moves to the other side. A negative bulge mirrors
        // this.
        const double side = (bulge > 0) == (std::fabs(angle) < Pi) ? 1 : -1;
        const double cx = mx - side * h * dy / chord, cy = my + side * h * dx / chord;
        const double start = std::atan2(a.y - cy, a.x - cx);
        const int n = std::clamp(int(std::ceil(std::fabs(angle) / (2 * Pi) * MaxArcSegments)), 2,
                                 MaxArcSegments);
        // Starts at 1 and stops before n, because Flush adds both ends with their exact
        // coordinates.
        for (int i = 1; i < n; ++i) {
            const double t = start + angle * i / n;
            points->push_back({cx + radius * std::cos(t), cy + radius * std::sin(t)});
        }
    }

    DxfDrawing* m_out;
    std::map<std::string, uint32_t> m_layers;
    bool m_inBlock = false;
    bool m_tooLarge = false;
    bool m_polyline = false;
    bool m_polylineClosed = false;
    uint32_t m_polylineColour = 0xFFFFFF;
    std::vector<Vertex> m_vertices;
};

bool Finish(Collector& collector, DxfDrawing* out, std::string* error)
{
    // A polyline that closes the file has no later entity to flush it.
    collector.Flush();
    // Checked before the empty case, so an oversized drawing reports its real reason and no
    // partial strokes reach the caller.
    if (collector.tooLarge()) {
        *out = DxfDrawing{};
        if (error)
            *error = "the drawing has too many points";
        return false;
    }
    if (out->strokes.empty()) {
        if (error)
            *error = "the drawing holds nothing to draw";
        return false;
    }
    return true;
}

} // namespace

bool ParseDxfDrawing(const std::string& text, DxfDrawing* out, std::string* error)
{
    *out = DxfDrawing{};
    if (text.size() > DxfMaxFileBytes) {
        if (error)
            *error = "the drawing file is too large";
        return false;
    }
    std::istringstream stream(text);
    Collector collector(out);
    DL_Dxf dxf;
    dxf.in(stream, &collector);
    return Finish(collector, out, error);
}

bool ReadDxfDrawing(const std::string& path, DxfDrawing* out, std::string* error)
{
    *out = DxfDrawing{};
    std::error_code ec;
    // The size is asked for first, so an oversized file is refused before dxflib reads it.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        if (error)
            *error = "the drawing file cannot be opened";
        return false;
    }
    if (size > DxfMaxFileBytes) {
        if (error)
            *error = "the drawing file is too large";
        return false;
    }
    Collector collector(out);
    DL_Dxf dxf;
    if (!dxf.in(path, &collector)) {
        if (error)
            *error = "the drawing file cannot be opened";
        return false;
    }
    return Finish(collector, out, error);
}

namespace {

struct Canvas {
    int32_t width, height;
    int32_t pen; // square pen, pixels a side
    std::vector<uint8_t>* bytes;

    // (x, y) from the top; rows are stored bottom-up after the header.
    void Dot(int32_t x, int32_t y, uint32_t rgb)
    {
        // A pen of 3 covers x - 1 to x + 1; a pen of 2 covers x - 1 and x. Pixels outside the
        // picture are skipped one by one.
        const int32_t half = pen / 2;
        for (int32_t py = y - half; py < y - half + pen; ++py) {
            if (py < 0 || py >= height)
                continue;
            for (int32_t px = x - half; px < x - half + pen; ++px) {
                if (px < 0 || px >= width)
                    continue;
                uint8_t* p = bytes->data() + 40 + (size_t(height - 1 - py) * width + px) * 4;
                // Later strokes overwrite earlier ones. With alpha at 255 the premultiplied colour
                // equals the plain one.
                p[0] = uint8_t(rgb);
                p[1] = uint8_t(rgb >> 8);
                p[2] = uint8_t(rgb >> 16);
                p[3] = 255;
            }
        }
    }

    void Line(double x0, double y0, double x1, double y1, uint32_t rgb)
    {
        const int32_t ax = int32_t(std::lround(x0)), ay = int32_t(std::lround(y0));
        const int32_t bx = int32_t(std::lround(x1)), by = int32_t(std::lround(y1));
        // One step per pixel along the longer axis leaves no gaps. From (0, 0) to (4, 2) there are
        // 4 steps, with y at 0, 1, 1, 2, 2.
        const int32_t steps = std::max(std::abs(bx - ax), std::abs(by - ay));
        if (steps == 0) {
            Dot(ax, ay, rgb);
            return;
        }
        for (int32_t i = 0; i <= steps; ++i)
            Dot(ax + int32_t(std::lround(double(bx - ax) * i / steps)),
                ay + int32_t(std::lround(double(by - ay) * i / steps)), rgb);
    }
};

} // namespace

std::vector<uint8_t> RenderDxfDrawing(const DxfDrawing& drawing, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0 || width > 32768 || height > 32768 || drawing.strokes.empty())
        return {};
    // The pen grows with the picture: 1 pixel up to a longer side of 1279, 3 pixels at 1920.
    const int32_t pen = std::max(1, std::max(width, height) / 640);
    // A margin of half a pen keeps strokes on the edge whole.
    const double margin = pen / 2.0 + 0.5;
    const double spanX = drawing.maxX - drawing.minX, spanY = drawing.maxY - drawing.minY;
    // A span of zero sets no limit, so a level line is fitted by its width alone. A single point
    // leaves both sides unlimited and takes scale 1, landing in the centre.
    const double room = std::min(spanX > 0 ? (width - 1 - 2 * margin) / spanX : HUGE_VAL,
                                 spanY > 0 ? (height - 1 - 2 * margin) / spanY : HUGE_VAL);
    const double scale = std::isfinite(room) && room > 0 ? room : 1.0;
    // Centred; the drawing's y axis points up, the picture's down.
    const double offX = (width - 1 - spanX * scale) / 2, offY = (height - 1 - spanY * scale) / 2;
    // Zero bytes are transparent pixels, so the ground needs no painting.
    std::vector<uint8_t> bytes(40 + size_t(width) * size_t(height) * 4, 0);
    // The positive height marks the rows as bottom-up, matching Dot. The fourth entry is filled
    // below by planes and bits, two 16-bit fields that share it.
    const int32_t header[10] = {40, width, height, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(bytes.data(), header, sizeof header);
    const uint16_t planes = 1, bits = 32;
    std::memcpy(bytes.data() + 12, &planes, 2);
    std::memcpy(bytes.data() + 14, &bits, 2);
    Canvas canvas{width, height, pen, &bytes};
    const auto mapX = [&](double x) { return offX + (x - drawing.minX) * scale; };
    const auto mapY = [&](double y) { return offY + (drawing.maxY - y) * scale; };
    for (const DxfStroke& s : drawing.strokes)
        for (size_t i = 0; i + 1 < s.points.size(); ++i)
            canvas.Line(mapX(s.points[i].x), mapY(s.points[i].y), mapX(s.points[i + 1].x),
                        mapY(s.points[i + 1].y), s.rgb);
    return bytes;
}
