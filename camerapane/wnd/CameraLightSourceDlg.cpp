// CCameraLightSourceDlg: the light source's range and level from the camera, each move sent at
// once; a network camera's level is read back when the slider is let go.
#include "camerapane/wnd/CameraLightSourceDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/CameraModelRecord.h"
#include "camerapane/NetworkCameraRecord.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Camera options: the number of light-source steps, and the step in use.
constexpr uint32_t OptionLightSourceSteps = 66;
constexpr uint32_t OptionLightSource = 67;
constexpr uint32_t NetLightSource = 40;

} // namespace

CCameraLightSourceDlg::CCameraLightSourceDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    namespace Ctl = LightSourceCtl;
    SetTemplateSize(180, 36);
    m_slider = AddControl(new QSlider(Qt::Horizontal), Ctl::Slider, 7, 6, 140, 14);
    m_value = AddControl(new QLabel, Ctl::Value, 150, 8, 26, 9);
    AddControl(new QLabel(QStringLiteral("Off")), Ctl::Off, 7, 22, 60, 9);
    auto* high = AddControl(new QLabel(QStringLiteral("High")), Ctl::High, 120, 22, 53, 9);
    high->setAlignment(Qt::AlignRight);
    AddAnchors({{Ctl::High, 2}, {Ctl::Slider, 1}, {Ctl::Value, 2}});
    // Show blocks the slider's signals, so this runs for moves by the user, by mouse or keyboard,
    // and not for values that came from the camera.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) { OnMoved(v); });
    connect(m_slider, &QSlider::sliderPressed, this, [this] { m_held = true; });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { OnReleased(); });
}

// Decided anew on every call, so it follows a change of camera. The kind is compared before the
// matching record is read, and without a camera neither record is looked at.
CCameraLightSourceDlg::Road CCameraLightSourceDlg::road() const
{
    if (!camera())
        return Road::None;
    if (kind() == CameraKind::Sdk && ModelBit(state().modelInfo->flags, ModelFlagBit::LightSource))
        return Road::Sdk;
    if (kind() == CameraKind::Network && NetworkParamEnabled(*state().networkInfo, NetLightSource))
        return Road::Network;
    return Road::None;
}

QString CCameraLightSourceDlg::valueText() const
{
    return m_value->text();
}

void CCameraLightSourceDlg::Show(int32_t value)
{
    // Without the block, setValue would call OnMoved and write the camera's own value straight
    // back to it.
    const QSignalBlocker block(m_slider);
    m_slider->setValue(value);
    m_value->setText(QString::number(value));
}

void CCameraLightSourceDlg::Refresh()
{
    m_held = false;
    int32_t minimum = 0, maximum = 0, value = 0;
    bool ok = false;
    switch (road()) {
    case Road::Sdk:
        // The number of steps is the upper end and zero is off: 5 steps give a slider from 0 to 5.
        // A failed call or zero steps disables the slider.
        ok = Succeeded(camera()->get_Option(OptionLightSourceSteps, &maximum)) && maximum > 0;
        if (ok && !Succeeded(camera()->get_Option(OptionLightSource, &value)))
            value = 0;
        break;
    case Road::Network: {
        const NetworkParamEntry e = NetworkEntryOf(*state().networkInfo, NetLightSource);
        minimum = e.minimum;
        maximum = e.maximum;
        ok = minimum < maximum;
        // The default stands in case the camera does not supply its present value.
        value = e.defaultValue;
        if (ok)
            camera()->get_Para(NetLightSource, &value);
        break;
    }
    case Road::None:
        break;
    }
    EnableWindowThemed(m_slider, ok);
    if (!ok) {
        m_value->clear();
        return;
    }
    {
        // A narrower range makes the slider move its value inside it, which would otherwise be
        // sent to the camera as a move.
        const QSignalBlocker block(m_slider);
        m_slider->setRange(minimum, maximum);
    }
    Show(value);
}

void CCameraLightSourceDlg::OnMoved(int value)
{
    m_value->setText(QString::number(value));
    switch (road()) {
    case Road::Sdk:
        camera()->put_Option(OptionLightSource, value);
        break;
    case Road::Network:
        // True during a drag, false for a keyboard step; after a step, notices from the camera are
        // shown at once, as no release will follow.
        m_held = m_slider->isSliderDown();
        camera()->put_Para(NetLightSource, value);
        break;
    case Road::None:
        break;
    }
}

void CCameraLightSourceDlg::OnReleased()
{
    m_held = false;
    // An SDK camera is not asked again: the value sent last simply stays on the slider.
    if (road() != Road::Network)
        return;
    // The camera may have taken another level than the one asked for.
    int32_t value = NetworkEntryOf(*state().networkInfo, NetLightSource).defaultValue;
    camera()->get_Para(NetLightSource, &value);
    Show(value);
}

void CCameraLightSourceDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    // Both the flag and the slider are asked, so a notice arriving in mid-drag cannot pull the
    // handle away.
    if (id == int32_t(NetLightSource) && road() == Road::Network && !m_held &&
        !m_slider->isSliderDown())
        Show(value);
}
