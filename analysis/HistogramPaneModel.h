// The histogram pane's arithmetic: the buffers that carry counts from a camera thread to the
// painting, the curve's screen points, the level axis, the statistics line, zoom and scroll.
#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Count buffers of one configuration: three circulate in live mode (free, ready, shown or held
// by a camera callback), one is filled on the UI thread in still mode. A histogram of another
// configuration never lands in a buffer of this one.
class HistogramQueues {
public:
    // Frees every buffer and allocates for the new configuration (bitDepth 0: empty).
    void Configure(int bitDepth, bool mono, bool live);
    // Camera thread (live) or UI thread (still): copies the counts when depth and the grey flag
    // match the configuration. False when they do not (the caller asks for a reconfiguration);
    // a histogram that finds no free buffer is dropped and counts as matching.
    bool PushCounts(const uint32_t* counts, int bitDepth, bool mono);
    // UI thread, once per paint: the oldest ready buffer becomes the shown one. True when more
    // ready buffers wait.
    bool TakeReady();
    // The shown counts (bins × blocks values) or null.
    const uint32_t* current() const { return m_current ? m_current->data() : nullptr; }
    int bitDepth() const;
    bool mono() const;
    bool live() const;
    int bins() const { return bitDepth() > 0 ? 1 << bitDepth() : 0; }
    int blocks() const { return mono() ? 1 : 3; }
    // Histograms handed in, dropped for want of a free buffer, and shown (live mode).
    struct Counters {
        uint64_t delivered = 0;
        uint64_t dropped = 0;
        uint64_t shown = 0;
    };
    Counters counters() const;

private:
    using Buffer = std::unique_ptr<std::vector<uint32_t>>;
    mutable std::mutex m_lock;
    int m_bitDepth = 0;
    bool m_mono = false;
    bool m_live = false;
    uint64_t m_generation = 0; // bumped by every Configure
    std::deque<Buffer> m_free;
    std::deque<Buffer> m_ready;
    Buffer m_current;
    Counters m_counters;
};

// The graph area inside the control: the statistics row on top when shown, the level axis row
// at the bottom.
struct HistogramArea {
    int left = 0, top = 0, right = 0, bottom = 0;
    int w() const { return right - left; }
    int h() const { return bottom - top; }
};
// statsRows: the text rows the statistics take at the top (0 while they are hidden).
HistogramArea HistogramGraphArea(int clientWidth, int clientHeight, int rowHeight, int statsRows);

// Rounded a × b / c in 64 bits, as the platform's MulDiv rounds (half away from zero); -1 for
// c = 0.
int64_t MulDiv64(int64_t a, int64_t b, int64_t c);

struct HistogramView {
    int zoomX = 100, zoomY = 100; // percent
    int scrollX = 0, scrollY = 0; // pixels into the zoomed graph
};
inline constexpr int HistogramMaxZoom = 10000;

// The curve points of one block of n counts; false when nothing is drawn (largest count 0,
// or a logarithmic maximum not above 0). largest is the common linear maximum of all blocks.
// logValues has room for n values.
struct HistogramPoint {
    int x, y;
};
int64_t HistogramLevelX(int64_t level, int bins, const HistogramArea& a, const HistogramView& v);
bool HistogramCurveLinear(const uint32_t* counts, int n, uint64_t largest, const HistogramArea& a,
                          const HistogramView& v, std::vector<HistogramPoint>& out);
// log10 of each count (0 below 2) into logs; the largest of them.
double HistogramLogValues(const uint32_t* counts, int n, double* logs);
bool HistogramCurveLog(const double* logs, int n, double largestLog, const HistogramArea& a,
                       const HistogramView& v, std::vector<HistogramPoint>& out);

// The level axis: tick step from the density, the ticks and labels within the graph.
int HistogramAxisStep(double density);
double HistogramAxisDensity(int w, int zoomX, int bins, int dpiY);
struct HistogramTick {
    int x;
    int level;
    bool labelled;
};
// topLabelWidth: the width of the top level's label text (for the last-label rule).
struct HistogramAxis {
    bool zeroLabel = false;
    bool topLabel = false;
    std::vector<HistogramTick> ticks;
};
HistogramAxis HistogramLevelAxis(int bins, const HistogramArea& a, const HistogramView& v, int dpiY,
                                 int topLabelWidth);

// Statistics of one block: highest and lowest level with a count, mean and deviation.
struct LevelStats {
    uint32_t max = 0, min = 0;
    double mean = 0, std = 0;
};
LevelStats ComputeLevelStats(const uint32_t* counts, int n);
// The statistics line; hoverLevel −1 when the mouse is not over the graph. names: max, min,
// average, deviation.
QString HistogramStatsLine(const uint32_t* counts, int bins, bool mono, bool linear, int hoverLevel,
                           const QString names[4]);
// The level under x of the graph, or −1 outside the graph or the range.
int HistogramHoverLevel(int x, int y, int bins, const HistogramArea& a, const HistogramView& v);

// Zoom steps (3/2 and 2/3, held to 100..10000) keeping the view's centre; false when unchanged.
bool HistogramZoom(HistogramView& v, bool onX, bool in, const HistogramArea& a);
void HistogramClampScroll(HistogramView& v, const HistogramArea& a);
