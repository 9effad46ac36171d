// The histogram pane's display control.
#include "analysis/widgets/HistogramCtrl.h"

#include "analysis/AnalysisLog.h"
#include "analysis/StatisticsRows.h"
#include "platform/i18n/I18n.h"
#include "platform/win/ScreenDpi.h"
#include "ui/ThemeColors.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {

// Shows level counts as one curve per block and lets the user zoom and pan them. On the camera's
// thread OnCameraHistogram only offers counts to m_queues and posts a queued call; the widget's
// own thread then reconfigures or repaints, and each paint takes at most one waiting histogram.
// m_view holds zoom and scroll, and is clamped after a drag or a change of the graph area. The
// statistics rows take their height from the graph, so painting settles the row count before it
// fixes the area it draws in.
QFont HistogramFont()
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(7);
    return f;
}

// The names of the four statistics, in the order of the line.
std::array<QString, 4> StatsNames()
{
    return {i18n_string("ids_smax"), i18n_string("ids_smin"), i18n_string("ids_savg"),
            i18n_string("ids_sstd")};
}

} // namespace

CHistogramCtrl::CHistogramCtrl(QWidget* parent) : QWidget(parent)
{
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and the level read-out would
    // not follow the mouse.
    setMouseTracking(true);
    m_rowHeight = QFontMetrics(HistogramFont()).height() + ScaleDpiY(4);
    m_linear = false;
}

void CHistogramCtrl::Configure(int bitDepth, bool mono, bool live)
{
    m_queues.Configure(bitDepth, mono, live);
    m_view = HistogramView{};
    const size_t values = size_t(m_queues.bins()) * size_t(m_queues.blocks());
    m_points.reserve(values);
    // paintEvent writes one logarithm per bin and block here and checks this size first: 256 bins
    // in 3 blocks need 768 values.
    m_logs.assign(values, 0.0);
    update();
    viewChanged();
}

void CHistogramCtrl::PushCounts(const uint32_t* counts)
{
    // The queues' own format is passed back, so Configure must have run first and counts must hold
    // bins × blocks values. No repaint is requested here; that is left to the caller.
    m_queues.PushCounts(counts, m_queues.bitDepth(), m_queues.mono());
}

void CHistogramCtrl::OnCameraHistogram(const uint32_t* counts, int32_t flags, void* context)
{
    auto* self = static_cast<CHistogramCtrl*>(context);
    if (!self)
        return;
    // The low byte is the depth and bit 15 the grey flag: 0x800C means 12 bits, grey.
    const int depth = flags & 0xFF;
    const bool mono = (flags & 0x8000) != 0;
    if (self->m_queues.PushCounts(counts, depth, mono)) {
        // update() belongs to the widget's thread, hence the queued call. Depth 0 tells
        // OnHistogramMessage that the format already matches and a repaint is enough.
        QMetaObject::invokeMethod(
            self, [self] { self->OnHistogramMessage(0, false); }, Qt::QueuedConnection);
        return;
    }
    // Another format: dropped, and the control reconfigures on its own thread.
    QMetaObject::invokeMethod(
        self, [self, depth, mono] { self->OnHistogramMessage(depth, mono); }, Qt::QueuedConnection);
}

void CHistogramCtrl::OnHistogramMessage(int bitDepth, bool mono)
{
    if (bitDepth == 0) {
        update();
        return;
    }
    // Several mismatches may be queued; only the first reconfigures.
    if (bitDepth != m_queues.bitDepth() || mono != m_queues.mono() || !m_queues.live()) {
        qCDebug(lcAnalysis, "histogram pane: frames of %d bits, %s", bitDepth,
                mono ? "grey" : "colour");
        Configure(bitDepth, mono, true);
    }
}

HistogramArea CHistogramCtrl::area() const
{
    // Hidden statistics count as 0 rows, which gives their height back to the graph while
    // m_statsRows keeps its value.
    return HistogramGraphArea(width(), height(), m_rowHeight, m_showStats ? m_statsRows : 0);
}

void CHistogramCtrl::updateStatsRows(const QString& line)
{
    // A narrow pane breaks the statistics into rows. While the mouse is over the graph the rows
    // only grow, so that the graph does not jump as the read-out changes; they are taken afresh
    // when the mouse leaves, the size changes or the statistics are switched.
    int rows = 1;
    if (m_showStats && !line.isEmpty())
        rows = int(StatisticsRows(line, QFontMetrics(HistogramFont()), width()).size());
    // INT_MIN marks the mouse as absent. With 2 rows shown and a line that now needs 1, a hovering
    // mouse keeps 2 and an absent one drops to 1.
    const bool hovering = m_mouse.x() != INT_MIN;
    if (hovering)
        rows = std::max(rows, m_statsRows);
    if (rows != m_statsRows) {
        m_statsRows = rows;
        // Another row count changes the graph's height, so the old scroll may lie outside the new
        // limits.
        HistogramClampScroll(m_view, area());
    }
}

QString CHistogramCtrl::statsLine(const HistogramArea& a) const
{
    const uint32_t* counts = m_queues.current();
    const int n = m_queues.bins();
    if (!m_showStats || !counts || n <= 0)
        return {};
    const std::array<QString, 4> names = StatsNames();
    // The level under the mouse depends on the area passed in, so the text matches the drawing
    // only if both use the same area.
    const int hover = HistogramHoverLevel(m_mouse.x(), m_mouse.y(), n, a, m_view);
    return HistogramStatsLine(counts, n, m_queues.blocks() == 1, m_linear, hover, names.data());
}

void CHistogramCtrl::setLinear(bool linear)
{
    m_linear = linear;
    update();
}

void CHistogramCtrl::setShowStats(bool show)
{
    m_showStats = show;
    HistogramClampScroll(m_view, area());
    update();
}

std::vector<uint32_t> CHistogramCtrl::currentCounts() const
{
    const uint32_t* c = m_queues.current();
    if (!c)
        return {};
    // The counts are copied, so a later paint that takes a new histogram does not change what the
    // caller holds.
    return {c, c + size_t(m_queues.bins()) * size_t(m_queues.blocks())};
}

void CHistogramCtrl::ZoomIn(bool onX)
{
    if (m_queues.current() && HistogramZoom(m_view, onX, true, area()))
        update();
    updateCursor();
    viewChanged();
}

void CHistogramCtrl::ZoomOut(bool onX)
{
    if (m_queues.current() && HistogramZoom(m_view, onX, false, area()))
        update();
    updateCursor();
    viewChanged();
}

void CHistogramCtrl::BestFit()
{
    m_view = HistogramView{};
    updateCursor();
    update();
    viewChanged();
}

void CHistogramCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this); // Qt double-buffers the widget: no flicker at the camera's rate
    p.fillRect(rect(), ToQColor(GetThemeBkColor()));
    const QColor text = ToQColor(GetThemeTextColor());
    // One ready histogram a paint, oldest first; more waiting ask for the next paint.
    const bool hadData = m_queues.current() != nullptr;
    if (m_queues.TakeReady())
        update();
    // The first live histogram enables the pane's zoom and export buttons.
    if (!hadData && m_queues.current())
        viewChanged();
    if (m_queues.live() && lcAnalysis().isDebugEnabled()) {
        const HistogramQueues::Counters c = m_queues.counters();
        if (c.shown != 0 && c.shown % 100 == 0)
            qCDebug(lcAnalysis, "histogram pane: %llu delivered, %llu dropped, %llu shown",
                    static_cast<unsigned long long>(c.delivered),
                    static_cast<unsigned long long>(c.dropped),
                    static_cast<unsigned long long>(c.shown));
    }
    // The area from the old row count gives a line, the line gives the new row count, and the area
    // is then computed again for all drawing below.
    updateStatsRows(statsLine(area()));
    const HistogramArea a = area();
    const uint32_t* counts = m_queues.current();
    const int n = m_queues.bins(), blocks = m_queues.blocks();
    if (counts && n > 0 && a.w() >= ScaleDpiX(16) && a.h() > 0) {
        p.save();
        // Zoomed or scrolled curves can reach past the graph. The clip keeps them off the axis and
        // statistics rows, and restore() lifts it before the labels are drawn.
        p.setClipRect(QRect(a.left, a.top, a.w(), a.h()));
        bool drawn = false;
        uint64_t largest = 0;
        double largestLog = 0;
        // One maximum serves all blocks, so colour curves keep their relative heights: with peaks
        // of 100, 400 and 200, each is scaled against 400.
        if (m_linear)
            largest = *std::max_element(counts, counts + size_t(n) * size_t(blocks));
        else if (m_logs.size() >= size_t(n) * size_t(blocks))
            largestLog = HistogramLogValues(counts, n * blocks, m_logs.data());
        static const QColor colours[3] = {Qt::red, Qt::green, Qt::blue};
        for (int b = 0; b < blocks; ++b) {
            // The blocks share m_points, so each curve must be drawn before the next pass
            // overwrites it.
            const bool ok = m_linear ? HistogramCurveLinear(counts + size_t(b) * size_t(n), n,
                                                            largest, a, m_view, m_points)
                                     : HistogramCurveLog(m_logs.data() + size_t(b) * size_t(n), n,
                                                         largestLog, a, m_view, m_points);
            if (!ok)
                continue;
            drawn = true;
            p.setPen(blocks == 1 ? text : colours[b]);
            // The cast below reads each HistogramPoint as a QPoint. The assertion compares sizes
            // only, so the member order and types must be kept matching by hand.
            static_assert(sizeof(HistogramPoint) == sizeof(QPoint));
            p.drawPolyline(reinterpret_cast<const QPoint*>(m_points.data()), int(m_points.size()));
        }
        p.restore();
        if (a.w() > ScaleDpiX(100)) {
            // The font must be set before p.fontMetrics() measures the top label and breaks the
            // statistics line.
            p.setFont(HistogramFont());
            p.setPen(text);
            const QString top = QString::number(n - 1);
            const HistogramAxis axis = HistogramLevelAxis(n, a, m_view, ScreenDpi.verticalDpi,
                                                          p.fontMetrics().horizontalAdvance(top));
            const QRect row(a.left, a.bottom + ScaleDpiY(4), a.w(), m_rowHeight - ScaleDpiY(4));
            if (axis.zeroLabel)
                p.drawText(row.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, "0");
            if (axis.topLabel)
                p.drawText(row.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignTop, top);
            for (const HistogramTick& t : axis.ticks) {
                p.drawLine(t.x, a.bottom, t.x, a.bottom + ScaleDpiY(4));
                if (t.labelled)
                    p.drawText(QRect(t.x - 100, row.top(), 200, row.height()),
                               Qt::AlignHCenter | Qt::AlignTop, QString::number(t.level));
            }
            if (drawn && m_showStats) {
                // The line is built again because the new area may put another level under the
                // mouse.
                const QStringList rows = StatisticsRows(statsLine(a), p.fontMetrics(), width());
                for (int i = 0; i < rows.size(); ++i)
                    p.drawText(QRect(0, i * m_rowHeight, width(), m_rowHeight), Qt::AlignCenter,
                               rows[i]);
            }
        }
    }
    p.setPen(text);
    p.setBrush(Qt::NoBrush);
    // An outline covers one pixel more than its width, hence the −1: left 40 and width 100 paint
    // columns 40 to 139. It is drawn even without data.
    p.drawRect(a.left, a.top, a.w() - 1, a.h() - 1);
}

void CHistogramCtrl::updateCursor()
{
    if (m_view.zoomX <= 100 && m_view.zoomY <= 100)
        unsetCursor();
    else
        setCursor(m_panning ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
}

void CHistogramCtrl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || (m_view.zoomX <= 100 && m_view.zoomY <= 100))
        return QWidget::mousePressEvent(e);
    // Takes the read-out away while the button goes down; the next move brings it back.
    m_mouse = {INT_MIN, INT_MIN};
    const HistogramArea a = area();
    const QPoint pt = e->position().toPoint();
    if (pt.x() >= a.left && pt.x() < a.right && pt.y() >= a.top && pt.y() < a.bottom) {
        // Moves are measured from the scroll and point saved here, not from the previous move, so
        // clamping at an edge does not add up to an offset.
        m_dragScroll = {m_view.scrollX, m_view.scrollY};
        m_dragStart = pt;
        m_panning = true;
        updateCursor();
    }
    update();
}

void CHistogramCtrl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint();
    if (m_panning) {
        // The two axes have opposite signs. From scroll 50, dragging x from 200 to 180 gives 70,
        // and dragging y from 100 to 130 gives 80.
        m_view.scrollX = m_dragScroll.x() + m_dragStart.x() - pt.x();
        m_view.scrollY = m_dragScroll.y() + pt.y() - m_dragStart.y();
        HistogramClampScroll(m_view, area());
    }
    m_mouse = pt;
    update();
}

void CHistogramCtrl::mouseReleaseEvent(QMouseEvent* e)
{
    if (!m_panning || e->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(e);
    m_panning = false;
    const QPoint pt = e->position().toPoint();
    m_view.scrollX = m_dragScroll.x() + m_dragStart.x() - pt.x();
    m_view.scrollY = m_dragScroll.y() + pt.y() - m_dragStart.y();
    HistogramClampScroll(m_view, area());
    // Comes after m_panning is cleared, otherwise the closed hand would stay.
    updateCursor();
    m_mouse = pt;
    update();
}

void CHistogramCtrl::leaveEvent(QEvent*)
{
    // Cleared first, so that updateStatsRows sees no hovering mouse and may reduce the rows.
    m_mouse = {INT_MIN, INT_MIN};
    updateStatsRows(statsLine(area()));
    update();
}

void CHistogramCtrl::resizeEvent(QResizeEvent*)
{
    // Zero drops the old minimum, so the rows can shrink even while the mouse is over the graph.
    m_statsRows = 0;
    updateStatsRows(statsLine(area()));
    HistogramClampScroll(m_view, area());
    update();
}
