// CCameraExposureDlg: reading and writing exposure, gain and auto exposure of an SDK camera
// through its interface, of a network camera through its parameters.
#include "camerapane/wnd/CameraExposureDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/ExposureScale.h"
#include "camerapane/ExposureTimeText.h"
#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraPane.h"
#include "camerapane/wnd/ExposureButton.h"
#include "camerapane/wnd/ExposureValueDialogs.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolTip>

namespace {

constexpr uint16_t DefaultTarget = 120;
// Exposure times are in microseconds. OnExposureButton opens CExposureTimeDlg for a camera maximum
// up to and including this value, and CExposureTimeMinDlg from 60000001 on.
constexpr uint32_t MaxMillisecondDialog = 60000000; // 60 s

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

QSlider* Slider()
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setTickPosition(QSlider::NoTicks);
    return s;
}

} // namespace

// Builds the controls and wires them. The checkbox uses clicked, which code does not trigger,
// while the sliders use valueChanged, which code does trigger; this is why values read from the
// camera go through SetSlider.
CCameraExposureDlg::CCameraExposureDlg(const CameraStateRefs& state, bool astronomy,
                                       QWidget* parent)
    : CCameraBaseDlg(state, parent), m_astronomy(astronomy)
{
    SetTemplateSize(180, 133);
    m_auto = AddControl(new QCheckBox(QStringLiteral("Auto Exposure")), ExposureCtl::AutoExposure,
                        7, 5, 120, 10);
    m_targetCaption = AddControl(new QLabel(QStringLiteral("Exposure Target:")),
                                 ExposureCtl::TargetCaption, 7, 18, 120, 9);
    m_target = AddControl(Slider(), ExposureCtl::Target, 7, 28, 138, 14);
    m_targetValue = AddControl(new QLabel, ExposureCtl::TargetValue, 148, 30, 25, 10);
    AddControl(new QLabel(QStringLiteral("Exposure Time:")), 0, 7, 47, 70, 9);
    m_exposureButton = AddControl(new CExposureButton, ExposureCtl::ExposureButton, 80, 45, 93, 12);
    m_exposure = AddControl(Slider(), ExposureCtl::Exposure, 7, 59, 166, 14);
    AddControl(new QLabel(QStringLiteral("Gain:")), 0, 7, 78, 70, 9);
    m_gainButton = AddControl(new CExposureButton, ExposureCtl::GainButton, 80, 76, 93, 12);
    m_gain = AddControl(Slider(), ExposureCtl::Gain, 7, 90, 166, 14);
    m_defaults = AddControl(new QPushButton(QStringLiteral("Defaults")), ExposureCtl::Defaults, 65,
                            112, 50, 14);
    AddAnchors({{ExposureCtl::Target, AnchorCode::Stretch},
                {ExposureCtl::TargetValue, AnchorCode::KeepRight},
                {ExposureCtl::Exposure, AnchorCode::Stretch},
                {ExposureCtl::ExposureButton, AnchorCode::KeepRightRecordedSize},
                {ExposureCtl::Gain, AnchorCode::Stretch},
                {ExposureCtl::GainButton, AnchorCode::KeepRightRecordedSize},
                {ExposureCtl::Defaults, AnchorCode::Centre}});
    // Set before valueChanged is connected, so the clamp to 16 does not reach OnTargetMoved.
    // RefreshNetwork replaces this range with the camera's, and Refresh puts it back for an SDK
    // camera.
    m_target->setRange(16, 220);

    connect(m_auto, &QCheckBox::clicked, this, [this] { OnAutoExposure(); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    connect(m_exposureButton, &QPushButton::clicked, this, [this] { OnExposureButton(); });
    connect(m_gainButton, &QPushButton::clicked, this, [this] { OnGainButton(); });
    connect(m_target, &QSlider::valueChanged, this, [this](int v) { OnTargetMoved(v); });
    connect(m_exposure, &QSlider::valueChanged, this, [this](int v) { OnExposureMoved(v); });
    connect(m_gain, &QSlider::valueChanged, this, [this](int v) { OnGainMoved(v); });
    // The target shows its value as a tooltip while it is dragged.
    connect(m_target, &QSlider::sliderMoved, this,
            [this](int v) { QToolTip::showText(QCursor::pos(), QString::number(v), m_target); });
    // All three sliders share one handler, which tells them apart by pointer and ends their drag
    // state.
    for (QSlider* slider : {m_target, m_exposure, m_gain})
        connect(slider, &QSlider::sliderReleased, this,
                [this, slider] { OnSliderReleased(slider); });
    // The lParam tells what happened: 0 comes from ExposureCallback, 1 from
    // ApplyAutoExposureState, and 2 stands for a mains-frequency change.
    messages()->onMessage(MsgExposureChanged, [this](WindowMessage& m) -> intptr_t {
        OnExposureChanged(m.lParam);
        return 0;
    });
    // Both value buttons run their dialog through this member. A false result leaves exposure and
    // gain untouched.
    runDialog = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
}

// OnDefaults writes default values to a connected camera, so Init is more than a display step. The
// two button rectangles are recorded as the reference from which FitValueButtons and
// RefreshNetwork work.
void CCameraExposureDlg::Init(const QString& dialogName)
{
    m_target->setRange(16, 220);
    CCameraBaseDlg::Init(dialogName);
    OnDefaults();
    m_initialExposureRect = AnchorRectOf(ExposureCtl::ExposureButton);
    m_initialGainRect = AnchorRectOf(ExposureCtl::GainButton);
}

// Moves a slider without running its valueChanged handler, so that showing a camera value does not
// write it back. The caller has to update the text beside the slider itself, and the slider clamps
// the position to its range.
void CCameraExposureDlg::SetSlider(QSlider* slider, int position)
{
    const QSignalBlocker block(slider);
    slider->setValue(position);
}

// Takes back the registration made in Refresh. Only SDK cameras have one; network cameras report
// through OnNetworkParameter.
void CCameraExposureDlg::DetachCallbacks()
{
    if (CameraControl* c = camera(); c && kind() == CameraKind::Sdk)
        c->put_ExpoCallback(nullptr, nullptr);
}

// Brings the panel in line with the current camera. Drag marks and a pending auto exposure restore
// belong to the previous state, so they are dropped first, whatever camera follows.
void CCameraExposureDlg::Refresh()
{
    m_aeRestorePending = false;
    m_control = false;
    QWidget* const controls[] = {m_auto,           m_target,     m_exposure, m_gain,
                                 m_exposureButton, m_gainButton, m_defaults};
    m_gainDragging = m_exposureDragging = m_targetDragging = false;
    CameraControl* c = camera();
    if (!c || (kind() != CameraKind::Sdk && kind() != CameraKind::Network)) {
        for (QWidget* w : controls)
            w->setEnabled(false);
        // Empty ranges keep the limits of the last camera from being used while there is none.
        m_gainMin = m_gainMax = 0;
        m_expMin = m_expMax = 0;
        m_expCurrent = 0;
        return;
    }
    if (network()) {
        RefreshNetwork();
        return;
    }
    // m_control says whether exposure and gain may be written. It holds for each SDK camera, but
    // for a network camera only when its auto exposure entry is enabled.
    m_control = true;
    m_target->setRange(16, 220);
    m_targetCaption->setText(Tr("ids_expta") + QLatin1Char(':'));
    for (QWidget* w : controls)
        w->setEnabled(true);
    // The context is the number of the window handle, not this, so the callback does not touch the
    // panel object from the camera's thread.
    c->put_ExpoCallback(&CCameraExposureDlg::ExposureCallback,
                        reinterpret_cast<void*>(uintptr_t(handle().id)));
    // The ranges come first because FitValueButtons measures the text of m_expMax.
    ReloadRanges();
    FitValueButtons();
}

bool CCameraExposureDlg::network() const
{
    return kind() == CameraKind::Network && camera();
}

// Dereferences networkInfo unchecked, so it is for network cameras only.
bool CCameraExposureDlg::entryEnabled(uint32_t id) const
{
    return NetworkParamEnabled(*state().networkInfo, id);
}

// The exposure target wins over compensation when both are enabled. 0 means the camera has
// neither, and callers must test for it before using the id.
uint32_t CCameraExposureDlg::targetParameter() const
{
    if (entryEnabled(NetParam::Target))
        return NetParam::Target;
    return entryEnabled(NetParam::Compensation) ? NetParam::Compensation : 0;
}

// Sets ranges and availability from the camera's parameter table. ReloadRanges must follow the
// enabling, since it ends in ApplyAutoExposureState, which disables the manual controls again when
// auto exposure is on.
void CCameraExposureDlg::RefreshNetwork()
{
    m_control = entryEnabled(NetParam::AutoExposure);
    m_auto->setEnabled(m_control);
    const uint32_t target = targetParameter();
    m_targetCaption->setText(Tr(target == NetParam::Compensation ? "ids_ec" : "ids_expta") +
                             QLatin1Char(':'));
    if (target != 0) {
        const NetworkParamEntry e = NetworkEntryOf(*state().networkInfo, target);
        // A new range can clamp the current position and emit valueChanged, which would write that
        // position to the camera as a new target.
        const QSignalBlocker block(m_target);
        m_target->setRange(e.minimum, e.maximum);
    }
    m_target->setEnabled(target != 0);
    for (QWidget* w : {static_cast<QWidget*>(m_exposure), static_cast<QWidget*>(m_gain),
                       static_cast<QWidget*>(m_exposureButton), static_cast<QWidget*>(m_gainButton),
                       static_cast<QWidget*>(m_defaults)})
        w->setEnabled(m_control);
    ReloadRanges();
    // The value buttons go back to their template width (an SDK camera may have narrowed them).
    bool restored = false;
    for (uint32_t id : {ExposureCtl::ExposureButton, ExposureCtl::GainButton}) {
        const AnchorRect& initial =
            id == ExposureCtl::ExposureButton ? m_initialExposureRect : m_initialGainRect;
        const AnchorRect now = AnchorRectOf(id);
        // Compared edge by edge so that the layout is redone only when a button really differs
        // from its recorded rectangle.
        if (now.left != initial.left || now.top != initial.top || now.right != initial.right ||
            now.bottom != initial.bottom) {
            SetAnchorRect(id, initial);
            restored = true;
        }
    }
    if (restored)
        Relayout();
}

// The current exposure in microseconds, from the parameter table of a network camera or from the
// SDK's real exposure time. When it returns false the caller must not rely on t.
bool CCameraExposureDlg::ReadExposure(uint32_t& t) const
{
    CameraControl* c = camera();
    if (!c)
        return false;
    if (network()) {
        int32_t v = 0;
        if (!Succeeded(c->get_Para(NetParam::Exposure, &v)))
            return false;
        t = uint32_t(v);
        return true;
    }
    return Succeeded(c->get_RealExpoTime(&t));
}

bool CCameraExposureDlg::ReadGain(uint16_t& gain) const
{
    CameraControl* c = camera();
    if (!c)
        return false;
    if (network()) {
        int32_t v = 0;
        if (!Succeeded(c->get_Para(NetParam::Gain, &v)))
            return false;
        gain = uint16_t(v);
        return true;
    }
    return Succeeded(c->get_ExpoAGain(&gain));
}

// An SDK camera's value goes through a local, so target changes only when the read succeeds. A
// network camera without target and compensation returns false.
bool CCameraExposureDlg::ReadTarget(int32_t& target) const
{
    CameraControl* c = camera();
    if (!c)
        return false;
    if (network()) {
        // A camera with exposure compensation instead of a target shows that on the slider.
        const uint32_t id = targetParameter();
        return id != 0 && Succeeded(c->get_Para(id, &target));
    }
    uint16_t t = 0;
    if (!Succeeded(c->get_AutoExpoTarget(&t)))
        return false;
    target = t;
    return true;
}

// Keeps each button's right edge and moves the left one, starting from the recorded rectangle, so
// repeated calls do not add up. With a text width of 60 at 96 dpi the margin is 16, and a right
// edge at 300 gives a left edge at 224; at 144 dpi the margin is 24.
void CCameraExposureDlg::FitValueButtons()
{
    // The value buttons are as wide as the longest exposure text needs.
    const int width =
        QFontMetrics(m_exposureButton->font()).horizontalAdvance(FormatExposureTimeFixed(m_expMax));
    if (width <= 0)
        return;
    const int margin = logicalDpiX() * 16 / 96;
    for (uint32_t id : {ExposureCtl::ExposureButton, ExposureCtl::GainButton}) {
        AnchorRect r =
            id == ExposureCtl::ExposureButton ? m_initialExposureRect : m_initialGainRect;
        r.left = r.right - width - margin;
        SetAnchorRect(id, r);
    }
    Relayout();
}

// Loads the limits and defaults first, then the slider ranges, and only then the values through
// Reload, because positions are worked out from the limits and clamped to the ranges.
void CCameraExposureDlg::ReloadRanges()
{
    CameraControl* c = camera();
    if (!c)
        return;
    if (network()) {
        const NetworkInfo& info = *state().networkInfo;
        const NetworkParamEntry gain = NetworkEntryOf(info, NetParam::Gain);
        const NetworkParamEntry exposure = NetworkEntryOf(info, NetParam::Exposure);
        m_gainMin = uint16_t(gain.minimum);
        m_gainMax = uint16_t(gain.maximum);
        m_gainDefault = uint16_t(gain.defaultValue);
        m_expMin = uint32_t(exposure.minimum);
        m_expMax = uint32_t(exposure.maximum);
        m_expDefault = uint32_t(exposure.defaultValue);
    } else {
        c->get_ExpoAGainRange(&m_gainMin, &m_gainMax, &m_gainDefault);
        c->get_ExpTimeRange(&m_expMin, &m_expMax, &m_expDefault);
        c->get_RealExpoTime(&m_expCurrent);
    }
    // The exposure slider does not count microseconds: its range, ExposureToSliderPos and
    // SliderPosToExposure must all use the same m_expMin and m_expMax, or thumb and time drift
    // apart.
    const ExposureSliderRange r = ExposureSliderRangeOf(m_expMin, m_expMax);
    {
        // Without the blocker, a position clamped by the new range would run OnExposureMoved and
        // change the camera's exposure.
        const QSignalBlocker block(m_exposure);
        m_exposure->setRange(int(r.lo), int(r.hi));
    }
    {
        const QSignalBlocker block(m_gain);
        m_gain->setRange(m_gainMin, m_gainMax);
    }
    Reload(0);
    // A previous time of 0 makes the countdown start for any non-zero exposure, even if Reload saw
    // no change.
    RestartExposureCountdown(0);
}

// Shows the camera's current mode, target, exposure and gain without changing them. Each is read
// on its own, so one failed read leaves just that control as it was.
void CCameraExposureDlg::Reload(int)
{
    CameraControl* c = camera();
    if (!c || (kind() != CameraKind::Sdk && !network()))
        return;
    uint32_t previous = 0;
    if (!network())
        c->get_RealExpoTime(&previous);
    int32_t mode = 0;
    if (network() ? Succeeded(c->get_Para(NetParam::AutoExposure, &mode))
                  : Succeeded(c->get_AutoExpoEnable(&mode))) {
        // setChecked does not emit clicked, so the mode is not written back; the dependent
        // controls are therefore updated by a direct call.
        m_auto->setChecked(mode != 0);
        ApplyAutoExposureState(mode != 0);
    }
    if (int32_t target = DefaultTarget; ReadTarget(target)) {
        SetSlider(m_target, target);
        m_targetValue->setText(QString::number(target));
    }
    if (uint32_t t = 0; ReadExposure(t)) {
        m_expCurrent = t;
        SetSlider(m_exposure, int(ExposureToSliderPos(t, m_expMin, m_expMax)));
        ShowExposureTime();
        RestartExposureCountdown(previous);
    }
    if (uint16_t g = 0; ReadGain(g)) {
        SetSlider(m_gain, g);
        ShowGain(g);
    }
}

// With auto exposure off, both exposure and gain are enabled. With it on, policy 0 leaves gain to
// the user, policy 2 leaves exposure, and any other value, such as 1, leaves neither. In a trigger
// mode other than 0 the controls stay as they are.
void CCameraExposureDlg::UpdateAutoExposureControls()
{
    CameraControl* c = camera();
    if (!c || kind() != CameraKind::Sdk)
        return;
    // triggerMode is a callable that may be unset, so it is tested before it is called.
    if (ownerPane && ownerPane->config().triggerMode && ownerPane->config().triggerMode() != 0)
        return;
    int32_t policy = defaultPolicy;
    c->get_Option(CameraOption::AutoExposurePolicy, &policy);
    const bool on = m_auto->isChecked();
    const bool exposureEnabled = !on || policy == 2;
    const bool gainEnabled = !on || policy == 0;
    m_exposure->setEnabled(exposureEnabled);
    m_exposureButton->setEnabled(exposureEnabled);
    m_gain->setEnabled(gainEnabled);
    m_gainButton->setEnabled(gainEnabled);
}

// The target matters only while auto exposure runs, and the manual controls only while it does
// not, apart from what the SDK policy allows. This changes the panel only; writing the mode is the
// caller's job.
void CCameraExposureDlg::ApplyAutoExposureState(bool on)
{
    if (network()) {
        if (targetParameter() != 0)
            m_target->setEnabled(on);
        const bool manual = !on && m_control;
        for (QWidget* w :
             {static_cast<QWidget*>(m_exposure), static_cast<QWidget*>(m_gain),
              static_cast<QWidget*>(m_exposureButton), static_cast<QWidget*>(m_gainButton)})
            w->setEnabled(manual);
    } else {
        m_target->setEnabled(on);
        UpdateAutoExposureControls();
    }
    if (ownerPane)
        ownerPane->PostExposureRegionState();
    // Posted, so the values are read back later and not within this call. With 1 as lParam,
    // OnExposureChanged reads exposure and gain but leaves the target alone.
    PostMessage(handle(), MsgExposureChanged, 0, 1);
}

void CCameraExposureDlg::OnAutoExposure()
{
    CameraControl* c = camera();
    if (!c)
        return;
    // A direct choice cancels a pending restore, so the end of a live stitch or EDF does not
    // override what the user picked.
    m_aeRestorePending = false;
    const bool on = m_auto->isChecked();
    if (!network())
        c->put_AutoExpoEnable(on ? 1 : 0);
    else if (entryEnabled(NetParam::AutoExposure))
        c->put_Para(NetParam::AutoExposure, on ? 1 : 0);
    ApplyAutoExposureState(on);
}

void CCameraExposureDlg::OnTargetMoved(int position)
{
    CameraControl* c = camera();
    if (!c)
        return;
    if (network()) {
        const uint32_t id = targetParameter();
        m_targetValue->setText(QString::number(uint8_t(position)));
        if (id == 0)
            return;
        // Marks the slider as held, so that OnNetworkParameter does not move the thumb while the
        // user is dragging it.
        m_targetDragging = true;
        c->put_Para(id, position);
        return;
    }
    const auto target = uint8_t(position);
    m_targetValue->setText(QString::number(target));
    c->put_AutoExpoTarget(target);
}

// Turns the slider position into a time with the limits that set the slider's range, then writes
// it at each step of a drag.
void CCameraExposureDlg::OnExposureMoved(int position)
{
    CameraControl* c = camera();
    if (!c)
        return;
    const uint32_t t = SliderPosToExposure(uint32_t(position), m_expMin, m_expMax);
    m_expCurrent = t;
    if (network()) {
        if (!m_control)
            return;
        m_exposureDragging = true;
        c->put_Para(NetParam::Exposure, int32_t(t));
        ShowExposureTime();
        return;
    }
    // The old time has to be read before the write: read afterwards, it could equal the new one
    // and the countdown would not restart.
    uint32_t remembered = 0;
    c->get_RealExpoTime(&remembered);
    c->put_ExpoTime(t);
    ShowExposureTime();
    RestartExposureCountdown(remembered);
}

// The gain slider's position is the gain itself, so no conversion is needed, unlike for exposure.
void CCameraExposureDlg::OnGainMoved(int position)
{
    CameraControl* c = camera();
    if (!c)
        return;
    const auto gain = uint16_t(position);
    ShowGain(gain);
    if (network()) {
        if (!m_control)
            return;
        m_gainDragging = true;
        c->put_Para(NetParam::Gain, gain);
        return;
    }
    c->put_ExpoAGain(gain);
}

// The drag mark is cleared before the value is read back, since the updates below depend on it. An
// SDK camera needs nothing more here.
void CCameraExposureDlg::OnSliderReleased(QSlider* slider)
{
    if (slider == m_gain)
        m_gainDragging = false;
    else if (slider == m_exposure)
        m_exposureDragging = false;
    else
        m_targetDragging = false;
    if (!network())
        return;
    // The camera may have kept another value than the one the thumb was released at.
    if (slider == m_gain) {
        if (uint16_t g = 0; ReadGain(g) && !m_gainDragging) {
            SetSlider(m_gain, g);
            ShowGain(g);
        }
    } else if (slider == m_exposure) {
        if (uint32_t t = 0; ReadExposure(t) && !m_exposureDragging) {
            m_expCurrent = t;
            SetSlider(m_exposure, int(ExposureToSliderPos(t, m_expMin, m_expMax)));
            ShowExposureTime();
        }
    } else if (int32_t target = 0; ReadTarget(target) && !m_targetDragging) {
        SetSlider(m_target, target);
        m_targetValue->setText(QString::number(target));
    }
}

// Applies a change reported by a network camera. A slider being dragged is skipped, and
// OnSliderReleased catches up with the camera's value afterwards. Sliders are moved with signals
// blocked, so a notice is not echoed as a write.
void CCameraExposureDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    if (!network())
        return;
    switch (uint32_t(id)) {
    case NetParam::Exposure:
        if (!m_exposureDragging) {
            m_expCurrent = uint32_t(value);
            SetSlider(m_exposure, int(ExposureToSliderPos(m_expCurrent, m_expMin, m_expMax)));
            ShowExposureTime();
        }
        break;
    case NetParam::Gain:
        if (!m_gainDragging) {
            SetSlider(m_gain, value);
            ShowGain(uint16_t(value));
        }
        break;
    case NetParam::Target:
    case NetParam::Compensation:
        if (!m_targetDragging) {
            SetSlider(m_target, value);
            m_targetValue->setText(QString::number(value));
        }
        break;
    case NetParam::AutoExposure:
        // Only the panel follows here; OnAutoExposure would send the mode back to the camera.
        m_auto->setChecked(value != 0);
        ApplyAutoExposureState(value != 0);
        break;
    default:
        break;
    }
}

// Reads back what the camera now uses, which under auto exposure changes by itself. The target is
// read only for lParam 0, and lParam 2 ends without reading exposure or gain.
void CCameraExposureDlg::OnExposureChanged(intptr_t lParam)
{
    CameraControl* c = camera();
    if (!c)
        return;
    if (lParam == 0)
        if (int32_t target = 0; ReadTarget(target)) {
            SetSlider(m_target, target);
            m_targetValue->setText(QString::number(target));
        }
    if (lParam == 2) {
        // After a mains-frequency change some network cameras want auto exposure back on.
        if (network() &&
            (NetworkFlagWord(*state().networkInfo) & NetworkFlag::AutoExposureOnMains)) {
            // setChecked alone does not write to the camera, so OnAutoExposure is called to send
            // the mode.
            m_auto->setChecked(true);
            OnAutoExposure();
        }
        return;
    }
    if (uint32_t t = 0; ReadExposure(t)) {
        // An unchanged time must not restart the countdown, or each notice would set a running
        // exposure back to its beginning.
        if (t != m_expCurrent) {
            m_expCurrent = t;
            SetSlider(m_exposure, int(ExposureToSliderPos(t, m_expMin, m_expMax)));
            RestartExposureCountdown(0);
        }
    }
    ShowExposureTime();
    if (uint16_t g = 0; ReadGain(g)) {
        SetSlider(m_gain, g);
        ShowGain(g);
    }
}

// Asks the camera instead of showing m_expCurrent, so the button gives the time really in use,
// which may differ from the requested one. A failed read shows as 0.
void CCameraExposureDlg::ShowExposureTime()
{
    uint32_t t = 0;
    if (!ReadExposure(t))
        t = 0;
    // Skips the repaint when the text would stay the same. The valid mark is needed because a
    // first reading of 0 could otherwise pass for already shown.
    if (m_expShownValid && t == m_expShown)
        return;
    m_expShown = t;
    m_expShownValid = true;
    m_exposureButton->setText(FormatExposureTime(t));
    m_exposureButton->update();
}

// Gain is shown relative to the camera's minimum. With a minimum of 100, a gain of 350 gives the
// factor 3.5 in the astronomy panel and 350% otherwise; with a minimum of 64, a gain of 200 gives
// 312%, as the division drops the fraction. A minimum of 0 cannot be divided by, so the plain
// number is used.
void CCameraExposureDlg::ShowGain(uint16_t gain)
{
    QString text;
    if (m_astronomy)
        text = m_gainMin != 0 ? FormatDecimal(double(gain) / m_gainMin, 2)
                              : QString::number(gain);
    else if (network())
        text = QString::number(gain); // network cameras give gain in their own units
    else
        text = m_gainMin != 0 ? QStringLiteral("%1%").arg(uint32_t(gain) * 100 / m_gainMin)
                              : QStringLiteral("%1%").arg(gain);
    m_gainButton->setText(text);
    m_gainButton->update();
}

// Starts the owner pane's progress only if the camera's time differs from previous; passing 0
// therefore starts it for any non-zero time. Network cameras and a panel without an owner have no
// countdown.
void CCameraExposureDlg::RestartExposureCountdown(uint32_t previous)
{
    CameraControl* c = camera();
    if (!c || kind() != CameraKind::Sdk || !ownerPane)
        return;
    uint32_t t = 0;
    // Microseconds become tenths of a second: 2500000 gives 25, and anything below 100000 gives 0.
    if (Succeeded(c->get_RealExpoTime(&t)) && t != previous)
        ownerPane->StartExposureProgress(t / 100000, 1);
}

// Writes the default target, exposure and gain, then shows them. A network camera also gets its
// default auto exposure mode, while an SDK camera keeps the mode it has. If a network camera does
// not allow control, nothing happens.
void CCameraExposureDlg::OnDefaults()
{
    CameraControl* c = camera();
    if (!c || (kind() != CameraKind::Sdk && !network()))
        return;
    uint32_t remembered = 0;
    int32_t target = DefaultTarget;
    if (network()) {
        if (!m_control)
            return;
        const NetworkInfo& info = *state().networkInfo;
        if (const uint32_t id = targetParameter(); id != 0) {
            target = NetworkEntryOf(info, id).defaultValue;
            c->put_Para(id, target);
        }
        c->put_Para(NetParam::Exposure, int32_t(m_expDefault));
        c->put_Para(NetParam::Gain, m_gainDefault);
        m_expCurrent = m_expDefault;
        const NetworkParamEntry ae = NetworkEntryOf(info, NetParam::AutoExposure);
        // OnAutoExposure is run only when the mode really changes, and explicitly, because
        // setChecked does not trigger it.
        if (ae.disabled == 0 && m_auto->isChecked() != (ae.defaultValue != 0)) {
            m_auto->setChecked(ae.defaultValue != 0);
            OnAutoExposure();
        }
    } else {
        // Taken before the writes below, so that the countdown can tell whether the exposure
        // changed.
        c->get_RealExpoTime(&remembered);
        c->put_AutoExpoTarget(DefaultTarget);
        c->put_ExpoTime(m_expDefault);
        c->put_ExpoAGain(m_gainDefault);
        m_expCurrent = m_expDefault;
    }
    // The sliders are set with signals blocked, so the texts beside them have to be set here as
    // well.
    m_targetValue->setText(QString::number(target));
    SetSlider(m_target, target);
    ShowExposureTime();
    RestartExposureCountdown(remembered);
    ShowGain(m_gainDefault);
    SetSlider(m_exposure, int(ExposureToSliderPos(m_expDefault, m_expMin, m_expMax)));
    SetSlider(m_gain, m_gainDefault);
}

// Lets the user type an exposure, starting from the camera's present one or, if that cannot be
// read, from the last known. Cancelling leaves everything as it was.
void CCameraExposureDlg::OnExposureButton()
{
    CameraControl* c = camera();
    if (!c)
        return;
    uint32_t current = m_expCurrent;
    if (!ReadExposure(current))
        current = m_expCurrent;
    uint32_t chosen = 0;
    if (m_expMax <= MaxMillisecondDialog) {
        CExposureTimeDlg dialog(m_expMin, m_expMax, current, this);
        if (!runDialog(dialog))
            return;
        chosen = dialog.chosen();
    } else {
        CExposureTimeMinDlg dialog(m_expMin, m_expMax, current, this);
        if (!runDialog(dialog))
            return;
        chosen = dialog.chosen();
    }
    m_expCurrent = chosen;
    if (!network())
        c->put_ExpoTime(chosen);
    else if (m_control)
        c->put_Para(NetParam::Exposure, int32_t(chosen));
    // Compared with the time from before the dialog, so confirming the same exposure does not
    // restart the countdown.
    RestartExposureCountdown(current);
    ShowExposureTime();
    SetSlider(m_exposure, int(ExposureToSliderPos(chosen, m_expMin, m_expMax)));
}

// The dialog starts from the slider's value. Cancelling, or confirming the same gain, writes
// nothing.
void CCameraExposureDlg::OnGainButton()
{
    CameraControl* c = camera();
    if (!c)
        return;
    CGainDlg dialog(m_gainMin, m_gainMax, uint16_t(m_gain->value()), this);
    if (!runDialog(dialog) || dialog.chosen() == m_gain->value())
        return;
    // The slider is moved with its signal blocked, so OnGainMoved does not run and the gain is
    // written once, below.
    SetSlider(m_gain, dialog.chosen());
    ShowGain(dialog.chosen());
    // A typed value is not a held slider: the camera's later notices still show.
    if (!network())
        c->put_ExpoAGain(dialog.chosen());
    else if (m_control)
        c->put_Para(NetParam::Gain, dialog.chosen());
}

// Exposure and gain are checked separately, and a value outside the camera's range is skipped, not
// clamped. With an exposure range of 100 to 1000000, a time of 50 leaves the exposure alone while
// a valid gain still goes through.
void CCameraExposureDlg::SetExposureTime(uint32_t t, uint16_t gain)
{
    CameraControl* c = camera();
    if (!c)
        return;
    if (t >= m_expMin && t <= m_expMax) {
        // Kept before m_expCurrent is replaced, as the countdown compares the camera's new time
        // with it.
        const uint32_t previous = m_expCurrent;
        m_expCurrent = t;
        SetSlider(m_exposure, int(ExposureToSliderPos(t, m_expMin, m_expMax)));
        if (!network()) {
            c->put_ExpoTime(t);
            ShowExposureTime();
            RestartExposureCountdown(previous);
        } else if (m_control) {
            c->put_Para(NetParam::Exposure, int32_t(t));
            ShowExposureTime();
        }
    }
    if (gain >= m_gainMin && gain <= m_gainMax) {
        SetSlider(m_gain, gain);
        ShowGain(gain);
        if (!network())
            c->put_ExpoAGain(gain);
        else if (m_control)
            c->put_Para(NetParam::Gain, gain);
    }
}

// Looks at one function only, with live stitch going before live EDF when both are on. Without
// either the answer is false; without a configured rule, a running one disables auto exposure.
bool CCameraExposureDlg::IsAutoExposureDisabledFor(uint32_t flags) const
{
    const uint32_t bit = (flags & CameraStateFlags::LiveStitch) ? CameraStateFlags::LiveStitch
                         : (flags & CameraStateFlags::LiveEdf)  ? CameraStateFlags::LiveEdf
                                                                : 0;
    if (bit == 0)
        return false;
    return autoExposureDisabledFor ? autoExposureDisabledFor(bit) : true;
}

// The bits say what changed, while stateFlags() says what is on now. When a live stitch starts,
// ticked auto exposure is switched off and remembered; when it ends, auto exposure comes back,
// unless the user has chosen a mode in between.
void CCameraExposureDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    if (!camera())
        return;
    // A new video size can bring other exposure limits, so ranges and values are read again.
    if (bits & CameraStateFlags::VideoResized)
        ReloadRanges();
    const uint32_t live = bits & (CameraStateFlags::LiveStitch | CameraStateFlags::LiveEdf);
    if (live == 0)
        return;
    // A live function that does not rule out auto exposure is ignored both when it starts and when
    // it ends.
    if (autoExposureDisabledFor && !autoExposureDisabledFor((live & CameraStateFlags::LiveStitch)
                                                                ? CameraStateFlags::LiveStitch
                                                                : CameraStateFlags::LiveEdf))
        return;
    if (IsAutoExposureDisabledFor(stateFlags())) {
        if (m_auto->isChecked()) {
            m_auto->setChecked(false);
            OnAutoExposure();
            // Must follow OnAutoExposure, which clears this mark; set earlier, it would be lost
            // and auto exposure would not return.
            m_aeRestorePending = true;
        }
    } else if (m_aeRestorePending && !m_auto->isChecked()) {
        m_auto->setChecked(true);
        // This writes the mode to the camera and also clears the pending mark, so the restore
        // happens once.
        OnAutoExposure();
    }
}

// Turns the context back into the handle that Refresh registered. The lParam of 0 makes
// OnExposureChanged read the target as well as exposure and gain, in the panel's own message
// handling.
void CCameraExposureDlg::ExposureCallback(void* context)
{
    // The camera's thread: only a message to the panel, when the panel still exists.
    PostMessage(WindowHandle{uint64_t(reinterpret_cast<uintptr_t>(context))}, MsgExposureChanged, 0,
                0);
}
