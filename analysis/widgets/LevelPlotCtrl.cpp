// The range and threshold plots.
#include "analysis/widgets/LevelPlotCtrl.h"

#include "platform/win/ScreenDpi.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Draws histogram curves and lets the user drag level markers over them. The base widget paints
// frame, axes and curves, then calls the derived control's drawMarkers; the mouse handlers measure
// against the same plotRect, so a marker is grabbed where it is drawn. A dragged level goes to the
// caller's record and its preview, then to the text box. The box's change signal comes back
// through SetLevel or SetThreshold, which stop at an equal value and so end the loop. Nothing but
// the frame appears until setPlotState passes 1 or 4 with histograms, which are kept by pointer
// and must outlive their use.
double DpiScale()
{
    return ScreenDpi.horizontalDpi / 96.0;
}

void DrawAxes(QPainter& p, const QRect& r, uint32_t m)
{
    const int tick = ScaleDpiX(6);
    // The quarter is truncated, so the last tick uses r.bottom() itself and the lowest gap takes
    // the remainder: a height of 102 gives steps of 25 and a last gap of 27.
    const int q = (r.bottom() - r.top()) / 4;
    for (int y : {r.top(), r.top() + q, r.top() + 2 * q, r.top() + 3 * q, r.bottom()})
        p.drawLine(r.left() - tick, y, r.left(), y);
    const int th = p.fontMetrics().height();
    auto label = [&](int y, const QString& text) {
        p.drawText(QRect(0, y - th / 2, r.left() - tick, th), Qt::AlignRight | Qt::AlignVCenter,
                   text);
    };
    label(r.top(), QString::number(m));
    label(r.top() + 2 * q, QString::number(m / 2));
    label(r.bottom(), QStringLiteral("0"));
    for (int level = 0; level <= 250; level += 50) {
        const int x = LevelX(r, level);
        p.drawLine(x, r.bottom(), x, r.bottom() + tick);
        if (level % 100 == 0)
            p.drawText(QRect(x - 50, r.bottom() + tick, 100, ScaleDpiY(20) - tick),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(level));
    }
}

void DrawCurve(QPainter& p, const QRect& r, const std::array<uint32_t, 256>& h, uint32_t m)
{
    // An empty histogram gets a flat line, since the scaling below divides by m.
    if (m == 0) {
        p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        return;
    }
    QPolygon poly;
    poly.reserve(256);
    // A count equal to m reaches the top; with m 200 and a height of 100, a count of 50 lies 25
    // pixels above the bottom. The double keeps a large count from overflowing in the product.
    for (int i = 0; i < 256; ++i)
        poly << QPoint(LevelX(r, i),
                       r.bottom() - int(double(h[size_t(i)]) * (r.bottom() - r.top()) / m));
    p.drawPolyline(poly);
}

} // namespace

CLevelPlotCtrl::CLevelPlotCtrl(QWidget* parent) : QWidget(parent)
{
    // Without tracking, moves arrive only while a button is held, and the hover cursors would not
    // change.
    setMouseTracking(true);
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(8);
    setFont(f);
    setMinimumSize(ScaleDpiX(300), ScaleDpiY(120));
}

void CLevelPlotCtrl::setPlotState(int state, const LevelHistograms* histograms)
{
    m_state = state;
    m_histograms = histograms;
    update();
}

QRect CLevelPlotCtrl::plotRect() const
{
    return LevelPlotRect(rect(), DpiScale());
}

int CLevelPlotCtrl::tolerance() const
{
    return ScaleDpiX(4);
}

void CLevelPlotCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Base));
    if (!m_histograms || (m_state != 1 && m_state != 4))
        return;
    const QRect r = plotRect();
    const LevelHistograms& h = *m_histograms;
    if (m_state == 1) {
        const uint32_t m = MaxHistogramCount(h[0]);
        DrawAxes(p, r, m);
        p.setPen(Qt::red);
        DrawCurve(p, r, h[0], m);
    } else {
        uint32_t m = 0;
        for (const auto& one : h)
            m = std::max(m, MaxHistogramCount(one));
        if (m == 0)
            return;
        DrawAxes(p, r, m);
        static const QColor colours[4] = {Qt::black, Qt::red, Qt::green, Qt::blue};
        for (int c = 0; c < 4; ++c) {
            p.setPen(colours[c]);
            DrawCurve(p, r, h[size_t(c)], m);
        }
    }
    drawMarkers(p);
}

// x is the left line; callers pass the level's position less 2, so the lines lie 2 pixels left and
// 1 pixel right of it.
void CLevelPlotCtrl::drawMarker(QPainter& p, int x)
{
    const QRect r = plotRect();
    const int bottom = r.bottom() + ScaleDpiY(16);
    p.setPen(Qt::green);
    p.drawLine(x, r.top(), x, bottom);
    p.setPen(Qt::blue);
    p.drawLine(x + 3, r.top(), x + 3, bottom);
}

CRangeCtrl::CRangeCtrl(RangeDialogData& data, QLineEdit* lowEdit, QLineEdit* highEdit,
                       QWidget* parent)
    : CLevelPlotCtrl(parent), m_data(data), m_lowEdit(lowEdit), m_highEdit(highEdit),
      m_low(data.low), m_high(data.high)
{
}

void CRangeCtrl::drawMarkers(QPainter& p)
{
    const QRect r = plotRect();
    drawMarker(p, LevelX(r, m_low) - 2);
    // Both markers stay visible while they meet.
    drawMarker(p, LevelX(r, m_low == m_high ? m_high + 1 : m_high) - 2);
}

// Writes only a box whose text differs, since setText would move the cursor and drop the
// selection. setPlotState must come first, or the boxes stay as they are.
void CRangeCtrl::UpdateLabels()
{
    if (m_state != 1 && m_state != 4)
        return;
    if (m_lowEdit && m_lowEdit->text() != QString::number(m_low))
        m_lowEdit->setText(QString::number(m_low));
    if (m_highEdit && m_highEdit->text() != QString::number(m_high))
        m_highEdit->setText(QString::number(m_high));
}

void CRangeCtrl::Publish()
{
    m_data.low = m_low;
    m_data.high = m_high;
    if (m_data.preview)
        m_data.preview(m_data);
}

// Setting low to 120 in a range of 50 to 100 swaps to 100 to 120 and rewrites both boxes; their
// signals return here, find equal levels and stop. Publishing comes after the swap, so the preview
// gets the ordered pair, and gets it once.
void CRangeCtrl::SetLevel(bool isLow, int value)
{
    int& level = isLow ? m_low : m_high;
    if (level == value)
        return;
    level = value;
    if (m_high < m_low) {
        std::swap(m_low, m_high);
        UpdateLabels();
    }
    update();
    Publish();
}

// Leaves the record, the preview and the boxes alone; callers follow with UpdateLabels, and
// because both levels are already set, the boxes' signals change nothing.
void CRangeCtrl::SetRange(int low, int high)
{
    m_low = low;
    m_high = high;
    update();
}

void CRangeCtrl::mousePressEvent(QMouseEvent* e)
{
    if ((m_state != 1 && m_state != 4) || e->button() != Qt::LeftButton)
        return;
    const QPoint pt = e->position().toPoint();
    const QRect r = plotRect();
    m_drag = BeginRangeDrag(r, m_low, m_high, pt.x(), pt.y(), tolerance());
    if (m_drag.state == 1 || m_drag.state == 2) {
        m_confine.Confine(r.adjusted(-1, 0, 1, 0));
    } else if (m_drag.state == 3) {
        // The band moves as a whole: it may reach either end of the scale but not be pushed
        // past it.
        const double scale = double(r.right() - r.left()) / 255;
        // With 2 pixels per level, a band from 50 to 200 lets the pointer go 101 pixels left (50 *
        // 2 + 1) and 113 right (56 * 2 + 1).
        m_confine.Confine(QRect(
            QPoint(pt.x() - int(std::trunc(m_drag.startLow * scale)) - 1, r.top()),
            QPoint(pt.x() + int(std::trunc((256 - m_drag.startHigh) * scale)) + 1, r.bottom())));
    }
}

void CRangeCtrl::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint pt = m_drag.state != 0 && (e->buttons() & Qt::LeftButton)
                          ? m_confine.Apply(this, e->position().toPoint())
                          : e->position().toPoint();
    if (m_drag.state == 0 || !(e->buttons() & Qt::LeftButton)) {
        if (m_state != 1 && m_state != 4)
            return;
        const QRect r = plotRect();
        const int lowX = LevelX(r, m_low) - 2;
        const int highX = LevelX(r, m_low == m_high ? m_high + 1 : m_high) - 2;
        if (std::abs(pt.x() - lowX) <= tolerance() || std::abs(pt.x() - highX) <= tolerance())
            setCursor(Qt::SizeHorCursor);
        else if (pt.x() > std::min(lowX, highX) && pt.x() < std::max(lowX, highX))
            setCursor(Qt::SizeAllCursor);
        else
            unsetCursor();
        return;
    }
    // The cursor stays within the plot: positions beyond it count as its edges.
    const QRect r = plotRect();
    // A marker drag is held to the plot plus one pixel each side, the margin given to Confine; a
    // band drag was confined by distance and passes as it is.
    const int x = m_drag.state == 3 ? pt.x() : std::clamp(pt.x(), r.left() - 1, r.right() + 1);
    if (MoveRangeDrag(m_drag, r, m_low, m_high, x)) {
        update();
        // The levels are already stored, so the box signals raised by UpdateLabels do not publish
        // a second time.
        Publish();
        UpdateLabels();
    }
}

void CRangeCtrl::mouseReleaseEvent(QMouseEvent*)
{
    m_drag = RangeDrag{};
    m_confine.Release();
}

CThresholdCtrl::CThresholdCtrl(ThresholdDialogData& data, QLineEdit* edit, QWidget* parent)
    : CLevelPlotCtrl(parent), m_data(data), m_edit(edit), m_threshold(data.threshold)
{
}

void CThresholdCtrl::drawMarkers(QPainter& p)
{
    const QRect r = plotRect();
    // Truncated to whole pixels: a width of 300 and a threshold of 100 give 117.6, so 117, less 2.
    // The mouse handlers repeat this formula and must change with it.
    drawMarker(p, r.left() + int(std::trunc(double(r.right() - r.left()) / 255 * m_threshold)) - 2);
}

void CThresholdCtrl::UpdateLabel()
{
    if ((m_state == 1 || m_state == 4) && m_edit && m_edit->text() != QString::number(m_threshold))
        m_edit->setText(QString::number(m_threshold));
}

// Preview false is for a caller whose record already holds the value, as in OnBestFit; the record
// is then not written here.
bool CThresholdCtrl::SetThreshold(int value, bool preview)
{
    if (value == m_threshold)
        return false;
    m_threshold = value;
    update();
    if (preview) {
        m_data.threshold = value;
        if (m_data.preview)
            m_data.preview(m_data);
    }
    return true;
}

void CThresholdCtrl::mousePressEvent(QMouseEvent* e)
{
    if ((m_state != 1 && m_state != 4) || e->button() != Qt::LeftButton)
        return;
    const QRect r = plotRect();
    const int x = r.left() + int(std::trunc(double(r.right() - r.left()) / 255 * m_threshold)) - 2;
    // Only the horizontal distance counts, so the marker can be grabbed at any height; a miss
    // starts no drag.
    m_dragging = std::abs(e->position().toPoint().x() - x) <= tolerance();
    if (m_dragging)
        m_confine.Confine(r.adjusted(-1, 0, 1, 0));
}

void CThresholdCtrl::mouseMoveEvent(QMouseEvent* e)
{
    const QRect r = plotRect();
    const QPoint pt =
        m_dragging ? m_confine.Apply(this, e->position().toPoint()) : e->position().toPoint();
    if (!m_dragging) {
        if (m_state != 1 && m_state != 4)
            return;
        const int x =
            r.left() + int(std::trunc(double(r.right() - r.left()) / 255 * m_threshold)) - 2;
        if (std::abs(pt.x() - x) <= tolerance())
            setCursor(Qt::SizeHorCursor);
        else
            unsetCursor();
        return;
    }
    // The box is rewritten only when the pointer has reached another level.
    if (SetThreshold(LevelAt(r, std::clamp(pt.x(), r.left() - 1, r.right() + 1)), true))
        UpdateLabel();
}

void CThresholdCtrl::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_confine.Release();
}
