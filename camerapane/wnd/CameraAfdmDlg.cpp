// The focus-and-zoom panel of network cameras: focus and zoom sliders that count down (the
// largest value at the top), their step and value buttons, the focus modes, and a reset that
// keeps the panel locked until the camera reports its focus back at the default.
#include "camerapane/wnd/CameraAfdmDlg.h"

#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/FocusButtons.h"
#include "camerapane/wnd/FocusPanelCommon.h"
#include "camerapane/wnd/FocusValueDlgs.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// The network library's fourth focus mode.
constexpr int32_t ModeReset = 3;

// Network parameter: zoom (tenths of magnification). Its entry in the device record carries
// the range and the lock.
constexpr uint32_t NetZoom = 41;

QSlider* CountingDownSlider()
{
    auto* s = new QSlider(Qt::Vertical);
    // The largest value at the top: the slider holds maximum + minimum - value.
    s->setInvertedAppearance(true);
    // Page Up and the wheel must follow the flipped scale too: with inverted controls they lower
    // the held value, which raises the focus or zoom it stands for.
    s->setInvertedControls(true);
    return s;
}

} // namespace

CCameraAfdmDlg::CCameraAfdmDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    // Dialog units, so the panel becomes 270 by 221 pixels (180 * 3 / 2 and 136 * 13 / 8). The
    // controls below are placed in the same units.
    SetTemplateSize(180, 136);
    m_auto = AddControl(new QRadioButton(QStringLiteral("Auto")), AfdmCtl::Auto, 7, 6, 60, 12);
    m_manual =
        AddControl(new QRadioButton(QStringLiteral("Manual")), AfdmCtl::Manual, 7, 21, 60, 12);
    m_once = AddControl(new QPushButton(QStringLiteral("Once")), AfdmCtl::Once, 7, 38, 60, 14);
    m_reset = AddControl(new QPushButton(QStringLiteral("Reset")), AfdmCtl::Reset, 7, 56, 60, 14);

    AddControl(new QLabel(QStringLiteral("Zoom")), AfdmCtl::ZoomLabel, 76, 4, 40, 10);
    m_zoomPlus =
        AddControl(new CRepeatButton(QStringLiteral("+")), AfdmCtl::ZoomPlus, 76, 16, 22, 14);
    m_zoomSlider = AddControl(CountingDownSlider(), AfdmCtl::ZoomSlider, 80, 32, 14, 70);
    m_zoomMinus =
        AddControl(new CRepeatButton(QStringLiteral("-")), AfdmCtl::ZoomMinus, 76, 104, 22, 14);
    m_zoomValue = AddControl(new CAfButton(Qt::AlignHCenter), AfdmCtl::ZoomValue, 68, 120, 40, 13);

    AddControl(new QLabel(QStringLiteral("Focus")), AfdmCtl::FocusLabel, 132, 4, 40, 10);
    m_focusPlus =
        AddControl(new CRepeatButton(QStringLiteral("+")), AfdmCtl::FocusPlus, 132, 16, 22, 14);
    m_focusSlider = AddControl(CountingDownSlider(), AfdmCtl::FocusSlider, 136, 32, 14, 70);
    m_focusMinus =
        AddControl(new CRepeatButton(QStringLiteral("-")), AfdmCtl::FocusMinus, 132, 104, 22, 14);
    m_focusValue =
        AddControl(new CAfButton(Qt::AlignHCenter), AfdmCtl::FocusValue, 124, 120, 40, 13);

    // Relayout moves only the controls listed here; the zoom column and Reset have no entry and
    // stay where the template puts them. The list must be complete before Init, which records each
    // listed control's rectangle.
    AddAnchors({{AfdmCtl::FocusSlider, AnchorCode::KeepRight},
                {AfdmCtl::FocusPlus, AnchorCode::KeepRight},
                {AfdmCtl::FocusMinus, AnchorCode::KeepRight},
                {AfdmCtl::FocusValue, AnchorCode::KeepRight},
                {AfdmCtl::FocusLabel, AnchorCode::KeepRight},
                {AfdmCtl::Auto, AnchorCode::KeepRight},
                {AfdmCtl::Manual, AnchorCode::KeepRight},
                {AfdmCtl::Once, AnchorCode::KeepRight}});

    // clicked comes from the user's press and not from setChecked, so showing a mode with
    // SetModeChecks never sends a command back to the camera.
    connect(m_auto, &QRadioButton::clicked, this, [this] { OnAuto(); });
    connect(m_manual, &QRadioButton::clicked, this, [this] { OnManual(); });
    connect(m_once, &QPushButton::clicked, this, [this] { OnOnce(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(m_focusPlus, &QPushButton::clicked, this, [this] { OnFocusPlus(); });
    connect(m_focusMinus, &QPushButton::clicked, this, [this] { OnFocusMinus(); });
    // Acting on the release gives the camera one write per drag instead of one for every position
    // the handle passes.
    connect(m_focusSlider, &QSlider::sliderReleased, this, [this] { OnFocusSliderReleased(); });
    connect(m_focusValue, &QPushButton::clicked, this, [this] { OnFocusValueButton(); });
    connect(m_zoomPlus, &QPushButton::clicked, this, [this] { OnZoomPlus(); });
    connect(m_zoomMinus, &QPushButton::clicked, this, [this] { OnZoomMinus(); });
    connect(m_zoomSlider, &QSlider::sliderReleased, this, [this] { OnZoomSliderReleased(); });
    connect(m_zoomValue, &QPushButton::clicked, this, [this] { OnZoomValueButton(); });
}

void CCameraAfdmDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    for (CRepeatButton* b : {m_focusPlus, m_focusMinus, m_zoomPlus, m_zoomMinus})
        b->SetAutoRepeatDelay(1000);
    m_focusValue->setText(QString());
    m_zoomValue->setText(QString());
}

// The null and kind tests come first, so the record is read only for an attached network camera.
// Refresh, the camera's reports and the commands other than Manual and Reset depend on this gate.
bool CCameraAfdmDlg::Gate() const
{
    return camera() && kind() == CameraKind::Network &&
           (NetworkFlagWord(*state().networkInfo) & NetworkFlag::FocusAndZoom) != 0;
}

// Manual and Reset ask whether the focus mode's own record entry is unlocked, not whether the
// camera has the focus-and-zoom flag.
bool CCameraAfdmDlg::ModeGate() const
{
    return camera() && kind() == CameraKind::Network &&
           NetworkEntryOf(*state().networkInfo, FocusPanel::NetFocusMode).disabled == 0;
}

// Undoes the mirroring of the slider. With a range of 10 to 110, a held value of 30 means position
// 90. The formula is its own inverse, so SetFocusPosition uses the same one to go the other way.
int32_t CCameraAfdmDlg::position() const
{
    return m_focus.maximum + m_focus.minimum - m_focusSlider->value();
}

// Result in tenths of magnification: with a range of 10 to 200, a held value of 190 gives 20,
// which is 2.0 times.
int32_t CCameraAfdmDlg::zoom() const
{
    return m_zoom.maximum + m_zoom.minimum - m_zoomSlider->value();
}

QString CCameraAfdmDlg::focusText() const
{
    return m_focusValue->text();
}

QString CCameraAfdmDlg::zoomText() const
{
    return m_zoomValue->text();
}

// Auto-exclusive radio buttons ignore an attempt to uncheck the checked one. Going to manual
// therefore works through the second call: checking Manual is what clears Auto.
void CCameraAfdmDlg::SetModeChecks(bool automatic)
{
    const QSignalBlocker a(m_auto), m(m_manual);
    m_auto->setChecked(automatic);
    m_manual->setChecked(!automatic);
}

void CCameraAfdmDlg::EnableAll(bool on)
{
    for (QWidget* w :
         {static_cast<QWidget*>(m_focusSlider), static_cast<QWidget*>(m_zoomSlider),
          static_cast<QWidget*>(m_focusPlus), static_cast<QWidget*>(m_focusMinus),
          static_cast<QWidget*>(m_zoomPlus), static_cast<QWidget*>(m_zoomMinus),
          static_cast<QWidget*>(m_focusValue), static_cast<QWidget*>(m_zoomValue),
          static_cast<QWidget*>(m_auto), static_cast<QWidget*>(m_manual),
          static_cast<QWidget*>(m_once), static_cast<QWidget*>(m_reset)})
        EnableWindowThemed(w, on);
}

// Rebuilds the whole panel from the device record and the camera. It also abandons a reset that is
// still waiting, so a panel locked by OnReset becomes usable again here even if the default
// position is never reported.
void CCameraAfdmDlg::Refresh()
{
    m_busy = false;
    m_resetPending = false;
    if (!Gate()) {
        m_focus = {};
        m_zoom = {};
        m_focusValue->setText(QString());
        m_zoomValue->setText(QString());
        EnableAll(false);
        return;
    }
    const NetworkInfo& info = *state().networkInfo;
    const NetworkParamEntry focus = NetworkEntryOf(info, FocusPanel::NetFocusPosition);
    const NetworkParamEntry zoomEntry = NetworkEntryOf(info, NetZoom);
    m_focus = {focus.minimum, focus.maximum, focus.defaultValue, 0, 0};
    m_zoom = {zoomEntry.minimum, zoomEntry.maximum, zoomEntry.defaultValue, 0, 0};
    // The ranges must be in place before any position is shown, because QSlider clamps a value to
    // its current range. Signals are blocked since a new range can itself change the value.
    for (QSlider* s : {m_focusSlider, m_zoomSlider}) {
        const FocusRange& r = s == m_focusSlider ? m_focus : m_zoom;
        const QSignalBlocker block(s);
        s->setRange(r.minimum, r.maximum);
    }
    // Everything is enabled first; the mode read below then takes the focus controls away again if
    // the camera focuses by itself.
    EnableAll(true);

    CameraControl* c = camera();
    // Starting from the record's default leaves a defined mode to show if the read does not fill
    // the variable. Focus and zoom below are read the same way.
    int32_t mode = NetworkEntryOf(info, FocusPanel::NetFocusMode).defaultValue;
    c->get_Para(FocusPanel::NetFocusMode, &mode);
    // Any mode other than automatic, a single focus run included, is shown as Manual.
    const bool automatic = mode == FocusPanel::ModeAuto;
    SetModeChecks(automatic);
    // The same five controls that EnterAutoState locks, but here without marking the panel busy or
    // showing the focus zone, since nothing has been started.
    for (QWidget* w : {static_cast<QWidget*>(m_focusSlider), static_cast<QWidget*>(m_focusPlus),
                       static_cast<QWidget*>(m_focusMinus), static_cast<QWidget*>(m_focusValue),
                       static_cast<QWidget*>(m_once)})
        EnableWindowThemed(w, !automatic);

    int32_t p = m_focus.defaultValue;
    c->get_Para(FocusPanel::NetFocusPosition, &p);
    SetFocusPosition(p);
    int32_t z = m_zoom.defaultValue;
    c->get_Para(NetZoom, &z);
    SetZoomPosition(z);
}

// Changes the display only and sends nothing. m_focus must already hold the camera's range: with 0
// to 1000, position 200 puts the slider at 800 while the button shows 200.
void CCameraAfdmDlg::SetFocusPosition(int32_t p)
{
    FocusPanel::SetQuietly(m_focusSlider, m_focus.maximum + m_focus.minimum - p);
    m_focusValue->setText(QString::number(p));
}

void CCameraAfdmDlg::SetZoomPosition(int32_t z)
{
    FocusPanel::SetQuietly(m_zoomSlider, m_zoom.maximum + m_zoom.minimum - z);
    m_zoomValue->setText(ZoomText(z));
}

// Callers must have passed Gate, as the camera pointer is not tested here. The new position is
// shown at once, so a later report of the same value finds nothing to change.
void CCameraAfdmDlg::WriteFocus(int32_t p)
{
    m_busy = false;
    camera()->put_Para(FocusPanel::NetFocusPosition, p);
    SetFocusPosition(p);
}

// Every zoom change made by the user ends here, which is why the switch to the automatic display
// sits here and not in SetZoomPosition, which also serves Refresh, the reset and the camera's
// reports.
void CCameraAfdmDlg::WriteZoom(int32_t z)
{
    camera()->put_Para(NetZoom, z);
    SetZoomPosition(z);
    ShowAutoAfterZoom();
}

// Covers only the panel's side of automatic focus: the caller sets the radio buttons and talks to
// the camera. Zoom, the two mode buttons and Reset stay usable, so the user can still leave the
// state.
void CCameraAfdmDlg::EnterAutoState()
{
    m_busy = true;
    for (QWidget* w : {static_cast<QWidget*>(m_focusSlider), static_cast<QWidget*>(m_focusPlus),
                       static_cast<QWidget*>(m_focusMinus), static_cast<QWidget*>(m_focusValue),
                       static_cast<QWidget*>(m_once)})
        EnableWindowThemed(w, false);
    // The pane's host may not have supplied this service, so it is tested before the call.
    if (PaneServices().showFocusZone)
        PaneServices().showFocusZone();
}

// Gives back exactly the five controls EnterAutoState takes. Zoom and Reset are not touched, so
// after a reset FinishReset has to enable those itself.
void CCameraAfdmDlg::LeaveAutoState()
{
    m_busy = false;
    for (QWidget* w : {static_cast<QWidget*>(m_focusSlider), static_cast<QWidget*>(m_once),
                       static_cast<QWidget*>(m_focusPlus), static_cast<QWidget*>(m_focusMinus),
                       static_cast<QWidget*>(m_focusValue)})
        EnableWindowThemed(w, true);
}

void CCameraAfdmDlg::ShowAutoAfterZoom()
{
    // A zoom change makes the camera refocus by itself: show it as automatic. Nothing is sent
    // to the camera's focus mode.
    if (m_auto->isChecked())
        return;
    // Reached only on the change from manual to automatic, so holding a zoom button down does not
    // show the focus zone again at every step.
    SetModeChecks(true);
    EnterAutoState();
}

// Undoes the full lock of OnReset in two parts: LeaveAutoState enables the five focus controls and
// the loop the other seven, together the twelve of EnableAll. The panel ends in manual mode.
void CCameraAfdmDlg::FinishReset()
{
    m_busy = false;
    m_resetPending = false;
    SetModeChecks(false);
    LeaveAutoState();
    for (QWidget* w : {static_cast<QWidget*>(m_zoomSlider), static_cast<QWidget*>(m_reset),
                       static_cast<QWidget*>(m_auto), static_cast<QWidget*>(m_manual),
                       static_cast<QWidget*>(m_zoomPlus), static_cast<QWidget*>(m_zoomMinus),
                       static_cast<QWidget*>(m_zoomValue)})
        EnableWindowThemed(w, true);
}

// The click has already checked the radio button, so only the camera and the dependent controls
// need to follow.
void CCameraAfdmDlg::OnAuto()
{
    if (!Gate())
        return;
    camera()->put_Para(FocusPanel::NetFocusMode, FocusPanel::ModeAuto);
    EnterAutoState();
}

void CCameraAfdmDlg::OnManual()
{
    if (!ModeGate())
        return;
    LeaveAutoState();
    camera()->put_Para(FocusPanel::NetFocusMode, FocusPanel::ModeManual);
}

// Leaves the radio buttons and the enabled controls as they are: a single run does not put the
// panel into its automatic state.
void CCameraAfdmDlg::OnOnce()
{
    if (!Gate())
        return;
    camera()->put_Para(FocusPanel::NetFocusMode, FocusPanel::ModeOnce);
    if (PaneServices().showFocusZone)
        PaneServices().showFocusZone();
}

void CCameraAfdmDlg::OnReset()
{
    if (!ModeGate())
        return;
    camera()->put_Para(FocusPanel::NetFocusMode, ModeReset);
    // The camera goes back to its default zoom; the focus follows, and its report of the
    // default position ends the reset.
    SetZoomPosition(m_zoom.defaultValue);
    // Locks Reset itself too, so no second command can be given meanwhile. The panel opens again
    // through FinishReset, or through Refresh.
    EnableAll(false);
    m_busy = true;
    m_resetPending = true;
}

void CCameraAfdmDlg::OnFocusSliderReleased()
{
    if (!Gate())
        return;
    WriteFocus(position());
}

void CCameraAfdmDlg::OnFocusPlus()
{
    m_focusPlus->Accelerate();
    // The slider runs backwards, so its minimum is the largest focus position. With a range of 0
    // to 100, position 100 holds 0 and Plus stops there.
    if (!Gate() || m_focusSlider->value() <= m_focusSlider->minimum())
        return;
    WriteFocus(position() + 1);
}

void CCameraAfdmDlg::OnFocusMinus()
{
    m_focusMinus->Accelerate();
    // The opposite end: the slider's maximum stands for the smallest position, below which Minus
    // must not go.
    if (!Gate() || m_focusSlider->value() >= m_focusSlider->maximum())
        return;
    WriteFocus(position() - 1);
}

void CCameraAfdmDlg::OnFocusValueButton()
{
    if (!Gate())
        return;
    m_busy = false;
    const int32_t current = position();
    CAf2Dlg dialog(m_focus.maximum, m_focus.minimum, current, this);
    // An unchanged value is not written, so confirming the dialog as it opened does not make the
    // camera move.
    if (dialog.exec() != QDialog::Accepted || dialog.value() == current)
        return;
    WriteFocus(dialog.value());
}

void CCameraAfdmDlg::OnZoomPlus()
{
    m_zoomPlus->Accelerate();
    // As with focus, the slider's minimum is the largest zoom, so this is the upper limit.
    if (!Gate() || m_zoomSlider->value() <= m_zoomSlider->minimum())
        return;
    WriteZoom(zoom() + 1);
}

void CCameraAfdmDlg::OnZoomMinus()
{
    m_zoomMinus->Accelerate();
    if (!Gate() || m_zoomSlider->value() >= m_zoomSlider->maximum())
        return;
    WriteZoom(zoom() - 1);
}

void CCameraAfdmDlg::OnZoomSliderReleased()
{
    if (!Gate())
        return;
    WriteZoom(zoom());
}

void CCameraAfdmDlg::OnZoomValueButton()
{
    if (!Gate())
        return;
    const int32_t current = zoom();
    CZoomDlg dialog(m_zoom.maximum, m_zoom.minimum, current, this);
    // Returning on an unchanged zoom also keeps the panel from switching to automatic, which
    // WriteZoom would do.
    if (dialog.exec() != QDialog::Accepted || dialog.value() == current)
        return;
    WriteZoom(dialog.value());
}

// Brings the camera's own reports into the display. Nothing is written back, so a report cannot
// set off another command.
void CCameraAfdmDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    if (!Gate())
        return;
    const NetworkInfo& info = *state().networkInfo;
    if (id == int32_t(FocusPanel::NetFocusPosition)) {
        // A locked position is not the panel's to show; the reset still ends on it.
        if (NetworkEntryOf(info, FocusPanel::NetFocusPosition).disabled == 0 &&
            !m_focusSlider->isSliderDown() && position() != value)
            SetFocusPosition(value);
        // Tested apart from the display update, so the reset also ends when the position is locked
        // or already shown. With a default of 500, reports of 300 and 420 only move the slider,
        // and 500 unlocks the panel.
        if (m_resetPending &&
            value == NetworkEntryOf(info, FocusPanel::NetFocusPosition).defaultValue)
            FinishReset();
    } else if (id == int32_t(NetZoom)) {
        // While the user drags, reports are dropped so that the handle is not pulled away; the
        // release then writes the user's value.
        if (!m_zoomSlider->isSliderDown())
            SetZoomPosition(value);
    }
}
