// CCameraPreviewDlg: resolution lists filled from the camera; changes go to the main frame.
#include "camerapane/wnd/CameraPreviewDlg.h"

#include "app/ui/widgets/ThemedControls.h"
#include "app/ui/widgets/VisualManagerDialog.h"
#include "camerapane/CameraControl.h"
#include "camerapane/wnd/CameraPaneServices.h"
#include "platform/i18n/I18n.h"

#include <QPushButton>

namespace {

enum : uint32_t {
    IdPreview = 1143,
    IdStill = 1147,
    IdFormat = 1152,
    IdCapture = 1092,
    IdRecord = 1101,
};

constexpr uint32_t MsgChangeResolution = 1153;
constexpr uint32_t CmdCaptureImage = 30835;
constexpr uint32_t CmdToggleRecording = 30823;

bool IsRawFourCc(uint32_t fourcc)
{
    for (const char* code : {"RGGB", "GRBG", "GBRG", "BGGR", "YYYY"}) {
        const uint32_t c = uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 |
                           uint32_t(uint8_t(code[2])) << 16 | uint32_t(uint8_t(code[3])) << 24;
        if (c == fourcc)
            return true;
    }
    return false;
}

} // namespace

int32_t ChooseCaptureFormat(bool raw, bool rgb48, int32_t current, bool preferRgb48)
{
    if (!raw)
        return CaptureFormat::Rgb24;
    if (!rgb48)
        return current == CaptureFormat::Rgb48 ? CaptureFormat::Rgb24 : current;
    if (current == CaptureFormat::Raw || current == CaptureFormat::Rgb48)
        return current;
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
    if (m_format < 0 || m_format > 2)
        m_format = 0;
    connect(m_preview, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            OnPreviewSelected();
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
    if (m_recordLatch)
        return;
    m_recordLatch = true;
    if (PaneServices().sendCommand)
        PaneServices().sendCommand(CmdToggleRecording);
}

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
    m_preview->clear();
    m_still->clear();
    if (kind() == CameraKind::Sdk && camera()) {
        const int32_t n = camera()->get_ResolutionNumber();
        for (int32_t i = 0; i < n; ++i) {
            int32_t w = 0, h = 0;
            if (!Succeeded(camera()->get_Resolution(uint32_t(i), &w, &h)))
                continue;
            m_preview->addItem(SizeText(w, h), i);
            m_still->addItem(SizeText(w, h), i);
        }
        uint32_t current = 0;
        camera()->get_eSize(&current);
        m_preview->setCurrentIndex(m_preview->findData(int(current)));
        m_still->setCurrentIndex(m_still->findData(int(current)));
    }
    EnableWindowThemed(m_preview, m_preview->count() > 0);
    EnableWindowThemed(m_still, false);
    FillCaptureFormats();
    m_refreshing = false;
}

void CCameraPreviewDlg::FillCaptureFormats()
{
    const bool wasRefreshing = m_refreshing;
    m_refreshing = true;
    m_formats->clear();
    if (*state().captureHandle == 0) {
        EnableWindowThemed(m_formats, false);
        m_refreshing = wasRefreshing;
        return;
    }
    EnableWindowThemed(m_formats, true);
    m_formats->addItem(QStringLiteral("RGB24"), CaptureFormat::Rgb24);
    bool raw = false, rgb48 = false;
    if (kind() == CameraKind::Sdk && camera()) {
        uint32_t fourcc = 0, depth = 0;
        if (Succeeded(camera()->get_RawFormat(&fourcc, &depth)) && IsRawFourCc(fourcc)) {
            raw = true;
            m_formats->addItem(QStringLiteral("RAW"), CaptureFormat::Raw);
            if (depth > 8) {
                rgb48 = true;
                m_formats->addItem(QStringLiteral("RGB48"), CaptureFormat::Rgb48);
            }
        }
    }
    m_format = ChooseCaptureFormat(raw, rgb48, m_format,
                                   PaneServices().profileInt("Settings", "CaptureRGB48", 1) != 0);
    int item = m_formats->findData(m_format);
    if (item < 0) {
        item = 0;
        m_format = 0;
    }
    m_formats->setCurrentIndex(item);
    m_refreshing = wasRefreshing;
}

void CCameraPreviewDlg::OnPreviewSelected()
{
    if (kind() != CameraKind::Sdk || !camera())
        return;
    const int selection = m_preview->currentIndex();
    uint32_t current = 0;
    camera()->get_eSize(&current);
    if (selection >= 0 && uint32_t(m_preview->itemData(selection).toInt()) != current)
        PaneServices().postToMainFrame(MsgChangeResolution,
                                       uintptr_t(m_preview->itemData(selection).toInt()), 0);
    m_refreshing = true;
    m_still->setCurrentIndex(selection);
    m_refreshing = false;
}

void CCameraPreviewDlg::OnFormatSelected()
{
    const int value = m_formats->currentData().toInt();
    m_format = value >= 0 && value <= 2 ? value : 0;
    PaneServices().writeProfileInt("CameraPreview", "eCapture", m_format);
}

void CCameraPreviewDlg::OnCameraStateChanged(bool, uint32_t bits)
{
    if (bits & CameraStateFlags::VideoResized && kind() == CameraKind::Sdk && camera()) {
        uint32_t current = 0;
        camera()->get_eSize(&current);
        m_refreshing = true;
        m_preview->setCurrentIndex(m_preview->findData(int(current)));
        m_refreshing = false;
    }
    if (!(bits & CameraStateFlags::BusyAll))
        return;
    const uint32_t s = stateFlags();
    if (*state().captureHandle) {
        const bool stillBusy = s & (CameraStateFlags::StillPending | CameraStateFlags::TimeLapse);
        const bool recording = s & CameraStateFlags::BusyNoStillNoTimeLapse;
        EnableWindowThemed(m_preview, !stillBusy && !recording && m_preview->count() > 0);
        EnableWindowThemed(m_formats, !stillBusy);
    }
    if (bits & CameraStateFlags::Recording)
        m_recordLatch = false;
    const int32_t k = kind();
    EnableWindowThemed(m_record, (k == 1 || k == 2 || k == 3 || k == 6) && !(s & 0x1C));
    EnableWindowThemed(m_capture,
                       !(s & (CameraStateFlags::StillPending | CameraStateFlags::TimeLapse)));
}

void CCameraPreviewDlg::Reload(int factory)
{
    if (!factory || kind() != CameraKind::Sdk || !camera())
        return;
    uint32_t current = 0;
    camera()->get_eSize(&current);
    m_refreshing = true;
    m_preview->setCurrentIndex(m_preview->findData(int(current)));
    m_still->setCurrentIndex(m_still->findData(int(current)));
    m_formats->setCurrentIndex(0);
    m_refreshing = false;
    m_format = 0;
    PaneServices().writeProfileInt("CameraPreview", "eCapture", 0);
}
