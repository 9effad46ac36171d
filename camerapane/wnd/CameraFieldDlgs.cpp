// Flat-field and dark-field panels: the correction frames live in the camera (SDK cameras) or
// in the capture library (other devices); the panels only mirror their state.
#include "camerapane/wnd/CameraFieldDlgs.h"

#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "camerapane/wnd/UpDownControl.h"
#include "platform/i18n/I18n.h"
#include "platform/i18n/NumberText.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "ui/widgets/FieldRefusal.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Runs the flat-field and dark-field panels: switching a correction on, capturing its frames, and
// importing or exporting them. The base panel owns the controls, the stored frame count and the
// error messages, while the two derived panels choose between the SDK camera's options and the
// capture library. State comes back as a packed word that CorrectionViewOf splits and ShowState
// puts on the controls, or as separate yes/no answers from the library. A capture first passes
// through TakeCount, which checks and stores the count, and the backend is then told how many
// frames to average.
enum : uint32_t {
    IdCount = 1039,
    IdImport = 1101,
    IdInstructions = 1104,
    IdExport = 1131,
    IdProgress = 1141,
    IdSpin = 1149,
    IdQuantity = 1177,
    IdDfcCapture = 1092,
    IdDfcEnable = 1450,
    IdFfcEnable = 1494,
    IdFfcCapture = 1570,
};

// Received through the panel's message window, which answers by running the virtual Refresh of the
// derived panel.
constexpr uint32_t MsgRefresh = 1129;
constexpr int32_t DefaultFrames = 5;
// Written to the state option: the frames to average before the next capture.
constexpr uint32_t FramesToAverage = 0xFF000000u;
// SamState is both read and written: reading gives the packed state word, writing takes 1 or 0 for
// the switch or the frame count with its marker. Writing 1 to SamStart begins the capture.
constexpr int32_t SamState = 23;
constexpr int32_t SamStart = 24;

int32_t CameraResultInvalidArg()
{
    return CameraResult::InvalidArg;
}

// Returns a copy that owns its characters. Callers pass c_str() of the temporary, which lives
// until the end of the full expression and so through the whole camera call.
std::u16string Utf16(const QString& path)
{
    return std::u16string(reinterpret_cast<const char16_t*>(path.utf16()), size_t(path.size()));
}

} // namespace

// Keeps a count within 1 to 99, the range of the spin control. A negative number from the profile
// arrives as a huge unsigned one: -1 becomes 4294967295 and gives 99, while 0 gives 1.
int32_t CorrectionFrameCount(uint32_t value)
{
    if (value == 0)
        return 1;
    return value >= 100 ? 99 : int32_t(value);
}

// The low byte is the state, the next byte the first progress number and the third byte the total;
// the top byte is ignored. For example 0x00050302 gives Off and "3 / 5". A total of 0 leaves the
// progress text empty.
CorrectionView CorrectionViewOf(uint32_t word)
{
    CorrectionView v;
    switch (word & 0xFF) {
    case 0:
        v.enable = CorrectionView::Enable::Absent;
        break;
    case 1:
        v.enable = CorrectionView::Enable::On;
        break;
    case 2:
        v.enable = CorrectionView::Enable::Off;
        break;
    default:
        // Any other state value says nothing about the switch, so the controls keep what they show
        // while the progress can still change.
        v.enable = CorrectionView::Enable::Keep;
        break;
    }
    const uint32_t toCapture = (word >> 16) & 0xFF;
    if (toCapture != 0)
        v.progress = QStringLiteral("%1 / %2").arg((word >> 8) & 0xFF).arg(toCapture);
    return v;
}

// ---- common ----

CCameraFieldDlg::CCameraFieldDlg(const CameraStateRefs& state, uint32_t enableId,
                                 uint32_t captureId, int height, const char* section,
                                 QWidget* parent)
    : CCameraBaseDlg(state, parent), m_section(section)
{
    SetTemplateSize(180, height);
    m_enable = AddControl(new QCheckBox(QStringLiteral("Enable")), enableId, 7, 6, 80, 12);
    m_capture = AddControl(new QPushButton(QStringLiteral("Capture")), captureId, 7, 22, 56, 14);
    AddControl(new QLabel(QStringLiteral("Quantity:")), IdQuantity, 70, 24, 40, 10);
    m_count = AddControl(new QLineEdit, IdCount, 112, 22, 26, 14);
    m_spin = AddControl(new CUpDownControl, IdSpin, 138, 22, 10, 14);
    m_progress = AddControl(new QLabel, IdProgress, 112, 40, 61, 10);
    // The text fills the space between the progress line and the bottom buttons. With a height of
    // 108 it is 34 high and ends at 86, two units above the buttons at 88, so a change of the
    // panel height moves both together.
    auto* instructions = AddControl(new QLabel, IdInstructions, 7, 52, 166, height - 74);
    instructions->setWordWrap(true);
    instructions->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_import = AddControl(new QPushButton(QStringLiteral("Import...")), IdImport, 7, height - 20,
                          56, 14);
    m_export = AddControl(new QPushButton(QStringLiteral("Export...")), IdExport, 70, height - 20,
                          56, 14);
    AddAnchors({{enableId, 32},
                {captureId, 32},
                // The caption goes with the count it names: kept right of the centre it was cut to
                // the part of it that lies there ("Quant").
                {IdQuantity, 2},
                {IdCount, 2},
                {IdSpin, 2},
                {IdProgress, 64},
                {IdInstructions, 1},
                {IdImport, 32},
                {IdExport, 64}});
    m_spin->setBuddy(m_count, true);
    messages()->onMessage(MsgRefresh, [this](WindowMessage&) {
        Refresh();
        return intptr_t(0);
    });
    // clicked is not emitted by setChecked, so showing the state read from the camera does not
    // send it back as a command.
    connect(m_enable, &QCheckBox::clicked, this, [this] { OnEnable(); });
    connect(m_capture, &QPushButton::clicked, this, [this] { OnCapture(); });
    connect(m_import, &QPushButton::clicked, this, [this] { OnImport(); });
    connect(m_export, &QPushButton::clicked, this, [this] { OnExport(); });
}

void CCameraFieldDlg::Init(const QString& dialogName)
{
    CCameraBaseDlg::Init(dialogName);
    m_count->setMaxLength(2);
    m_spin->setRange(1, 99);
    // The profile value may be anything, so it is limited before it reaches the edit and the spin
    // control, which then start with the same number.
    const int32_t n = CorrectionFrameCount(
        uint32_t(PaneServices().profileInt(QString::fromLatin1(m_section), "Num", DefaultFrames)));
    m_count->setText(QString::number(n));
    m_spin->setPosition(n);
    m_progress->clear();
}

void CCameraFieldDlg::Reload(int factory)
{
    Refresh();
    // Only the controls go back to the default count. The profile keeps its number until the next
    // capture stores the shown one through TakeCount.
    if (factory == 1) {
        m_count->setText(QString::number(DefaultFrames));
        m_spin->setPosition(DefaultFrames);
    }
}

// Includes the null check, so code behind it may use camera() directly.
bool CCameraFieldDlg::sdkCamera() const
{
    return kind() == CameraKind::Sdk && camera();
}

QString CCameraFieldDlg::progressText() const
{
    return m_progress->text();
}

// Export follows the enable box, because both need a correction frame to exist. Import is left
// alone, since it is the way to get one.
void CCameraFieldDlg::ShowState(uint32_t word)
{
    const CorrectionView v = CorrectionViewOf(word);
    switch (v.enable) {
    case CorrectionView::Enable::Absent:
        m_enable->setChecked(false);
        EnableWindowThemed(m_enable, false);
        EnableWindowThemed(m_export, false);
        break;
    case CorrectionView::Enable::On:
    case CorrectionView::Enable::Off:
        m_enable->setChecked(v.enable == CorrectionView::Enable::On);
        EnableWindowThemed(m_enable, true);
        EnableWindowThemed(m_export, true);
        break;
    case CorrectionView::Enable::Keep:
        break;
    }
    m_progress->setText(v.progress);
}

// Gives the frame count for a capture, or nothing when the entry is refused; callers must then
// stop without touching the camera.
std::optional<int32_t> CCameraFieldDlg::TakeCount()
{
    const QString section = QString::fromLatin1(m_section);
    // The edit keeps every key: a count typed with a separator or an exponent ("2,5") is refused
    // with a word and the stored count comes back, never read as another count.
    if (IsNumberWithSeparatorOrExponent(m_count->text())) {
        const int32_t kept = CorrectionFrameCount(
            uint32_t(PaneServices().profileInt(section, "Num", DefaultFrames)));
        m_count->setText(QString::number(kept));
        m_spin->setPosition(kept);
        SayNotAWholeNumber(m_count);
        return std::nullopt;
    }
    const std::optional<int64_t> typed = ParseWholeNumber(m_count->text());
    // Text that is no number, and numbers below 1, become 0 and so count as 1. The upper limit is
    // applied before the cast to 32 bits: 4294967297 would otherwise wrap to 1 instead of ending
    // as 99.
    const int32_t n = CorrectionFrameCount(
        typed && *typed > 0 ? uint32_t(std::min<int64_t>(*typed, UINT32_MAX)) : 0);
    // Stored already here, before the capture has succeeded, so the count is remembered even if
    // the camera then refuses.
    PaneServices().writeProfileInt(section, "Num", n);
    return n;
}

QString CCameraFieldDlg::FileFilter(const char* own) const
{
    // The filter is made of pairs of caption and pattern parted by bars and closed by a double
    // bar, for example "DFC Files|*.dfc|", then the translated caption for all files, then
    // "|*.*||".
    return QStringLiteral("%1|%2|*.*||").arg(QString::fromLatin1(own), i18n_string("ids_allfiles"));
}

// Silent on success. The flat-field panel reports through the same texts as the dark-field panel.
void CCameraFieldDlg::ReportImport(int32_t hr)
{
    if (Succeeded(hr))
        return;
    // A correction file made for another frame, a damaged one, and one that could not be read
    // at all need different answers from the user.
    const char* key = hr == CameraResultInvalidArg() ? "ids_dfcimportmis"
                      : hr == CameraResult::Fail     ? "ids_dfcimportbad"
                                                     : "ids_dfcimportfail";
    PaneServices().messageBox(i18n_string(key), MsgBox::IconError, this);
}

void CCameraFieldDlg::ReportExport(int32_t hr, int error)
{
    if (Succeeded(hr))
        return;
    // The camera tells only that the file could not be written; the system's reason is the
    // error of the write that failed (a full disk, a folder without the right to write).
    QString text = i18n_string("ids_dfcexportfail");
    // An error of 0 means the system gave no reason, and the message stays without a second line.
    // strerror answers in the local 8-bit encoding, hence the conversion.
    if (error != 0)
        text += QStringLiteral("\n") + QString::fromLocal8Bit(std::strerror(error));
    PaneServices().messageBox(text, MsgBox::IconError, this);
}

// ---- dark field ----

CCameraDfcDlg::CCameraDfcDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraFieldDlg(state, IdDfcEnable, IdDfcCapture, 108, "CameraDfc", parent)
{
    ControlAs<QLabel>(IdInstructions)
        ->setText(QStringLiteral("Cover the lens, then capture: the frames are averaged into the "
                                 "dark field that is taken off every frame."));
}

void CCameraDfcDlg::Refresh()
{
    const uint64_t handle = *state().captureHandle;
    // These four need only an open capture. Enable and Export also need an existing dark field and
    // are decided further down.
    for (QWidget* w : std::initializer_list<QWidget*>{m_count, m_spin, m_capture, m_import})
        EnableWindowThemed(w, handle != 0);
    if (sdkCamera()) {
        RefreshState();
        return;
    }
    if (handle != 0) {
        m_enable->setChecked(tesvik_is_dfc(handle) != 0);
        const bool has = tesvik_has_dfc(handle) != 0;
        EnableWindowThemed(m_enable, has);
        EnableWindowThemed(m_export, has);
    } else {
        EnableWindowThemed(m_enable, false);
        EnableWindowThemed(m_export, false);
    }
    // The library branch reads no frame counts, so a progress text left by an SDK camera is
    // removed.
    m_progress->clear();
}

void CCameraDfcDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    if (bits & (CameraStateFlags::VideoResized | CameraStateFlags::PropertyDialog2Closed))
        Refresh();
}

void CCameraDfcDlg::RefreshState()
{
    if (!sdkCamera())
        return;
    int32_t word = 0;
    // An option that cannot be read counts as 0, which ShowState presents as no correction: box
    // cleared, Enable and Export disabled.
    if (!Succeeded(camera()->get_Option(CameraOption::DarkField, &word)))
        word = 0;
    ShowState(uint32_t(word));
}

void CCameraDfcDlg::OnEnable()
{
    const bool on = m_enable->isChecked();
    // Written values differ from those read back: 0 switches off here, while the state word
    // reports off as 2 and uses 0 for an absent correction.
    if (sdkCamera())
        camera()->put_Option(CameraOption::DarkField, on ? 1 : 0);
    else if (*state().captureHandle != 0)
        tesvik_dfc_enable(*state().captureHandle, on);
}

void CCameraDfcDlg::OnCapture()
{
    const std::optional<int32_t> n = TakeCount();
    if (!n)
        return;
    if (sdkCamera()) {
        // The count has to be accepted before the capture starts, otherwise the camera would
        // average the number set earlier. For 5 frames the option value is 0xFF000005; a count of
        // at most 99 stays in the low byte and leaves the marker intact.
        if (Succeeded(camera()->put_Option(CameraOption::DarkField,
                                           int32_t(FramesToAverage + uint32_t(*n)))))
            camera()->DfcOnce();
    } else if (*state().captureHandle != 0) {
        // The library takes the plain count together with the start, so no marker and no separate
        // step are needed.
        tesvik_dfc_once(*state().captureHandle, *n);
    }
}

void CCameraDfcDlg::OnImport()
{
    // Asked once before the dialog opens, so the file type offered and the import call used
    // afterwards belong to the same kind of camera.
    const bool sdk = sdkCamera();
    const QString path = PaneServices().openFileName(
        this, FileFilter(sdk ? "DFC Files|*.dfc" : "Bitmap Files|*.bmp"), sdk ? "dfc" : "bmp");
    if (path.isEmpty())
        return;
    int32_t hr = CameraResult::Fail;
    if (sdk) {
        hr = camera()->DfcImport(Utf16(path).c_str());
    } else {
        const uint64_t handle = *state().captureHandle;
        hr = tesvik_dfc_import(handle, path.toUtf8().constData());
        // Asked again whatever the import returned, so the two controls follow what the library
        // really holds and not what the call promised.
        const bool has = tesvik_has_dfc(handle) != 0;
        EnableWindowThemed(m_enable, has);
        EnableWindowThemed(m_export, has);
    }
    ReportImport(hr);
}

void CCameraDfcDlg::OnExport()
{
    const bool sdk = sdkCamera();
    const QString path = PaneServices().saveFileName(
        this, FileFilter(sdk ? "DFC Files|*.dfc" : "Bitmap Files|*.bmp"), sdk ? "dfc" : "bmp");
    if (path.isEmpty())
        return;
    // Library calls set errno on failure but do not clear it on success, so an old value could
    // otherwise be shown as the reason for this export.
    errno = 0;
    const int32_t hr = sdk ? camera()->DfcExport(Utf16(path).c_str())
                           : tesvik_dfc_export(*state().captureHandle, path.toUtf8().constData());
    ReportExport(hr, errno);
}

// ---- flat field ----

CCameraFfcDlg::CCameraFfcDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraFieldDlg(state, IdFfcEnable, IdFfcCapture, 118, "CameraFfc", parent)
{
    ControlAs<QLabel>(IdInstructions)
        ->setText(QStringLiteral("Remove the sample so that the field is empty and evenly lit, "
                                 "then capture: every frame is divided by the averaged flat "
                                 "field."));
}

// Flat field needs an SDK camera or a video device with one of two vendor flags, whereas the
// dark-field panel works with any open capture.
bool CCameraFfcDlg::usable() const
{
    return sdkCamera() ||
           (kind() == CameraKind::DirectShow &&
            (*state().vendorFlags & (DirectShowVendorFlags::Sam | DirectShowVendorFlags::His10)));
}

void CCameraFfcDlg::Refresh()
{
    const bool on = usable();
    for (QWidget* w : std::initializer_list<QWidget*>{m_capture, m_count, m_spin, m_import})
        EnableWindowThemed(w, on);
    if (on) {
        RefreshState();
        return;
    }
    m_progress->clear();
    EnableWindowThemed(m_enable, false);
    EnableWindowThemed(m_import, false);
    EnableWindowThemed(m_export, false);
}

void CCameraFfcDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    if (bits & CameraStateFlags::VideoResized)
        Refresh();
}

// SDK cameras and Sam devices deliver a packed word for ShowState. If that read fails, a device
// that also has the His10 flag is asked through the library's yes/no calls; in the remaining cases
// the controls stay as they are.
void CCameraFfcDlg::RefreshState()
{
    const uint64_t handle = *state().captureHandle;
    int32_t word = 0;
    bool read = false;
    if (sdkCamera())
        read = Succeeded(camera()->get_Option(CameraOption::FlatField, &word));
    else if (kind() == CameraKind::DirectShow &&
             (*state().vendorFlags & DirectShowVendorFlags::Sam))
        read = tesvik_get_sam(handle, SamState, &word) >= 0;
    if (read) {
        ShowState(uint32_t(word));
        return;
    }
    if (kind() == CameraKind::DirectShow &&
        (*state().vendorFlags & DirectShowVendorFlags::His10)) {
        m_enable->setChecked(tesvik_is_ffc(handle) != 0);
        const bool has = tesvik_has_ffc(handle) != 0;
        EnableWindowThemed(m_enable, has);
        EnableWindowThemed(m_export, has);
    }
}

void CCameraFfcDlg::OnEnable()
{
    const bool on = m_enable->isChecked();
    const uint64_t handle = *state().captureHandle;
    const uint32_t vendor = *state().vendorFlags;
    // The order of the tests matters for a device with both vendor flags: it is switched through
    // the Sam state, the same source RefreshState tries first.
    if (sdkCamera())
        camera()->put_Option(CameraOption::FlatField, on ? 1 : 0);
    else if (kind() == CameraKind::DirectShow && (vendor & DirectShowVendorFlags::Sam))
        tesvik_put_sam(handle, SamState, on ? 1 : 0);
    else if (kind() == CameraKind::DirectShow && (vendor & DirectShowVendorFlags::His10))
        tesvik_ffc_enable(handle, on);
}

void CCameraFfcDlg::OnCapture()
{
    // Past this check and the SDK branch below, the camera can only be a video device, which is
    // why the vendor flags are tested there without asking for the kind again.
    if (!usable())
        return;
    const std::optional<int32_t> n = TakeCount();
    if (!n)
        return;
    const uint64_t handle = *state().captureHandle;
    const uint32_t vendor = *state().vendorFlags;
    const int32_t frames = int32_t(FramesToAverage + uint32_t(*n));
    if (sdkCamera()) {
        if (Succeeded(camera()->put_Option(CameraOption::FlatField, frames)))
            camera()->FfcOnce();
        return;
    }
    // The start is written only after the count was accepted, and the state is read at once so
    // that the panel shows the new progress. A refused count falls through to the His10 call if
    // the device has that flag.
    if ((vendor & DirectShowVendorFlags::Sam) && tesvik_put_sam(handle, SamState, frames) >= 0) {
        tesvik_put_sam(handle, SamStart, 1);
        RefreshState();
        return;
    }
    if (vendor & DirectShowVendorFlags::His10)
        tesvik_ffc_once(handle, *n);
}

void CCameraFfcDlg::OnImport()
{
    if (!usable())
        return;
    const QString path = PaneServices().openFileName(this, FileFilter("FFC Files|*.ffc"), "ffc");
    if (path.isEmpty())
        return;
    const int32_t hr = sdkCamera()
                           ? camera()->FfcImport(Utf16(path).c_str())
                           : tesvik_ffc_import(*state().captureHandle, path.toUtf8().constData());
    // A successful import can create the flat field, so the state is read again to enable the box
    // and Export. A failed one leaves the controls as they were.
    if (Succeeded(hr) && kind() == CameraKind::DirectShow)
        RefreshState();
    ReportImport(hr);
}

void CCameraFfcDlg::OnExport()
{
    if (!usable())
        return;
    const QString path = PaneServices().saveFileName(this, FileFilter("FFC Files|*.ffc"), "ffc");
    if (path.isEmpty())
        return;
    errno = 0;
    const int32_t hr = sdkCamera()
                           ? camera()->FfcExport(Utf16(path).c_str())
                           : tesvik_ffc_export(*state().captureHandle, path.toUtf8().constData());
    // Saved before RefreshState, whose calls may change errno and replace the reason of the failed
    // write.
    const int error = errno;
    if (Succeeded(hr) && kind() == CameraKind::DirectShow)
        RefreshState();
    ReportExport(hr, error);
}
