// 10,000 shapes (points, lines, rectangles, circles) on a 6000 x 4000 image seen at 400 % in a
// 1600 x 1000 window: the view's repaint (visible shapes only) beside painting every shape, and
// a click found through the spatial index beside a hit test of every shape.
#include "measure/shapes/D2DRenderTarget.h"
#include "platform/i18n/NumberText.h"

#include "ShapeScene.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <random>

namespace {

// Times drawing and hit testing on one shared scene, each in a fast and an exhaustive variant. The
// scene is built at the first call of TheScene, which the benchmarks make before their timed
// loops, so building it is not measured. Painting goes through the controller into an off-screen
// image, while the exhaustive hit test walks the layer's shapes directly.
struct Scene {
    MeasureController c{WindowHandle{}, nullptr};
    CLayer* layer = nullptr;
    QImage window{1600, 1000, QImage::Format_ARGB32_Premultiplied};

    Scene()
    {
        layer = AddShapeScene(c);
        MeasureViewState& vs = c.viewState();
        vs.zoomNumerator = 4;
        vs.zoomDenominator = 1;
        // Scrolled to the middle of the image.
        vs.originX = -4 * 2200;
        // At zoom 4 the image point (2200, 1500) lands on the window's corner: 4 * 2200 - 8800 =
        // 0.
        vs.originY = -4 * 1500;
    }

    void Paint(bool clipped)
    {
        window.fill(Qt::black);
        QPainter painter(&window);
        painter.translate(c.viewState().originX, c.viewState().originY);
        D2DRenderTarget target(painter);
        // In image pixels the window covers 1600 / 4 = 400 by 1000 / 4 = 250; a margin of 100 on
        // each side makes this 2100 to 2700 across and 1400 to 1850 down.
        const QRectF visible(2200 - 100, 1500 - 100, 400 + 200, 250 + 200);
        c.DrawLayersD2D(target, false, clipped ? visible : QRectF());
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_RepaintVisibleShapes(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
        s.Paint(true);
}
BENCHMARK(BM_RepaintVisibleShapes)->Unit(benchmark::kMillisecond);

void BM_PaintEveryShape(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
        s.Paint(false);
}
BENCHMARK(BM_PaintEveryShape)->Unit(benchmark::kMillisecond);

void BM_HitTestThroughIndex(benchmark::State& state)
{
    Scene& s = TheScene();
    s.c.HitTestShape(POINT{0, 0}); // the index is built once
    // Seed and ranges match those of BM_HitTestEveryShape, so both draw the same sequence of click
    // points.
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> x(0, 5999), y(0, 3999);
    for (auto _ : state)
        benchmark::DoNotOptimize(s.c.HitTestShape(POINT{x(rng), y(rng)}));
}
BENCHMARK(BM_HitTestThroughIndex)->Unit(benchmark::kMicrosecond);

void BM_HitTestEveryShape(benchmark::State& state)
{
    Scene& s = TheScene();
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> x(0, 5999), y(0, 3999);
    for (auto _ : state) {
        const POINT q{x(rng), y(rng)};
        const Shape* hit = nullptr;
        const auto& shapes = s.layer->shapes();
        // Goes from the last shape added to the first and stops at the first hit, so a click on
        // empty ground costs a test of the whole layer.
        for (auto it = shapes.rbegin(); it != shapes.rend() && !hit; ++it)
            if ((*it)->HitTest(q))
                hit = it->get();
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_HitTestEveryShape)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    KeepCNumericLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
