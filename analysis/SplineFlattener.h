// An 8-connected chain of integer points along the smooth curve through a few points (an
// interpolating uniform cubic B-spline), as the tone-curve control lays its curves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum TranslateResult : int32_t {
    TranslateOk = 0,
    TranslateNoRoom = 1,     // the output buffer (or the control points) do not fit
    TranslateDegenerate = 2, // a coordinate of a segment cannot be solved
};

struct ChainPoint {
    int32_t x;
    int32_t y;
    bool operator==(const ChainPoint&) const = default;
};

struct CurvePoint {
    double x;
    double y;
};

class SplineFlattener {
public:
    // Writes into out, at most capacity points.
    SplineFlattener(ChainPoint* out, size_t capacity) : m_out(out), m_capacity(capacity) {}
    // Repeated points are removed from points (in place).
    TranslateResult Flatten(std::vector<CurvePoint>& points);

    int32_t count() const { return m_count; }
    const ChainPoint* begin() const { return m_out; }
    const ChainPoint* end() const { return m_out + m_count; }
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;

private:
    bool Append(ChainPoint p);
    TranslateResult RasterizeLine(CurvePoint a, CurvePoint b);
    TranslateResult RasterizeSegments(const std::vector<CurvePoint>& control);

    ChainPoint* m_out;
    size_t m_capacity;
    int32_t m_count = 0;
};

// The interpolating control points C0..Cn+1 of n >= 3 data points.
std::vector<CurvePoint> ComputeControlPoints(const std::vector<CurvePoint>& data);

// The largest chain the tone curves take (16,384 points).
inline constexpr size_t FlattenCapacity = 16384;
// Flattens into out (resized to the chain); false on any failure, out then empty.
bool FlattenCurvePoints(std::vector<CurvePoint> points, std::vector<ChainPoint>& out);
