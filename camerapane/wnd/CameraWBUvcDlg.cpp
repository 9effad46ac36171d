// CCameraWBUvcDlg: reading, writing and following a colour temperature, either through a video
// device's white-balance control or through a network camera's parameters.
#include "camerapane/wnd/CameraWBUvcDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/NetworkCameraRecord.h"
#include "camerapane/wnd/CameraNetWhiteBalanceDlgs.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {

// Shows a white-balance temperature on a slider and lets the user set it by hand, hand it to the
// camera's automatic balance or restore defaults. The handlers ask road() afresh which interface
// serves the current camera, so a camera without one is left alone. Refresh reads range, value and
// mode and, for a video device, fills m_caps, on which later slider moves and timer ticks depend.
// Values coming from the camera go through Show and ShowAuto, which block signals so that
// displaying a value never writes it back. This constant fills the slider before any reading and
// replaces an out-of-range device default.
constexpr int32_t FallbackTemperature = 6503;

} // namespace

CCameraWBUvcDlg::CCameraWBUvcDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent), m_timer(new QTimer(this))
{
    SetTemplateSize(180, 66);
    AddControl(new QLabel(QStringLiteral("Color Temperature:")), 0, 7, 6, 100, 10);
    m_temperatureText = AddControl(new QLabel, WbCtl::TemperatureText, 130, 6, 43, 10);
    m_temperatureText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_temperature = AddControl(new QSlider(Qt::Horizontal), WbCtl::Temperature, 7, 17, 166, 14);
    m_auto = AddControl(new QCheckBox(QStringLiteral("Auto White Balance")),
                        WbCtl::AutoWhiteBalance, 7, 38, 90, 12);
    m_defaults =
        AddControl(new QPushButton(QStringLiteral("Defaults")), WbCtl::Defaults, 105, 36, 68, 14);
    AddAnchors({{WbCtl::TemperatureText, AnchorCode::KeepRight},
                {WbCtl::Temperature, AnchorCode::Stretch},
                {WbCtl::Defaults, AnchorCode::Centre}});
    // The range must come before the value: a new QSlider spans 0 to 99 and would clamp 6503 to
    // 99. Both precede the connections below, so building the panel sends nothing to a camera.
    m_temperature->setRange(2000, 15000);
    m_temperature->setValue(FallbackTemperature);
    m_temperatureText->setText(QString::number(FallbackTemperature));

    // valueChanged fires for programmatic changes as well as for user input, so code that moves
    // the slider must block its signals or OnMoved writes to the camera.
    connect(m_temperature, &QSlider::valueChanged, this, [this](int v) { OnMoved(v); });
    // While the handle is held, values reported by the camera must not pull it away from the user.
    connect(m_temperature, &QSlider::sliderPressed, this, [this] { m_held = true; });
    connect(m_temperature, &QSlider::sliderReleased, this, [this] { m_held = false; });
    connect(m_auto, &QCheckBox::clicked, this, [this] { OnAutoWhiteBalance(); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CCameraWBUvcDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    // Ticks once a second whatever the camera; OnTimer itself returns early when there is nothing
    // to poll.
    m_timer->start(1000);
}

CCameraWBUvcDlg::Road CCameraWBUvcDlg::road() const
{
    if (!camera() || colorMode() != 1)
        return Road::None;
    if (kind() == CameraKind::DirectShow) {
        // Any one of these vendor flags rules out the video-device road, even if the others are
        // clear.
        constexpr uint32_t vendorSets =
            DirectShowVendorFlags::Fbs | DirectShowVendorFlags::His | DirectShowVendorFlags::Sam;
        return (*state().vendorFlags & vendorSets) == 0 ? Road::VideoDevice : Road::None;
    }
    if (kind() == CameraKind::Network &&
        (NetworkFlagWord(*state().networkInfo) & NetworkFlag::TemperatureOnly))
        return Road::Network;
    return Road::None;
}

void CCameraWBUvcDlg::DisableAll()
{
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (QWidget* w : {static_cast<QWidget*>(m_temperature), static_cast<QWidget*>(m_auto),
                       static_cast<QWidget*>(m_defaults)})
        EnableWindowThemed(w, false);
}

void CCameraWBUvcDlg::Refresh()
{
    m_held = false;
    // Cleared first so that capabilities of an earlier video device do not survive a change of
    // road; only RefreshVideoDevice fills them again.
    m_caps = 0;
    switch (road()) {
    case Road::VideoDevice:
        RefreshVideoDevice();
        break;
    case Road::Network:
        RefreshNetwork();
        break;
    case Road::None:
        DisableAll();
        break;
    }
}

void CCameraWBUvcDlg::RefreshVideoDevice()
{
    CameraControl* c = camera();
    int32_t mn = 0, mx = 0, step = 0, def = 0, caps = 0;
    // A failed query and an inverted range both count as having no white-balance control, which
    // disables the whole panel below.
    if (!Succeeded(c->getRange_WhiteBalance(&mn, &mx, &step, &def, &caps)) || mn > mx)
        caps = 0;
    m_caps = caps & (VideoDeviceFlags::Auto | VideoDeviceFlags::Manual);
    if (m_caps == 0) {
        ShowAuto(false);
        DisableAll();
        return;
    }
    {
        // Narrowing the range can move the slider: at 6503, a range of 2800 to 6500 pushes it to
        // 6500. Unblocked, that would reach OnMoved and be written as a manual setting.
        const QSignalBlocker block(m_temperature);
        m_temperature->setRange(mn, mx);
    }
    bool autoOn = false;
    if (int32_t value = 0, flags = 0; Succeeded(c->get_WhiteBalance(&value, &flags))) {
        Show(value);
        autoOn = (flags & VideoDeviceFlags::Auto) != 0;
    }
    ShowAuto(autoOn);
    const bool manual = (m_caps & VideoDeviceFlags::Manual) != 0;
    // The box can be clicked only if the device offers both modes; with just one there is nothing
    // to switch, and the box merely shows the state.
    EnableWindowThemed(m_auto, m_caps == (VideoDeviceFlags::Auto | VideoDeviceFlags::Manual));
    EnableWindowThemed(m_temperature, manual && !autoOn);
    EnableWindowThemed(m_defaults, manual);
}

void CCameraWBUvcDlg::RefreshNetwork()
{
    const NetworkInfo& info = *state().networkInfo;
    const NetworkParamEntry temperature = NetworkEntryOf(info, NetParam::Temperature);
    const NetworkParamEntry mode = NetworkEntryOf(info, NetParam::WhiteBalanceMode);
    CameraControl* c = camera();
    // An empty or inverted range leaves the slider's previous limits in place.
    if (temperature.minimum < temperature.maximum) {
        const QSignalBlocker block(m_temperature);
        m_temperature->setRange(temperature.minimum, temperature.maximum);
    }
    if (int32_t value = 0; Succeeded(c->get_Para(NetParam::Temperature, &value)))
        Show(value);
    // The entry's default stands in for the mode when the parameter is disabled or cannot be read;
    // any non-zero mode counts as automatic.
    int32_t autoMode = mode.defaultValue;
    if (mode.disabled == 0)
        if (int32_t v = 0; Succeeded(c->get_Para(NetParam::WhiteBalanceMode, &v)))
            autoMode = v;
    ShowAuto(autoMode != 0);
    EnableWindowThemed(m_auto, mode.disabled == 0);
    EnableWindowThemed(m_temperature, temperature.disabled == 0 && autoMode == 0);
    EnableWindowThemed(m_defaults, mode.disabled == 0 || temperature.disabled == 0);
}

void CCameraWBUvcDlg::Show(int32_t value)
{
    const QSignalBlocker block(m_temperature);
    m_temperature->setValue(value);
    // Set here because the blocked signal keeps OnMoved from updating the label.
    m_temperatureText->setText(QString::number(value));
}

void CCameraWBUvcDlg::ShowAuto(bool on)
{
    const QSignalBlocker block(m_auto);
    m_auto->setChecked(on);
}

void CCameraWBUvcDlg::OnMoved(int value)
{
    m_temperatureText->setText(QString::number(value));
    switch (road()) {
    case Road::VideoDevice:
        // Writing with the Manual flag also takes the device out of automatic balance, so nothing
        // is sent unless it supports manual control.
        if (m_caps & VideoDeviceFlags::Manual)
            camera()->put_WhiteBalance(value, VideoDeviceFlags::Manual);
        break;
    case Road::Network:
        camera()->put_Para(NetParam::Temperature, value);
        break;
    case Road::None:
        break;
    }
}

void CCameraWBUvcDlg::OnAutoWhiteBalance()
{
    const bool on = m_auto->isChecked();
    switch (road()) {
    case Road::VideoDevice: {
        if (m_caps == 0)
            return;
        int32_t mn = 0, mx = 0, step = 0, def = 0, caps = 0;
        // The write needs a value beside the mode flag: the device default, or the slider's
        // position if the query fails. The slider is not moved here; OnTimer picks up what the
        // device then reports.
        if (!Succeeded(camera()->getRange_WhiteBalance(&mn, &mx, &step, &def, &caps)))
            def = m_temperature->value();
        camera()->put_WhiteBalance(def, on ? VideoDeviceFlags::Auto : VideoDeviceFlags::Manual);
        EnableWindowThemed(m_temperature, !on && (m_caps & VideoDeviceFlags::Manual));
        break;
    }
    case Road::Network:
        camera()->put_Para(NetParam::WhiteBalanceMode, on ? 1 : 0);
        EnableWindowThemed(m_temperature,
                           !on && NetworkParamEnabled(*state().networkInfo, NetParam::Temperature));
        break;
    case Road::None:
        break;
    }
}

void CCameraWBUvcDlg::OnDefaults()
{
    switch (road()) {
    case Road::VideoDevice: {
        int32_t mn = 0, mx = 0, step = 0, def = 0, caps = 0;
        // Besides rejecting a failed query, this guarantees mn <= mx, which std::clamp below
        // requires.
        if (!Succeeded(camera()->getRange_WhiteBalance(&mn, &mx, &step, &def, &caps)) || mn > mx)
            return;
        // With a range of 2800 to 6500 and a reported default of 0, the fallback 6503 is clamped
        // to 6500.
        if (def < mn || def > mx)
            def = std::clamp(FallbackTemperature, mn, mx);
        // A device without an automatic white balance takes the default by hand and stays
        // manual; with one, the default is the device's automatic balance.
        const bool automatic = (caps & VideoDeviceFlags::Auto) != 0;
        camera()->put_WhiteBalance(def,
                                   automatic ? VideoDeviceFlags::Auto : VideoDeviceFlags::Manual);
        // Show's signal blocking matters here: a pass through OnMoved would rewrite the value as
        // Manual and cancel the automatic mode just set.
        Show(def);
        ShowAuto(automatic);
        EnableWindowThemed(m_temperature, !automatic && (caps & VideoDeviceFlags::Manual));
        break;
    }
    case Road::Network: {
        const NetworkInfo& info = *state().networkInfo;
        const NetworkParamEntry mode = NetworkEntryOf(info, NetParam::WhiteBalanceMode);
        const NetworkParamEntry temperature = NetworkEntryOf(info, NetParam::Temperature);
        // Mode and temperature are reset independently; a disabled parameter is neither written
        // nor redrawn.
        if (mode.disabled == 0) {
            camera()->put_Para(NetParam::WhiteBalanceMode, mode.defaultValue);
            ShowAuto(mode.defaultValue != 0);
        }
        if (temperature.disabled == 0) {
            camera()->put_Para(NetParam::Temperature, temperature.defaultValue);
            Show(temperature.defaultValue);
        }
        EnableWindowThemed(m_temperature,
                           temperature.disabled == 0 && !(mode.disabled == 0 && mode.defaultValue));
        break;
    }
    case Road::None:
        break;
    }
}

void CCameraWBUvcDlg::OnTimer()
{
    // Only video devices are polled; a network camera's temperature arrives through
    // OnNetworkParameter.
    if (road() != Road::VideoDevice || m_caps == 0)
        return;
    int32_t value = 0, flags = 0;
    if (!Succeeded(camera()->get_WhiteBalance(&value, &flags)))
        return;
    if (!m_held && value != m_temperature->value())
        Show(value);
    const bool manual = (m_caps & VideoDeviceFlags::Manual) != 0;
    // The box and slider are touched only when the device's flag contradicts the box, for instance
    // after the mode was changed elsewhere. If neither flag is reported, both stay as they are.
    if ((flags & VideoDeviceFlags::Auto) && !m_auto->isChecked()) {
        ShowAuto(true);
        EnableWindowThemed(m_temperature, false);
    } else if ((flags & VideoDeviceFlags::Manual) && m_auto->isChecked()) {
        ShowAuto(false);
        EnableWindowThemed(m_temperature, manual);
    }
}

void CCameraWBUvcDlg::OnCameraStateChanged(bool set, uint32_t bits)
{
    CCameraBaseDlg::OnCameraStateChanged(set, bits);
    // Reads the device at once after these events instead of waiting up to a second for the next
    // tick.
    if (bits & (CameraStateFlags::VideoResized | CameraStateFlags::PropertyDialogClosed))
        OnTimer();
}

void CCameraWBUvcDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    // Follows the temperature alone, and only while the handle is free; a changed white-balance
    // mode does not update the box here.
    if (id == int32_t(NetParam::Temperature) && road() == Road::Network && !m_held)
        Show(value);
}
