// Network cameras' temperature/tint white balance: sliders written while they move, read back
// on release, the one-push button and the auto switch.
#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraNetWhiteBalanceDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

CCameraWBBaseDlg::CCameraWBBaseDlg(const CameraStateRefs& state, bool withAutoSwitch,
                                   QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 84);
    AddControl(new QLabel(QStringLiteral("Color Temperature:")), 0, 7, 6, 100, 10);
    m_temperatureText = AddControl(new QLabel, WbCtl::TemperatureText, 130, 6, 43, 10);
    m_temperature = AddControl(new QSlider(Qt::Horizontal), WbCtl::Temperature, 7, 17, 166, 14);
    AddControl(new QLabel(QStringLiteral("Tint:")), 0, 7, 35, 100, 10);
    m_tintText = AddControl(new QLabel, WbCtl::TintText, 130, 35, 43, 10);
    m_tint = AddControl(new QSlider(Qt::Horizontal), WbCtl::Tint, 7, 46, 166, 14);
    m_temperature->setRange(2000, 15000);
    m_tint->setRange(200, 2500);
    if (withAutoSwitch) {
        m_auto = AddControl(new QCheckBox(QStringLiteral("Auto White Balance")),
                            WbCtl::AutoWhiteBalance, 7, 66, 90, 12);
        m_defaults = AddControl(new QPushButton(QStringLiteral("Defaults")), WbCtl::Defaults, 105,
                                64, 68, 14);
        AddAnchors({{WbCtl::TemperatureText, AnchorCode::KeepRight},
                    {WbCtl::TintText, AnchorCode::KeepRight},
                    {WbCtl::Temperature, AnchorCode::Stretch},
                    {WbCtl::Tint, AnchorCode::Stretch},
                    {WbCtl::Defaults, AnchorCode::Centre}});
    } else {
        m_balance = AddControl(new QPushButton(QStringLiteral("White Balance")),
                               WbCtl::WhiteBalance, 7, 64, 80, 14);
        m_defaults = AddControl(new QPushButton(QStringLiteral("Defaults")), WbCtl::Defaults, 93,
                                64, 80, 14);
        AddAnchors({{WbCtl::TemperatureText, AnchorCode::KeepRight},
                    {WbCtl::TintText, AnchorCode::KeepRight},
                    {WbCtl::Temperature, AnchorCode::Stretch},
                    {WbCtl::Tint, AnchorCode::Stretch},
                    {WbCtl::WhiteBalance, AnchorCode::LeftHalf},
                    {WbCtl::Defaults, AnchorCode::RightHalf}});
    }
    connect(m_temperature, &QSlider::valueChanged, this,
            [this](int v) { OnMoved(NetParam::Temperature, v); });
    connect(m_tint, &QSlider::valueChanged, this, [this](int v) { OnMoved(NetParam::Tint, v); });
    connect(m_temperature, &QSlider::sliderReleased, this,
            [this] { OnReleased(NetParam::Temperature); });
    connect(m_tint, &QSlider::sliderReleased, this, [this] { OnReleased(NetParam::Tint); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
}

bool CCameraWBBaseDlg::colourNetworkCamera() const
{
    return kind() == CameraKind::Network && camera() && colorMode() == 1;
}

void CCameraWBBaseDlg::EnableSliders(bool on)
{
    EnableWindowThemed(m_temperature, on);
    EnableWindowThemed(m_tint, on);
}

void CCameraWBBaseDlg::Refresh()
{
    m_temperatureHeld = m_tintHeld = false;
    const NetworkParamEntry temperature = NetworkEntryOf(info(), NetParam::Temperature);
    const NetworkParamEntry tint = NetworkEntryOf(info(), NetParam::Tint);
    const NetworkParamEntry mode = NetworkEntryOf(info(), NetParam::WhiteBalanceMode);
    // A camera whose mode is fixed to automatic has nothing to set by hand.
    m_tempTintEnabled = temperature.disabled == 0 && tint.disabled == 0 &&
                        !(mode.disabled != 0 && mode.defaultValue != 0);
    if (colourNetworkCamera() && m_tempTintEnabled) {
        const QSignalBlocker b1(m_temperature), b2(m_tint);
        if (temperature.minimum < temperature.maximum)
            m_temperature->setRange(temperature.minimum, temperature.maximum);
        if (tint.minimum < tint.maximum)
            m_tint->setRange(tint.minimum, tint.maximum);
    }
    const bool on = colourNetworkCamera() && m_tempTintEnabled;
    EnableSliders(on);
    EnableWindowThemed(m_defaults, on);
    RefreshVariant();
    Reload(0);
}

void CCameraWBBaseDlg::Reload(int)
{
    if (!colourNetworkCamera())
        return;
    int32_t temperature = 0, tint = 0;
    if (!Succeeded(camera()->get_Para(NetParam::Temperature, &temperature)))
        return;
    Show(NetParam::Temperature, temperature);
    if (Succeeded(camera()->get_Para(NetParam::Tint, &tint)))
        Show(NetParam::Tint, tint);
}

void CCameraWBBaseDlg::Show(uint32_t id, int32_t value)
{
    QSlider* slider = id == NetParam::Temperature ? m_temperature : m_tint;
    QLabel* text = id == NetParam::Temperature ? m_temperatureText : m_tintText;
    const QSignalBlocker block(slider);
    slider->setValue(value);
    text->setText(QString::number(value));
}

void CCameraWBBaseDlg::OnMoved(uint32_t id, int value)
{
    (id == NetParam::Temperature ? m_temperatureText : m_tintText)->setText(QString::number(value));
    if (!colourNetworkCamera())
        return;
    (id == NetParam::Temperature ? m_temperatureHeld : m_tintHeld) = true;
    camera()->put_Para(id, value);
}

void CCameraWBBaseDlg::OnReleased(uint32_t id)
{
    (id == NetParam::Temperature ? m_temperatureHeld : m_tintHeld) = false;
    if (!colourNetworkCamera())
        return;
    int32_t value = 0;
    if (!Succeeded(camera()->get_Para(id, &value)))
        value = NetworkEntryOf(info(), id).defaultValue;
    Show(id, value);
}

void CCameraWBBaseDlg::OnDefaults()
{
    if (!colourNetworkCamera())
        return;
    for (uint32_t id : {NetParam::Temperature, NetParam::Tint}) {
        const int32_t value = NetworkEntryOf(info(), id).defaultValue;
        camera()->put_Para(id, value);
        Show(id, value);
    }
}

void CCameraWBBaseDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    if (!colourNetworkCamera())
        return;
    if (id == int32_t(NetParam::Temperature) && !m_temperatureHeld)
        Show(NetParam::Temperature, value);
    else if (id == int32_t(NetParam::Tint) && !m_tintHeld)
        Show(NetParam::Tint, value);
}

CCameraNetOnceWBDlg::CCameraNetOnceWBDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraWBBaseDlg(state, false, parent)
{
    connect(m_balance, &QPushButton::clicked, this, [this] { OnWhiteBalance(); });
}

void CCameraNetOnceWBDlg::RefreshVariant()
{
    const uint32_t flags = NetworkFlagWord(info());
    EnableWindowThemed(m_balance, colourNetworkCamera() && modeExists() &&
                                      !(flags & NetworkFlag::AutoWhiteBalanceSwitch));
}

void CCameraNetOnceWBDlg::OnWhiteBalance()
{
    const uint32_t flags = NetworkFlagWord(info());
    if (!colourNetworkCamera() ||
        (flags & (NetworkFlag::AutoWhiteBalanceSwitch | NetworkFlag::RgbGains)))
        return;
    camera()->put_Para(NetParam::WhiteBalanceMode, 1);
    if (ownerPane)
        ownerPane->PostWhiteBalanceRegionState();
}

CCameraNetCheckWBDlg::CCameraNetCheckWBDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraWBBaseDlg(state, true, parent)
{
    connect(m_auto, &QCheckBox::clicked, this, [this] { OnAutoWhiteBalance(); });
}

void CCameraNetCheckWBDlg::RefreshVariant()
{
    const uint32_t flags = NetworkFlagWord(info());
    EnableWindowThemed(m_auto, colourNetworkCamera() && modeExists() &&
                                   (flags & NetworkFlag::AutoWhiteBalanceSwitch));
}

void CCameraNetCheckWBDlg::Reload(int factory)
{
    CCameraWBBaseDlg::Reload(factory);
    if (!colourNetworkCamera())
        return;
    if (int32_t mode = 0; Succeeded(camera()->get_Para(NetParam::WhiteBalanceMode, &mode))) {
        m_auto->setChecked(mode != 0);
        EnableSliders(tempTintEnabled() && mode == 0);
    }
}

void CCameraNetCheckWBDlg::OnAutoWhiteBalance()
{
    if (!colourNetworkCamera())
        return;
    const bool on = m_auto->isChecked();
    camera()->put_Para(NetParam::WhiteBalanceMode, on ? 1 : 0);
    EnableSliders(tempTintEnabled() && !on);
    if (ownerPane)
        ownerPane->PostWhiteBalanceRegionState();
}
