// Small property panels: each reads its camera value on Refresh and sends the new one on a move.
#include "camerapane/wnd/CameraPropertyDlgs.h"

#include "camerapane/CameraControl.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace {

// These are control numbers given to AddControl. AddAnchors names a control by the same number, so
// both uses in a panel must agree.
enum : uint32_t {
    IdRateText = 1141,
    IdBandwidthPercent = 1145,
    IdBandwidthText = 1177,
    IdRangeText = 1182,
    IdBin = 1394,
    IdSkip = 1395,
    IdPropertySlider = 1409,
    IdValue = 1552,
    IdPropertyHigh = 1698,
    IdBandwidth = 1646,
};

// These numbers go to get_Option and put_Option unchanged, so they have to match the camera
// library's own option numbering.
enum : uint32_t {
    OptionBlackLevel = 21,
    OptionSharpening = 30,
    OptionMaxPreciseFrameRate = 44,
    OptionPreciseFrameRate = 45,
    OptionBandwidth = 46,
    OptionMinPreciseFrameRate = 50,
    OptionDenoise = 53,
};

// CCameraSampleDlg posts this message after a sampling change and CCameraPreciseDlg answers it by
// rereading its ranges, so both must use the same number.
constexpr uint32_t MsgReloadFrameRate = 1130;
// Network cameras keep the bin or skip choice under this parameter of get_Para and put_Para, where
// SDK cameras use get_Mode and put_Mode.
constexpr int32_t NetworkSampling = 13;
// This is bit 38 of the model flags, so the constant and whatever it is tested against must stay
// 64 bits wide.
constexpr uint64_t PreciseFrameRateFlag = 0x4000000000ull;
// Models whose black level can be written.
constexpr uint64_t BlackLevelWritable = 0x1 | 0x4 | 0x10;
// Sharpening: strength in the low 16 bits, the method (2) in bits 16 to 23.
constexpr int32_t SharpeningMethod = 0x20000;

// The slider is created without a parent; the constructors pass it straight on to AddControl.
QSlider* Slider(int minimum, int maximum)
{
    auto* s = new QSlider(Qt::Horizontal);
    s->setRange(minimum, maximum);
    return s;
}

// Used to show a value that came from the camera. With signals blocked, the valueChanged handlers
// do not send that value back, but they do not update the text labels either, so callers set the
// label themselves.
void SetSliderQuietly(QSlider* slider, int value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

} // namespace

// The flag tests run in order and the first match wins: flags 0x5000 with deep samples give 124,
// not 1984. The larger results are 31 times 4, 16, 64 and 256. Without deep samples, or with none
// of these flags, the maximum is 31.
int32_t BlackLevelMaximum(uint64_t modelFlags, bool deepBitDepth)
{
    if (!deepBitDepth)
        return 31;
    if (modelFlags & 0x1000)
        return 124;
    if (modelFlags & (0x2000 | 0x200000000ull))
        return 496;
    if (modelFlags & 0x4000)
        return 1984;
    if (modelFlags & 0x8000)
        return 7936;
    return 31;
}

QString FrameRateText(int32_t tenths)
{
    // Dividing by 10.0 rather than 10 keeps the tenth; an integer division would turn 125 into 12.
    return FormatDecimal(tenths / 10.0, 1);
}

// ---- speed ----

CCameraSpeedDlg::CCameraSpeedDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 40);
    AddControl(new QLabel(QStringLiteral("Low")), 0, 7, 8, 24, 9);
    // The range stays 0 to 0 until Refresh has asked the camera for its maximum speed.
    m_slider = AddControl(Slider(0, 0), IdPropertySlider, 32, 6, 116, 14);
    AddControl(new QLabel(QStringLiteral("High")), 0, 152, 8, 24, 9);
    auto* hint = AddControl(new QLabel(QStringLiteral("A lower speed gives a steadier picture "
                                                      "on a slow connection.")),
                            1104, 7, 22, 166, 16);
    hint->setWordWrap(true);
    AddAnchors({{IdPropertySlider, 2}});
    // The camera is checked again on every move, because the slider outlives the camera it was set
    // up for.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        if (sdkCamera())
            camera()->put_Speed(uint16_t(v & 0xFF));
    });
}

bool CCameraSpeedDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

// Without an SDK camera the slider is disabled and keeps its last range and position.
void CCameraSpeedDlg::Refresh()
{
    const bool on = sdkCamera();
    EnableWindowThemed(m_slider, on);
    if (!on)
        return;
    const int32_t maximum = camera()->get_MaxSpeed();
    uint16_t speed = 0;
    camera()->get_Speed(&speed);
    // Both setRange and setValue can emit valueChanged, which would write a speed to the camera
    // while its speed is only being shown.
    const QSignalBlocker block(m_slider);
    // The range has to come before the value, since setValue clamps to the current range and the
    // initial 0 to 0 would force every speed to 0. A negative maximum is treated as 0.
    m_slider->setRange(0, std::max(0, maximum));
    m_slider->setValue(speed);
}

// ---- precise frame rate ----

CCameraPreciseDlg::CCameraPreciseDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 78);
    AddControl(new QLabel(QStringLiteral("Bandwidth:")), 0, 7, 6, 80, 9);
    m_bandwidthText = AddControl(new QLabel, IdBandwidthText, 130, 6, 43, 9);
    m_bandwidth = AddControl(Slider(1, 100), IdBandwidth, 7, 16, 140, 14);
    AddControl(new QLabel(QStringLiteral("100%")), IdBandwidthPercent, 150, 18, 24, 9);
    AddControl(new QLabel(QStringLiteral("Frame Rate:")), 0, 7, 34, 60, 9);
    m_rateText = AddControl(new QLabel, IdRateText, 70, 34, 30, 9);
    m_rangeText = AddControl(new QLabel, IdRangeText, 105, 34, 70, 9);
    m_rate = AddControl(Slider(0, 0), IdPropertySlider, 7, 44, 166, 14);
    AddAnchors({{IdBandwidth, 2}, {IdPropertySlider, 2}});
    // Slider positions are tenths of a frame per second, the unit the option takes, so the
    // position is sent without conversion.
    connect(m_rate, &QSlider::valueChanged, this, [this](int v) {
        m_rateText->setText(FrameRateText(v));
        if (preciseCamera())
            camera()->put_Option(OptionPreciseFrameRate, v);
    });
    // The new bandwidth must be written before Reload, which reads the resulting frame-rate limits
    // back. Reload moves this slider with its signals blocked, so the handler does not call itself
    // again.
    connect(m_bandwidth, &QSlider::valueChanged, this, [this](int v) {
        m_bandwidthText->setText(QString::asprintf("%d%%", v));
        if (!preciseCamera())
            return;
        camera()->put_Option(OptionBandwidth, v);
        // The frame rates the camera can reach follow the bandwidth.
        Reload(0);
    });
    messages()->onMessage(MsgReloadFrameRate, [this](WindowMessage&) {
        Reload(0);
        return intptr_t(0);
    });
}

// The model flags are looked at last, after the kind and the camera pointer have passed.
bool CCameraPreciseDlg::preciseCamera() const
{
    return kind() == CameraKind::Sdk && camera() &&
           (state().modelInfo->flags & PreciseFrameRateFlag);
}

QString CCameraPreciseDlg::rangeText() const
{
    return m_rangeText->text();
}

// The argument is ignored; Refresh, a bandwidth move, the posted message and a video resize all
// come here for the same full reread.
void CCameraPreciseDlg::Reload(int)
{
    const bool on = preciseCamera();
    EnableWindowThemed(m_rate, on);
    EnableWindowThemed(m_bandwidth, on);
    if (!on)
        return;
    int32_t minimum = 0, maximum = 0, rate = 0, bandwidth = 100;
    camera()->get_Option(OptionMinPreciseFrameRate, &minimum);
    camera()->get_Option(OptionMaxPreciseFrameRate, &maximum);
    // The limits are taken from the low 16 bits of the option values; higher bits would stretch
    // the slider's range.
    minimum &= 0xFFFF;
    maximum &= 0xFFFF;
    {
        // The blocker covers setRange too: a narrower range can move the handle, and that must not
        // be sent as a user's choice.
        const QSignalBlocker block(m_rate);
        m_rate->setRange(minimum, maximum);
        if (Succeeded(camera()->get_Option(OptionPreciseFrameRate, &rate)))
            m_rate->setValue(rate);
    }
    // The list separator and the decimals are both localized. Limits of 10 and 300 are shown as
    // 1.0 and 30.0 with the separator between them.
    m_rangeText->setText(
        QStringLiteral("[%1%2%3]")
            .arg(FrameRateText(minimum), WrittenListSeparator(), FrameRateText(maximum)));
    // The text is taken from the slider, not from the value read, so it matches the handle after
    // clamping: a rate of 350 in a range of 10 to 300 shows 30.0.
    m_rateText->setText(FrameRateText(m_rate->value()));
    // If the bandwidth cannot be read, its slider and text keep what they showed before.
    if (Succeeded(camera()->get_Option(OptionBandwidth, &bandwidth))) {
        SetSliderQuietly(m_bandwidth, bandwidth);
        m_bandwidthText->setText(QString::asprintf("%d%%", bandwidth));
    }
}

// A resize triggers a reread whether the bit was set or cleared, because a new video size can
// change the frame-rate limits.
void CCameraPreciseDlg::OnCameraStateChanged(bool set, uint32_t bits)
{
    CCameraBaseDlg::OnCameraStateChanged(set, bits);
    if (bits & CameraStateFlags::VideoResized)
        Reload(0);
}

// ---- sampling ----

CCameraSampleDlg::CCameraSampleDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 22);
    m_bin = AddControl(new QRadioButton(QStringLiteral("Bin")), IdBin, 7, 6, 70, 10);
    m_skip = AddControl(new QRadioButton(QStringLiteral("Skip")), IdSkip, 90, 6, 70, 10);
    // The clicked signal comes from the user, not from setChecked, so Refresh can set the buttons
    // without a signal blocker.
    connect(m_bin, &QRadioButton::clicked, this, [this] { OnClick(0); });
    connect(m_skip, &QRadioButton::clicked, this, [this] { OnClick(1); });
}

// A camera of another kind, or a failed read, disables both buttons and leaves their marks alone.
// Any nonzero mode is shown as Skip.
void CCameraSampleDlg::Refresh()
{
    int32_t mode = 0;
    bool read = false;
    if (camera() && kind() == CameraKind::Sdk)
        read = Succeeded(camera()->get_Mode(&mode));
    else if (camera() && kind() == CameraKind::Network)
        read = Succeeded(camera()->get_Para(NetworkSampling, &mode));
    EnableWindowThemed(m_bin, read);
    EnableWindowThemed(m_skip, read);
    if (!read)
        return;
    m_bin->setChecked(mode == 0);
    m_skip->setChecked(mode != 0);
}

void CCameraSampleDlg::OnClick(int32_t skip)
{
    if (!camera())
        return;
    if (kind() == CameraKind::Sdk) {
        camera()->put_Mode(skip);
        // The message is posted, not sent, so the other panel rereads its limits after this click
        // handler has returned. It goes out when the model has precise frame rates and a panel was
        // assigned.
        if ((state().modelInfo->flags & PreciseFrameRateFlag) && frameRatePanel)
            PostMessage(frameRatePanel, MsgReloadFrameRate, 0, 0);
    } else if (kind() == CameraKind::Network) {
        camera()->put_Para(NetworkSampling, skip);
    }
}

// ---- one option on one slider ----

CCameraOptionSliderDlg::CCameraOptionSliderDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 36);
    m_slider = AddControl(Slider(0, 0), IdPropertySlider, 7, 6, 140, 14);
    m_value = AddControl(new QLabel, IdValue, 150, 8, 26, 9);
    // This number is also the frame-rate text in CCameraPreciseDlg; here it names the label at the
    // slider's low end.
    m_low = AddControl(new QLabel(QStringLiteral("0")), IdRateText, 7, 22, 60, 9);
    m_high = AddControl(new QLabel, IdPropertyHigh, 120, 22, 53, 9);
    m_high->setAlignment(Qt::AlignRight);
    AddAnchors({{IdPropertySlider, 2}, {IdValue, 1}, {IdPropertyHigh, 1}});
}

bool CCameraOptionSliderDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

QString CCameraOptionSliderDlg::valueText() const
{
    return m_value->text();
}

// The position is reset quietly, so that clearing the panel does not write 0 to a camera.
void CCameraOptionSliderDlg::Disable()
{
    SetSliderQuietly(m_slider, 0);
    m_value->clear();
    EnableWindowThemed(m_slider, false);
}

CCameraBlackLevelDlg::CCameraBlackLevelDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraOptionSliderDlg(state, parent)
{
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) { OnMoved(v); });
    // The maximum depends on the sample depth, so this message has the whole range reread.
    messages()->onMessage(MsgRefreshForFormat, [this](WindowMessage&) {
        Refresh();
        return intptr_t(0);
    });
}

void CCameraBlackLevelDlg::Refresh()
{
    int32_t value = 0;
    if (!sdkCamera() || !Succeeded(camera()->get_Option(OptionBlackLevel, &value))) {
        EnableWindowThemed(m_slider, false);
        return;
    }
    int32_t deep = 0;
    const uint64_t flags = state().modelInfo->flags;
    // A failed depth read counts as off, which leaves the maximum at 31.
    const bool deepOn = Succeeded(camera()->get_Option(CameraOption::BitDepth, &deep)) && deep != 0;
    m_maximum = BlackLevelMaximum(flags, deepOn);
    EnableWindowThemed(m_slider, true);
    {
        const QSignalBlocker block(m_slider);
        m_slider->setRange(0, m_maximum);
        m_slider->setValue(value);
    }
    m_high->setText(QString::number(m_maximum));
    m_value->setText(QString::number(value));
}

void CCameraBlackLevelDlg::OnMoved(int value)
{
    // A model with none of the writable bits gets no write, and its label keeps the value read
    // from the camera.
    if (!sdkCamera() || !(state().modelInfo->flags & BlackLevelWritable))
        return;
    value = std::min(value, m_maximum);
    camera()->put_Option(OptionBlackLevel, value);
    m_value->setText(QString::number(value));
}

CCameraUsmDlg::CCameraUsmDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraOptionSliderDlg(state, parent)
{
    m_slider->setRange(0, 500);
    m_high->setText(QStringLiteral("500"));
    // The strength is at most 500 and fits in the low 16 bits, so the OR cannot disturb the
    // method: 250 is sent as 0x200FA.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        m_value->setText(QString::number(uint32_t(v)));
        if (sdkCamera())
            camera()->put_Option(OptionSharpening, v | SharpeningMethod);
    });
}

void CCameraUsmDlg::Init(const QString& dialogName)
{
    m_low->setText(QStringLiteral("%1 (%2)").arg(0).arg(i18n_string(QStringLiteral("ids_dis"))));
    CCameraOptionSliderDlg::Init(dialogName);
}

void CCameraUsmDlg::Refresh()
{
    int32_t value = 0;
    if (!sdkCamera() || !Succeeded(camera()->get_Option(OptionSharpening, &value))) {
        Disable();
        return;
    }
    EnableWindowThemed(m_slider, true);
    // Removes the method bits before display, the reverse of the slider handler: 0x200FA gives
    // 250.
    const uint32_t strength = uint32_t(value) & 0xFFFF;
    SetSliderQuietly(m_slider, int(strength));
    m_value->setText(QString::number(strength));
}

CCameraNrDlg::CCameraNrDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraOptionSliderDlg(state, parent)
{
    m_slider->setRange(0, 100);
    m_high->setText(QStringLiteral("100"));
    // Unlike sharpening, this option is the plain slider position, with nothing packed into the
    // upper bits; Refresh therefore shows it unmasked.
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        m_value->setText(QString::number(uint32_t(v)));
        if (sdkCamera())
            camera()->put_Option(OptionDenoise, v);
    });
}

void CCameraNrDlg::Init(const QString& dialogName)
{
    m_low->setText(QStringLiteral("%1 (%2)").arg(0).arg(i18n_string(QStringLiteral("ids_dis"))));
    CCameraOptionSliderDlg::Init(dialogName);
}

void CCameraNrDlg::Refresh()
{
    int32_t value = 0;
    if (!sdkCamera() || !Succeeded(camera()->get_Option(OptionDenoise, &value))) {
        Disable();
        return;
    }
    EnableWindowThemed(m_slider, true);
    SetSliderQuietly(m_slider, value);
    m_value->setText(QString::number(uint32_t(value)));
}
