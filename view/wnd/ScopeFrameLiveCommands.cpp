// CScopeFrame: the live window's own commands: recording, batch recording, time-lapse,
// freeze, the watermark moves, the driver's property pages and the folder behind the source.
#include "view/wnd/ScopeFrame.h"

#include "camerapane/SdkCompanionCalls.h"
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/FileNameText.h"
#include "platform/win/WindowMessages.h"
#include "video/CaptureNaming.h"
#include "video/LiveServices.h"
#include "view/ViewServices.h"
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/St4Dlg.h"
#include "view/wnd/WatermarkPlaceDlg.h"

#include <cstring>

#include <QDate>
#include <QFileInfo>

namespace {

// Runs the live window's commands by id and reports whether each can run now. Both the dispatcher
// and the state query pass ids through this filter first, so a new command must be listed here as
// well as in their switches, or both turn it away. The remaining methods serve single commands:
// picking the folder behind the current source, finding out whether the camera has a guide port,
// and toggling the guide dialog. They share the capture handle, camera interface and source kind,
// and test these before use.
bool IsLiveCommand(uint32_t id)
{
    switch (id) {
    case LiveCmd::Record:
    case LiveCmd::BatchRecord:
    case LiveCmd::TimeLapse:
    case LiveCmd::Freeze:
    case LiveCmd::PlayPause:
    case LiveCmd::WatermarkMove:
    case LiveCmd::WatermarkMoveZero:
    case LiveCmd::WatermarkRotate:
    case LiveCmd::WatermarkRotateZero:
    case LiveCmd::DriverPage0:
    case LiveCmd::DriverPage1:
    case LiveCmd::SourceFolder:
    case LiveCmd::St4:
        return true;
    default:
        return false;
    }
}

} // namespace

// Returns true once the id is a live command in a live or playback window, even when the command
// then finds nothing to do. False means that the command does not belong here, not that it failed.
bool CScopeFrame::OnLiveCommand(uint32_t id)
{
    if ((m_kind != ViewLive && m_kind != ViewPlayback) || !IsLiveCommand(id))
        return false;
    switch (id) {
    case LiveCmd::Record:
        ToggleVideoRecording(false);
        break;
    case LiveCmd::BatchRecord:
        ToggleBatchRecord();
        break;
    case LiveCmd::St4:
        ToggleSt4Dialog();
        break;
    case LiveCmd::TimeLapse:
        ToggleTimeLapse();
        break;
    case LiveCmd::Freeze:
        OnFreeze();
        break;
    // Shares the freeze path, but does nothing in a live window although the command still counts
    // as handled.
    case LiveCmd::PlayPause:
        if (m_kind == ViewPlayback)
            OnFreeze();
        break;
    case LiveCmd::WatermarkMove:
        if (m_captureHandle && tesvik_water_can(m_captureHandle)) {
            // A move by (0, 0) changes nothing and reads the current offset, packed with x in the
            // low 32 bits and y in the high 32. The casts restore the signs: a low half of
            // 0xFFFFFFFB gives x = -5.
            const int64_t offset = tesvik_water_move(m_captureHandle, 0, 0);
            const int32_t x = int32_t(offset & 0xFFFFFFFF), y = int32_t(offset >> 32);
            TesvikOverlay overlay;
            tesvik_get_overlay(m_captureHandle, &overlay);
            CWatermarkMoveDlg dialog(x, y, overlay.waterLiveWidth, overlay.waterLiveHeight,
                                     window());
            // The dialog gives an absolute position while the call takes a difference: from x =
            // 100 to a chosen 130, the move is 30.
            if (dialog.exec() == QDialog::Accepted)
                tesvik_water_move(m_captureHandle, dialog.x() - x, dialog.y() - y);
        }
        break;
    case LiveCmd::WatermarkRotate:
        if (m_captureHandle && tesvik_water_can(m_captureHandle)) {
            // Turning by 0 reads the current angle. The accepted angle is sent as the difference
            // from it: 30000 now and 90000 chosen turns by 60000 thousandths of a degree.
            const int32_t angle = tesvik_water_rotate(m_captureHandle, 0);
            CWatermarkRotateDlg dialog(angle, window());
            if (dialog.exec() == QDialog::Accepted)
                tesvik_water_rotate(m_captureHandle, dialog.milliDegrees() - angle);
        }
        break;
    case LiveCmd::WatermarkMoveZero:
        if (m_captureHandle) {
            // The move is relative: the current offset back to (0, 0).
            const int64_t offset = tesvik_water_move(m_captureHandle, 0, 0);
            // With an offset of (30, -12) this moves by (-30, 12).
            tesvik_water_move(m_captureHandle, -int32_t(offset & 0xFFFFFFFF),
                              -int32_t(offset >> 32));
        }
        break;
    case LiveCmd::WatermarkRotateZero:
        if (m_captureHandle)
            tesvik_water_rotate(m_captureHandle, -tesvik_water_rotate(m_captureHandle, 0));
        break;
    // Both pages lead to the same posted message, so the pane opens after this handler has
    // returned. Without a camera interface nothing happens.
    case LiveCmd::DriverPage0:
    case LiveCmd::DriverPage1:
        // Cameras with a camera object are set up in the camera pane.
        if (m_captureHandle && m_cameraInterface)
            PostMessage(TheViewServices().mainFrame, LiveMsgs::ShowCameraPane, 407, 0);
        break;
    case LiveCmd::SourceFolder:
        OpenSourceFolder();
        break;
    default:
        break;
    }
    return true;
}

// The answer has three states: no value means the id is not handled here, while true and false
// enable or disable a command that is.
std::optional<bool> CScopeFrame::OnUpdateLiveCommand(uint32_t id) const
{
    if ((m_kind != ViewLive && m_kind != ViewPlayback) || !IsLiveCommand(id))
        return std::nullopt;
    const bool running = m_captureHandle && (tesvik_fpreviewing(m_captureHandle) ||
                                             tesvik_fcapturing(m_captureHandle));
    // A file that played to its end plays again from its start.
    const bool fileAtEnd =
        m_captureHandle && m_source.kind == 4 && tesvik_get_state(m_captureHandle) == 3; // stopped
    switch (id) {
    case LiveCmd::Record:
        // A broadcast has the source: a recording would not start (the Record button is grey
        // then too).
        return m_captureHandle &&
               (tesvik_fcapturing(m_captureHandle) ||
                (CanRecord() && !tesvik_fbroadcasting(m_captureHandle)));
    // An active batch keeps the command enabled whatever the other conditions say, so that the
    // toggle can still stop it. Time-lapse below follows the same pattern.
    case LiveCmd::BatchRecord:
        return m_batchActive ||
               (CanRecord() && m_source.kind == 1 && !tesvik_fbroadcasting(m_captureHandle));
    case LiveCmd::TimeLapse:
        return m_timeLapseRunning || (m_captureHandle && m_kind == ViewLive && !m_stillPending &&
                                      !m_batchActive && tesvik_fpreviewing(m_captureHandle));
    // In astronomy mode a live window can freeze only while it is capturing; plain preview is not
    // enough. Playback windows keep the general rule.
    case LiveCmd::Freeze:
        if (TheViewServices().astronomy && m_kind != ViewPlayback)
            return m_captureHandle && tesvik_fcapturing(m_captureHandle);
        return running || fileAtEnd;
    case LiveCmd::PlayPause:
        return m_kind == ViewPlayback && (running || fileAtEnd);
    case LiveCmd::WatermarkMove:
        return m_captureHandle && tesvik_water_can(m_captureHandle);
    case LiveCmd::WatermarkMoveZero:
        // Comparing the packed value with 0 tests both axes at once: an offset of (0, 5) is 5
        // shifted left by 32 bits, so it is not zero.
        return m_captureHandle && tesvik_water_can(m_captureHandle) &&
               tesvik_water_move(m_captureHandle, 0, 0) != 0;
    case LiveCmd::WatermarkRotate:
        return m_captureHandle && tesvik_water_can(m_captureHandle);
    case LiveCmd::WatermarkRotateZero:
        return m_captureHandle && tesvik_water_can(m_captureHandle) &&
               tesvik_water_rotate(m_captureHandle, 0) != 0;
    case LiveCmd::DriverPage0:
    case LiveCmd::DriverPage1:
        // Only cameras with a camera object have settings to show (in the camera pane).
        return false;
    case LiveCmd::SourceFolder:
        return true;
    // An open dialog keeps the command enabled even if the port is no longer found, so that it can
    // be closed.
    case LiveCmd::St4:
        return m_st4 != nullptr || HasSt4Port();
    default:
        return std::nullopt;
    }
}

// The first matching case wins: a running time-lapse, then an astronomy batch, then the file being
// captured, and last the kind of source. Kinds 1 and 3 have no folder, so they start another
// command and return.
void CScopeFrame::OpenSourceFolder()
{
    const LiveServices& services = TheLiveServices();
    QString folder;
    // For an AVI the path is the file itself, so its parent is opened. Otherwise the path is the
    // base folder, and the dated subfolder is worked out from today's date and the profile
    // setting.
    if (m_timeLapseRunning && !m_timeLapse.path.isEmpty()) {
        folder = m_timeLapse.avi
                     ? ParentFolderPath(m_timeLapse.path)
                     : AppendSimpleDateSubfolder(
                           m_timeLapse.path,
                           ViewProfileInt(QStringLiteral("Auto"), QStringLiteral("Subdir"), 0),
                           QDate::currentDate());
    } else if (TheViewServices().astronomy && m_batchActive && services.recordFolder) {
        folder = services.recordFolder();
    } else if (m_captureHandle && tesvik_fcapturing(m_captureHandle)) {
        char16_t path[4096] = {};
        // If the path cannot be read, the folder stays empty and nothing is opened below.
        if (tesvik_filepath(m_captureHandle, path, int32_t(std::size(path))))
            folder = ParentFolderPath(QString::fromUtf16(path));
    } else if (m_source.kind == 1) {
        if (TheViewServices().postCommand)
            TheViewServices().postCommand(LiveCmd::Diagnose);
        return;
    } else if (m_source.kind == 3) {
        OnLiveCommand(LiveCmd::DriverPage0);
        return;
    } else if (m_source.kind == 4) {
        folder = ParentFolderPath(m_source.address);
    }
    if (!folder.isEmpty() && services.openFolder)
        services.openFolder(folder);
}

bool CScopeFrame::HasSt4Port() const
{
    // SDK cameras whose model flags carry the guide port bit, or whose guide port answers its
    // state (asked once per camera: models without the bit may still have the port).
    if (m_source.kind != 1 || !m_cameraInterface || !m_source.model)
        return false;
    uint64_t flags = 0;
    // The flags are copied out of the model record at byte offset 8, which avoids an unaligned or
    // wrongly typed read. The offset must match the layout of the record.
    std::memcpy(&flags, reinterpret_cast<const uint8_t*>(m_source.model) + 8, sizeof flags);
    if (flags & 0x200)
        return true;
    // The interface is remembered before the call, so a negative answer is kept too and the camera
    // is not asked again at each state update. Another interface pointer triggers a new query.
    if (m_st4Probed != m_cameraInterface) {
        m_st4Probed = m_cameraInterface;
        m_st4Answers = SdkSt4Calls::State(m_cameraInterface) >= 0;
    }
    return m_st4Answers;
}

void CScopeFrame::ToggleSt4Dialog()
{
    if (m_st4) {
        // While the dialog has a message up, the toggle leaves it open.
        if (!m_st4MessageShown)
            m_st4->close(); // deletes itself
        return;
    }
    if (!HasSt4Port())
        return;
    St4DlgOwner owner;
    // The dialog asks for the camera through this callback, so it gets the frame's current
    // interface rather than one captured when it opened.
    owner.camera = [this] { return m_cameraInterface; };
    owner.setMessageFlag = [this](bool on) { m_st4MessageShown = on; };
    m_st4 = new CSt4Dlg(std::move(owner), this);
    // Set before show(), because changing window flags hides a widget that is already visible.
    m_st4->setWindowFlag(Qt::Tool);
    m_st4->show();
}
