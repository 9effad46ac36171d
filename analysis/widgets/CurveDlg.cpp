// The curves dialog and its tone-curve control.
#include "analysis/widgets/CurveDlg.h"

#include "platform/win/ScreenDpi.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Indexed by the channel number, 0 to 3, like the points, curves and freehand arrays; entry 0 is
// the master curve.
const QColor ChannelColours[4] = {Qt::black, Qt::red, Qt::green, Qt::blue};

// Turns a length in levels (one pixel each at 96 dpi) into screen pixels, truncating: at 144 dpi
// P(255) is 382.
int P(int level)
{
    return level * ScreenDpi.horizontalDpi / 96;
}

} // namespace

// The control edits the caller's CurveEditData in place: mouse handlers change the points or the
// freehand table of the current channel, update() redraws them, and Preview() recomputes the
// tables and hands them to the caller's callback. The data is held by reference and must outlive
// the control.
CCurve3Ctrl::CCurve3Ctrl(CurveEditData& data, QWidget* parent) : QWidget(parent), m_data(data)
{
    // Room for 256 levels plus a 2-pixel frame on each side. paintEvent insets by the same 2
    // pixels and the mouse handlers subtract them, so these numbers must change together.
    setFixedSize(P(256) + 4, P(256) + 4);
}

int CCurve3Ctrl::Level(int pixel) const
{
    // The inverse of P(), but both truncate, so a round trip can lose a level: at 144 dpi P(1) is
    // 1 and Level(1) is 0.
    return pixel * 96 / ScreenDpi.horizontalDpi;
}

void CCurve3Ctrl::Preview()
{
    // No callback is made when the curves cannot be computed or when the caller set none.
    if (ComputeAllCurves(m_data) && m_data.preview)
        m_data.preview(m_data);
}

void CCurve3Ctrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QRect r = rect();
    p.fillRect(r, palette().color(QPalette::Button));
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (m_data.grid) {
        p.setPen(QColor(128, 128, 128));
        for (int k = 1; k < 8; ++k) {
            p.drawLine(r.left() + k * (r.width() / 8), r.top(), r.left() + k * (r.width() / 8),
                       r.bottom());
            p.drawLine(r.left(), r.top() + k * (r.height() / 8), r.right(),
                       r.top() + k * (r.height() / 8));
        }
    }
    r.adjust(2, 2, -2, -2);
    const size_t c = size_t(std::clamp(m_data.channel, 0, 3));
    p.setPen(ChannelColours[c]);
    QPolygon line;
    if (m_data.mode == 0) {
        p.setBrush(Qt::white);
        // Point levels count upwards from the bottom, hence P(255) - P(pt.y): level 0 lies P(255)
        // below the top and level 255 at the top.
        for (const CurveControlPoint& pt : m_data.points[c])
            p.drawRect(QRect(QPoint(r.left() + P(pt.x) - P(2), r.top() + P(255) - P(pt.y) - P(3)),
                             QPoint(r.left() + P(pt.x) + P(2), r.top() + P(255) - P(pt.y) + P(1))));
        // Computed into a local copy, so painting never changes the stored tables. If it fails,
        // the handles stay visible without a line.
        std::array<int32_t, 256> table = m_data.curves[c];
        if (!ComputeCurve(m_data.points[c], table))
            return;
        // Table values are plotted downwards from the top, unlike the points above and the
        // freehand values below, which are measured from the bottom.
        for (int i = 0; i < 256; ++i)
            line << QPoint(r.left() + P(i), r.top() + P(table[size_t(i)]));
    } else {
        const auto& f = m_data.freehand[c];
        for (int i = 0; i < 256; ++i)
            line << QPoint(r.left() + P(i), r.bottom() - P(f[size_t(i)]));
    }
    p.drawPolyline(line);
}

void CCurve3Ctrl::mousePressEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint() - QPoint(2, 2);
    const size_t c = size_t(m_data.channel);
    if (m_data.mode == 1) {
        if (e->button() != Qt::LeftButton)
            return;
        // Nothing is drawn on the press. Starting one level to the left lets the first move cover
        // a step even without horizontal travel: a press at level 100 stores 99. At the left edge
        // this gives -1.
        m_last = {Level(pt.x()) - 1, Level(pt.y())};
        m_down = true;
        return;
    }
    // Flips y so that the top of the control is level 255.
    const int x = Level(pt.x()) - 1, y = 255 - Level(pt.y());
    const CurveHit hit = HitTestPoint(m_data.points[c], x, y);
    // A right click deletes its point on release, so the press must neither add nor select one.
    if (e->button() == Qt::RightButton)
        return;
    if (e->button() != Qt::LeftButton)
        return;
    // A decided hit is taken as it is, even with a negative index; the moves that follow are then
    // ignored and the release gives no preview. Only an undecided hit adds or moves a point.
    if (hit.decided) {
        m_selected = hit.index;
    } else {
        m_selected = AddOrMovePoint(m_data.points[c], x, y);
        update();
    }
    m_down = true;
    // The pointer stays on the control (and a little around it) while the point follows it.
    const int margin = int(std::lround(4 * logicalDpiX() / 96.0));
    m_confine.Confine(rect().adjusted(-margin, -margin, margin, margin));
}

void CCurve3Ctrl::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_down || !(e->buttons() & Qt::LeftButton))
        return;
    // Freehand presses return before Confine(), so for them Apply() hands the position back
    // unchanged; only point drags are held inside.
    const QPoint pt = m_confine.Apply(this, e->position().toPoint()) - QPoint(2, 2);
    const size_t c = size_t(m_data.channel);
    if (m_data.mode == 1) {
        int32_t x = Level(pt.x()), y = Level(pt.y());
        // Each move draws from the previous position to the current one, so a fast drag is passed
        // on as connected segments. Here y is still measured from the top.
        FreehandStroke(m_data.freehand[c], m_last.x(), m_last.y(), x, y);
        m_last = {x, y};
        update();
        return;
    }
    if (m_selected < 0)
        return;
    const int32_t before = int32_t(m_data.points[c].size());
    // The index is taken back from DragPoint() because the list may change size during a drag, and
    // the old index could then name another point.
    m_selected = DragPoint(m_data.points[c], m_selected, Level(pt.x()), 255 - Level(pt.y()));
    update();
    // During a drag only a change in the number of points triggers a preview; plain movement is
    // just repainted, and its preview waits for the release.
    if (int32_t(m_data.points[c].size()) != before)
        Preview();
}

void CCurve3Ctrl::mouseReleaseEvent(QMouseEvent* e)
{
    const QPoint pt = e->position().toPoint() - QPoint(2, 2);
    const size_t c = size_t(m_data.channel);
    if (e->button() == Qt::RightButton && m_data.mode == 0) {
        // Uses the same one-level x offset as the press, so both test the same spot.
        const CurveHit hit = HitTestPoint(m_data.points[c], Level(pt.x()) - 1, 255 - Level(pt.y()));
        if (hit.index >= 0 && DeletePoint(m_data.points[c], hit.index)) {
            update();
            Preview();
        }
        return;
    }
    if (!m_down)
        return;
    m_down = false;
    m_confine.Release();
    // Runs before m_selected is cleared, since the selection decides whether a point drag took
    // place.
    if (m_data.mode == 1 || m_selected >= 0)
        Preview();
    m_selected = -1;
}

// The dialog works on the caller's data directly and does not restore it on Cancel, so a caller
// that wants the old curves back needs its own copy.
CCurve3Dlg::CCurve3Dlg(CurveEditData& data, QWidget* parent) : QDialog(parent), m_data(data)
{
    setWindowTitle(QStringLiteral("Curve"));
    setObjectName(QStringLiteral("IDD_CURVE"));
    m_ctrl = new CCurve3Ctrl(data, this);
    auto* grid = new QCheckBox(QStringLiteral("Grid"), this);
    grid->setChecked(data.grid);
    connect(grid, &QCheckBox::toggled, this, [this](bool on) {
        m_data.grid = on;
        m_ctrl->update();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(grid);
    static const char* fills[4] = {"white", "red", "lime", "blue"};
    for (int c = 0; c < 4; ++c) {
        m_channels[c] = new QPushButton(this);
        m_channels[c]->setCheckable(true);
        m_channels[c]->setFixedSize(ScaleDpiX(16), ScaleDpiY(16));
        m_channels[c]->setStyleSheet(QStringLiteral("background:%1").arg(fills[c]));
        connect(m_channels[c], &QPushButton::clicked, this, [this, c] { SelectChannel(c); });
        bottom->addWidget(m_channels[c]);
    }
    bottom->addStretch(1);
    const char* modeText[2] = {"~", "✎"};
    for (int m = 0; m < 2; ++m) {
        m_modes[m] = new QPushButton(QString::fromUtf8(modeText[m]), this);
        m_modes[m]->setCheckable(true);
        m_modes[m]->setFixedSize(ScaleDpiX(20), ScaleDpiY(20));
        connect(m_modes[m], &QPushButton::clicked, this, [this, m] { SetMode(m); });
        bottom->addWidget(m_modes[m]);
    }
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Apply is offered only if the caller supplied a callback.
    apply->setVisible(bool(data.apply));
    ok->setDefault(true);
    connect(reset, &QPushButton::clicked, this, &CCurve3Dlg::OnReset);
    connect(apply, &QPushButton::clicked, this, [this] {
        if (!m_data.apply)
            return;
        // Brings the tables up to date first, as the callback receives the data as it stands.
        ComputeAllCurves(m_data);
        m_data.apply(m_data);
    });
    connect(ok, &QPushButton::clicked, this, &CCurve3Dlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CCurve3Dlg::reject);
    auto* side = new QVBoxLayout;
    for (QPushButton* b : {reset, apply, ok, cancel})
        side->addWidget(b);
    side->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(m_ctrl);
    left->addLayout(bottom);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(side);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    UpdateButtons();
}

void CCurve3Dlg::UpdateButtons()
{
    // A click toggles a checkable button by itself. Setting every button from the data keeps
    // exactly the current one pressed, even when it is clicked again.
    for (int c = 0; c < 4; ++c)
        m_channels[c]->setChecked(c == m_data.channel);
    for (int m = 0; m < 2; ++m)
        m_modes[m]->setChecked(m == m_data.mode);
}

void CCurve3Dlg::SelectChannel(int channel)
{
    // With a single channel the choice is fixed: UpdateButtons() only undoes the click's toggle,
    // and nothing needs redrawing.
    if (!m_data.singleChannel)
        m_data.channel = channel;
    UpdateButtons();
    if (m_data.singleChannel)
        return;
    m_ctrl->update();
    m_ctrl->Preview();
}

void CCurve3Dlg::SetMode(int mode)
{
    m_data.mode = mode;
    UpdateButtons();
    m_ctrl->update();
    m_ctrl->Preview();
}

void CCurve3Dlg::OnReset()
{
    // Resets only the data of the current mode, points in mode 0 and freehand tables in mode 1;
    // the other set is kept.
    if (m_data.mode == 0)
        m_data.ResetPoints();
    else
        m_data.ResetTables();
    m_ctrl->update();
    m_ctrl->Preview();
}

void CCurve3Dlg::accept()
{
    // Recomputes so that the tables match the last edits when the caller reads them, whether or
    // not a preview ran.
    ComputeAllCurves(m_data);
    QDialog::accept();
}
