// The histogram graph: marker drags reach the owner with the ranges the rules give, only
// draggable markers move, and the markers are drawn where the levels say.
#include "analysis/widgets/HistogramGraph.h"
#include "tests/app/QtAppEnvironment.h"
#include "ui/ThemeColors.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

// Drives a histogram graph with synthetic mouse input and checks what its owner is told and what
// gets painted. The graph reads its marker levels from an owner stub and writes them back through
// it, so a drag shows up as changed ranges and a raised call count. Registering the environment
// during static initialisation puts the Qt application in place before the first test builds a
// widget; gtest owns and deletes it.
const auto* const kHistogramGraphApp = ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

struct Owner : IHistogramGraph {
    void GetRange(uint16_t l[4], uint16_t h[4]) override
    {
        for (int i = 0; i < 4; ++i) {
            l[i] = low[size_t(i)];
            h[i] = high[size_t(i)];
        }
    }
    void SetRange(const uint16_t l[4], const uint16_t h[4]) override
    {
        ++calls;
        for (int i = 0; i < 4; ++i) {
            low[size_t(i)] = l[i];
            high[size_t(i)] = h[i];
        }
    }
    // Each channel has its own pair of levels, so a range written to the wrong channel shows up.
    std::array<uint16_t, 4> low{10, 20, 30, 40};
    std::array<uint16_t, 4> high{200, 210, 220, 230};
    int calls = 0;
};

// Four blocks of bins values, each rising from 1 to bins, so no bin is empty.
std::vector<float> Ramp(int bins)
{
    std::vector<float> values(size_t(4 * bins));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = float(1 + i % size_t(bins));
    return values;
}

void Drag(QWidget* w, int fromX, int toX)
{
    const int y = 20;
    QTest::mousePress(w, Qt::LeftButton, {}, QPoint(fromX, y));
    // The move names no changed button but has the left one held, which is how Qt reports a drag;
    // sendEvent delivers it before the release.
    QMouseEvent move(QEvent::MouseMove, QPointF(toX, y), w->mapToGlobal(QPointF(toX, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, QPoint(toX, y));
}

} // namespace

TEST(HistogramGraph, DroppingTheLowMarkerPastTheHighOneSwapsThem)
{
    Owner owner;
    CHistogramGraph graph(8, &owner);
    graph.resize(256, 120); // 255 levels over 256 pixels
    graph.editable = true;
    graph.hasData = true;
    graph.channel = HC_RED;
    const QRect area = graph.graphArea();
    const int lowX = area.left() + area.width() * 30 / 255;
    EXPECT_EQ(graph.HitTestMarker(lowX), 1);
    // Red's range starts as 30 to 220. Dropping the low marker near 240 passes 220, so 220 becomes
    // the low level and the drop level the high one.
    Drag(&graph, lowX, area.left() + area.width() * 240 / 255);
    EXPECT_EQ(owner.calls, 1);
    EXPECT_EQ(owner.low[2], 220);
    EXPECT_EQ(owner.high[2], 239); // the drop level in whole levels
    EXPECT_EQ(owner.low[0], 10);   // other channels untouched
}

TEST(HistogramGraph, OnlyMonoGreyOrColourChannelsDrag)
{
    Owner owner;
    CHistogramGraph graph(8, &owner);
    graph.resize(256, 120);
    graph.editable = true;
    graph.hasData = true;
    graph.channel = HC_GREY;
    const QRect area = graph.graphArea();
    const int x = area.left() + area.width() * 40 / 255;
    Drag(&graph, x, x + 50);
    EXPECT_EQ(owner.calls, 0); // a colour graph on the grey channel
    graph.mono = true;
    Drag(&graph, x, x + 50);
    EXPECT_EQ(owner.calls, 1);
    graph.editable = false;
    // Starts at x + 50, where the previous drag left the low marker, so only the cleared editable
    // flag can stop this one.
    Drag(&graph, x + 50, x + 80);
    EXPECT_EQ(owner.calls, 1);
}

TEST(HistogramGraph, EqualLevelsShowMarkersEitherSideInOneChannel)
{
    SetActiveUiStyle(0);
    Owner owner;
    owner.low[2] = owner.high[2] = 100;
    CHistogramGraph graph(8, &owner);
    graph.resize(256, 120);
    graph.hasData = true;
    graph.channel = HC_RED;
    const std::vector<float> values = Ramp(256);
    graph.SetCounts(values.data());
    const QImage image = graph.Render();
    const QRect area = graph.graphArea();
    const int y = area.top() + 3;
    const QRgb magenta = qRgb(255, 0, 255);
    EXPECT_EQ(image.pixel(area.left() + area.width() * 99 / 255, y), magenta);
    EXPECT_EQ(image.pixel(area.left() + area.width() * 101 / 255, y), magenta);
    // With both levels at 100 the markers stand at 99 and 101, leaving the shared level's own
    // column visible.
    EXPECT_NE(image.pixel(area.left() + area.width() * 100 / 255, y), magenta);
}
