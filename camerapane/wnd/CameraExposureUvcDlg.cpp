// CCameraExposureUvcDlg: reading, writing and following a video device's exposure and gain.
#include "camerapane/wnd/CameraExposureUvcDlg.h"

#include "camerapane/CameraControl.h"
#include "platform/i18n/NumberText.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>

#include <cmath>

namespace {

// Shows and drives the exposure, gain and low-light compensation of a plain video device.
// RefreshDevice reads the ranges and values into the members and sets the controls from them, and
// the slider and checkbox handlers write each user change straight back. The device can change by
// itself, so OnTimer reads it again and moves the controls to match. Controls set from device
// values go through helpers that block signals, otherwise following the device would write to it.
// Live stitching or EDF may switch auto exposure off for a while, with m_aeRestorePending
// remembering that it has to come back.
QSlider* ExposureUvcSlider()
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setTickPosition(QSlider::NoTicks);
    return s;
}

void SetSlider(QSlider* slider, int position)
{
    const QSignalBlocker block(slider);
    slider->setValue(position);
}

// Narrowing a range can clamp the slider's value and emit valueChanged, which would reach
// OnExposureMoved or OnGainMoved and write the clamped number to the device in manual mode. The
// blocker lasts until the function returns.
void SetRange(QSlider* slider, int lo, int hi)
{
    const QSignalBlocker block(slider);
    slider->setRange(lo, hi);
}

void SetChecked(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

} // namespace

CCameraExposureUvcDlg::CCameraExposureUvcDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent), m_timer(new QTimer(this))
{
    SetTemplateSize(180, 129);
    m_auto = AddControl(new QCheckBox(QStringLiteral("Auto Exposure")),
                        ExposureUvcCtl::AutoExposure, 7, 5, 120, 10);
    m_lowLight = AddControl(new QCheckBox(QStringLiteral("Low Light Compensation")),
                            ExposureUvcCtl::LowLight, 7, 18, 160, 10);
    AddControl(new QLabel(QStringLiteral("Exposure Time:")), 0, 7, 33, 70, 9);
    m_exposureText = AddControl(new QLabel, ExposureUvcCtl::ExposureText, 110, 33, 63, 9);
    m_exposureText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_exposure = AddControl(ExposureUvcSlider(), ExposureUvcCtl::Exposure, 7, 44, 166, 14);
    AddControl(new QLabel(QStringLiteral("Gain:")), 0, 7, 64, 70, 9);
    m_gainText = AddControl(new QLabel, ExposureUvcCtl::GainText, 110, 64, 63, 9);
    m_gainText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_gain = AddControl(ExposureUvcSlider(), ExposureUvcCtl::Gain, 7, 75, 166, 14);
    m_defaults = AddControl(new QPushButton(QStringLiteral("Defaults")), ExposureUvcCtl::Defaults,
                            65, 104, 50, 14);
    AddAnchors({{ExposureUvcCtl::Exposure, AnchorCode::Stretch},
                {ExposureUvcCtl::ExposureText, AnchorCode::KeepRight},
                {ExposureUvcCtl::Gain, AnchorCode::Stretch},
                {ExposureUvcCtl::GainText, AnchorCode::KeepRight},
                {ExposureUvcCtl::Defaults, AnchorCode::Centre}});

    // The boxes use clicked, which Qt emits for the user's clicks but not for setChecked. Code
    // that changes a box and wants the device to follow has to call the handler itself, as
    // OnCameraStateChanged does.
    connect(m_auto, &QCheckBox::clicked, this, [this] { OnAutoExposure(); });
    connect(m_lowLight, &QCheckBox::clicked, this, [this] { OnLowLight(); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    // valueChanged also fires for values set by code, unlike clicked, so every programmatic move
    // of these sliders has to go through SetSlider or SetRange.
    connect(m_exposure, &QSlider::valueChanged, this, [this](int v) { OnExposureMoved(v); });
    connect(m_gain, &QSlider::valueChanged, this, [this](int v) { OnGainMoved(v); });
    connect(m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

void CCameraExposureUvcDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    OnDefaults();
    m_timer->start(1000);
}

// Also checks that camera() is not null, so code behind this test may use the pointer directly.
// One of the three vendor flags is enough to make the answer false.
bool CCameraExposureUvcDlg::IsPlainVideoDevice() const
{
    constexpr uint32_t vendorSets =
        DirectShowVendorFlags::Fbs | DirectShowVendorFlags::His | DirectShowVendorFlags::Sam;
    return kind() == CameraKind::DirectShow && camera() && (*state().vendorFlags & vendorSets) == 0;
}

void CCameraExposureUvcDlg::DisableAll()
{
    for (QWidget* w : {static_cast<QWidget*>(m_auto), static_cast<QWidget*>(m_defaults),
                       static_cast<QWidget*>(m_exposure), static_cast<QWidget*>(m_gain),
                       static_cast<QWidget*>(m_lowLight)})
        w->setEnabled(false);
}

// A full refresh forgets a pending restore of auto exposure, since the flag belonged to the state
// before it. RefreshDevice leaves the flag alone, so a resize during live stitching does not lose
// it.
void CCameraExposureUvcDlg::Refresh()
{
    m_aeRestorePending = false;
    if (IsPlainVideoDevice())
        RefreshDevice();
    else
        DisableAll();
}

// Falls back to the camera property when the exposure interface refuses. The result is then that
// of the second call, so callers see a failure only when both ways failed.
int32_t CCameraExposureUvcDlg::GetExposure(int32_t* value, int32_t* flags)
{
    CameraControl* c = camera();
    const int32_t hr = c->get_Exposure(value, flags);
    return Succeeded(hr) ? hr : c->get_CameraProperty(VideoDeviceProperty::Exposure, value, flags);
}

int32_t CCameraExposureUvcDlg::PutExposure(int32_t value, int32_t flags)
{
    CameraControl* c = camera();
    const int32_t hr = c->put_Exposure(value, flags);
    return Succeeded(hr) ? hr : c->put_CameraProperty(VideoDeviceProperty::Exposure, value, flags);
}

void CCameraExposureUvcDlg::RefreshDevice()
{
    CameraControl* c = camera();
    // Everything is cleared first, so a control the device no longer offers ends up unavailable
    // with a range of 0 to 0 instead of keeping old limits.
    m_exposureAvailable = m_gainAvailable = m_lowLightAvailable = false;
    m_exposureMin = m_exposureMax = m_exposureDefault = m_exposureCurrent = 0;
    m_gainMin = m_gainMax = m_gainDefault = 0;
    bool autoOn = false;

    // These variables are shared by the three range queries below. Each result is copied to the
    // members only after its own call succeeded and before the next call overwrites it.
    int32_t mn = 0, mx = 0, step = 0, def = 0, caps = 0;
    int32_t hr = c->getRange_Exposure(&mn, &mx, &step, &def, &caps);
    if (!Succeeded(hr))
        hr =
            c->getRange_CameraProperty(VideoDeviceProperty::Exposure, &mn, &mx, &step, &def, &caps);
    if (Succeeded(hr)) {
        // The panel switches between automatic and manual, so it needs both.
        if ((caps & 3) == 3) {
            m_exposureMin = mn, m_exposureMax = mx, m_exposureDefault = def;
            m_exposureAvailable = true;
        }
        // Read even when the device lacks one of the two modes: the slider stays disabled then,
        // but the text and the checkbox still show the present state.
        if (int32_t v = 0, flags = 0; Succeeded(GetExposure(&v, &flags))) {
            m_exposureCurrent = v;
            autoOn = (flags & VideoDeviceFlags::Auto) != 0;
        }
    }

    int32_t gain = 0;
    if (Succeeded(c->getRange_Gain(&mn, &mx, &step, &def, &caps))) {
        m_gainMin = mn, m_gainMax = mx, m_gainDefault = def;
        m_gainAvailable = true;
        // An unreadable gain is shown as the default from the range query just above, so def must
        // not be overwritten in between.
        if (int32_t flags = 0; !Succeeded(c->get_Gain(&gain, &flags)))
            gain = def;
    }

    int32_t lowLight = 0;
    if (Succeeded(c->getRange_CameraProperty(VideoDeviceProperty::LowLightCompensation, &mn, &mx,
                                             &step, &def, &caps))) {
        m_lowLightAvailable = true;
        int32_t flags = 0;
        c->get_CameraProperty(VideoDeviceProperty::LowLightCompensation, &lowLight, &flags);
    }

    // Ranges come before values because QSlider clamps a value to the range it has at that moment.
    // With the old range still set, a valid new position could be cut.
    SetRange(m_exposure, m_exposureMin, m_exposureMax);
    SetRange(m_gain, m_gainMin, m_gainMax);
    SetSlider(m_exposure, m_exposureCurrent);
    ShowExposureTime();
    SetSlider(m_gain, gain);
    ShowGain(gain);

    SetChecked(m_auto, autoOn);
    SetChecked(m_lowLight, lowLight != 0);
    // Must follow the setting of m_auto, because the enabling is worked out from the checkbox and
    // not from the device.
    UpdateEnabling();
}

// The exposure slider works only in manual mode and low-light compensation only in automatic mode,
// so the two are not enabled together. Gain does not depend on the mode.
void CCameraExposureUvcDlg::UpdateEnabling()
{
    const bool autoOn = m_auto->isChecked();
    m_auto->setEnabled(m_exposureAvailable);
    m_lowLight->setEnabled(m_lowLightAvailable && autoOn);
    m_exposure->setEnabled(m_exposureAvailable && !autoOn);
    m_gain->setEnabled(m_gainAvailable);
    m_defaults->setEnabled(m_exposureAvailable || m_gainAvailable);
}

void CCameraExposureUvcDlg::ShowExposureTime()
{
    // The device value is a power of two in seconds: -3 gives 0.125 s, shown as 125 ms, and 0
    // gives 1000 ms. It is taken from m_exposureCurrent, so callers update that member first.
    const double ms = std::ldexp(1.0, m_exposureCurrent) * 1000.0;
    m_exposureText->setText(FormatDecimal(ms, 3) + QStringLiteral("ms"));
}

void CCameraExposureUvcDlg::ShowGain(int32_t gain)
{
    m_gainText->setText(QString::number(gain));
}

void CCameraExposureUvcDlg::OnAutoExposure()
{
    // Any change of mode made through here cancels a pending restore, so a user who clicks the box
    // during live stitching keeps that choice. OnCameraStateChanged therefore sets the flag after
    // calling this method, not before.
    m_aeRestorePending = false;
    if (!m_exposureAvailable)
        return;
    const bool on = m_auto->isChecked();
    m_exposure->setEnabled(!on);
    m_lowLight->setEnabled(on && m_lowLightAvailable);
    // The default exposure is sent along in both modes. Slider and text are not set here; OnTimer
    // moves them once the device reports a value other than m_exposureCurrent.
    if (IsPlainVideoDevice())
        PutExposure(m_exposureDefault, on ? VideoDeviceFlags::Auto : VideoDeviceFlags::Manual);
}

void CCameraExposureUvcDlg::OnLowLight()
{
    if (IsPlainVideoDevice() && m_lowLightAvailable)
        camera()->put_CameraProperty(VideoDeviceProperty::LowLightCompensation,
                                     m_lowLight->isChecked() ? 1 : 0, VideoDeviceFlags::Manual);
}

void CCameraExposureUvcDlg::OnDefaults()
{
    if (!IsPlainVideoDevice()) {
        for (QWidget* w : {static_cast<QWidget*>(m_auto), static_cast<QWidget*>(m_defaults),
                           static_cast<QWidget*>(m_exposure), static_cast<QWidget*>(m_gain)})
            w->setEnabled(false);
        return;
    }
    if (m_exposureAvailable) {
        // Defaults are written as manual values, which takes the device out of automatic mode. The
        // checkbox is not touched here; OnTimer clears it when the device reports the manual flag.
        PutExposure(m_exposureDefault, VideoDeviceFlags::Manual);
        m_exposureCurrent = m_exposureDefault;
        SetSlider(m_exposure, m_exposureDefault);
        ShowExposureTime();
    }
    if (m_gainAvailable) {
        camera()->put_Gain(m_gainDefault, VideoDeviceFlags::Manual);
        ShowGain(m_gainDefault);
        SetSlider(m_gain, m_gainDefault);
    }
}

void CCameraExposureUvcDlg::OnExposureMoved(int position)
{
    if (!IsPlainVideoDevice() || !m_exposureAvailable)
        return;
    // Stored before the write, so the next OnTimer finds no difference if the device accepted the
    // value, and moves the slider back if it kept another one.
    m_exposureCurrent = position;
    ShowExposureTime();
    PutExposure(position, VideoDeviceFlags::Manual);
}

void CCameraExposureUvcDlg::OnGainMoved(int position)
{
    if (!IsPlainVideoDevice() || !m_gainAvailable)
        return;
    ShowGain(position);
    camera()->put_Gain(position, VideoDeviceFlags::Manual);
}

void CCameraExposureUvcDlg::OnTimer()
{
    if (!IsPlainVideoDevice())
        return;
    CameraControl* c = camera();
    // Handled before the exposure check below, so low-light compensation is still followed on a
    // device whose exposure cannot be controlled.
    if (m_lowLightAvailable) {
        int32_t v = 0, flags = 0;
        if (Succeeded(
                c->get_CameraProperty(VideoDeviceProperty::LowLightCompensation, &v, &flags)) &&
            (v != 0) != m_lowLight->isChecked())
            SetChecked(m_lowLight, v != 0);
    }
    if (!m_exposureAvailable)
        return;
    int32_t v = 0, flags = 0;
    if (!Succeeded(GetExposure(&v, &flags)))
        return;
    if (v != m_exposureCurrent) {
        m_exposureCurrent = v;
        ShowExposureTime();
        SetSlider(m_exposure, v);
    }
    // The box changes only when the device names the opposite mode. If it reports neither flag,
    // the present mode stays. The enabling here repeats the rules of UpdateEnabling for the two
    // controls that depend on the mode.
    if ((flags & VideoDeviceFlags::Auto) && !m_auto->isChecked()) {
        SetChecked(m_auto, true);
        m_exposure->setEnabled(false);
        m_lowLight->setEnabled(m_lowLightAvailable);
    } else if ((flags & VideoDeviceFlags::Manual) && m_auto->isChecked()) {
        SetChecked(m_auto, false);
        m_exposure->setEnabled(true);
        m_lowLight->setEnabled(false);
    }
}

// Stitching wins when both flags are set, so only its setting is asked. Without a callback, either
// live mode counts as disabling auto exposure.
bool CCameraExposureUvcDlg::IsAutoExposureDisabledFor(uint32_t flags) const
{
    const uint32_t bit = (flags & CameraStateFlags::LiveStitch) ? CameraStateFlags::LiveStitch
                         : (flags & CameraStateFlags::LiveEdf)  ? CameraStateFlags::LiveEdf
                                                                : 0;
    if (bit == 0)
        return false;
    return autoExposureDisabledFor ? autoExposureDisabledFor(bit) : true;
}

void CCameraExposureUvcDlg::OnCameraStateChanged(bool set, uint32_t bits)
{
    CCameraBaseDlg::OnCameraStateChanged(set, bits);
    if (!IsPlainVideoDevice())
        return;
    if (bits & (CameraStateFlags::VideoResized | CameraStateFlags::PropertyDialogClosed))
        RefreshDevice();
    // Only a change of one of the live modes goes on from here; other state bits must not switch
    // auto exposure.
    const uint32_t live = bits & (CameraStateFlags::LiveStitch | CameraStateFlags::LiveEdf);
    if (live == 0)
        return;
    if (autoExposureDisabledFor && !autoExposureDisabledFor((live & CameraStateFlags::LiveStitch)
                                                                ? CameraStateFlags::LiveStitch
                                                                : CameraStateFlags::LiveEdf))
        return;
    // Judged by the flags now in force, not by the bits that changed. If stitching ends while EDF
    // still runs and disables auto exposure, the box stays off and the restore waits.
    if (IsAutoExposureDisabledFor(stateFlags())) {
        if (m_auto->isChecked()) {
            m_auto->setChecked(false);
            OnAutoExposure();
            // Set only if auto exposure was on, so a user who worked in manual mode is not put
            // into automatic mode when the live run ends.
            m_aeRestorePending = true;
        }
    } else if (m_aeRestorePending && !m_auto->isChecked()) {
        m_auto->setChecked(true);
        OnAutoExposure();
    }
}
