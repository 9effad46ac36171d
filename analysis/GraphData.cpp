// Line graph data, window and drawing.
#include "analysis/GraphData.h"

#include "analysis/StatisticsRows.h"

#include "image/DibQImage.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/ScreenDpi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cstring>

// Starts with a zero-length stroke, then adds up to two strokes a column. After a column at (0,5),
// one at x 1 with first 3, last 7 and extremes 2 and 8 adds (0,5)-(1,3) and (1,2)-(1,8), and the
// next joint starts at (1,7).
void ColumnsToLines(const std::vector<GraphColumn>& columns, std::vector<QLine>& out)
{
    out.clear();
    if (columns.empty())
        return;
    QPoint last(columns.front().x, columns.front().yFirst);
    out.emplace_back(last, last); // a lone sample still shows as a point
    for (const GraphColumn& c : columns) {
        const QPoint first(c.x, c.yFirst);
        // Equal points occur at the first column, whose point is already in the list, so no second
        // zero-length stroke is added.
        if (first != last)
            out.emplace_back(last, first);
        if (c.yMin != c.yMax)
            out.emplace_back(c.x, c.yMin, c.x, c.yMax);
        last = QPoint(c.x, c.yLast);
    }
}

// Visits each column in the order first, top, bottom, last, so the pen covers the whole extent and
// leaves from the last sample. A column with one level collapses to a single point.
void ColumnsToPolyline(const std::vector<GraphColumn>& columns, QPolygon& out)
{
    // Resizing to zero instead of assigning a new polygon lets the reserved storage serve the next
    // curve.
    out.resize(0);
    for (const GraphColumn& c : columns) {
        for (int y : {c.yFirst, c.yMin, c.yMax, c.yLast}) {
            const QPoint point(c.x, y);
            if (out.isEmpty() || out.constLast() != point)
                out.append(point);
        }
    }
}

void DrawColumns(QPainter& painter, const std::vector<GraphColumn>& columns, const GraphView& view,
                 const GraphRect& plot, std::vector<QLine>& lines, QPolygon& line)
{
    if (columns.empty())
        return;
    // The limit of two samples per pixel matches the one in DecimateCurve, so columns built sample
    // by sample go out as a polyline and those built from the pyramid as separate strokes.
    if (int64_t(view.x1 - view.x0) <= int64_t(2) * plot.width()) {
        ColumnsToPolyline(columns, line);
        // A polyline of one point has no segment to draw, so a lone sample needs drawPoint.
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else
            painter.drawPolyline(line);
        return;
    }
    ColumnsToLines(columns, lines);
    painter.drawLines(lines.data(), int(lines.size()));
}

CGraphModel::CGraphModel(bool showStats)
    : m_pyramids{MinMaxPyramid(MaxSamples), MinMaxPyramid(MaxSamples), MinMaxPyramid(MaxSamples),
                 MinMaxPyramid(MaxSamples)},
      m_showStats(showStats)
{
    // Allocated once and zeroed: a refresh never allocates.
    for (auto& s : m_samples)
        s.assign(MaxSamples, 0);
    // Room for 8192 columns, with two strokes or four polyline points for each. A wider plot still
    // works, because the buffers grow on demand.
    m_columns.reserve(8192);
    m_lines.reserve(2 * 8192);
    m_line.reserve(4 * 8192);
    // Lays out an empty client area, so the metrics are valid and the tick steps are -1 until a
    // size and data arrive. It measures the statistics text, which reads m_samples, so it must
    // follow the allocation above.
    SetFont(QFont(), 96, 96);
}

bool CGraphModel::SetData(const int32_t* red, const int32_t* green, const int32_t* blue,
                          const int32_t* luma, int count, int maxLevel)
{
    // False is returned both for a refusal and for a refresh that keeps the window; this flag is
    // what tells them apart. The check comes before any copy, since the buffers hold exactly
    // MaxSamples values.
    m_refused = count > MaxSamples || count < 0;
    if (m_refused)
        return false;
    // Must be worked out before m_count and m_levelMax are overwritten. A maxLevel of 0 means
    // "keep the current top level" and so counts as unchanged.
    const bool same = count == m_count && (maxLevel == 0 || maxLevel == m_levelMax);
    m_count = count;
    if (maxLevel != 0)
        m_levelMax = maxLevel;
    const int32_t* sources[4] = {red, green, blue, luma};
    for (int c = 0; c < 4; ++c) {
        // A null source leaves that curve's earlier samples in place.
        if (count > 0 && sources[c])
            std::memcpy(m_samples[size_t(c)].data(), sources[c], size_t(count) * sizeof(int32_t));
        // The pyramid keeps a pointer to these samples instead of a copy, so it has to be rebuilt
        // after each change, and m_samples must not be reallocated while it is in use.
        m_pyramids[size_t(c)].Build(m_samples[size_t(c)].data(), count);
    }
    // New values may need another number of statistics rows.
    if (m_showStats) {
        // The width right of the Y labels, computed as in UpdateLayout. Layout is redone only when
        // the row count differs, because that alone changes the plot height here.
        const int band =
            m_client.right - (m_client.left + m_metrics.marginLeft + m_metrics.yLabelWidth);
        if (StatsRowsAt(band) != m_statsRows)
            UpdateLayout();
    }
    // Keeping the window lets a live refresh preserve the user's zoom and pan.
    if (same)
        return false;
    m_view = {0, m_count, m_levelMin, m_levelMax};
    UpdateTicks();
    return true;
}

// Appends to out without clearing it and narrows each value to 16 bits. The luma curve is left
// out; the return value is the top level, which gives the samples their scale.
int CGraphModel::GetSamples(std::vector<COLORREF16>& out) const
{
    for (int i = 0; i < m_count; ++i)
        out.push_back({uint16_t(m_samples[Red][size_t(i)]), uint16_t(m_samples[Green][size_t(i)]),
                       uint16_t(m_samples[Blue][size_t(i)])});
    return m_levelMax;
}

// Stores the window as given, without clamping it to the extent; the zoom and pan functions do
// their own limiting.
void CGraphModel::SetView(const GraphView& view)
{
    m_view = view;
    UpdateTicks();
}

bool CGraphModel::ZoomIn(bool onX)
{
    if (!GraphZoomIn(m_view, extent(), onX))
        return false;
    UpdateTicks();
    return true;
}

bool CGraphModel::ZoomOut(bool onX)
{
    const bool changed = GraphZoomOut(m_view, extent(), onX);
    UpdateTicks();
    return changed;
}

// Tick steps of -1 mean the plot is too small or the window is empty, and zooming is then reported
// as unavailable.
bool CGraphModel::CanZoomIn(bool onX) const
{
    return GraphCanZoomIn(m_view, extent(), onX, m_tickX > 0 && m_tickY > 0);
}

bool CGraphModel::CanZoomOut(bool onX) const
{
    return GraphCanZoomOut(m_view, extent(), onX, m_tickX > 0 && m_tickY > 0);
}

void CGraphModel::BestFit()
{
    m_view = {0, m_count, m_levelMin, m_levelMax};
    UpdateTicks();
}

bool CGraphModel::Wheel(int delta)
{
    if (!GraphWheel(m_view, extent(), delta))
        return false;
    UpdateTicks();
    return true;
}

// Goes through SetFont with the current values to rerun the whole layout, since the statistics
// rows take height from the plot.
void CGraphModel::SetShowStats(bool show)
{
    m_showStats = show;
    SetFont(m_font, m_dpiX, m_dpiY);
}

// Stores the font and both DPI values before the layout runs, because the metrics, the row breaks
// and the tick steps are all derived from them.
void CGraphModel::SetFont(const QFont& font, int horizontalDpi, int verticalDpi)
{
    m_font = font;
    m_dpiX = horizontalDpi;
    m_dpiY = verticalDpi;
    SetClientSize(m_client.width(), m_client.height());
}

void CGraphModel::SetClientSize(int width, int height)
{
    m_client = {0, 0, width, height};
    UpdateLayout();
}

// Runs the same row breaking as Draw, so the space reserved and the rows painted agree as long as
// text, font and width are the same.
int CGraphModel::StatsRowsAt(int bandWidth) const
{
    if (!m_showStats)
        return 0;
    return int(StatisticsRows(StatisticsText(), QFontMetrics(m_font), bandWidth).size());
}

void CGraphModel::UpdateLayout()
{
    // A narrow window breaks the statistics into rows; the plot gives them the room.
    const QFontMetrics fm(m_font);
    const auto metrics = [&](int rows) {
        return MakeGraphMetrics(fm.height(), fm.leading(),
                                fm.horizontalAdvance(QStringLiteral("65535")),
                                fm.averageCharWidth(), rows, m_dpiX);
    };
    // Two passes: the row count depends on the band width, and the metrics depend on the row
    // count. The left margin and Y label width do not change with the rows, so the band from the
    // first pass still holds in the second. With a client 400 wide, margin 2 and labels 43, the
    // band is 355.
    m_metrics = metrics(m_showStats ? 1 : 0);
    const int band =
        m_client.right - (m_client.left + m_metrics.marginLeft + m_metrics.yLabelWidth);
    m_statsRows = StatsRowsAt(band);
    m_metrics = metrics(m_statsRows);
    m_plot = GraphPlotRect(m_client, m_metrics);
    UpdateTicks();
}

// Must follow every change of window, plot or DPI. Both axes use the vertical DPI. The value -1
// makes Draw skip the grid and labels and disables zooming.
void CGraphModel::UpdateTicks()
{
    if (m_plot.width() > 4 && m_plot.height() > 4 && m_view.x1 > m_view.x0 &&
        m_view.y1 > m_view.y0) {
        m_tickX = ChooseGraphTickStep(m_plot.width(), m_view.x1 - m_view.x0, m_dpiY);
        m_tickY = ChooseGraphTickStep(m_plot.height(), m_view.y1 - m_view.y0, m_dpiY);
    } else {
        m_tickX = m_tickY = -1;
    }
}

// Colour data lists red, green, blue and luma for each statistic; grey data needs the luma value
// alone. Everything is recomputed from the samples at each call, so the cost grows with the sample
// count.
QString CGraphModel::StatisticsText() const
{
    const auto stats = [this](Curve c) {
        return ComputeProfileStats(m_samples[c].data(), m_count);
    };
    const QString& mx = m_statLabels[0];
    const QString& mn = m_statLabels[1];
    const QString& av = m_statLabels[2];
    const QString& sd = m_statLabels[3];
    if (IsColourProfile(m_samples[Red].data(), m_samples[Green].data(), m_samples[Blue].data(),
                        m_count)) {
        const ProfileStats r = stats(Red), g = stats(Green), b = stats(Blue), l = stats(Luma);
        const auto f = [](double v) { return FormatDecimal(v, 2); };
        // The four values of a part apart by the list separator ("1,50; 2,00" under a decimal
        // comma); the parts by "; " before their label.
        const QString sep = WrittenListSeparator();
        const auto part = [&sep](const QString& label, const QString& red, const QString& green,
                                 const QString& blue, const QString& luma) {
            return label + QStringLiteral(": ") + red + sep + green + sep + blue + sep + luma;
        };
        const auto n = [](int64_t v) { return QString::number(v); };
        return part(mx, n(r.max), n(g.max), n(b.max), n(l.max)) + QStringLiteral("; ") +
               part(mn, n(r.min), n(g.min), n(b.min), n(l.min)) + QStringLiteral("; ") +
               part(av, f(r.mean), f(g.mean), f(b.mean), f(l.mean)) + QStringLiteral("; ") +
               part(sd, f(r.stddev), f(g.stddev), f(b.stddev), f(l.stddev));
    }
    const ProfileStats l = stats(Luma);
    // Each arg call fills the lowest-numbered markers left: the four single calls take %1 to %4,
    // and the last call fills %5 to %8 in one pass.
    return QStringLiteral("%1: %2; %3: %4; %5: %6; %7: %8")
        .arg(mx)
        .arg(l.max)
        .arg(mn)
        .arg(l.min)
        .arg(av, FormatDecimal(l.mean, 2), sd, FormatDecimal(l.stddev, 2));
}

// Const, yet it overwrites the shared scratch buffers, so the curves of one model must be drawn
// one after another, not from several threads.
void CGraphModel::drawCurve(QPainter& p, Curve c) const
{
    DecimateCurve(m_samples[c].data(), m_pyramids[c], m_view, m_plot, m_columns);
    DrawColumns(p, m_columns, m_view, m_plot, m_lines, m_line);
}

// Paints background, axes, grid with labels, statistics and then curves, so the curves lie on top.
// The axes follow rc while the grid and curves follow m_plot, so rc has to match the client
// rectangle last set, or the two drift apart.
void CGraphModel::Draw(QPainter& p, const GraphRect& rc) const
{
    p.fillRect(QRect(rc.left, rc.top, rc.width(), rc.height()), ToQColor(m_background));
    const GraphMetrics& m = m_metrics;
    const int left = rc.left + m.marginLeft;
    const int top = rc.top + m.marginTop + 2 * m.arrow;
    const int right = rc.right - 2 * m.arrow - m.marginRight;
    const int bottom = rc.bottom - m.marginBottom;
    const int ox = left + m.yLabelWidth;
    const int oy = bottom - m.xLabelHeight;
    // Without room for a plot only the background is painted.
    if (!(ox < right && top < oy))
        return;
    p.setFont(m_font);
    p.setBackgroundMode(Qt::TransparentMode);
    const QColor axis = ToQColor(m_axis);
    p.setPen(QPen(axis, 1));
    // Axes, each ending in a solid arrow head.
    p.drawLine(ox, oy, right + m.arrow, oy);
    // Strokes shrink towards the tip: with an arrow of 5 the first is 9 pixels long (oy - 4 to oy
    // + 4) and the fifth is a single pixel.
    for (int i = 0; i < m.arrow; ++i) {
        const int half = m.arrow - i;
        p.drawLine(right + i, oy - half + 1, right + i, oy + half - 1);
    }
    p.drawLine(ox, oy, ox, top - m.arrow);
    for (int i = 0; i < m.arrow; ++i) {
        const int half = m.arrow - i;
        p.drawLine(ox - half + 1, top - m.arrow - i, ox + half - 1, top - m.arrow - i);
    }
    const GraphRect& plot = m_plot;
    const QFontMetrics fm(m_font);
    if (m_tickX > 0 && m_tickY > 0) {
        const QPen gridPen(ToQColor(m_grid), 1, Qt::DotLine);
        const int spanX = m_view.x1 - m_view.x0, spanY = m_view.y1 - m_view.y0;
        // Starts at the multiple of the step at or below x0 and skips what falls left of the plot:
        // from x0 = 130 with a step of 50 it tries 100, then draws 150, 200 and so on. The 64-bit
        // counter cannot overflow when it steps past the last sample.
        for (int64_t b = int64_t(m_view.x0) / m_tickX * m_tickX;; b += m_tickX) {
            const int x = plot.left + MulDiv(int(b - m_view.x0), plot.width(), spanX);
            if (x > plot.right)
                break;
            if (x < plot.left)
                continue;
            // Labels show the whole index: sample indices pass 65535 on long profiles.
            const QString label = QString::number(b);
            const int w = fm.horizontalAdvance(label);
            p.setPen(axis);
            p.drawText(QRect(x - w / 2 - 1, plot.bottom + m.labelGap, w + 2, fm.height()),
                       Qt::AlignCenter, label);
            p.setPen(gridPen);
            p.drawLine(x, plot.bottom, x, plot.top);
        }
        // Same scheme as for X, but y shrinks as the level rises, so the loop ends above the
        // plot's top.
        for (int64_t b = int64_t(m_view.y0) / m_tickY * m_tickY;; b += m_tickY) {
            const int y = plot.bottom - MulDiv(int(b - m_view.y0), plot.height(), spanY);
            if (y < plot.top)
                break;
            if (y > plot.bottom)
                continue;
            const QString label = QString::number(b);
            p.setPen(axis);
            p.drawText(
                QRect(rc.left, y - fm.height() / 2, plot.left - m.labelGap - rc.left, fm.height()),
                Qt::AlignRight | Qt::AlignVCenter, label);
            p.setPen(gridPen);
            p.drawLine(plot.left, y, plot.right, y);
        }
    }
    // Both spans must be positive here, because the mapping of samples to pixels divides by them.
    if (m_count > 0 && m_view.x0 >= 0 && m_view.x0 < m_view.x1 && m_view.y0 < m_view.y1) {
        const bool colour = IsColourProfile(m_samples[Red].data(), m_samples[Green].data(),
                                            m_samples[Blue].data(), m_count);
        if (m_showStats) {
            p.setPen(axis);
            const QStringList rows = StatisticsRows(StatisticsText(), fm, rc.right - ox);
            // Rows are stacked up from the bottom, with 8 pixels (at 96 DPI) kept free below. Two
            // rows of 16 in a rectangle ending at 300 start at 260 and 276.
            const int first = rc.bottom - int(rows.size()) * m.lineHeight - MulDiv(8, m_dpiX, 96);
            for (int i = 0; i < rows.size(); ++i)
                p.drawText(QRect(ox, first + i * m.lineHeight, rc.right - ox, m.lineHeight),
                           Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, rows[i]);
        }
        p.save();
        // The extra pixel keeps the lowest visible level, which maps exactly to plot.bottom.
        // Clipping is needed because samples outside the zoomed level range map to points beyond
        // the plot; save and restore confine it to the curves.
        p.setClipRect(QRect(plot.left, plot.top, plot.width() + 1, plot.height() + 1));
        // In grey data the three channels are equal, so the black luma curve alone represents
        // them. Luma comes last and covers the colours where they meet.
        if (colour) {
            const std::pair<Curve, QColor> curves[] = {
                {Red, QColor(255, 0, 0)}, {Green, QColor(0, 255, 0)}, {Blue, QColor(0, 0, 255)}};
            for (const auto& [c, colourOf] : curves) {
                p.setPen(QPen(colourOf, 1));
                drawCurve(p, c);
            }
        }
        p.setPen(QPen(QColor(0, 0, 0), 1));
        drawCurve(p, Luma);
        p.restore();
    }
}

QImage CGraphModel::RenderImage() const
{
    if (m_client.width() <= 0 || m_client.height() <= 0)
        return {};
    QImage image(m_client.width(), m_client.height(), QImage::Format_RGB32);
    if (image.isNull())
        return {};
    QPainter p(&image);
    Draw(p, m_client);
    // The painter is ended before the image is handed out, so nothing still paints on it when it
    // is shared or converted.
    p.end();
    return image;
}

// Also returns null when the client area is empty, since RenderImage then yields a null image.
PackedDibPtr CGraphModel::RenderToDib() const
{
    const QImage image = RenderImage();
    if (image.isNull())
        return nullptr;
    return QImageToDib(image, 24);
}
