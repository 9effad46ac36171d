// CCameraPreviewDlg: resolution lists filled from the camera; changes go to the main frame.
#include "camerapane/wnd/CameraPreviewDlg.h"

#include "camerapane/CameraControl.h"
#include "camerapane/CameraModelRecord.h"
#include "camerapane/wnd/RecordButton.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/PackedSize.h"
#include "platform/tesvik/TesvikCapability.h"
#include "platform/tesvik/TesvikSource.h"
#include "ui/widgets/ThemedControls.h"
#include "ui/widgets/VisualManagerDialog.h"

#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

// Fills the preview, still and format lists from an SDK camera, a network camera or a DirectShow
// device. Resolution choices are not applied here: they are posted to the main frame as
// MsgChangeResolution, with 0 last for preview and 1 for still. The format goes straight to the
// capture library. In m_stillMode, 0x1 means the source has still sizes of its own, 0x2 that there
// is one such size beside several preview sizes, and 0x4 a fixed still size from a network camera;
// with 0 the still list follows the preview list. Refresh rebuilds everything, and
// OnCameraStateChanged adjusts it afterwards.
enum : uint32_t {
    IdPreview = 1143,
    IdStill = 1147,
    IdFormat = 1152,
    IdCapture = 1092,
    IdRecord = 1101,
};
} // namespace

// Picks a format the camera offers, staying with the current one where possible. Without RAW the
// answer is RGB24; without RGB48 a current RGB48 drops to RGB24.
int32_t ChooseCaptureFormat(bool raw, bool rgb48, int32_t current, bool preferRgb48)
{
    if (!raw)
        return CaptureFormat::Rgb24;
    if (!rgb48)
        return current == CaptureFormat::Rgb48 ? CaptureFormat::Rgb24 : current;
    if (current == CaptureFormat::Raw || current == CaptureFormat::Rgb48)
        return current;
    // What remains here is a current RGB24 on a camera that has both other formats. It moves up to
    // RGB48 if that is preferred, while a RAW choice was already kept above.
    return preferRgb48 ? CaptureFormat::Rgb48 : current;
}

CCameraPreviewDlg::CCameraPreviewDlg(const CameraStateRefs& state, QWidget* parent)
    : CCameraBaseDlg(state, parent)
{
    SetTemplateSize(180, 78);
    m_preview = AddControl(new CVisualManagerComboBox, IdPreview, 7, 5, 166, 14);
    m_still = AddControl(new CVisualManagerComboBox, IdStill, 7, 22, 166, 14);
    m_formats = AddControl(new CVisualManagerComboBox, IdFormat, 7, 39, 166, 14);
    m_capture = AddControl(new QPushButton(QStringLiteral("Snap")), IdCapture, 7, 58, 80, 16);
    m_record = AddControl(new QPushButton(QStringLiteral("Record")), IdRecord, 93, 58, 80, 16);
    AddAnchors({{IdPreview, 2}, {IdStill, 2}, {IdFormat, 2}});
    m_format = PaneServices().profileInt("CameraPreview", "eCapture", 0);
    // A stored value outside 0 to 2 is replaced before it can reach the capture library.
    if (m_format < 0 || m_format > 2)
        m_format = 0;
    // currentIndexChanged also fires when code fills a list or moves its selection. Without the
    // m_refreshing test, a refill would post resolution changes that the user did not ask for.
    connect(m_preview, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            OnPreviewSelected();
    });
    connect(m_still, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            OnStillSelected();
    });
    connect(m_formats, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            OnFormatSelected();
    });
    connect(m_capture, &QPushButton::clicked, this, [] {
        if (PaneServices().sendCommand)
            PaneServices().sendCommand(CmdCaptureImage);
    });
    connect(m_record, &QPushButton::clicked, this, [this] { ToggleRecording(); });
}

void CCameraPreviewDlg::ToggleRecording()
{
    // The latch drops further clicks until a Recording state change or a Refresh clears it. Two
    // quick clicks thus send one toggle instead of a start and a stop.
    if (m_recordLatch)
        return;
    m_recordLatch = true;
    if (PaneServices().sendCommand)
        PaneServices().sendCommand(CmdToggleRecording);
}

// FillVideoDeviceResolutions finds the current size by this text, so list rows and lookups must
// both be built here.
QString CCameraPreviewDlg::SizeText(int32_t width, int32_t height) const
{
    return QStringLiteral("%1 %2 %3").arg(width).arg(i18n_string("ids_mul")).arg(height);
}

void CCameraPreviewDlg::Refresh()
{
    m_refreshing = true;
    m_recordLatch = false;
    const bool open = *state().captureHandle != 0;
    EnableWindowThemed(m_capture, open);
    EnableWindowThemed(m_record, open && kind() != CameraKind::VideoFile);
    ShowRecordingState(m_record, open && (stateFlags() & CameraStateFlags::Recording) != 0);
    m_duplicate = false;
    m_preview->clear();
    m_still->clear();
    // DetectStillMode only adds bits, so the mode must be zeroed first or bits of the previous
    // camera would stay. The remembered still row is dropped for the same reason.
    m_stillMode = 0;
    m_rememberedStill = -1;
    m_rememberedSet = false;
    if (kind() == CameraKind::Sdk && camera()) {
        DetectStillMode();
        if (m_stillMode & 0x1) {
            // Two equal sizes in the model's table: the preview and still choice can differ
            // while naming the same size.
            const ModelRecord& m = *state().modelInfo;
            // The count comes from the model record, so it is capped at the length of the table it
            // indexes.
            const uint32_t n =
                std::min<uint32_t>(m.previewCount, uint32_t(std::size(m.resolutions)));
            // Compares each pair once and stops at the first match. Sizes A, B, A set the flag at
            // i = 0, j = 2, and NeedsStillPath then compares rows instead of sizes.
            for (uint32_t i = 0; i < n && !m_duplicate; ++i)
                for (uint32_t j = i + 1; j < n && !m_duplicate; ++j)
                    m_duplicate = m.resolutions[i].width == m.resolutions[j].width &&
                                  m.resolutions[i].height == m.resolutions[j].height;
        }
        // Fills the still list if the camera has its own still sizes. Otherwise it leaves the list
        // empty, and the loop below adds the preview sizes to both lists.
        FillStillResolutions();
        const int32_t n = camera()->get_ResolutionNumber();
        for (int32_t i = 0; i < n; ++i) {
            int32_t w = 0, h = 0;
            if (!Succeeded(camera()->get_Resolution(uint32_t(i), &w, &h)))
                continue;
            // The camera's index is stored as item data because a failed read leaves a gap. If
            // index 1 fails, row 1 holds index 2, so rows can't stand in for indexes.
            m_preview->addItem(SizeText(w, h), i);
            if (m_stillMode == 0)
                m_still->addItem(SizeText(w, h), i);
        }
        uint32_t current = 0;
        camera()->get_eSize(&current);
        // findData gives -1 for an index that is not listed, which leaves the list without a
        // selection.
        m_preview->setCurrentIndex(m_preview->findData(int(current)));
        if (m_stillMode == 0)
            m_still->setCurrentIndex(m_still->findData(int(current)));
    } else if (kind() == CameraKind::Network && camera()) {
        FillNetworkResolutions();
    } else if (kind() == CameraKind::DirectShow && !camera() && *state().captureHandle != 0) {
        FillVideoDeviceResolutions();
    }
    EnableWindowThemed(m_preview, m_preview->count() > 0);
    // 0x5 covers 0x1 and 0x4. A still list that merely follows the preview stays disabled.
    EnableWindowThemed(m_still, (m_stillMode & 0x5) != 0);
    FillCaptureFormats();
    m_refreshing = false;
}

void CCameraPreviewDlg::FillNetworkResolutions()
{
    int32_t cw = 0, ch = 0;
    // A valid still size becomes the single row of the still list, and 0x4 keeps the preview sizes
    // out of it below.
    if (Succeeded(camera()->get_StillSize(&cw, &ch)) && cw > 0 && ch > 0) {
        m_still->addItem(SizeText(cw, ch), 0);
        m_still->setCurrentIndex(0);
        m_stillMode |= 0x4;
    }
    int32_t vw = 0, vh = 0;
    const bool known = Succeeded(camera()->get_Size(&vw, &vh));
    int selection = -1;
    // A library that answers every index does not keep the panel filling forever.
    constexpr uint32_t MaxSizes = 256;
    for (uint32_t i = 0; i < MaxSizes; ++i) {
        int32_t w = 0, h = 0;
        // The first index that fails ends the list, so here row and camera index are equal and one
        // number serves for both.
        if (!Succeeded(camera()->get_Resolution(i, &w, &h)))
            break;
        m_preview->addItem(SizeText(w, h), int(i));
        if (!(m_stillMode & 0x4))
            m_still->addItem(SizeText(w, h), int(i));
        // The first row equal to the current size wins if the camera lists that size twice.
        if (known && selection < 0 && w == vw && h == vh)
            selection = int(i);
    }
    // If the current size is unknown or not listed, the first row is shown.
    if (selection < 0 && m_preview->count() > 0)
        selection = 0;
    m_preview->setCurrentIndex(selection);
    if (!(m_stillMode & 0x4))
        m_still->setCurrentIndex(selection);
}

void CCameraPreviewDlg::FillVideoDeviceResolutions()
{
    const TesvikHandle handle = *state().captureHandle;
    using CapabilityList = std::unique_ptr<TesvikCapability, decltype(&tesvik_free_capability)>;
    const auto addSizes = [this](CVisualManagerComboBox* list, bool still) {
        TesvikCapability* raw = nullptr;
        const int32_t n = still ? tesvik_get_still_capability(*state().captureHandle, &raw)
                                : tesvik_get_capability(*state().captureHandle, &raw);
        // Owns the array the library returned and frees it when the lambda ends. A null array
        // skips the loop through the caps test.
        const CapabilityList caps(raw, &tesvik_free_capability);
        for (int32_t i = 0; caps && i < n; ++i) {
            const int32_t w = caps.get()[i].width, h = caps.get()[i].height;
            // Sizes that are not positive or do not fit in 16 bits are skipped before packing, so
            // the packed value can identify the row.
            if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF)
                continue;
            const QVariant packed = QVariant::fromValue(PackSize(uint32_t(w), uint32_t(h)));
            // A device can report one size in several capabilities; it is listed once.
            if (list->findData(packed) < 0)
                list->addItem(SizeText(w, h), packed);
        }
    };
    const auto selectText = [this](CVisualManagerComboBox* list, bool still) {
        int32_t w = 0, h = 0;
        const int32_t known = still ? tesvik_still_size(*state().captureHandle, &w, &h)
                                    : tesvik_video_size(*state().captureHandle, &w, &h);
        // If the library does not know the size, the selection stays as it is.
        if (known)
            list->setCurrentIndex(list->findText(SizeText(w, h)));
    };
    if (tesvik_has_still(handle)) {
        m_stillMode |= 0x1;
        addSizes(m_still, true);
        selectText(m_still, true);
    }
    addSizes(m_preview, false);
    selectText(m_preview, false);
    // Without still support in the device, the still list gets the video sizes and follows the
    // preview choice in OnPreviewSelected.
    if (!(m_stillMode & 0x1)) {
        addSizes(m_still, false);
        selectText(m_still, false);
    }
}

// Sets the still bits from the camera's counts. With 1 still size and 3 preview sizes the mode
// becomes 0x3; with 4 still sizes it becomes 0x1; with none it is unchanged.
void CCameraPreviewDlg::DetectStillMode()
{
    const int32_t stills = camera()->get_StillResolutionNumber();
    if (stills > 0) {
        m_stillMode |= 0x1;
        if (stills == 1 && camera()->get_ResolutionNumber() > 1)
            m_stillMode |= 0x2;
    }
}

void CCameraPreviewDlg::FillStillResolutions()
{
    if (kind() != CameraKind::Sdk || !camera())
        return;
    // Refresh and Reload call this with the flag already set, OnCameraStateChanged without it.
    // Restoring the earlier value keeps the handlers quiet until the outer caller has finished.
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    m_still->clear();
    DetectStillMode();
    if (!(m_stillMode & 0x1)) {
        m_refreshing = wasRefreshing;
        return;
    }
    // Returns the remembered row if it fits the list as it is now filled, else -1. It must
    // therefore run after the items have been added.
    const auto remembered = [this] {
        return m_rememberedSet && m_rememberedStill >= 0 && m_rememberedStill < m_still->count()
                   ? m_rememberedStill
                   : -1;
    };
    int32_t sw = 0, sh = 0, pw = 0, ph = 0;
    // Both sizes must be readable to count as different; if either read fails, the camera's own
    // still sizes are listed.
    const bool stillDiffers = Succeeded(camera()->get_StillSize(&sw, &sh)) &&
                              Succeeded(camera()->get_Size(&pw, &ph)) && (sw != pw || sh != ph);
    int selection = 0;
    if ((m_stillMode & 0x2) && stillDiffers) {
        // One still size unlike the preview: the user picks among the preview sizes.
        const int32_t n = camera()->get_ResolutionNumber();
        for (int32_t i = 0; i < n; ++i)
            if (int32_t w = 0, h = 0; Succeeded(camera()->get_Resolution(uint32_t(i), &w, &h)))
                m_still->addItem(SizeText(w, h), i);
        // With nothing remembered, -1 becomes row 0.
        selection = std::max(remembered(), 0);
    } else {
        const int32_t n = camera()->get_StillResolutionNumber();
        for (int32_t i = 0; i < n; ++i)
            if (int32_t w = 0, h = 0; Succeeded(camera()->get_StillResolution(uint32_t(i), &w, &h)))
                m_still->addItem(SizeText(w, h), i);
        // A row remembered from before comes first; without one, the still size now set in the
        // camera is selected.
        selection = remembered();
        if (selection < 0) {
            uint32_t index = 0;
            camera()->get_eStillSize(&index);
            selection = m_still->findData(int(index));
        }
    }
    m_still->setCurrentIndex(selection);
    // Keeps the row actually selected, which is -1 if the camera's still index was not found.
    m_rememberedStill = m_still->currentIndex();
    m_rememberedSet = true;
    m_refreshing = wasRefreshing;
}

void CCameraPreviewDlg::OnStillSelected()
{
    const int selection = m_still->currentIndex();
    // With a single still size there is nothing to switch in the camera, so the choice is just
    // remembered. NeedsStillPath reads the row from the list later.
    if (m_stillMode & 0x2) {
        m_rememberedStill = selection;
        m_rememberedSet = true;
        return;
    }
    // A device without a camera object is addressed by packed size, whereas the SDK branch below
    // posts the camera's index.
    if (kind() == CameraKind::DirectShow && !camera() && (m_stillMode & 0x1) && selection >= 0 &&
        tesvik_has_still(*state().captureHandle)) {
        PaneServices().postToMainFrame(MsgChangeResolution,
                                       uintptr_t(m_still->itemData(selection).toUInt()), 1);
        return;
    }
    if (kind() != CameraKind::Sdk || !camera() || !(m_stillMode & 0x1) || selection < 0)
        return;
    const int index = m_still->itemData(selection).toInt();
    uint32_t current = 0;
    // Choosing the size already in use posts nothing. If the current size can't be read, the
    // change is posted anyway.
    if (!Succeeded(camera()->get_eStillSize(&current)) || uint32_t(index) != current)
        PaneServices().postToMainFrame(MsgChangeResolution, uintptr_t(index), 1);
}

// Tells whether a capture needs the camera's still function instead of a video frame.
// OnCameraStateChanged uses it to disable Snap while a DirectShow device records or broadcasts.
bool CCameraPreviewDlg::NeedsStillPath() const
{
    // A RAW capture cannot come from frames the camera's own processor has already developed.
    if (kind() == CameraKind::Sdk && m_format == CaptureFormat::Raw && camera() &&
        (state().modelInfo->flags & ModelFlagBit::Isp) && camera()->QueryIspState() != 0 &&
        tesvik_en_isp(*state().captureHandle) != 0)
        return true;
    if (m_stillMode & 0x2) {
        // In this mode a row past the first answers no at once; row 0 goes on to the comparison of
        // live sizes.
        if (m_still->currentIndex() > 0)
            return false;
    } else if (m_duplicate && m_preview->currentIndex() != m_still->currentIndex()) {
        return true;
    }
    int32_t vw = 0, vh = 0, sw = 0, sh = 0;
    if (!PaneServices().liveSizes || !PaneServices().liveSizes(vw, vh, sw, sh))
        return false;
    // A still size of 0 counts as absent. Video 1920 x 1080 with still 4096 x 3000 gives true, and
    // equal sizes give false.
    return sw != 0 && sh != 0 && (sw != vw || sh != vh);
}

void CCameraPreviewDlg::FillCaptureFormats()
{
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    m_formats->clear();
    // With no open capture there is no format to offer, and m_format keeps its value for the next
    // open.
    if (*state().captureHandle == 0) {
        EnableWindowThemed(m_formats, false);
        m_refreshing = wasRefreshing;
        return;
    }
    EnableWindowThemed(m_formats,
                       !(stateFlags() & (CameraStateFlags::StillPending | CameraStateFlags::TimeLapse |
                                         CameraStateFlags::BusyNoStillNoTimeLapse)));
    m_formats->addItem(QStringLiteral("RGB24"), CaptureFormat::Rgb24);
    bool raw = false, rgb48 = false;
    if (kind() == CameraKind::Sdk && camera()) {
        uint32_t fourcc = 0, depth = 0;
        if (Succeeded(camera()->get_RawFormat(&fourcc, &depth)) && IsRawFourCc(fourcc)) {
            raw = true;
            m_formats->addItem(QStringLiteral("RAW"), CaptureFormat::Raw);
            // A raw depth of 12 offers all three formats, while a depth of 8 stops at RGB24 and
            // RAW.
            if (depth > 8) {
                rgb48 = true;
                m_formats->addItem(QStringLiteral("RGB48"), CaptureFormat::Rgb48);
            }
        }
    }
    // The stored setting counts as on when it is missing, so RGB24 turns into RGB48 on a camera
    // that offers it.
    m_format = ChooseCaptureFormat(raw, rgb48, m_format,
                                   PaneServices().profileInt("Settings", "CaptureRGB48", 1) != 0);
    int item = m_formats->findData(m_format);
    if (item < 0) {
        item = 0;
        m_format = 0;
    }
    // Still muted, so OnFormatSelected does not run and a format forced by this camera does not
    // overwrite the user's saved choice.
    m_formats->setCurrentIndex(item);
    m_refreshing = wasRefreshing;
    // The capture library streams in the format grabs will take.
    tesvik_put_capture(*state().captureHandle, m_format);
}

void CCameraPreviewDlg::OnPreviewSelected()
{
    const int selection = m_preview->currentIndex();
    if (kind() == CameraKind::DirectShow && !camera()) {
        if (selection >= 0)
            PaneServices().postToMainFrame(MsgChangeResolution,
                                           uintptr_t(m_preview->itemData(selection).toUInt()), 0);
        // Without still sizes of its own the still list names the preview size.
        if (!(m_stillMode & 0x1)) {
            m_refreshing = true;
            // Looks the size up by its packed value, since the two lists need not be matched by
            // row. The flag stops this from posting a still change as well.
            m_still->setCurrentIndex(m_still->findData(m_preview->itemData(selection)));
            m_refreshing = false;
        }
        return;
    }
    if (kind() == CameraKind::Network && camera()) {
        if (selection < 0)
            return;
        const int index = m_preview->itemData(selection).toInt();
        int32_t w = 0, h = 0, cw = 0, ch = 0;
        // Posts unless the camera reports this very size as current; a failed get_Size therefore
        // still posts.
        if (Succeeded(camera()->get_Resolution(uint32_t(index), &w, &h)) &&
            !(Succeeded(camera()->get_Size(&cw, &ch)) && cw == w && ch == h))
            PaneServices().postToMainFrame(MsgChangeResolution, uintptr_t(index), 0);
        if (!(m_stillMode & 0x4)) {
            m_refreshing = true;
            // FillNetworkResolutions put the same sizes into both lists in one loop, so the row
            // number can be reused.
            m_still->setCurrentIndex(selection);
            m_refreshing = false;
        }
        return;
    }
    if (kind() != CameraKind::Sdk || !camera())
        return;
    uint32_t current = 0;
    camera()->get_eSize(&current);
    // Nothing is posted when the camera already uses this size.
    if (selection >= 0 && uint32_t(m_preview->itemData(selection).toInt()) != current)
        PaneServices().postToMainFrame(MsgChangeResolution,
                                       uintptr_t(m_preview->itemData(selection).toInt()), 0);
    if (m_stillMode & 0x1)
        return;
    m_refreshing = true;
    // Without still sizes of its own, the still list was filled in the same loop as the preview
    // list, so the rows match.
    m_still->setCurrentIndex(selection);
    m_refreshing = false;
}

void CCameraPreviewDlg::OnFormatSelected()
{
    const int value = m_formats->currentData().toInt();
    // An empty selection reads as 0, and any other value outside 0 to 2 is turned into 0 as well.
    m_format = value >= 0 && value <= 2 ? value : 0;
    if (kind() == CameraKind::Sdk)
        tesvik_put_capture(*state().captureHandle, m_format);
    PaneServices().writeProfileInt("CameraPreview", "eCapture", m_format);
}

void CCameraPreviewDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    // A new video size changes what the single still size is compared with.
    if ((bits & CameraStateFlags::VideoResized) && (m_stillMode & 0x2))
        FillStillResolutions();
    // Follows a size change made elsewhere. The flag is needed so that the new row is not posted
    // back as a fresh request.
    if (bits & CameraStateFlags::VideoResized && kind() == CameraKind::Sdk && camera()) {
        uint32_t current = 0;
        camera()->get_eSize(&current);
        m_refreshing = true;
        m_preview->setCurrentIndex(m_preview->findData(int(current)));
        m_refreshing = false;
    }
    if (!(bits & CameraStateFlags::BusyAll))
        return;
    // The bits argument says what changed; the decisions below use the full current state.
    const uint32_t s = stateFlags();
    if (*state().captureHandle) {
        // A pending still or a time lapse locks all three lists. A recording locks preview and
        // format, but an SDK camera with its own still sizes can still change the still size.
        const bool stillBusy = s & (CameraStateFlags::StillPending | CameraStateFlags::TimeLapse);
        const bool recording = s & CameraStateFlags::BusyNoStillNoTimeLapse;
        EnableWindowThemed(m_preview, !stillBusy && !recording && m_preview->count() > 0);
        EnableWindowThemed(
            m_still, !stillBusy && (recording ? kind() == CameraKind::Sdk && (m_stillMode & 0x1)
                                              : (m_stillMode & 0x5) != 0));
        // A recording keeps the sample format of its first frame to its last, as it keeps the size.
        EnableWindowThemed(m_formats, !stillBusy && !recording);
    }
    if (bits & CameraStateFlags::Recording) {
        // The recording state has changed, so the click that set the latch is answered and the
        // button may send again.
        m_recordLatch = false;
        ShowRecordingState(m_record, (s & CameraStateFlags::Recording) != 0);
    }
    const int32_t k = kind();
    EnableWindowThemed(m_record, (k == 1 || k == 2 || k == 3 || k == 6) && !(s & 0x1C));
    // A video device that records or broadcasts can still capture only from the video.
    const bool videoBusy = k == CameraKind::DirectShow &&
                           (s & (CameraStateFlags::Recording | CameraStateFlags::Broadcasting));
    // Snap is refused during a pending still or a time lapse. On a busy video device it stays
    // available as long as the capture can be taken from the video, that is, when NeedsStillPath
    // says no.
    EnableWindowThemed(m_capture,
                       !(s & (CameraStateFlags::StillPending | CameraStateFlags::TimeLapse)) &&
                           !(videoBusy && NeedsStillPath()));
}

// Acts only on a factory reset of an SDK camera: brings the lists in line with the camera's sizes
// and puts the format back to the first one.
void CCameraPreviewDlg::Reload(int factory)
{
    if (!factory || kind() != CameraKind::Sdk || !camera())
        return;
    uint32_t current = 0;
    camera()->get_eSize(&current);
    m_refreshing = true;
    m_preview->setCurrentIndex(m_preview->findData(int(current)));
    // Without still sizes of its own the camera has one index for both lists, so the preview index
    // serves as the default.
    uint32_t still = current;
    if (camera()->get_StillResolutionNumber() > 0) {
        camera()->get_eStillSize(&still);
        if (camera()->get_StillResolutionNumber() < camera()->get_ResolutionNumber()) {
            // The mode is rebuilt from zero and the remembered row dropped, or
            // FillStillResolutions would bring back the choice made before the reset.
            m_stillMode = 0;
            m_rememberedStill = -1;
            m_rememberedSet = false;
            FillStillResolutions();
        }
    }
    m_still->setCurrentIndex(m_still->findData(int(still)));
    m_formats->setCurrentIndex(0);
    m_refreshing = false;
    // The handlers are muted during the reset, so OnFormatSelected did not run. The member, the
    // capture library and the saved setting must be updated here, or they would disagree with the
    // list.
    m_format = 0;
    tesvik_put_capture(*state().captureHandle, 0);
    PaneServices().writeProfileInt("CameraPreview", "eCapture", 0);
}
