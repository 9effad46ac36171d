// The colour adjustment panels: the shared rows, the SDK/network panel and the video-device
// panel.
#include "camerapane/wnd/CameraHSBDlgs.h"

#include "camerapane/CameraControl.h"
#include "camerapane/NetworkCameraRecord.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace {

// Five rows of label, value text and slider are built once in a shared base, and two panels decide
// where the values come from: the SDK or a network camera in one, a video device or a network
// camera in the other. A slider move goes to OnMoved, which shows the value and then writes it if
// the camera and the row's colour rule allow. Values travelling the other way go through Show,
// which blocks the slider's signals so that they are not written back. During a network drag the
// row's dragging flag holds off camera notices until the release.
constexpr std::array<const char*, ColourAdjust::PropertyCount> PropertyCaptions = {
    "Hue:", "Saturation:", "Brightness:", "Contrast:", "Gamma:"};

} // namespace

// ---- shared rows ----

CCameraHSBBase::CCameraHSBBase(const CameraStateRefs& state, bool gammaAsFactor, QWidget* parent)
    : CCameraBaseDlg(state, parent), m_gammaAsFactor(gammaAsFactor)
{
    SetTemplateSize(180, 176);
    std::vector<std::pair<uint32_t, uint32_t>> anchors;
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::Property p = ColourAdjust::Property(i);
        // Rows are 31 units apart: the last starts at 4 + 31 * 4 = 128 and its slider ends at 128
        // + 11 + 14 = 153, just above the Defaults button at 158.
        const int y = 4 + 31 * i;
        AddControl(new QLabel(QString::fromLatin1(PropertyCaptions[size_t(i)])),
                   HsbCtl::Labels[size_t(i)], 7, y, 100, 10);
        Row& row = m_rows[size_t(i)];
        row.text = AddControl(new QLabel, HsbCtl::Texts[size_t(i)], 130, y, 43, 10);
        row.text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row.slider =
            AddControl(new QSlider(Qt::Horizontal), HsbCtl::Sliders[size_t(i)], 7, y + 11, 166, 14);
        anchors.push_back({HsbCtl::Texts[size_t(i)], AnchorCode::KeepRight});
        anchors.push_back({HsbCtl::Sliders[size_t(i)], AnchorCode::Stretch});
        // valueChanged also comes from the keyboard and the wheel, while sliderReleased marks the
        // end of a drag. p is captured by value because it is local to the loop.
        connect(row.slider, &QSlider::valueChanged, this, [this, p](int v) { OnMoved(p, v); });
        connect(row.slider, &QSlider::sliderReleased, this, [this, p] { OnReleased(p); });
    }
    m_defaults =
        AddControl(new QPushButton(QStringLiteral("Defaults")), HsbCtl::Defaults, 56, 158, 68, 14);
    anchors.push_back({HsbCtl::Defaults, AnchorCode::Centre});
    AddAnchors(anchors);
    connect(m_defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    // Must come after the loop, since it touches the slider and text of every row.
    ShowFixedDefaults();
}

QString CCameraHSBBase::valueText(ColourAdjust::Property p) const
{
    return m_rows[size_t(p)].text->text();
}

bool CCameraHSBBase::networkCamera() const
{
    return kind() == CameraKind::Network && camera();
}

void CCameraHSBBase::Show(ColourAdjust::Property p, int32_t value)
{
    Row& row = m_rows[size_t(p)];
    // Without the block setValue would emit valueChanged, and OnMoved would write a value just
    // read from the camera back to it. The slider clamps to its range but the text does not: with
    // a range of 0 to 100, a value of 120 puts the slider at 100 and the text is made from 120.
    // Set the range first.
    const QSignalBlocker block(row.slider);
    row.slider->setValue(value);
    row.text->setText(ColourAdjust::ValueText(p, value, m_gammaAsFactor));
}

void CCameraHSBBase::SetRange(ColourAdjust::Property p, int32_t minimum, int32_t maximum)
{
    // A narrower range can move the slider's value and emit valueChanged, which would reach the
    // camera as if the user had moved it. The text is not updated here, so a Show has to follow.
    const QSignalBlocker block(m_rows[size_t(p)].slider);
    m_rows[size_t(p)].slider->setRange(minimum, maximum);
}

void CCameraHSBBase::EnableRow(ColourAdjust::Property p, bool on)
{
    EnableWindowThemed(m_rows[size_t(p)].slider, on);
}

void CCameraHSBBase::ShowFixedDefaults()
{
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::PropertyInfo& info = ColourAdjust::InfoOf(ColourAdjust::Property(i));
        // Range before value: a new QSlider runs from 0 to 99 and would clamp a default outside
        // that.
        SetRange(ColourAdjust::Property(i), info.minimum, info.maximum);
        Show(ColourAdjust::Property(i), info.defaultValue);
    }
}

// Writes one value to a network camera, unless the camera's record marks the parameter disabled.
// The dragging flag follows isSliderDown, so a keyboard or wheel step leaves it false and notices
// keep coming through.
void CCameraHSBBase::PutNetwork(ColourAdjust::Property p, int32_t value)
{
    const uint32_t id = ColourAdjust::InfoOf(p).networkId;
    if (!NetworkParamEnabled(*state().networkInfo, id))
        return;
    // Notices of the camera's own value would fight the user's hand until the slider is let go.
    m_rows[size_t(p)].dragging = m_rows[size_t(p)].slider->isSliderDown();
    // Written after the flag is set, so that a notice caused by this write already finds the row
    // held.
    camera()->put_Para(id, value);
}

void CCameraHSBBase::OnReleased(ColourAdjust::Property p)
{
    // Cleared before the early returns, so that no path can leave the row deaf to later notices.
    m_rows[size_t(p)].dragging = false;
    if (!networkCamera())
        return;
    const NetworkParamEntry entry =
        NetworkEntryOf(*state().networkInfo, ColourAdjust::InfoOf(p).networkId);
    if (entry.disabled != 0)
        return;
    int32_t value = entry.defaultValue;
    // Reads back what the camera settled on, since notices that came during the drag were dropped.
    // A failed read leaves the row as the user left it, and a drag begun in the meantime is not
    // disturbed.
    if (Succeeded(camera()->get_Para(ColourAdjust::InfoOf(p).networkId, &value)) &&
        !m_rows[size_t(p)].dragging)
        Show(p, value);
}

void CCameraHSBBase::OnNetworkParameter(int32_t id, int32_t value)
{
    // Parameters that belong to none of the five rows give an empty result and are ignored.
    const std::optional<ColourAdjust::Property> p = ColourAdjust::FromNetworkId(id);
    if (p && !m_rows[size_t(*p)].dragging)
        Show(*p, value);
}

// ---- SDK and network cameras ----

CCameraHSBDlg::CCameraHSBDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraHSBBase(state, true, parent)
{
}

bool CCameraHSBDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

void CCameraHSBDlg::Refresh()
{
    const bool present = sdkCamera() || networkCamera();
    // First pass: a row needs a camera, and a colour picture if it is colour-only. The network
    // pass below can switch rows off but not on, so this rule holds for both kinds.
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i)
        EnableRow(ColourAdjust::Property(i),
                  present &&
                      (!ColourAdjust::InfoOf(ColourAdjust::Property(i)).colourOnly || colour()));
    bool anyEnabled = false;
    if (networkCamera()) {
        const NetworkInfo& info = *state().networkInfo;
        for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
            const NetworkParamEntry e =
                NetworkEntryOf(info, ColourAdjust::InfoOf(ColourAdjust::Property(i)).networkId);
            SetRange(ColourAdjust::Property(i), e.minimum, e.maximum);
            if (e.disabled != 0)
                EnableRow(ColourAdjust::Property(i), false);
            else
                anyEnabled = true;
        }
    } else {
        for (int i = 0; i < ColourAdjust::PropertyCount; ++i)
            SetRange(ColourAdjust::Property(i),
                     ColourAdjust::InfoOf(ColourAdjust::Property(i)).minimum,
                     ColourAdjust::InfoOf(ColourAdjust::Property(i)).maximum);
    }
    // An SDK camera has Defaults enabled at once; a network camera needs at least one parameter
    // that is not disabled.
    EnableWindowThemed(m_defaults, sdkCamera() || (networkCamera() && anyEnabled));
    // Values come last, because Show would clamp them to the ranges of the camera before.
    if (present)
        Reload(0);
}

void CCameraHSBDlg::Reload(int)
{
    if (!sdkCamera() && !networkCamera())
        return;
    CameraControl& c = *camera();
    // Bound for SDK cameras too, so networkInfo must point to a record whichever kind is open.
    const NetworkInfo& info = *state().networkInfo;
    const auto read = [&](ColourAdjust::Property p) {
        // Starts at the fixed default, which is what the row shows if the read stores nothing.
        int32_t value = ColourAdjust::InfoOf(p).defaultValue;
        if (sdkCamera())
            ColourAdjust::GetSdk(c, p, &value);
        else
            c.get_Para(ColourAdjust::InfoOf(p).networkId, &value);
        Show(p, value);
    };
    // Without colour these three are not read. They show a default instead: the fixed one for an
    // SDK camera, the one in the camera's own record for a network camera.
    for (ColourAdjust::Property p :
         {ColourAdjust::Hue, ColourAdjust::Saturation, ColourAdjust::Brightness}) {
        if (colour())
            read(p);
        else if (sdkCamera())
            Show(p, ColourAdjust::InfoOf(p).defaultValue);
        else
            Show(p, NetworkEntryOf(info, ColourAdjust::InfoOf(p).networkId).defaultValue);
    }
    read(ColourAdjust::Contrast);
    read(ColourAdjust::Gamma);
}

void CCameraHSBDlg::OnMoved(ColourAdjust::Property p, int32_t value)
{
    // Shown before any test, so the text follows the slider even when nothing is written.
    Show(p, value);
    if (ColourAdjust::InfoOf(p).colourOnly && !colour())
        return;
    if (sdkCamera())
        ColourAdjust::PutSdk(*camera(), p, value);
    else if (networkCamera())
        PutNetwork(p, value);
}

void CCameraHSBDlg::OnDefaults()
{
    if (networkCamera()) {
        const NetworkInfo& info = *state().networkInfo;
        for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
            const NetworkParamEntry e =
                NetworkEntryOf(info, ColourAdjust::InfoOf(ColourAdjust::Property(i)).networkId);
            // A disabled parameter is not written, but its row still shows the default from the
            // camera's record.
            if (e.disabled == 0)
                camera()->put_Para(ColourAdjust::InfoOf(ColourAdjust::Property(i)).networkId,
                                   e.defaultValue);
            Show(ColourAdjust::Property(i), e.defaultValue);
        }
        return;
    }
    if (sdkCamera()) {
        for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
            const ColourAdjust::Property p = ColourAdjust::Property(i);
            if (!ColourAdjust::InfoOf(p).colourOnly || colour())
                ColourAdjust::PutSdk(*camera(), p, ColourAdjust::InfoOf(p).defaultValue);
        }
    }
    // Reached with no camera as well, in which case the rows go back to the fixed defaults and
    // nothing is written.
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i)
        Show(ColourAdjust::Property(i),
             ColourAdjust::InfoOf(ColourAdjust::Property(i)).defaultValue);
}

// ---- video devices and network cameras of the video-device layouts ----

CCameraHSBUvcDlg::CCameraHSBUvcDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraHSBBase(state, false, parent)
{
}

bool CCameraHSBUvcDlg::videoDevice() const
{
    // A DirectShow camera with the Fbs flag does not count as a video device here, so Refresh
    // disables all its rows.
    return kind() == CameraKind::DirectShow && camera() &&
           (*state().vendorFlags & DirectShowVendorFlags::Fbs) == 0;
}

void CCameraHSBUvcDlg::ClearSupport()
{
    // Forgets the previous camera's answers, because OnMoved and OnDefaults decide from these
    // arrays what to write.
    m_supported.fill(false);
    m_defaultValues.fill(0);
}

void CCameraHSBUvcDlg::EnableSupported()
{
    bool any = false;
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::Property p = ColourAdjust::Property(i);
        // Support and colour are separate conditions: a supported hue row stays disabled on a grey
        // picture, yet it still counts towards enabling Defaults.
        EnableRow(p, m_supported[size_t(i)] && (!ColourAdjust::InfoOf(p).colourOnly || colour()));
        any = any || m_supported[size_t(i)];
    }
    EnableWindowThemed(m_defaults, any);
}

void CCameraHSBUvcDlg::Refresh()
{
    ClearSupport();
    if (videoDevice()) {
        RefreshVideoDevice();
    } else if (networkCamera()) {
        RefreshNetwork();
    } else {
        for (int i = 0; i < ColourAdjust::PropertyCount; ++i)
            EnableRow(ColourAdjust::Property(i), false);
        EnableWindowThemed(m_defaults, false);
    }
}

void CCameraHSBUvcDlg::RefreshVideoDevice()
{
    // Repeated here because OnCameraStateChanged calls this method without going through Refresh.
    ClearSupport();
    CameraControl& c = *camera();
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::Property p = ColourAdjust::Property(i);
        const ColourAdjust::PropertyInfo& info = ColourAdjust::InfoOf(p);
        int32_t mn = 0, mx = 0, step = 0, def = 0, flags = 0;
        // Only a control the panel may set by hand alone counts; one the device runs itself
        // would take the slider back.
        const bool ok = Succeeded(c.getRange_ProcAmp(info.procAmp, &mn, &mx, &step, &def, &flags)) &&
                        flags == VideoDeviceFlags::Manual && mn <= mx;
        // The flags are compared for equality, so a control that reports both automatic and manual
        // is turned down. A range with its minimum above its maximum is turned down too, as a
        // slider cannot hold it; equal ends pass.
        m_supported[size_t(i)] = ok;
        if (ok) {
            m_defaultValues[size_t(i)] = def;
            SetRange(p, mn, mx);
        } else {
            SetRange(p, info.minimum, info.maximum);
            Show(p, info.defaultValue);
        }
    }
    EnableSupported();
    // Second pass, once all the ranges are set: each supported row gets the device's current
    // value, and colour-only rows on a grey picture get the fixed default without a read.
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::Property p = ColourAdjust::Property(i);
        if (ColourAdjust::InfoOf(p).colourOnly && !colour()) {
            Show(p, ColourAdjust::InfoOf(p).defaultValue);
            continue;
        }
        if (!m_supported[size_t(i)])
            continue;
        int32_t value = 0, flags = 0;
        // If the read fails, the row keeps what it showed before.
        if (Succeeded(c.get_ProcAmp(ColourAdjust::InfoOf(p).procAmp, &value, &flags)))
            Show(p, value);
    }
}

void CCameraHSBUvcDlg::RefreshNetwork()
{
    const NetworkInfo& info = *state().networkInfo;
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::Property p = ColourAdjust::Property(i);
        const NetworkParamEntry e = NetworkEntryOf(info, ColourAdjust::InfoOf(p).networkId);
        // Support comes from the camera's record, so no request is sent until the second loop
        // reads the values.
        m_supported[size_t(i)] = e.disabled == 0;
        m_defaultValues[size_t(i)] = e.defaultValue;
        if (m_supported[size_t(i)]) {
            SetRange(p, e.minimum, e.maximum);
        } else {
            SetRange(p, ColourAdjust::InfoOf(p).minimum, ColourAdjust::InfoOf(p).maximum);
            Show(p, ColourAdjust::InfoOf(p).defaultValue);
        }
    }
    EnableSupported();
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::Property p = ColourAdjust::Property(i);
        if (ColourAdjust::InfoOf(p).colourOnly && !colour()) {
            Show(p, ColourAdjust::InfoOf(p).defaultValue);
            continue;
        }
        if (!m_supported[size_t(i)])
            continue;
        // The fixed default stands in if get_Para stores nothing.
        int32_t value = ColourAdjust::InfoOf(p).defaultValue;
        camera()->get_Para(ColourAdjust::InfoOf(p).networkId, &value);
        Show(p, value);
    }
}

void CCameraHSBUvcDlg::OnCameraStateChanged(bool set, uint32_t bits)
{
    // The base class sees every change first; the test below then picks out the two that matter
    // here. videoDevice() also guarantees the camera that RefreshVideoDevice dereferences.
    CCameraBaseDlg::OnCameraStateChanged(set, bits);
    // A restarted stream or a closed driver dialog may have changed the device's values.
    if ((bits & (CameraStateFlags::VideoResized | CameraStateFlags::PropertyDialogClosed)) &&
        videoDevice())
        RefreshVideoDevice();
}

void CCameraHSBUvcDlg::OnMoved(ColourAdjust::Property p, int32_t value)
{
    Show(p, value);
    if (ColourAdjust::InfoOf(p).colourOnly && !colour())
        return;
    if (videoDevice()) {
        // Network cameras need no such test here, because PutNetwork looks up the disabled mark
        // itself.
        if (m_supported[size_t(p)])
            camera()->put_ProcAmp(ColourAdjust::InfoOf(p).procAmp, value, VideoDeviceFlags::Manual);
    } else if (networkCamera()) {
        PutNetwork(p, value);
    }
}

void CCameraHSBUvcDlg::OnDefaults()
{
    const bool device = videoDevice(), network = networkCamera();
    for (int i = 0; i < ColourAdjust::PropertyCount; ++i) {
        const ColourAdjust::Property p = ColourAdjust::Property(i);
        // With no usable camera, or for an unsupported row, the fixed default is shown and nothing
        // is sent.
        if (!(device || network) || !m_supported[size_t(i)]) {
            Show(p, ColourAdjust::InfoOf(p).defaultValue);
            continue;
        }
        // The camera's own default, stored by the last refresh, goes before the fixed one: if the
        // device reported 128, then 128 is both written and shown, whatever the table holds.
        const int32_t def = m_defaultValues[size_t(i)];
        if (device)
            camera()->put_ProcAmp(ColourAdjust::InfoOf(p).procAmp, def, VideoDeviceFlags::Manual);
        else
            camera()->put_Para(ColourAdjust::InfoOf(p).networkId, def);
        Show(p, def);
    }
}
