// CScopeView: the Calibrate command, the calibration line's placing, dragging, keys and drawing.
#include "view/wnd/ScopeView.h"

#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "video/LiveCalibrateCheck.h"
#include "view/CalibrationDialogLink.h"
#include "view/ViewServices.h"
#include "view/wnd/ModifierSides.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cmath>

namespace {

// Keeps a measuring line over an image view while the calibration dialog is open. OnCalibrate
// places the line, opens the dialog and stores it in m_calibrationDlg; mouse, key and drawing
// functions do nothing while that pointer is null. The line's ends are image coordinates,
// converted to client coordinates for drawing. After a drag or key step SendCalibrationLine passes
// both ends to the dialog through CalibrationDialogLink and repaints. However the dialog ends,
// OnCalibrationDialogGone clears the shared state.
CalibrationDialogLink* LinkOf(QWidget* dialog)
{
    return dynamic_cast<CalibrationDialogLink*>(dialog);
}

// The perpendicular through p of the line a-b, clipped to the client rectangle.
QLineF PerpendicularAcross(const QPointF& a, const QPointF& b, const QPointF& p, const QRectF& r)
{
    // Turning d by 90 degrees gives n: d = (3, 4) becomes (-4, 3), and their dot product is 0.
    const QPointF d = b - a;
    const QPointF n(-d.y(), d.x());
    // Long enough to leave the view from p in both directions, since no point of the view is
    // farther from p than its diagonal plus p's distance from the origin. An 800 x 600 view with p
    // = (300, 400) gives 1000 + 500 + 1 = 1501.
    const double span = std::hypot(r.width(), r.height()) + std::hypot(p.x(), p.y()) + 1.0;
    const double len = std::hypot(n.x(), n.y());
    // Coinciding ends have no direction; the null line avoids dividing by zero.
    if (len <= 0)
        return QLineF();
    const QPointF u = n / len * span;
    return QLineF(p - u, p + u); // the painter's clip keeps it inside the view
}

} // namespace

bool CScopeView::CanCalibrate() const
{
    if (m_calibrationDlg || !TheViewServices().createCalibrationDialog)
        return false;
    return HasImage();
}

void CScopeView::OnCalibrate()
{
    if (!CanCalibrate())
        return;
    // At half size value() is 0.5, so the question shows 50 percent. No is the default button, and
    // any answer but Yes leaves the view as it was.
    if (m_kind == ViewStill && ZoomLess(m_zoom, ZoomRatio{1, 1})) {
        // A line placed on a reduced picture cannot be set to the pixel.
        const QString text = i18n_string(QStringLiteral("ids_videozoomfloat"))
                                 .arg(FormatDecimal(100.0 * m_zoom.value(), 2));
        if (ViewMessageBox(text, MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2, this) !=
            MsgBox::IdYes)
            return;
    }
    if (m_kind == ViewLive && !LiveCalibrationAllowed())
        return;
    // The line is placed before the dialog exists, so the SendCalibrationLine below has valid ends
    // to give it.
    ResetCalibrationLine();
    CloseAllViewToolWindows();
    QWidget* dialog = TheViewServices().createCalibrationDialog(this);
    if (!dialog)
        return;
    m_calibrationDlg = dialog;
    // The sides of the modifier keys are known from their presses on.
    ModifierSideWatch::Instance();
    m_calibDrag = -1;
    // The signal comes from the QObject destructor, when the dialog's own class is already gone,
    // so the handler gets no pointer to it and works on the view's fields alone. With this as
    // context, the connection also ends if the view dies first.
    connect(dialog, &QObject::destroyed, this, [this] { OnCalibrationDialogGone(); });
    dialog->show();
    SendCalibrationLine();
    viewport()->update();
}

// Reduced resolution and binning are explained and refused, AskZoom leaves the decision to the
// user, and Go passes without a question.
bool CScopeView::LiveCalibrationAllowed()
{
    const LiveVideoGeometry& g = TheLiveGeometry();
    switch (CheckLiveCalibration(g)) {
    case LiveCalibrateCheck::ReducedResolution:
        ViewMessageBox(i18n_string(QStringLiteral("ids_videocalibratemax1"))
                           .arg(g.videoWidth)
                           .arg(g.videoHeight)
                           .arg(g.fullWidth)
                           .arg(g.fullHeight),
                       MsgBox::IconInformation, this);
        return false;
    case LiveCalibrateCheck::Binned:
        ViewMessageBox(i18n_string(QStringLiteral("ids_calibratebin")).arg(g.bin),
                       MsgBox::IconInformation, this);
        return false;
    case LiveCalibrateCheck::AskZoom:
        return ViewMessageBox(
                   i18n_string(QStringLiteral("ids_videozoomint")).arg(LiveDisplayPercent(g)),
                   MsgBox::YesNo | MsgBox::IconQuestion | MsgBox::DefButton2,
                   this) == MsgBox::IdYes;
    case LiveCalibrateCheck::Go:
        break;
    }
    return true;
}

void CScopeView::OnCalibrationDialogGone()
{
    m_calibrationDlg = nullptr;
    // Ends a drag still in progress, so that a dialog opened later does not start with an end
    // stuck to the mouse.
    m_calibDrag = -1;
    m_calibBusy = false;
    viewport()->update();
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

void CScopeView::CloseToolWindows()
{
    // A dialog whose own message box is up (or one of its tool dialogs') is the window that
    // took the mouse; closing it would pull the ground from under that box.
    const auto showsTheModal = [](const QWidget* dialog) {
        // Climbs from the modal window through its parents, so a message box over a tool dialog
        // over the given dialog is found too. Without a modal window the loop does not run and the
        // answer is false.
        for (QWidget* w = QApplication::activeModalWidget(); w; w = w->parentWidget())
            if (w == dialog)
                return true;
        return false;
    };
    // The counting dialog, unless a modal window runs from one of the counting windows.
    if (QWidget* counting = m_countAutoDlg;
        counting && m_toolWindowsClosable && !showsTheModal(counting)) {
        OnCountAutoDialogGone();
        counting->close();
    }
    if (QWidget* manual = m_countManualDlg;
        manual && m_toolWindowsClosable && !showsTheModal(manual))
        manual->close();
    QWidget* dialog = m_calibrationDlg;
    if (!dialog || m_calibBusy || showsTheModal(dialog))
        return;
    // Must come before the dialog goes: deletion can happen later from the event loop, and its
    // destroyed signal would then clear m_calibrationDlg even if a new dialog had been stored
    // there meanwhile.
    disconnect(dialog, nullptr, this, nullptr);
    dialog->close();
    // Without WA_DeleteOnClose, close() only hides the widget, and it would stay in memory.
    if (!dialog->testAttribute(Qt::WA_DeleteOnClose))
        dialog->deleteLater();
    // Called by hand because the connection that would have done it was cut above.
    OnCalibrationDialogGone();
}

void CScopeView::ResetCalibrationLine()
{
    m_calibImageSize = imageSize();
    const QRect image = GetImageRect();
    m_calibLine = PlaceCalibrationLine(viewport()->size(), image.size(), image.top(),
                                       scrollPosition(), m_zoom);
}

void CScopeView::SendCalibrationLine()
{
    if (CalibrationDialogLink* link = LinkOf(m_calibrationDlg))
        link->SetMeasuredLine(m_calibLine.first.x(), m_calibLine.first.y(), m_calibLine.second.x(),
                              m_calibLine.second.y());
    viewport()->update();
}

// Step 0 picks up an end, step 1 moves it and step 2 sets it down; true means the event was used.
// m_calibDrag holds 0 or 1 for the end being dragged and -1 for none.
bool CScopeView::CalibrationMouse(int step, const QPoint& point)
{
    if (!m_calibrationDlg)
        return false;
    const ViewTransform view = transform();
    if (step == 0) {
        // The catch radius grows with the screen's resolution: 6 pixels at 96 dpi, 9 at 144.
        m_calibDrag = CalibrationEndAt(m_calibLine, view, point, 6.0 * logicalDpiX() / 96.0);
        if (m_calibDrag < 0)
            return false;
        viewport()->setCursor(Qt::CrossCursor);
        return true;
    }
    if (m_calibDrag < 0) {
        // Hovering over an end only changes the cursor; the event still counts as unused.
        if (step == 1 &&
            CalibrationEndAt(m_calibLine, view, point, 6.0 * logicalDpiX() / 96.0) >= 0)
            viewport()->setCursor(Qt::CrossCursor);
        return false;
    }
    const QPointF p = view.ClientToImage(point);
    (m_calibDrag == 0 ? m_calibLine.first : m_calibLine.second) = p;
    // The release point has already been stored above, so it becomes the final position.
    if (step == 2) {
        m_calibDrag = -1;
        viewport()->unsetCursor();
    }
    SendCalibrationLine();
    return true;
}

// Moves one end by one image pixel per key press, whatever the zoom. With the left Ctrl held,
// Right takes a first end at (10, 20) to (11, 20). An arrow key that selects no end is left
// unused.
bool CScopeView::CalibrationKey(QKeyEvent* event)
{
    if (!m_calibrationDlg)
        return false;
    QPointF step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = {-1, 0};
        break;
    case Qt::Key_Right:
        step = {1, 0};
        break;
    case Qt::Key_Up:
        step = {0, -1};
        break;
    case Qt::Key_Down:
        step = {0, 1};
        break;
    default:
        return false;
    }
    // The left Ctrl or Shift key moves the first end, the right one the second.
    switch (CalibrationEndOfKeys(event->modifiers(), ModifierSideWatch::Instance().Held())) {
    case 0:
        m_calibLine.first += step;
        break;
    case 1:
        m_calibLine.second += step;
        break;
    default:
        return false;
    }
    SendCalibrationLine();
    return true;
}

void CScopeView::DrawCalibrationLine(QPainter& painter)
{
    CalibrationDialogLink* link = LinkOf(m_calibrationDlg);
    if (!link)
        return;
    const ViewTransform view = transform();
    const QPointF a = view.ImageToClient(m_calibLine.first);
    const QPointF b = view.ImageToClient(m_calibLine.second);
    const QRectF client = viewport()->rect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::red, 1));
    painter.drawLine(a, b);
    if (link->EndPointStyle() == 1) {
        painter.setPen(QPen(Qt::red, 1, Qt::DotLine));
        // Measured in screen pixels: ends at (100, 50) and (300, 50.3) count as level and get
        // upright lines at x = 100 and x = 300. Coinciding ends also land here, so
        // PerpendicularAcross is not asked for a line without direction.
        if (std::abs(a.y() - b.y()) < 0.5) {
            painter.drawLine(QPointF(a.x(), 0), QPointF(a.x(), client.bottom()));
            painter.drawLine(QPointF(b.x(), 0), QPointF(b.x(), client.bottom()));
        } else if (std::abs(a.x() - b.x()) < 0.5) {
            painter.drawLine(QPointF(0, a.y()), QPointF(client.right(), a.y()));
            painter.drawLine(QPointF(0, b.y()), QPointF(client.right(), b.y()));
        } else {
            painter.setClipRect(client);
            painter.drawLine(PerpendicularAcross(a, b, a, client));
            painter.drawLine(PerpendicularAcross(a, b, b, client));
        }
    } else {
        painter.setPen(QPen(Qt::white, 1));
        // XOR with white inverts the pixels below, turning black to white and white to black, so
        // the end boxes stand out on both.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        for (const QPointF& p : {a, b})
            painter.drawRect(QRectF(p.x() - 3, p.y() - 3, 6, 6));
        // Back to normal painting, or the label would be combined by XOR as well.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    const QString label = link->FormatCalibration();
    if (!label.isEmpty()) {
        painter.setPen(Qt::red);
        painter.drawText(CalibrationLabelBox((a + b) / 2, logicalDpiY()),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, label);
    }
    painter.restore();
}
