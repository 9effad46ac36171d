// The miscellaneous switches panels: reading the camera's switches into the controls and
// writing each change straight back.
#include "camerapane/wnd/CameraMiscDlgs.h"

#include "camerapane/CameraControl.h"
#include "camerapane/MiscSwitches.h"
#include "camerapane/NetworkCameraRecord.h"
#include "platform/i18n/I18n.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Shows the camera's switches, lists and sliders and writes each user change back at once. In both
// panels Refresh settles what the present camera supports and enables the controls to match, then
// values are read and shown with the controls' signals blocked, because an unblocked list or
// slider would write the shown value back. User changes arrive through the connected handlers,
// which test the camera kind again before using camera(). The second panel also keeps, for each
// slider, whether it is supported, its default and whether it is being dragged.
void SetCheckedQuietly(QCheckBox* box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

// currentIndexChanged is also raised by setCurrentIndex, and the lists' handlers write to the
// camera, hence the blocker.
void Select(QComboBox* list, int index)
{
    const QSignalBlocker block(list);
    list->setCurrentIndex(index);
}

// Sharpness and denoise of the video-device and network panel: the kernel's sharpness
// control and the network parameters.
constexpr uint32_t DeviceVendorSets =
    DirectShowVendorFlags::Fbs | DirectShowVendorFlags::His | DirectShowVendorFlags::Sam;

} // namespace

// ---- SDK cameras ----

CCameraMiscSdkDlg::CCameraMiscSdkDlg(const CameraStateRefs& state, bool micro, QWidget* parent)
    : CCameraBaseDlg(state, parent), m_micro(micro)
{
    // The taller height is the sum of the rows placed below: 24 to the first row, 17 for tone
    // mapping, 16 for low noise, 18 for the debayer list, 12 for the last box and 4 of margin make
    // 91.
    SetTemplateSize(180, micro ? 91 : 63);
    m_negative =
        AddControl(new QCheckBox(QStringLiteral("Negative")), MiscCtl::Negative, 7, 7, 60, 12);
    m_defaults =
        AddControl(new QPushButton(QStringLiteral("Defaults")), MiscCtl::Defaults, 105, 5, 68, 14);
    // y is the top of the next row; the micro variant's extra list pushes the rows after it down
    // by 17.
    int y = 24;
    if (micro) {
        AddControl(new QLabel(QStringLiteral("Tone Mapping:")), 0, 7, y + 2, 60, 10);
        m_toneMapping = AddControl(new QComboBox, MiscCtl::ToneMapping, 70, y, 103, 14);
        y += 17;
    }
    m_lowNoise =
        AddControl(new QCheckBox(QStringLiteral("Low Noise")), MiscCtl::LowNoise, 7, y, 166, 12);
    y += 16;
    AddControl(new QLabel(QStringLiteral("Debayer:")), 0, 7, y + 2, 60, 10);
    m_debayer = AddControl(new QComboBox, MiscCtl::Debayer, 70, y, 103, 14);
    y += 18;
    if (micro)
        m_antiShutter = AddControl(new QCheckBox(QStringLiteral("Anti Shutter Effect")),
                                   MiscCtl::AntiShutter, 7, y, 166, 12);
    // "Defaults" keeps to the right edge: centred it would cover "Negative" in a narrow pane.
    AddAnchors({{MiscCtl::Defaults, AnchorCode::KeepRight},
                {MiscCtl::LowNoise, AnchorCode::Stretch},
                {MiscCtl::Debayer, AnchorCode::Stretch}});
    if (micro)
        AddAnchors({{MiscCtl::ToneMapping, AnchorCode::Stretch}});

    // The handlers look the camera up at the time of the click, so they stay right when the camera
    // changes after the panel is built.
    connect(m_negative, &QCheckBox::clicked, this, [this](bool on) {
        if (sdkCamera() || networkCamera())
            camera()->put_Negative(on ? 1 : 0);
    });
    connect(m_lowNoise, &QCheckBox::clicked, this, [this](bool on) {
        if (sdkCamera())
            camera()->put_Option(MiscOption::LowNoise, on ? 1 : 0);
    });
    // The count tells the real list from the single placeholder entry, which carries no method to
    // send. An index of -1 means that nothing is selected.
    connect(m_debayer, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (sdkCamera() && colourModel() && index >= 0 &&
            m_debayer->count() == int(DemosaicItems.size()))
            camera()->put_Option(MiscOption::Demosaic, m_debayer->itemData(index).toInt());
    });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    // These two controls are created only in the micro variant, so each use of them must stand
    // behind m_micro.
    if (micro) {
        connect(m_antiShutter, &QCheckBox::clicked, this, [this](bool on) {
            if (sdkCamera())
                camera()->put_Option(MiscOption::AntiShutterEffect, on ? 1 : 0);
        });
        connect(m_toneMapping, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (sdkCamera() && index >= 0)
                camera()->put_Option(MiscOption::Curve, CurveOfToneMappingItem(index));
        });
    }
}

// A true result also means camera() is not null; callers dereference it on the strength of that.
bool CCameraMiscSdkDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

bool CCameraMiscSdkDlg::networkCamera() const
{
    return kind() == CameraKind::Network && camera();
}

// Only a model without the Mono bit has a demosaic method to choose.
bool CCameraMiscSdkDlg::colourModel() const
{
    return (state().modelInfo->flags & ModelFlagBit::Mono) == 0;
}

void CCameraMiscSdkDlg::Init(const QString& dialogName)
{
    if (m_micro) {
        // The first item added to an empty list becomes current and raises currentIndexChanged,
        // which would send a curve to the camera.
        const QSignalBlocker block(m_toneMapping);
        for (const char* key : ToneMappingKeys)
            m_toneMapping->addItem(i18n_string(QString::fromLatin1(key)));
        m_toneMapping->setCurrentIndex(0);
    }
    CCameraBaseDlg::Init(dialogName);
    // The hint is added after the base Init, so that it follows the final label and is not lost if
    // the label is replaced.
    m_lowNoise->setText(m_lowNoise->text() + QStringLiteral(" (") +
                        i18n_string(QStringLiteral("ids_lntip")) + QLatin1Char(')'));
}

// Gives the list either every demosaic method or one "not available" entry, according to the
// present camera.
void CCameraMiscSdkDlg::FillDebayer()
{
    const bool methods = sdkCamera() && colourModel();
    const int wanted = methods ? int(DemosaicItems.size()) : 1;
    // The number of entries shows which of the two lists is in place; if it is the wanted one, the
    // entries and the selection are kept.
    if (m_debayer->count() == wanted)
        return;
    const QSignalBlocker block(m_debayer);
    m_debayer->clear();
    if (methods) {
        // The method travels as item data, so the change handler can send it without knowing the
        // table's order.
        for (const DemosaicItem& item : DemosaicItems)
            m_debayer->addItem(i18n_string(QString::fromLatin1(item.key)), item.method);
    } else {
        m_debayer->addItem(i18n_string(QStringLiteral("ids_na")));
    }
    m_debayer->setCurrentIndex(0);
}

// Enables first by kind and model, then lets Reload read the values. Reload must come last, as it
// disables again what turns out to be unreadable.
void CCameraMiscSdkDlg::Refresh()
{
    const bool sdk = sdkCamera();
    const bool present = sdk || networkCamera();
    EnableWindowThemed(m_negative, present);
    EnableWindowThemed(m_defaults, present);
    if (m_micro)
        EnableWindowThemed(m_toneMapping, present);
    EnableWindowThemed(m_lowNoise,
                       sdk && ModelBit(state().modelInfo->flags, LowNoiseModelBit));
    if (m_micro) {
        int32_t unused = 0;
        // The value read is dropped; only the answer NotImpl turns the box off here. Other
        // failures are dealt with by Reload.
        EnableWindowThemed(m_antiShutter,
                           sdk && camera()->get_Option(MiscOption::AntiShutterEffect, &unused) !=
                                      CameraResult::NotImpl);
    }
    // The list has to be filled before Reload selects an entry in it.
    FillDebayer();
    EnableWindowThemed(m_debayer, sdk && colourModel());
    if (present)
        Reload(0);
}

// Reads the values without enabling anything that was off, apart from the tone mapping list, whose
// state follows its own read.
void CCameraMiscSdkDlg::Reload(int)
{
    const bool sdk = sdkCamera();
    if (!sdk && !networkCamera())
        return;
    CameraControl& c = *camera();
    int32_t negative = 0;
    c.get_Negative(&negative);
    SetCheckedQuietly(m_negative, negative != 0);
    // Of these switches a network camera is read for Negative only, so the work ends here for it.
    // The micro variant's two boxes are cleared and disabled.
    if (!sdk) {
        if (m_micro) {
            for (QCheckBox* box : {m_lowNoise, m_antiShutter}) {
                SetCheckedQuietly(box, false);
                EnableWindowThemed(box, false);
            }
        }
        return;
    }
    // A switch the camera cannot read is one it does not have.
    const auto readSwitch = [&](QCheckBox* box, uint32_t option) {
        int32_t value = 0;
        if (Succeeded(c.get_Option(option, &value))) {
            SetCheckedQuietly(box, value != 0);
        } else {
            SetCheckedQuietly(box, false);
            EnableWindowThemed(box, false);
        }
    };
    // Low Noise passes two tests: the model bit in Refresh enables it, and a failed read here
    // disables it again.
    readSwitch(m_lowNoise, MiscOption::LowNoise);
    if (m_micro) {
        readSwitch(m_antiShutter, MiscOption::AntiShutterEffect);
        int32_t curve = 2;
        const bool read = Succeeded(c.get_Option(MiscOption::Curve, &curve));
        // The camera's curve number is not the list index and has to be translated. When the read
        // fails, item 2 is shown and the list is disabled.
        Select(m_toneMapping, read ? ToneMappingItemOfCurve(curve) : 2);
        EnableWindowThemed(m_toneMapping, read);
    }
    if (colourModel()) {
        int32_t method = 0;
        const bool read = Succeeded(c.get_Option(MiscOption::Demosaic, &method));
        // A failed read shows the first method.
        Select(m_debayer, read ? DemosaicItemOfMethod(method) : 0);
    }
}

// Entry 0 of each list is the default. The lists are set quietly and the value is sent separately,
// so each default goes out once.
void CCameraMiscSdkDlg::OnDefaults()
{
    if (sdkCamera()) {
        camera()->put_Negative(0);
        if (colourModel()) {
            Select(m_debayer, 0);
            camera()->put_Option(MiscOption::Demosaic, DemosaicItems[0].method);
            if (m_micro) {
                camera()->put_Option(MiscOption::Curve, CurveOfToneMappingItem(0));
                Select(m_toneMapping, 0);
            }
        }
    } else if (networkCamera()) {
        camera()->put_Negative(0);
    }
    // The tick is cleared whichever branch ran, even with no camera present.
    SetCheckedQuietly(m_negative, false);
}

// ---- video devices and network cameras ----

CCameraMiscUvcNetDlg::CCameraMiscUvcNetDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 99);
    m_negative =
        AddControl(new QCheckBox(QStringLiteral("Negative")), MiscCtl::Negative, 7, 7, 60, 12);
    m_defaults =
        AddControl(new QPushButton(QStringLiteral("Defaults")), MiscCtl::Defaults, 105, 5, 68, 14);
    AddControl(new QLabel(QStringLiteral("Sharpness:")), 0, 7, 27, 100, 10);
    m_sharpnessText = AddControl(new QLabel, MiscCtl::SharpnessText, 130, 27, 43, 10);
    m_sharpness = AddControl(new QSlider(Qt::Horizontal), MiscCtl::Sharpness, 7, 38, 166, 14);
    AddControl(new QLabel(QStringLiteral("Denoise:")), 0, 7, 59, 100, 10);
    m_denoiseText = AddControl(new QLabel, MiscCtl::DenoiseText, 130, 59, 43, 10);
    m_denoise = AddControl(new QSlider(Qt::Horizontal), MiscCtl::Denoise, 7, 70, 166, 14);
    for (QLabel* text : {m_sharpnessText, m_denoiseText})
        text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    AddAnchors({{MiscCtl::Sharpness, AnchorCode::Stretch},
                {MiscCtl::Denoise, AnchorCode::Stretch},
                {MiscCtl::Defaults, AnchorCode::KeepRight},
                {MiscCtl::SharpnessText, AnchorCode::KeepRight},
                {MiscCtl::DenoiseText, AnchorCode::KeepRight}});
    // Both sliders start at 0 with an empty range, until Refresh finds a supported setting. This
    // comes before the connections, when OnMoved cannot run yet.
    Unsupported(m_sharpness, m_sharpnessText);
    Unsupported(m_denoise, m_denoiseText);

    // valueChanged comes with each step of a drag as well as from keys and the wheel, so the
    // camera follows the slider; sliderReleased then marks the end of a drag.
    connect(m_sharpness, &QSlider::valueChanged, this, [this](int v) { OnMoved(true, v); });
    connect(m_denoise, &QSlider::valueChanged, this, [this](int v) { OnMoved(false, v); });
    connect(m_sharpness, &QSlider::sliderReleased, this, [this] { OnReleased(true); });
    connect(m_denoise, &QSlider::sliderReleased, this, [this] { OnReleased(false); });
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    connect(m_negative, &QCheckBox::clicked, this, [this] { OnNegative(); });
}

void CCameraMiscUvcNetDlg::Init(const QString& dialogName)
{
    Unsupported(m_sharpness, m_sharpnessText);
    Unsupported(m_denoise, m_denoiseText);
    CCameraBaseDlg::Init(dialogName);
}

QString CCameraMiscUvcNetDlg::sharpnessText() const
{
    return m_sharpnessText->text();
}

QString CCameraMiscUvcNetDlg::denoiseText() const
{
    return m_denoiseText->text();
}

// Devices with an Fbs, His or Sam vendor bit are left out, so for them Refresh falls through to
// disabling the controls.
bool CCameraMiscUvcNetDlg::videoDevice() const
{
    return kind() == CameraKind::DirectShow && camera() &&
           (*state().vendorFlags & DeviceVendorSets) == 0;
}

bool CCameraMiscUvcNetDlg::networkCamera() const
{
    return kind() == CameraKind::Network && camera();
}

// Forgets support, defaults and any drag in progress, so nothing of the previous camera carries
// over.
void CCameraMiscUvcNetDlg::ClearState()
{
    m_sharp = {};
    m_noise = {};
}

// Shows a value without sending it. The slider holds a value to its range, so the range must be
// set before this is called.
void CCameraMiscUvcNetDlg::ShowSetting(QSlider* slider, QLabel* text, int32_t value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
    text->setText(QString::number(value));
}

void CCameraMiscUvcNetDlg::Unsupported(QSlider* slider, QLabel* text)
{
    {
        // Narrowing the range can move the slider and raise valueChanged; blocked, that movement
        // does not reach OnMoved and the camera.
        const QSignalBlocker block(slider);
        slider->setRange(0, 0);
    }
    ShowSetting(slider, text, 0);
}

void CCameraMiscUvcNetDlg::Refresh()
{
    ClearState();
    if (videoDevice()) {
        RefreshVideoDevice();
    } else if (networkCamera()) {
        RefreshNetwork();
    } else {
        for (QWidget* w : {static_cast<QWidget*>(m_defaults), static_cast<QWidget*>(m_sharpness),
                           static_cast<QWidget*>(m_denoise)})
            EnableWindowThemed(w, false);
    }
    int32_t negative = 0;
    // Negative needs an open capture handle besides a fitting camera kind. Otherwise the value
    // stays 0 and the box is shown clear and disabled.
    const bool canNegate = (videoDevice() || networkCamera()) && *state().captureHandle != 0;
    if (canNegate)
        camera()->get_Negative(&negative);
    SetCheckedQuietly(m_negative, negative != 0);
    EnableWindowThemed(m_negative, canNegate);
}

// Also run on its own from OnCameraStateChanged, so it resets the sharpness state itself and does
// not rely on Refresh having done so.
void CCameraMiscUvcNetDlg::RefreshVideoDevice()
{
    m_sharp = {};
    CameraControl& c = *camera();
    int32_t mn = 0, mx = 0, step = 0, def = 0, flags = 0;
    // The flags must equal Manual exactly: a control that reports a further flag as well counts as
    // unsupported, and so does a range whose minimum is above its maximum.
    m_sharp.supported =
        Succeeded(c.getRange_ProcAmp(VideoProcAmpProperty::Sharpness, &mn, &mx, &step, &def,
                                     &flags)) &&
        flags == VideoDeviceFlags::Manual && mn <= mx;
    if (m_sharp.supported) {
        m_sharp.defaultValue = def;
        {
            // With the slider at 0 and a new range of 10..20, setRange moves it to 10; unblocked,
            // that 10 would be written to the device before its own value had been read.
            const QSignalBlocker block(m_sharpness);
            m_sharpness->setRange(mn, mx);
        }
        int32_t value = 0, valueFlags = 0;
        if (Succeeded(c.get_ProcAmp(VideoProcAmpProperty::Sharpness, &value, &valueFlags)))
            ShowSetting(m_sharpness, m_sharpnessText, value);
    } else {
        Unsupported(m_sharpness, m_sharpnessText);
    }
    EnableWindowThemed(m_sharpness, m_sharp.supported);
    // Defaults depends on the handle and not on sharpness, because it resets Negative too.
    EnableWindowThemed(m_defaults, *state().captureHandle != 0);
    // The kernel has no denoise control of its own.
    Unsupported(m_denoise, m_denoiseText);
    EnableWindowThemed(m_denoise, false);
}

// Both settings go through one routine: the camera's parameter entry gives support, default and
// range, and the present value is then read from the camera.
void CCameraMiscUvcNetDlg::RefreshNetwork()
{
    const NetworkInfo& info = *state().networkInfo;
    const auto setUp = [&](Setting& s, uint32_t id, QSlider* slider, QLabel* text) {
        const NetworkParamEntry e = NetworkEntryOf(info, id);
        // The entry carries a disabled mark, so zero means supported. Unsupported settings are
        // shown as 0 with the slider off.
        s.supported = e.disabled == 0;
        s.defaultValue = e.defaultValue;
        if (s.supported) {
            {
                // The blocker covers the range change alone; ShowSetting sets its own for the
                // value.
                const QSignalBlocker block(slider);
                slider->setRange(e.minimum, e.maximum);
            }
            int32_t value = 0;
            camera()->get_Para(id, &value);
            ShowSetting(slider, text, value);
        } else {
            Unsupported(slider, text);
        }
        EnableWindowThemed(slider, s.supported);
    };
    setUp(m_sharp, MiscNetParam::Sharpness, m_sharpness, m_sharpnessText);
    setUp(m_noise, MiscNetParam::Denoise, m_denoise, m_denoiseText);
    EnableWindowThemed(m_defaults, true);
}

void CCameraMiscUvcNetDlg::OnCameraStateChanged(bool set, uint32_t bits)
{
    CCameraBaseDlg::OnCameraStateChanged(set, bits);
    // Either event may leave other values in the device, so sharpness is read afresh. Only video
    // devices take part.
    if ((bits & (CameraStateFlags::VideoResized | CameraStateFlags::PropertyDialogClosed)) &&
        videoDevice())
        RefreshVideoDevice();
}

// Reached from valueChanged, so from the user's movements; the panel's own updates are blocked.
// The number beside the slider is updated first, whether or not anything is sent.
void CCameraMiscUvcNetDlg::OnMoved(bool sharpness, int32_t value)
{
    (sharpness ? m_sharpnessText : m_denoiseText)->setText(QString::number(value));
    if (videoDevice()) {
        // Denoise has no counterpart on a video device, so a move of that slider sends nothing
        // there.
        if (sharpness && m_sharp.supported)
            camera()->put_ProcAmp(VideoProcAmpProperty::Sharpness, value,
                                  VideoDeviceFlags::Manual);
    } else if (networkCamera()) {
        Setting& s = sharpness ? m_sharp : m_noise;
        if (!s.supported)
            return;
        // Noted before the write, so that a value reported by the camera during the drag does not
        // pull the slider from under the user's hand. Keys and the wheel do not hold the slider
        // down, and leave this false.
        s.dragging = (sharpness ? m_sharpness : m_denoise)->isSliderDown();
        camera()->put_Para(sharpness ? MiscNetParam::Sharpness : MiscNetParam::Denoise, value);
    }
}

// Ends the drag and shows what the camera holds now, which may differ from the last value sent.
// This also makes up for reports ignored meanwhile.
void CCameraMiscUvcNetDlg::OnReleased(bool sharpness)
{
    Setting& s = sharpness ? m_sharp : m_noise;
    s.dragging = false;
    if (!networkCamera() || !s.supported)
        return;
    int32_t value = 0;
    if (Succeeded(camera()->get_Para(sharpness ? MiscNetParam::Sharpness : MiscNetParam::Denoise,
                                     &value)) &&
        !s.dragging)
        ShowSetting(sharpness ? m_sharpness : m_denoise,
                    sharpness ? m_sharpnessText : m_denoiseText, value);
}

// Takes a value reported for a network parameter and shows it quietly, so it is not sent back.
// Reports for a slider being dragged are dropped, as are other ids.
void CCameraMiscUvcNetDlg::OnNetworkParameter(int32_t id, int32_t value)
{
    if (id == int32_t(MiscNetParam::Sharpness) && !m_sharp.dragging)
        ShowSetting(m_sharpness, m_sharpnessText, value);
    else if (id == int32_t(MiscNetParam::Denoise) && !m_noise.dragging)
        ShowSetting(m_denoise, m_denoiseText, value);
}

void CCameraMiscUvcNetDlg::OnDefaults()
{
    if (videoDevice()) {
        if (m_sharp.supported)
            camera()->put_ProcAmp(VideoProcAmpProperty::Sharpness, m_sharp.defaultValue,
                                  VideoDeviceFlags::Manual);
        // Shown without a signal, so the default written above is not sent a second time through
        // OnMoved.
        ShowSetting(m_sharpness, m_sharpnessText, m_sharp.supported ? m_sharp.defaultValue : 0);
    } else if (networkCamera()) {
        // Only a supported setting is written; an unsupported one just shows 0, as after Refresh.
        const auto reset = [&](const Setting& s, uint32_t id, QSlider* slider, QLabel* text) {
            if (s.supported)
                camera()->put_Para(id, s.defaultValue);
            ShowSetting(slider, text, s.supported ? s.defaultValue : 0);
        };
        reset(m_sharp, MiscNetParam::Sharpness, m_sharpness, m_sharpnessText);
        reset(m_noise, MiscNetParam::Denoise, m_denoise, m_denoiseText);
    }
    SetCheckedQuietly(m_negative, false);
    // Clearing the box quietly sends nothing, so the camera's own switch is reset here, under the
    // same conditions that Refresh uses to enable the box.
    if (*state().captureHandle != 0 && (videoDevice() || networkCamera()))
        camera()->put_Negative(0);
}

// The box has already toggled when clicked arrives, so isChecked() is the new state.
void CCameraMiscUvcNetDlg::OnNegative()
{
    if (*state().captureHandle != 0 && (videoDevice() || networkCamera()))
        camera()->put_Negative(m_negative->isChecked() ? 1 : 0);
}
