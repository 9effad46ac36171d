// CScopeFrame: Save As and the external program on a live window. The picture is captured
// first: a camera that delivers stills separately is asked for one (it comes back by message
// with the mode), any other source gives its current frame at once.
#include "view/wnd/ScopeFrame.h"

#include "platform/tesvik/TesvikSource.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QDateTime>

namespace {

constexpr int32_t StillSaveAs = 1;
constexpr int32_t StillExternal = 3;

QString ExternalProgramOfProfile()
{
    return ViewProfileString(QStringLiteral("Settings"), QStringLiteral("External"), QString());
}

} // namespace

bool CScopeFrame::OnLiveSaveCommand(uint32_t id)
{
    if ((m_kind != ViewLive && m_kind != ViewPlayback) ||
        (id != ViewCmd::FileSaveAs && id != ViewCmd::ExternalApplication))
        return false;
    if (id == ViewCmd::ExternalApplication &&
        (ExternalProgramOfProfile().isEmpty() || !m_view->NeedsSave()))
        return true;
    if (!CanGrabImage() || m_stillPending)
        return true;
    const int32_t mode = id == ViewCmd::FileSaveAs ? StillSaveAs : StillExternal;
    if (m_stillByCallback || tesvik_can_grab_still(m_captureHandle)) {
        SnapStill(mode);
        return true;
    }
    CaptureMetadata metadata{};
    SaveCapturedFrame(GrabFrameInCaptureFormat(&metadata), metadata, mode, false);
    return true;
}

std::optional<bool> CScopeFrame::OnUpdateLiveSaveCommand(uint32_t id) const
{
    if ((m_kind != ViewLive && m_kind != ViewPlayback) ||
        (id != ViewCmd::FileSaveAs && id != ViewCmd::ExternalApplication))
        return std::nullopt;
    if (id == ViewCmd::ExternalApplication)
        return !ExternalProgramOfProfile().isEmpty() && m_view->NeedsSave();
    return CanGrabImage();
}

void CScopeFrame::SaveCapturedFrame(PackedDibPtr image, const CaptureMetadata& metadata,
                                    int32_t mode, bool still)
{
    if (!image)
        return;
    // A raw mosaic is saved as the camera gave it, without measurements or a calibration: the
    // files it goes to (DNG, FITS) hold neither.
    const bool raw = image->header.biCompression != 0;
    const double resolution = raw ? 0 : CaptureResolution(still);
    if (mode == StillSaveAs) {
        m_view->SaveFrameAs(image.get(), resolution, &metadata);
        return;
    }
    // The shapes on the live picture are placed on the video frame: a still of another size
    // takes the calibration alone.
    QString path;
    if (!m_view->QuickSaveImage(image.get(), resolution, &metadata, true, &path, still || raw,
                                QDateTime::currentDateTime()))
        return;
    ShowQuickSavePath(path);
    // One argument, never a command line.
    if (mode == StillExternal)
        StartExternalProgram(ExternalProgramOfProfile(), path);
}
