// Repainting an image window that shows a 24 MP image zoomed in, with both rulers and a grid,
// against the 16.7 ms of one frame at 60 Hz. The same window without rulers and grid is the
// peer: the difference is what rulers and grids cost.
#include "platform/i18n/NumberText.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeRuler.h"
#include "view/wnd/ScopeView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

PackedDibPtr MakeImage(int w, int h)
{
    PackedDibPtr dib = AllocateDib(w, h, 24);
    const int64_t stride = DibStride(dib.get());
    for (int r = 0; r < h; ++r) {
        uint8_t* row = DibStoredRow(dib.get(), r);
        for (int64_t j = 0; j < stride; ++j)
            row[j] = uint8_t(r * 7 + j * 13);
    }
    return dib;
}

struct Window {
    Window(bool overlays)
    {
        TheViewServices().fitZoom = [](int32_t, int32_t) { return ZoomRatio{1, 1}; };
        frame = std::make_unique<CScopeFrame>(ViewStill);
        frame->resize(1600, 1000);
        frame->show();
        CScopeView* view = frame->view();
        ShowImageInView(view, MakeImage(6000, 4000), {}, 1, 1, QStringLiteral("*bench"), nullptr,
                        false, 0);
        view->ZoomTo(400);
        view->CentreOnImagePoint({3000, 2000});
        if (overlays) {
            view->SetGridStyle(GridUserLines);
            std::vector<GridLine> lines;
            for (int i = 1; i < 60; ++i) {
                lines.push_back({GridLineFlag::Vertical, i * 100, 0});
                lines.push_back({0, i * 66, 0});
            }
            lines.push_back({GridLineFlag::Spaced, 7, 0});
            view->SetGridLines(lines);
        } else {
            view->SetGridStyle(GridNone);
            frame->horizontalRuler()->hide();
            frame->verticalRuler()->hide();
        }
        canvas = QImage(frame->size(), QImage::Format_RGB32);
        QApplication::processEvents();
    }
    // One full repaint of the window: view with its grid, and the rulers when shown.
    void Paint()
    {
        QPainter painter(&canvas);
        frame->render(&painter);
    }
    std::unique_ptr<CScopeFrame> frame;
    QImage canvas;
};

void Repaint(benchmark::State& state, bool overlays)
{
    Window window(overlays);
    window.Paint(); // warm the display cache
    for (auto _ : state)
        window.Paint();
    state.counters["frame_budget_ms"] = 16.7;
    state.SetLabel(overlays ? "24 MP at 400 %, rulers + grid" : "24 MP at 400 %, bare");
}

void RulersAndGrid(benchmark::State& state)
{
    Repaint(state, true);
}
void BareImage(benchmark::State& state)
{
    Repaint(state, false);
}

} // namespace

BENCHMARK(RulersAndGrid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BareImage)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    KeepCNumericLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
