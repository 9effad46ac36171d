// Redrawing a 524,288-sample curve: the reduction to pixel columns (at several zooms) beside a
// plain pass over the visible samples, and the full draw beside drawing every sample.
#include "analysis/GraphData.h"
#include "analysis/GraphModel.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int Samples = 524288;
const GraphRect Plot{40, 10, 1040, 410}; // 1000 x 400 pixels

// A deterministic random walk over 0..65535.
const std::vector<int32_t>& Curve()
{
    static const std::vector<int32_t> curve = [] {
        std::vector<int32_t> v(Samples);
        uint32_t state = 1;
        int32_t level = 32768;
        for (int32_t& s : v) {
            state = state * 1664525u + 1013904223u;
            level = std::clamp(level + int32_t(state >> 24) - 128, 0, 65535);
            s = level;
        }
        return v;
    }();
    return curve;
}

const MinMaxPyramid& Pyramid()
{
    static const MinMaxPyramid pyramid = [] {
        MinMaxPyramid p(Samples);
        p.Build(Curve().data(), Samples);
        return p;
    }();
    return pyramid;
}

// The visible window for a zoom of 2^range(0): the middle 1 / 2^k of the samples.
GraphView ViewFor(int zoomShift)
{
    const int span = Samples >> zoomShift;
    const int x0 = (Samples - span) / 2;
    return {x0, x0 + span, 0, 65535};
}

void Label(benchmark::State& state, const GraphView& view)
{
    state.SetLabel("visible " + std::to_string(view.x1 - view.x0));
    state.SetItemsProcessed(int64_t(state.iterations()) * (view.x1 - view.x0));
}

// Ours: the columns of the plot from the min/max pyramid.
void Decimate(benchmark::State& state)
{
    const GraphView view = ViewFor(int(state.range(0)));
    std::vector<GraphColumn> columns;
    columns.reserve(2048);
    for (auto _ : state) {
        DecimateCurve(Curve().data(), Pyramid(), view, Plot, columns);
        benchmark::DoNotOptimize(columns.data());
    }
    if (columns.size() > size_t(Plot.width()) + 1)
        state.SkipWithError("more columns than pixels");
    Label(state, view);
}

// Peer: one plain pass over the visible samples (their extremes), the least any reduction
// that reads every sample must do.
void PlainPass(benchmark::State& state)
{
    const GraphView view = ViewFor(int(state.range(0)));
    const int32_t* v = Curve().data();
    for (auto _ : state) {
        int32_t lo = INT_MAX, hi = INT_MIN;
        for (int i = view.x0; i < view.x1; ++i) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    Label(state, view);
}

// The whole redraw as the control does it: reduce and draw the columns.
void DrawDecimated(benchmark::State& state)
{
    const GraphView view = ViewFor(int(state.range(0)));
    QImage image(1080, 420, QImage::Format_RGB32);
    std::vector<GraphColumn> columns;
    std::vector<QLine> lines;
    QPolygon line;
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::black);
        DecimateCurve(Curve().data(), Pyramid(), view, Plot, columns);
        DrawColumns(p, columns, view, Plot, lines, line);
    }
    Label(state, view);
}

// Peer: a line segment to every visible sample.
void DrawEverySample(benchmark::State& state)
{
    const GraphView view = ViewFor(int(state.range(0)));
    QImage image(1080, 420, QImage::Format_RGB32);
    QPolygon line(view.x1 - view.x0);
    for (int i = view.x0; i < view.x1; ++i)
        line[i - view.x0] =
            QPoint(GraphSampleX(i, view, Plot), GraphLevelY(Curve()[size_t(i)], view, Plot));
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(Qt::black);
        p.drawPolyline(line);
    }
    Label(state, view);
}

// Building the pyramid when the data changes, beside copying the samples in.
void BuildPyramid(benchmark::State& state)
{
    MinMaxPyramid pyramid(Samples);
    for (auto _ : state) {
        pyramid.Build(Curve().data(), Samples);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Samples);
}

void CopySamples(benchmark::State& state)
{
    std::vector<int32_t> copy(Samples);
    for (auto _ : state) {
        std::copy(Curve().begin(), Curve().end(), copy.begin());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * Samples);
}

} // namespace

BENCHMARK(Decimate)->DenseRange(0, 9, 3);
BENCHMARK(PlainPass)->DenseRange(0, 9, 3);
BENCHMARK(DrawDecimated)->DenseRange(0, 9, 3);
BENCHMARK(DrawEverySample)->DenseRange(0, 9, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildPyramid);
BENCHMARK(CopySamples);

BENCHMARK_MAIN();
