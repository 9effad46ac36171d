// The measurement list with 10,000 shapes: a screen of cells asked at scattered scroll
// positions, beside a plain QStandardItemModel that holds the same texts and does the same work.
// The list must manage it within one 60 Hz frame (16.7 ms).
#include "measure/panes/MeasureListModel.h"
#include "measure/table/MeasureListLayout.h"
#include "platform/i18n/NumberText.h"

#include "ShapeScene.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QStandardItemModel>

#include <random>

namespace {

constexpr int kScreenRows = 40;

struct Scene {
    MeasureController c{WindowHandle{}, nullptr};
    CLayer* layer = nullptr;
    MeasureListModel list;
    QStandardItemModel peer;

    Scene()
    {
        LiveListLayout() = MakeDefaultListLayout();
        layer = AddShapeScene(c);
        list.InsertColumns();
        list.ResetItems(layer);
        // The peer holds what the list shows, made once.
        const int rows = list.rowCount(), columns = list.columnCount();
        peer.setRowCount(rows);
        peer.setColumnCount(columns);
        for (int r = 0; r < rows; ++r)
            for (int col = 0; col < columns; ++col)
                peer.setItem(r, col, new QStandardItem(list.CellText(r, col)));
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

// One screen of cells from the first row on, as the view asks for them when it paints.
int64_t AskScreen(const QAbstractItemModel& m, int first)
{
    int64_t chars = 0;
    const int last = std::min(m.rowCount(), first + kScreenRows);
    for (int r = first; r < last; ++r)
        for (int col = 0; col < m.columnCount(); ++col)
            chars += m.data(m.index(r, col), Qt::DisplayRole).toString().size();
    return chars;
}

template <bool Ours> void Scroll(benchmark::State& state)
{
    Scene& s = TheScene();
    const QAbstractItemModel& m = Ours ? static_cast<QAbstractItemModel&>(s.list) : s.peer;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> first(0, m.rowCount() - kScreenRows);
    for (auto _ : state)
        benchmark::DoNotOptimize(AskScreen(m, first(rng)));
}

void BM_ListScrollScreen(benchmark::State& state)
{
    Scroll<true>(state);
}
void BM_PeerScrollScreen(benchmark::State& state)
{
    Scroll<false>(state);
}
// Ours and the peer one after the other for each task, so a change in load hits both.
BENCHMARK(BM_ListScrollScreen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerScrollScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    KeepCNumericLocale();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
