// The histogram pane's buffers, curve points, level axis, statistics line and zoom.
#include "analysis/HistogramPaneModel.h"

#include "platform/i18n/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Carries level counts from the thread that produces them to the painting, and does the arithmetic
// for showing them. In HistogramQueues, Configure sizes the buffers, PushCounts fills one and
// TakeReady makes the oldest filled one current. The curve functions turn counts into points
// through HistogramLevelX; the axis and HistogramHoverLevel apply the same area and view, so
// ticks, curve and mouse agree. HistogramZoom and HistogramClampScroll change only the view.
// Counts are refused until Configure has set a non-zero depth.
void HistogramQueues::Configure(int bitDepth, bool mono, bool live)
{
    // Deep enough for a 16-bit camera; anything beyond is not a histogram we can show.
    if (bitDepth < 0 || bitDepth > 16)
        bitDepth = 0;
    std::lock_guard<std::mutex> guard(m_lock);
    m_free.clear();
    m_ready.clear();
    m_current.reset();
    m_bitDepth = bitDepth;
    m_mono = mono;
    m_live = live;
    // Raised for an empty configuration too, so a copy still running in PushCounts notices the
    // change.
    ++m_generation;
    if (bitDepth == 0)
        return;
    // Colour blocks lie one after another in a single buffer: 8 bits in colour take 256 × 3 = 768
    // values.
    const size_t values = (size_t(1) << bitDepth) * (mono ? 1 : 3);
    // Live mode leaves m_current null until the first TakeReady; still mode has a zeroed buffer to
    // show at once.
    if (live) {
        for (int i = 0; i < 3; ++i)
            m_free.push_back(std::make_unique<std::vector<uint32_t>>(values, 0u));
    } else {
        m_current = std::make_unique<std::vector<uint32_t>>(values, 0u);
    }
}

bool HistogramQueues::PushCounts(const uint32_t* counts, int bitDepth, bool mono)
{
    // Null counts as handled, so the caller does not ask for a reconfiguration.
    if (!counts)
        return true;
    Buffer buffer;
    uint64_t generation = 0;
    {
        // The format is compared under the same lock that hands out the buffer, so a buffer is
        // only ever filled with counts of the configuration it was sized for.
        std::lock_guard<std::mutex> guard(m_lock);
        // The test for depth 0 matters because an empty configuration has no buffer, even when the
        // caller passes 0 as well.
        if (bitDepth != m_bitDepth || mono != m_mono || m_bitDepth == 0)
            return false;
        if (!m_live) {
            std::memcpy(m_current->data(), counts, m_current->size() * sizeof(uint32_t));
            return true;
        }
        ++m_counters.delivered;
        // The producer never waits for a buffer: the new histogram is lost and the older queued
        // ones are kept.
        if (m_free.empty()) {
            ++m_counters.dropped;
            return true;
        }
        buffer = std::move(m_free.front());
        m_free.pop_front();
        generation = m_generation;
    }
    // The buffer has left the queue and belongs to this call alone, so the long copy runs without
    // the lock and does not hold up the painting.
    std::memcpy(buffer->data(), counts, buffer->size() * sizeof(uint32_t));
    std::lock_guard<std::mutex> guard(m_lock);
    // Reconfigured while we copied: the buffer belongs to no queue any more and is freed here.
    if (generation == m_generation)
        m_ready.push_back(std::move(buffer));
    return true;
}

bool HistogramQueues::TakeReady()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // With nothing ready, the previous histogram stays current.
    if (!m_live || m_ready.empty())
        return false;
    // The buffer shown so far may be refilled by the next PushCounts, so a pointer from current()
    // must not be kept across this call.
    if (m_current)
        m_free.push_back(std::move(m_current));
    m_current = std::move(m_ready.front());
    m_ready.pop_front();
    ++m_counters.shown;
    return !m_ready.empty();
}

int HistogramQueues::bitDepth() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_bitDepth;
}

bool HistogramQueues::mono() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_mono;
}

bool HistogramQueues::live() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_live;
}

HistogramQueues::Counters HistogramQueues::counters() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    // A copy made under the lock, so the three numbers belong together. Configure does not reset
    // them.
    return m_counters;
}

HistogramArea HistogramGraphArea(int clientWidth, int clientHeight, int rowHeight, int statsRows)
{
    HistogramArea a;
    a.left = 0;
    a.right = clientWidth;
    // Height 100, rows of 16 and one statistics row give top 16 and bottom 84. A very low control
    // can put bottom above top, making h() negative.
    a.top = std::max(statsRows, 0) * rowHeight;
    a.bottom = clientHeight - rowHeight;
    return a;
}

int64_t MulDiv64(int64_t a, int64_t b, int64_t c)
{
    if (c == 0)
        return -1;
    // The 128-bit product cannot overflow, whatever the two factors are.
    const __int128 p = __int128(a) * b;
    __int128 q = p / c;
    const __int128 r = p % c;
    // Half away from zero.
    const __int128 twice = (r < 0 ? -r : r) * 2;
    const __int128 absC = c < 0 ? -__int128(c) : __int128(c);
    // Division truncates toward zero, so a remainder of at least half moves q one step away from
    // zero: 7 / 2 becomes 4 and -7 / 2 becomes -4.
    if (twice >= absC)
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return int64_t(q);
}

int64_t HistogramLevelX(int64_t level, int bins, const HistogramArea& a, const HistogramView& v)
{
    // With 256 bins, width 512 and zoom 200, level 10 lies 40 pixels into the zoomed graph, before
    // scrollX is taken off.
    return MulDiv64(level * v.zoomX, a.w(), int64_t(bins) * 100) + a.left - v.scrollX;
}

namespace {

int ClampInt(int64_t v)
{
    // Held within ±2^30 so that narrowing to int cannot overflow at high zoom.
    return int(std::clamp<int64_t>(v, -(int64_t(1) << 30), int64_t(1) << 30));
}

} // namespace

bool HistogramCurveLinear(const uint32_t* counts, int n, uint64_t largest, const HistogramArea& a,
                          const HistogramView& v, std::vector<HistogramPoint>& out)
{
    out.clear();
    if (largest == 0 || n <= 0)
        return false;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int64_t x = HistogramLevelX(i, n, a, v);
        // With h and bottom 100, zoom 100 and no scroll, a count of 50 out of 200 rises 25 pixels
        // and lands at y 74. A positive scrollY moves the curve down.
        const int64_t y = a.bottom -
                          MulDiv64(a.h(), int64_t(counts[i]) * v.zoomY, int64_t(largest) * 100) +
                          v.scrollY - 1;
        out.push_back({ClampInt(x), ClampInt(y)});
    }
    return true;
}

double HistogramLogValues(const uint32_t* counts, int n, double* logs)
{
    double top = 0;
    for (int i = 0; i < n; ++i) {
        // Zero has no logarithm and log10(1) is 0, so both share the base line.
        logs[i] = counts[i] < 2 ? 0.0 : std::log10(double(counts[i]));
        top = std::max(top, logs[i]);
    }
    return top;
}

bool HistogramCurveLog(const double* logs, int n, double largestLog, const HistogramArea& a,
                       const HistogramView& v, std::vector<HistogramPoint>& out)
{
    out.clear();
    // Written as a negation so that a NaN maximum is refused as well.
    if (!(largestLog > 0) || n <= 0)
        return false;
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const int64_t x = HistogramLevelX(i, n, a, v);
        const double y = a.bottom - a.h() * logs[i] / largestLog * v.zoomY / 100.0 + v.scrollY - 1;
        out.push_back({ClampInt(x), ClampInt(int64_t(y))});
    }
    return true;
}

int HistogramAxisStep(double f)
{
    // Limits must stay in ascending order, because the first one not below f decides the step.
    static const struct {
        double limit;
        int step;
    } steps[] = {{2, 5000}, {4, 2000}, {10, 1000}, {50, 500},  {80, 200}, {200, 100},
                 {400, 50}, {800, 20}, {1000, 10}, {10000, 5}, {20000, 2}};
    for (const auto& s : steps)
        if (f <= s.limit)
            return s.step;
    return 1;
}

double HistogramAxisDensity(int w, int zoomX, int bins, int dpiY)
{
    if (bins <= 0 || dpiY <= 0)
        return 0;
    // Hundredths of a pixel per level, brought to 96 dpi: 512 pixels for 256 bins give 200, for
    // which HistogramAxisStep returns 100.
    return double(MulDiv64(100, 96, dpiY)) * (double(w) * zoomX) / (double(bins) * 100.0);
}

HistogramAxis HistogramLevelAxis(int bins, const HistogramArea& a, const HistogramView& v, int dpiY,
                                 int topLabelWidth)
{
    HistogramAxis axis;
    if (bins <= 0)
        return axis;
    const int step = HistogramAxisStep(HistogramAxisDensity(a.w(), v.zoomX, bins, dpiY));
    axis.zeroLabel = v.scrollX == 0;
    // True once the view reaches the right end: width 500 at zoom 200 needs a scrollX of at least
    // 500.
    axis.topLabel = int64_t(a.right) + v.scrollX - a.left >= int64_t(a.w()) * v.zoomX / 100;
    // The step is at least 1, so the loop ends after bins / step ticks.
    for (int u = step; u < bins; u += step) {
        const int64_t x =
            MulDiv64(a.w(), int64_t(u) * v.zoomX, int64_t(bins) * 100) + a.left - v.scrollX;
        if (x < a.left || x > a.right)
            continue;
        // The final tick loses its label when that would crowd the top level's. With 256 bins,
        // step 100, right edge 512 and a label width of 20, tick 200 at x 400 reaches 520 and
        // stays unlabelled.
        const bool last = axis.topLabel && u + step >= bins && x + topLabelWidth + 100 >= a.right;
        axis.ticks.push_back({int(x), u, !last});
        if (last)
            break;
    }
    return axis;
}

LevelStats ComputeLevelStats(const uint32_t* counts, int n)
{
    LevelStats s;
    double total = 0, sum = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (counts[i] == 0)
            continue;
        // Levels rise through the loop, so the first non-empty one is the minimum and the last one
        // seen the maximum.
        if (!any)
            s.min = uint32_t(i);
        any = true;
        s.max = uint32_t(i);
        total += counts[i];
        sum += double(i) * counts[i];
    }
    // Without counts every statistic stays 0 and the divisions below are avoided.
    if (total <= 0)
        return s;
    s.mean = sum / total;
    double var = 0;
    // A second pass, since the deviation needs the finished mean. One count at level 2 and three
    // at level 4 give mean 3.5, variance 0.75 and deviation about 0.87.
    for (int i = 0; i < n; ++i)
        if (counts[i])
            var += counts[i] * (i - s.mean) * (i - s.mean);
    s.std = std::sqrt(var / total);
    return s;
}

namespace {

// Two decimals in the user's notation, for a "%s" of the formats below.
QByteArray D2(double value)
{
    return FormatDecimal(value, 2).toUtf8();
}

// The read-out of the level under the mouse: the level and each block's count there.
QString HoverText(bool mono, bool linear, int level, const uint32_t values[3])
{
    auto logOf = [](uint32_t c) { return D2(c < 2 ? 0.0 : std::log10(double(c))); };
    if (mono)
        return linear ? QString::asprintf("; X: %u, Y: %u", level, values[0])
                      : QString::asprintf("; X: %u, Y: %s", level, logOf(values[0]).constData());
    if (linear)
        return QString::asprintf("; X: %u; Y: %u, %u, %u", level, values[0], values[1], values[2]);
    // The temporary byte arrays live until the end of this statement, so their constData()
    // pointers stay valid while asprintf reads them.
    return QString::asprintf("; X: %u; Y: %s, %s, %s", level, logOf(values[0]).constData(),
                             logOf(values[1]).constData(), logOf(values[2]).constData());
}

} // namespace

QString HistogramStatsLine(const uint32_t* counts, int bins, bool mono, bool linear, int hoverLevel,
                           const QString names[4])
{
    const int blocks = mono ? 1 : 3;
    LevelStats st[3];
    // counts must hold bins values for each block, one block after another.
    for (int b = 0; b < blocks; ++b)
        st[b] = ComputeLevelStats(counts + size_t(b) * size_t(bins), bins);
    QString line;
    if (mono) {
        line = QString::asprintf("%s: %u; %s: %u; %s: %s; %s: %s", qUtf8Printable(names[0]),
                                 st[0].max, qUtf8Printable(names[1]), st[0].min,
                                 qUtf8Printable(names[2]), D2(st[0].mean).constData(),
                                 qUtf8Printable(names[3]), D2(st[0].std).constData());
    } else {
        line = QString::asprintf(
            "%s: %u, %u, %u; %s: %u, %u, %u; %s: %s, %s, %s; %s: %s, %s, %s",
            qUtf8Printable(names[0]), st[0].max, st[1].max, st[2].max, qUtf8Printable(names[1]),
            st[0].min, st[1].min, st[2].min, qUtf8Printable(names[2]), D2(st[0].mean).constData(),
            D2(st[1].mean).constData(), D2(st[2].mean).constData(), qUtf8Printable(names[3]),
            D2(st[0].std).constData(), D2(st[1].std).constData(), D2(st[2].std).constData());
    }
    if (hoverLevel < 0 || hoverLevel >= bins)
        return line;
    uint32_t values[3] = {};
    // Level 40 with 256 bins reads indices 40, 296 and 552.
    for (int b = 0; b < blocks; ++b)
        values[b] = counts[size_t(b) * size_t(bins) + size_t(hoverLevel)];
    return line + HoverText(mono, linear, hoverLevel, values);
}

int HistogramHoverLevel(int x, int y, int bins, const HistogramArea& a, const HistogramView& v)
{
    if (x < 1 || y < 1 || !(a.left < x && x < a.right && a.top < y && y < a.bottom))
        return -1;
    if (a.w() <= 0 || v.zoomX <= 0)
        return -1;
    // Inverse of HistogramLevelX: 40 pixels into 256 bins at width 512 and zoom 200 give level 10.
    const int64_t d =
        MulDiv64(int64_t(x) + v.scrollX - a.left, int64_t(bins) * 100, int64_t(a.w()) * v.zoomX);
    // Rounding can reach bins just inside the right edge: x 511 of 512 with 256 bins gives 256,
    // which is reported as outside.
    return d >= 0 && d < bins ? int(d) : -1;
}

void HistogramClampScroll(HistogramView& v, const HistogramArea& a)
{
    // The scroll range is the zoomed size less the visible size: width 500 allows 500 pixels at
    // zoom 200 and none at 100.
    const int64_t maxX = MulDiv64(a.w(), v.zoomX, 100) - a.w();
    const int64_t maxY = MulDiv64(a.h(), v.zoomY, 100) - a.h();
    // The inner maximum keeps the upper bound from falling below 0, since std::clamp needs ordered
    // bounds.
    v.scrollX = int(std::clamp<int64_t>(std::max(0, v.scrollX), 0, std::max<int64_t>(0, maxX)));
    v.scrollY = int(std::clamp<int64_t>(std::max(0, v.scrollY), 0, std::max<int64_t>(0, maxY)));
}

bool HistogramZoom(HistogramView& v, bool onX, bool in, const HistogramArea& a)
{
    int& zoom = onX ? v.zoomX : v.zoomY;
    int& scroll = onX ? v.scrollX : v.scrollY;
    const int size = onX ? a.w() : a.h();
    if (in && zoom >= HistogramMaxZoom)
        return false;
    if (!in && zoom <= 100)
        return false;
    // Integer steps do not undo each other exactly: 225 goes in to 337 and back out to 224.
    const int next = in ? std::min(HistogramMaxZoom, zoom * 3 / 2) : std::max(100, zoom * 2 / 3);
    if (next == zoom)
        return false;
    // The view's centre as a position at 100 percent, which must be taken with the old zoom. Size
    // 500 going from 100 to 150 gives c 250 and a new scroll of 375 - 250 = 125.
    const int64_t c = MulDiv64(size / 2 + scroll, 100, zoom);
    scroll = int(MulDiv64(c, next, 100) - size / 2);
    zoom = next;
    // Runs after the new zoom is stored, because the scroll limits depend on it; near an edge the
    // centre gives way to them.
    HistogramClampScroll(v, a);
    return true;
}
