// The graph control: data refresh rules, drawing of grey and colour profiles, rendering to a
// PackedDib, and panning with the mouse.
#include "analysis/StatisticsRows.h"
#include "analysis/widgets/GraphCtrl.h"
#include "tests/app/QtAppEnvironment.h"
#include "tests/platform/i18n/ScopedDecimalSeparator.h"

#include <QTest>

#include <gtest/gtest.h>

#include <numeric>

namespace {

const auto* const kGraphCtrlApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct Profile {
    explicit Profile(int n, bool colour)
        : red(size_t(n)), green(size_t(n)), blue(size_t(n)), luma(size_t(n))
    {
        for (int i = 0; i < n; ++i) {
            const int v = (i * 7) % 256;
            red[size_t(i)] = colour ? 255 - v : v;
            green[size_t(i)] = v;
            blue[size_t(i)] = colour ? v / 2 : v;
            luma[size_t(i)] = v;
        }
    }
    bool set(IGraph& g, int maxLevel = 255)
    {
        return g.SetData(red.data(), green.data(), blue.data(), luma.data(), int(luma.size()),
                         maxLevel);
    }
    std::vector<int32_t> red, green, blue, luma;
};

int CountColour(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST(GraphCtrl, RefreshKeepsTheZoomAndATooLongProfileIsRefused)
{
    CGraphImpl graph(false);
    graph.resize(500, 300);
    Profile p(1000, false);
    EXPECT_TRUE(p.set(graph));
    EXPECT_TRUE(graph.HasData());
    graph.ZoomIn(true);
    const GraphView zoomed = graph.model().view();
    EXPECT_EQ(zoomed.x0, 125);
    EXPECT_FALSE(p.set(graph)); // same count and level: the window stays
    EXPECT_EQ(graph.model().view(), zoomed);
    Profile shorter(900, false);
    EXPECT_TRUE(shorter.set(graph)); // another count: the whole data again
    EXPECT_EQ(graph.model().view().x1, 900);

    std::vector<int32_t> big(CGraphModel::MaxSamples + 1, 1);
    EXPECT_FALSE(
        graph.SetData(big.data(), big.data(), big.data(), big.data(), int(big.size()), 255));
    EXPECT_EQ(graph.model().sampleCount(), 900); // the old curves stay
    EXPECT_EQ(graph.model().samples(CGraphModel::Luma)[5], shorter.luma[5]);
    std::vector<COLORREF16> samples;
    EXPECT_EQ(graph.GetSamples(samples), 255);
    ASSERT_EQ(samples.size(), 900u);
    EXPECT_EQ(samples[3].blue, uint16_t(shorter.blue[3]));
}

TEST(GraphCtrl, GreyProfilesDrawOnlyTheLumaCurve)
{
    CGraphImpl graph(true);
    graph.resize(500, 300);
    Profile grey(800, false);
    grey.set(graph);
    const QImage g = graph.model().RenderImage();
    EXPECT_EQ(CountColour(g, qRgb(255, 0, 0)), 0);
    EXPECT_EQ(CountColour(g, qRgb(0, 0, 255)), 0);
    EXPECT_GT(CountColour(g, qRgb(0, 0, 0)), 200);
    EXPECT_FALSE(graph.model().StatisticsText().contains(','));

    Profile colour(800, true);
    colour.set(graph);
    const QImage c = graph.model().RenderImage();
    EXPECT_GT(CountColour(c, qRgb(255, 0, 0)), 100);
    EXPECT_GT(CountColour(c, qRgb(0, 0, 255)), 100);
    EXPECT_TRUE(graph.model().StatisticsText().contains(','));
}

TEST(GraphCtrl, RendersToA24BitDibOfItsSize)
{
    CGraphImpl graph(false);
    graph.resize(321, 200);
    Profile p(300, true);
    p.set(graph);
    PackedDibPtr dib = graph.RenderToDib();
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->header.biWidth, 321);
    EXPECT_EQ(dib->header.biHeight, 200);
    EXPECT_EQ(dib->header.biBitCount, 24);
    // A background pixel (top-left corner) is white in the image's bottom-up last row.
    const uint8_t* top = DibBits(dib.get()) + DibStride(dib.get()) * 199;
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[2], 255);
}

TEST(GraphCtrl, DraggingPansWithinTheData)
{
    CGraphImpl graph(false);
    graph.resize(500, 300);
    Profile p(1000, false);
    p.set(graph);
    graph.ZoomIn(true);
    graph.ZoomIn(false);
    graph.show();
    const GraphRect plot = graph.model().plotRect();
    const QPoint start(plot.left + plot.width() / 2, plot.top + plot.height() / 2);
    QTest::mousePress(&graph, Qt::LeftButton, {}, start);
    EXPECT_TRUE(graph.dragging());
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(400, -400)),
                     graph.mapToGlobal(QPointF(start + QPoint(400, -400))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&graph, &move);
    QTest::mouseRelease(&graph, Qt::LeftButton, {}, start + QPoint(400, -400));
    EXPECT_FALSE(graph.dragging());
    const GraphView v = graph.model().view();
    EXPECT_EQ(v.x0, 0); // dragged right: earlier samples, stopped at the start
    EXPECT_EQ(v.x1 - v.x0, 750);
    EXPECT_LE(v.y1, 255);
    EXPECT_TRUE(graph.CanZoomOut(true));
    graph.BestFit();
    EXPECT_FALSE(graph.CanZoomOut(true));
}

// A colour profile in a narrow window: the statistics break into rows under the plot, each of
// which fits the window, and the plot leaves them the room; a wide window keeps one row.
TEST(GraphCtrl, StatisticsTakeTheRowsTheyNeed)
{
    CGraphImpl graph(true);
    Profile p(600, true);
    std::vector<int> spaceBesideRows;
    graph.show();
    for (const int width : {320, 2400}) {
        graph.resize(width, 300);
        QCoreApplication::processEvents();
        p.set(graph);
        const CGraphModel& m = graph.model();
        const QFontMetrics fm(m.font());
        const int band = width - (m.metrics().marginLeft + m.metrics().yLabelWidth);
        const QStringList rows = StatisticsRows(m.StatisticsText(), fm, band);
        for (const QString& row : rows)
            EXPECT_LE(fm.horizontalAdvance(row), band) << row.toStdString();
        EXPECT_EQ(m.statsRows(), rows.size()) << width;
        // The room under the plot grows by a line a row; the rest stays the same.
        spaceBesideRows.push_back(m.metrics().xLabelHeight -
                                  int(rows.size()) * m.metrics().lineHeight);
        if (width == 2400)
            EXPECT_EQ(rows.size(), 1);
        else
            EXPECT_GT(rows.size(), 1);
    }
    EXPECT_EQ(spaceBesideRows[0], spaceBesideRows[1]);
}

// The statistics line of a colour profile: under a decimal comma the four values of a part are
// apart by "; ", so "1,50" stays one number.
TEST(GraphCtrl, ColourStatisticsReadAsFourNumbersAPartInBothNotations)
{
    CGraphModel m(true);
    m.SetStatLabels({QStringLiteral("Max"), QStringLiteral("Min"), QStringLiteral("Mean"),
                     QStringLiteral("SD")});
    const int32_t red[] = {1, 2}, green[] = {3, 4}, blue[] = {0, 1}, luma[] = {2, 4};
    ASSERT_TRUE(m.SetData(red, green, blue, luma, 2, 255));
    const struct {
        QChar separator;
        const char* want;
    } cases[] = {
        {u'.', "Max: 2, 4, 1, 4; Min: 1, 3, 0, 2; Mean: 1.50, 3.50, 0.50, 3.00; "
               "SD: 0.50, 0.50, 0.50, 1.00"},
        {u',', "Max: 2; 4; 1; 4; Min: 1; 3; 0; 2; Mean: 1,50; 3,50; 0,50; 3,00; "
               "SD: 0,50; 0,50; 0,50; 1,00"},
    };
    for (const auto& c : cases) {
        const ScopedDecimalSeparator notation(c.separator);
        EXPECT_EQ(m.StatisticsText(), QString::fromLatin1(c.want));
    }
}
