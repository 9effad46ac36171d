// Network cameras' white balance by red, green and blue gains: a slider per gain the camera
// offers, and the mode as a one-push button, an auto switch or three radio buttons.
#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraNetWhiteBalanceDlgs.h"
#include "camerapane/wnd/CameraPane.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

constexpr std::array<uint32_t, 3> GainIds = {NetParam::RedGain, NetParam::GreenGain,
                                             NetParam::BlueGain};
constexpr std::array<uint32_t, 3> SliderIds = {WbCtl::Red, WbCtl::Green, WbCtl::Blue};
constexpr std::array<uint32_t, 3> TextIds = {WbCtl::RedText, WbCtl::GreenText, WbCtl::BlueText};
constexpr std::array<const char*, 3> GainCaptions = {"Red:", "Green:", "Blue:"};

} // namespace

CCameraNetGainWBDlg::CCameraNetGainWBDlg(const CameraStateRefs& state, Variant variant,
                                         QWidget* parent)
    : CCameraBaseDlg(state, parent), m_variant(variant)
{
    const int top = variant == Variant::ThreeModes ? 20 : 4;
    SetTemplateSize(180, top + 100);
    if (variant == Variant::ThreeModes) {
        m_globalAuto = AddControl(new QRadioButton(QStringLiteral("Global Auto")),
                                  WbCtl::GlobalAuto, 7, 5, 55, 12);
        m_manual =
            AddControl(new QRadioButton(QStringLiteral("Manual")), WbCtl::Manual, 65, 5, 50, 12);
        m_region =
            AddControl(new QRadioButton(QStringLiteral("ROI")), WbCtl::Region, 120, 5, 50, 12);
        connect(m_globalAuto, &QRadioButton::clicked, this, [this] { OnModeRadio(1); });
        connect(m_manual, &QRadioButton::clicked, this, [this] { OnModeRadio(0); });
        connect(m_region, &QRadioButton::clicked, this, [this] { OnModeRadio(2); });
    }
    for (size_t i = 0; i < 3; ++i) {
        const int y = top + int(i) * 26;
        AddControl(new QLabel(QString::fromLatin1(GainCaptions[i])), 0, 7, y, 60, 10);
        m_texts[i] = AddControl(new QLabel(QStringLiteral("0")), TextIds[i], 130, y, 43, 10);
        m_sliders[i] = AddControl(new QSlider(Qt::Horizontal), SliderIds[i], 7, y + 11, 166, 14);
        QSlider* s = m_sliders[i];
        connect(s, &QSlider::valueChanged, this, [this, i](int v) { OnMoved(i, v); });
        connect(s, &QSlider::sliderReleased, this, [this, i] { OnReleased(i); });
    }
    const int buttons = top + 82;
    m_defaults = AddControl(new QPushButton(QStringLiteral("Defaults")), WbCtl::Defaults, 93,
                            buttons, 80, 14);
    if (variant == Variant::Once) {
        m_balance = AddControl(new QPushButton(QStringLiteral("White Balance")),
                               WbCtl::WhiteBalance, 7, buttons, 80, 14);
        connect(m_balance, &QPushButton::clicked, this, [this] { OnWhiteBalance(); });
    } else if (variant == Variant::Check) {
        m_auto = AddControl(new QCheckBox(QStringLiteral("Auto White Balance")),
                            WbCtl::AutoWhiteBalance, 7, buttons + 1, 84, 12);
        connect(m_auto, &QCheckBox::clicked, this, [this] { OnAutoWhiteBalance(); });
    }
    AddAnchors({{WbCtl::RedText, AnchorCode::KeepRight},
                {WbCtl::GreenText, AnchorCode::KeepRight},
                {WbCtl::BlueText, AnchorCode::KeepRight},
                {WbCtl::Red, AnchorCode::Stretch},
                {WbCtl::Green, AnchorCode::Stretch},
                {WbCtl::Blue, AnchorCode::Stretch}});
    if (variant == Variant::Once)
        AddAnchors({{WbCtl::WhiteBalance, AnchorCode::LeftHalf},
                    {WbCtl::Defaults, AnchorCode::RightHalf}});
    else
        AddAnchors({{WbCtl::Defaults, AnchorCode::Centre}});
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
}

bool CCameraNetGainWBDlg::colourNetworkCamera() const
{
    return kind() == CameraKind::Network && camera() && colorMode() == 1;
}

bool CCameraNetGainWBDlg::threeModes() const
{
    return (NetworkFlagWord(info()) & NetworkFlag::ThreeWbModes) != 0;
}

void CCameraNetGainWBDlg::ShowGain(size_t i, int32_t value)
{
    const QSignalBlocker block(m_sliders[i]);
    m_sliders[i]->setValue(value);
    m_texts[i]->setText(QString::number(value));
}

void CCameraNetGainWBDlg::ShowMode(int32_t mode)
{
    m_mode = mode;
    if (m_globalAuto) {
        m_globalAuto->setChecked(mode == 1);
        m_manual->setChecked(mode == 0);
        m_region->setChecked(mode == 2);
    }
    if (m_auto)
        m_auto->setChecked(mode != 0);
}

void CCameraNetGainWBDlg::EnableGains()
{
    // With three modes the gains are set by hand only in Manual.
    const bool manual = !threeModes() || m_mode == 0;
    for (size_t i = 0; i < 3; ++i)
        EnableWindowThemed(m_sliders[i], colourNetworkCamera() && m_exists[i] && manual);
}

void CCameraNetGainWBDlg::Refresh()
{
    m_held = {false, false, false};
    const bool on = colourNetworkCamera();
    for (size_t i = 0; i < 3; ++i) {
        const NetworkParamEntry e = NetworkEntryOf(info(), GainIds[i]);
        m_exists[i] = on && e.disabled == 0;
        if (m_exists[i]) {
            const QSignalBlocker block(m_sliders[i]);
            m_sliders[i]->setRange(e.minimum, e.maximum);
        }
        if (int32_t v = 0; m_exists[i] && Succeeded(camera()->get_Para(GainIds[i], &v)))
            ShowGain(i, v);
    }
    const bool anyGain = m_exists[0] || m_exists[1] || m_exists[2];
    const bool mode = on && modeExists();
    if (int32_t v = 0; mode && Succeeded(camera()->get_Para(NetParam::WhiteBalanceMode, &v)))
        ShowMode(v);
    const uint32_t flags = NetworkFlagWord(info());
    if (m_globalAuto)
        for (QRadioButton* r : {m_globalAuto, m_manual, m_region})
            EnableWindowThemed(r, on && threeModes());
    if (m_balance)
        EnableWindowThemed(m_balance,
                           mode && !(flags & NetworkFlag::AutoWhiteBalanceSwitch) && anyGain);
    if (m_auto)
        EnableWindowThemed(m_auto,
                           mode && (flags & NetworkFlag::AutoWhiteBalanceSwitch) && anyGain);
    EnableWindowThemed(m_defaults, on && (modeExists() || anyGain));
    EnableGains();
}

void CCameraNetGainWBDlg::OnMoved(size_t i, int value)
{
    m_texts[i]->setText(QString::number(value));
    if (!colourNetworkCamera() || !m_exists[i])
        return;
    m_held[i] = true;
    camera()->put_Para(GainIds[i], value);
}

void CCameraNetGainWBDlg::OnReleased(size_t i)
{
    m_held[i] = false;
    if (!colourNetworkCamera() || !m_exists[i])
        return;
    if (int32_t v = 0; Succeeded(camera()->get_Para(GainIds[i], &v)))
        ShowGain(i, v);
}

void CCameraNetGainWBDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    for (size_t i = 0; i < 3; ++i)
        if (id == int32_t(GainIds[i]) && colourNetworkCamera() && !m_held[i])
            ShowGain(i, value);
}

void CCameraNetGainWBDlg::OnDefaults()
{
    if (!colourNetworkCamera())
        return;
    for (size_t i = 0; i < 3; ++i)
        if (m_exists[i]) {
            const int32_t value = NetworkEntryOf(info(), GainIds[i]).defaultValue;
            camera()->put_Para(GainIds[i], value);
            ShowGain(i, value);
        }
    if (!modeExists())
        return;
    const int32_t mode = NetworkEntryOf(info(), NetParam::WhiteBalanceMode).defaultValue;
    if (mode == m_mode)
        return;
    ShowMode(mode);
    EnableGains();
    if (ownerPane)
        ownerPane->PostWhiteBalanceRegionState();
    camera()->put_Para(NetParam::WhiteBalanceMode, mode);
}

void CCameraNetGainWBDlg::OnWhiteBalance()
{
    if (!colourNetworkCamera() || !modeExists())
        return;
    camera()->put_Para(NetParam::WhiteBalanceMode, 1);
}

void CCameraNetGainWBDlg::OnAutoWhiteBalance()
{
    if (!colourNetworkCamera())
        return;
    const bool on = m_auto->isChecked();
    m_mode = on ? 1 : 0;
    const uint32_t both = NetworkFlag::AutoWhiteBalanceSwitch | NetworkFlag::RgbGains;
    if ((NetworkFlagWord(info()) & both) == both)
        camera()->put_Para(NetParam::WhiteBalanceMode, on ? 1 : 0);
}

void CCameraNetGainWBDlg::OnModeRadio(int32_t mode)
{
    if (!colourNetworkCamera() || !threeModes())
        return;
    m_mode = mode;
    camera()->put_Para(NetParam::WhiteBalanceMode, mode);
    EnableGains();
    if (ownerPane)
        ownerPane->PostWhiteBalanceRegionState();
}
