// White-balance panels of SDK cameras: sliders write at once, one-shot results arrive posted.
#include "camerapane/wnd/CameraWhiteBalanceDlgs.h"

#include "camerapane/CameraControl.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Two panels read and write the white balance of a colour SDK camera, one as temperature and tint,
// the other as three gains. In both, Refresh enables the controls and reads the camera, a slider
// moved by the user goes through OnSlider to the camera, and Show puts values on screen with
// m_showing set so that they are not written back. A one-shot balance ends in a static
// AwbCallback, which only posts a message to m_postTo. The handler registered in the constructor
// then updates the panel, so the callback touches no widget.
enum : uint32_t {
    IdTemperature = 1170,
    IdTemperatureText = 1180,
    IdTint = 1183,
    IdTintText = 1188,
    IdWbRed = 1451,
    IdWbGreen = 1452,
    IdWbBlue = 1453,
    IdWbRedText = 1454,
    IdWbGreenText = 1455,
    IdWbBlueText = 1456,
    IdWhiteBalance = 1158,
    IdWbDefaults = 1164,
};

QSlider* GainSlider(int low, int high)
{
    auto* s = new QSlider(Qt::Horizontal);
    // Set before valueChanged is connected: a new slider stands at 0, so a range of 2000 to 15000
    // moves it to 2000, and that jump must not reach a camera.
    s->setRange(low, high);
    return s;
}

} // namespace

CCameraWBTemptintDlg::CCameraWBTemptintDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    // Taken once here; its id travels through the camera as the callback's context, so no pointer
    // to the panel is held there.
    m_postTo = handle();
    SetTemplateSize(180, 118);
    AddControl(new QLabel(QStringLiteral("Color Temperature:")), 0, 7, 6, 100, 10);
    m_temperatureText = AddControl(new QLabel, IdTemperatureText, 130, 6, 43, 10);
    m_temperature = AddControl(GainSlider(2000, 15000), IdTemperature, 7, 17, 166, 14);
    AddControl(new QLabel(QStringLiteral("Tint:")), 0, 7, 35, 100, 10);
    m_tintText = AddControl(new QLabel, IdTintText, 130, 35, 43, 10);
    m_tint = AddControl(GainSlider(200, 2500), IdTint, 7, 46, 166, 14);
    m_balance =
        AddControl(new QPushButton(QStringLiteral("White Balance")), IdWhiteBalance, 7, 64, 80, 14);
    m_defaults =
        AddControl(new QPushButton(QStringLiteral("Defaults")), IdWbDefaults, 93, 64, 80, 14);
    auto* hint = AddControl(new QLabel(QStringLiteral(
                                "Move the ROI (Marked by a red rectangle) to a pure white or gray "
                                "object and click \"White Balance\" to establish the white "
                                "balance for future video.")),
                            0, 7, 82, 166, 32);
    hint->setWordWrap(true);
    AddAnchors({{IdTemperature, 2}, {IdTint, 2}});
    // Both sliders share one handler because the camera takes temperature and tint in a single
    // call.
    connect(m_temperature, &QSlider::valueChanged, this, [this] { OnSlider(); });
    connect(m_tint, &QSlider::valueChanged, this, [this] { OnSlider(); });
    connect(m_balance, &QPushButton::clicked, this, [this] { OnWhiteBalance(); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    // The result goes through Show, so the sliders move without a put_TempTint of the values just
    // reported.
    messages()->onMessage(WhiteBalanceMsg::TempTintDone, [this](WindowMessage& m) {
        Show(int32_t(m.wParam), int32_t(m.lParam));
        return intptr_t(0);
    });
}

// The gate before each camera call in this class. The order matters: camera() is tested for null
// before callers dereference it, and colorMode() is asked only when there is an SDK camera.
bool CCameraWBTemptintDlg::colourSdkCamera() const
{
    return kind() == CameraKind::Sdk && camera() && colorMode() == 1;
}

void CCameraWBTemptintDlg::Init(const QString& dialogName)
{
    // The defaults until a camera says otherwise (the base Init refreshes from the camera).
    Show(DefaultTemperature, DefaultTint);
    CCameraBaseDlg::Init(dialogName);
}

void CCameraWBTemptintDlg::Show(int32_t temperature, int32_t tint)
{
    // setValue emits valueChanged before it returns. Without the flag, setting the temperature
    // would send the new temperature together with the old tint.
    m_showing = true;
    m_temperature->setValue(temperature);
    m_tint->setValue(tint);
    m_showing = false;
    // The texts take the given numbers, while the sliders clamp to their range: a temperature of
    // 1800 reads 1800 with the slider at 2000.
    m_temperatureText->setText(QString::number(temperature));
    m_tintText->setText(QString::number(tint));
}

void CCameraWBTemptintDlg::Refresh()
{
    const bool on = colourSdkCamera();
    // The casts give the list one element type; a braced list of mixed pointer types would not
    // compile here.
    for (QWidget* w : {static_cast<QWidget*>(m_temperature), static_cast<QWidget*>(m_tint),
                       static_cast<QWidget*>(m_balance), static_cast<QWidget*>(m_defaults)})
        EnableWindowThemed(w, on);
    Reload(0);
}

// The argument is ignored. Without a colour SDK camera, or when the read fails, the values already
// on screen stay.
void CCameraWBTemptintDlg::Reload(int)
{
    if (!colourSdkCamera())
        return;
    int32_t temperature = 0, tint = 0;
    if (Succeeded(camera()->get_TempTint(&temperature, &tint)))
        Show(temperature, tint);
}

void CCameraWBTemptintDlg::OnSlider()
{
    if (m_showing)
        return;
    // The texts follow the slider even when there is no camera to write to.
    m_temperatureText->setText(QString::number(m_temperature->value()));
    m_tintText->setText(QString::number(m_tint->value()));
    if (colourSdkCamera())
        camera()->put_TempTint(m_temperature->value(), m_tint->value());
}

// Static, so that it can be passed as a plain function pointer. Each value fits one message
// parameter, and a negative one survives the widening here and the narrowing to int32_t in the
// handler.
void CCameraWBTemptintDlg::AwbCallback(int32_t temperature, int32_t tint, void* context)
{
    // Camera thread: a post to the panel, dropped when the panel is gone.
    const WindowHandle to{reinterpret_cast<uintptr_t>(context)};
    PostMessage(to, WhiteBalanceMsg::TempTintDone, uintptr_t(temperature), intptr_t(tint));
}

// Nothing is shown here; the new values arrive later with TempTintDone.
void CCameraWBTemptintDlg::OnWhiteBalance()
{
    if (colourSdkCamera())
        camera()->AwbOnce(&CCameraWBTemptintDlg::AwbCallback,
                          reinterpret_cast<void*>(uintptr_t(m_postTo.id)));
}

void CCameraWBTemptintDlg::OnDefaults()
{
    if (!colourSdkCamera())
        return;
    camera()->put_TempTint(DefaultTemperature, DefaultTint);
    // Needed because writing to the camera does not move the sliders; Show does so without a
    // second write.
    Show(DefaultTemperature, DefaultTint);
}

CCameraWBRgbgainDlg::CCameraWBRgbgainDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    m_postTo = handle();
    SetTemplateSize(180, 100);
    const std::array<const char*, 3> labels = {"Red:", "Green:", "Blue:"};
    const std::array<uint32_t, 3> sliderIds = {IdWbRed, IdWbGreen, IdWbBlue};
    const std::array<uint32_t, 3> textIds = {IdWbRedText, IdWbGreenText, IdWbBlueText};
    // Rows are 26 dialog units apart. The last one (i = 2) has its label at 58 and its slider from
    // 68 to 80, just above the buttons at 82, so a taller row means moving the buttons too.
    for (int i = 0; i < 3; ++i) {
        AddControl(new QLabel(QString::fromLatin1(labels[i])), 0, 7, 6 + 26 * i, 60, 10);
        m_texts[i] = AddControl(new QLabel, textIds[i], 130, 6 + 26 * i, 43, 10);
        m_sliders[i] = AddControl(GainSlider(-127, 127), sliderIds[i], 7, 16 + 26 * i, 166, 12);
        // No index is captured: OnSlider reads all three sliders, since the gains are written as
        // one array.
        connect(m_sliders[i], &QSlider::valueChanged, this, [this] { OnSlider(); });
    }
    m_balance =
        AddControl(new QPushButton(QStringLiteral("White Balance")), IdWhiteBalance, 7, 82, 80, 14);
    m_defaults =
        AddControl(new QPushButton(QStringLiteral("Defaults")), IdWbDefaults, 93, 82, 80, 14);
    AddAnchors({{IdWbRed, 2}, {IdWbGreen, 2}, {IdWbBlue, 2}});
    connect(m_balance, &QPushButton::clicked, this, [this] {
        if (colourSdkCamera())
            camera()->AwbInit(&CCameraWBRgbgainDlg::AwbCallback,
                              reinterpret_cast<void*>(uintptr_t(m_postTo.id)));
    });
    connect(m_defaults, &QPushButton::clicked, this, [this] {
        if (!colourSdkCamera())
            return;
        // Zero is the middle of the sliders' -127 to 127 range.
        const int32_t zero[3] = {0, 0, 0};
        camera()->put_WhiteBalanceGain(zero);
        Show(zero);
    });
    // The message is only a signal. Three gains do not fit one each into two message parameters,
    // so they are read from the camera.
    messages()->onMessage(WhiteBalanceMsg::GainsDone, [this](WindowMessage&) {
        ReadGains();
        return intptr_t(0);
    });
}

bool CCameraWBRgbgainDlg::colourSdkCamera() const
{
    return kind() == CameraKind::Sdk && camera() && colorMode() == 1;
}

void CCameraWBRgbgainDlg::Show(const int32_t gains[3])
{
    // Held over the whole loop: otherwise setting red alone would already send the new red with
    // the old green and blue.
    m_showing = true;
    for (int i = 0; i < 3; ++i) {
        m_sliders[i]->setValue(gains[i]);
        m_texts[i]->setText(QString::number(gains[i]));
    }
    m_showing = false;
}

// Shared by Refresh, Reload and the GainsDone handler. It tests the camera again because a posted
// message may arrive after the camera has changed; a failed read leaves the panel as it was.
void CCameraWBRgbgainDlg::ReadGains()
{
    if (!colourSdkCamera())
        return;
    int32_t gains[3] = {};
    if (Succeeded(camera()->get_WhiteBalanceGain(gains)))
        Show(gains);
}

void CCameraWBRgbgainDlg::Refresh()
{
    const bool on = colourSdkCamera();
    for (QSlider* s : m_sliders)
        EnableWindowThemed(s, on);
    EnableWindowThemed(m_balance, on);
    EnableWindowThemed(m_defaults, on);
    ReadGains();
}

void CCameraWBRgbgainDlg::Reload(int)
{
    ReadGains();
}

void CCameraWBRgbgainDlg::OnSlider()
{
    if (m_showing)
        return;
    // Filled completely before the write, whichever slider moved, so the camera gets a full set of
    // gains.
    int32_t gains[3];
    for (int i = 0; i < 3; ++i) {
        gains[i] = m_sliders[i]->value();
        m_texts[i]->setText(QString::number(gains[i]));
    }
    if (colourSdkCamera())
        camera()->put_WhiteBalanceGain(gains);
}

// The gains passed in are ignored; the GainsDone handler reads them back.
void CCameraWBRgbgainDlg::AwbCallback(const int32_t[3], void* context)
{
    const WindowHandle to{reinterpret_cast<uintptr_t>(context)};
    PostMessage(to, WhiteBalanceMsg::GainsDone, 0, 0);
}
