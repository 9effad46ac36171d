// CScopeFrame: recording the live source, batch recording and whether a recording may start.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/MessageWindow.h"
#include "video/BatchRecordSettings.h"
#include "video/LiveServices.h"
#include "view/ViewServices.h"
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeView.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <iterator>

namespace {

// Why a recording stopped and what its file keeps.
QString RecordingFailureText(TesvikHandle handle, int64_t failure)
{
    char16_t path[4096] = {};
    const bool named = tesvik_filepath(handle, path, int32_t(std::size(path))) != 0;
    return RecordingStoppedText(int(failure), named ? QString::fromStdU16String(path) : QString(),
                                tesvik_record_stats(handle).written);
}

} // namespace

namespace {

// The system's reason with the place it concerns: the file's folder when that could not be made
// or written in (a read-only home gives "No such file" for the file, "Permission denied" for
// the folder above it that stopped it), else the file.
QString RecordingFailureReason(int failure, const QString& path)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(failure));
    if (path.isEmpty())
        return reason;
    const QString folder = ParentFolderPath(path);
    if (const QString missing = MissingFolderProblem(folder); !missing.isEmpty())
        return QStringLiteral("%1: %2").arg(ShownFileName(QDir::toNativeSeparators(folder)),
                                            missing);
    if (failure == EACCES || failure == EROFS || failure == ENOENT)
        return QStringLiteral("%1: %2").arg(ShownFileName(QDir::toNativeSeparators(folder)),
                                            reason);
    return QStringLiteral("%1: %2").arg(ShownFileName(QDir::toNativeSeparators(path)), reason);
}

} // namespace

QString RecordingStoppedText(int failure, const QString& path, uint32_t frames)
{
    const bool full = failure == ENOSPC || failure == EDQUOT;
    QString text = full ? i18n_string(QStringLiteral("ids_recorddiskfull"))
                   : failure == TesvikRecordShapeChanged
                       ? i18n_string(QStringLiteral("ids_recordshape"))
                       : i18n_string(QStringLiteral("ids_recordfailed"))
                             .arg(failure > 0 ? RecordingFailureReason(failure, path)
                                              : i18n_string(QStringLiteral("ids_errgeneric")));
    // Which disk is full: the folder the recording went to, with the system's words.
    if (full && !path.isEmpty())
        text += QStringLiteral("\n%1: %2")
                    .arg(ShownFileName(QDir::toNativeSeparators(ParentFolderPath(path))),
                         QString::fromLocal8Bit(std::strerror(failure)));
    if (frames > 0 && !path.isEmpty())
        text += QStringLiteral("\n") +
                i18n_string(QStringLiteral("ids_recordkept")).arg(path).arg(frames);
    else
        text += QStringLiteral("\n") + i18n_string(QStringLiteral("ids_recordnothing"));
    return text;
}

void CScopeFrame::SetCameraStateFlag(uint32_t bit, bool on)
{
    if (TheLiveServices().setCameraStateFlags)
        TheLiveServices().setCameraStateFlags(bit, on);
}

bool CScopeFrame::LiveWindowFree() const
{
    return m_captureHandle && m_kind == ViewLive && tesvik_fpreviewing(m_captureHandle) &&
           !m_stillPending && !m_timeLapseRunning && !tesvik_fbroadcasting(m_captureHandle);
}

bool CScopeFrame::CanRecord() const
{
    return m_kind == ViewLive && !m_stillPending && !m_batchActive && !m_timeLapseRunning &&
           m_captureHandle && tesvik_fpreviewing(m_captureHandle) &&
           tesvik_fsource(m_captureHandle) && !tesvik_fcapturing(m_captureHandle) &&
           (m_source.kind == 1 || m_source.kind == 3);
}

void CScopeFrame::FollowRecordingState()
{
    const bool recording = m_captureHandle && tesvik_fcapturing(m_captureHandle);
    if (recording)
        m_recordingOpen = true;
    SetCameraStateFlag(CameraStateBit::Recording, recording);
}

bool CScopeFrame::StartAstroRecording(bool allowRename)
{
    m_freeSpaceMiB = -1;
    m_freeSpaceCalls = 0;
    if (!TheLiveServices().makeRecordFileName)
        return false;
    const std::optional<RecordFileChoice> file = TheLiveServices().makeRecordFileName(allowRename);
    if (!file)
        return false;
    const std::u16string path = file->path.toStdU16String();
    const bool started =
        tesvik_start_capture_astro(m_captureHandle, path.c_str(), file->seconds, file->frames) >= 0;
    if (started && m_batchActive)
        m_batchRecordingOpen = true;
    return started;
}

void CScopeFrame::ToggleVideoRecording(bool forceQuick)
{
    if (!m_captureHandle)
        return;
    if (tesvik_fcapturing(m_captureHandle)) {
        tesvik_stop_capture(m_captureHandle);
    } else if (LiveWindowFree()) {
        if (TheViewServices().astronomy) {
            StartAstroRecording(true);
        } else {
            m_freeSpaceMiB = -1;
            m_freeSpaceCalls = 0;
            const bool quick =
                ViewProfileInt(QStringLiteral("Record"), QStringLiteral("QuickRecord"), 0) != 0 ||
                forceQuick;
            const int32_t before =
                ViewProfileInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"), 0) != 0;
            int32_t showRename = before;
            if (tesvik_start_capture_micro(m_captureHandle, quick ? 1 : 0, &showRename) >= 0 &&
                showRename != before)
                ViewWriteProfileInt(QStringLiteral("Record"), QStringLiteral("ShowRenameDlg"),
                                    showRename);
        }
    }
    FollowRecordingState();
    BatchStep();
}

void CScopeFrame::BatchStep()
{
    if (!m_batchActive || (m_captureHandle && tesvik_fcapturing(m_captureHandle)))
        return;
    // A recording of the batch ends once: a stop by command is followed by the library's
    // state message for the same recording, which must not count it again.
    if (!m_batchRecordingOpen)
        return;
    m_batchRecordingOpen = false;
    ++m_batchDone;
    if (m_batchDone < m_batchNumber) {
        m_batchEndTick = SteadyTickMs();
        m_window->SetTimer(LiveTimer::NextBatchRecording, uint32_t(m_batchInterval) * 1000u);
    } else {
        m_batchActive = false;
        m_batchInterval = 0;
        m_batchEndTick = 0;
        m_batchNumber = 0;
    }
}

void CScopeFrame::ToggleBatchRecord()
{
    if (m_batchActive) {
        m_batchActive = false;
        m_window->KillTimer(LiveTimer::NextBatchRecording);
        if (m_captureHandle && tesvik_fcapturing(m_captureHandle)) {
            tesvik_stop_capture(m_captureHandle);
            FollowRecordingState();
        }
        return;
    }
    if (!LiveWindowFree() || m_source.kind != 1)
        return;
    m_batchActive = true;
    m_batchRecordingOpen = false;
    m_batchDone = 0;
    m_batchEndTick = 0;
    const BatchRecordSettings settings = ReadBatchRecordSettings(
        uint32_t(ViewProfileInt(QStringLiteral("BatchRecord"), QStringLiteral("Number"), 10)),
        uint32_t(ViewProfileInt(QStringLiteral("BatchRecord"), QStringLiteral("Inteval"), 10)));
    m_batchNumber = settings.number;
    m_batchInterval = settings.interval;
    // The first recording starts at once.
    StartAstroRecording(false);
    FollowRecordingState();
}

void CScopeFrame::OnRecordingStateChanged(int32_t state, int64_t failure)
{
    const bool ended = state == 1 && m_captureHandle && !tesvik_fcapturing(m_captureHandle);
    const bool recordingEnded = ended && m_recordingOpen;
    if (ended)
        m_recordingOpen = false;
    // A recording that ended by itself (a limit, a full disk) gives the camera back the capture
    // format the program chose; the call completes nothing twice.
    if (ended)
        tesvik_stop_capture(m_captureHandle);
    FollowRecordingState();
    if (ended && failure != 0) {
        // Further recordings of a batch would fail the same way.
        if (m_batchActive) {
            m_batchActive = false;
            m_window->KillTimer(LiveTimer::NextBatchRecording);
        }
        ViewMessageBox(RecordingFailureText(m_captureHandle, failure), MsgBox::IconExclamation,
                       this);
        return;
    }
    // A recording that ended without a single frame (a triggered camera that got no trigger, a
    // camera that stopped delivering) leaves no file: the user is told rather than left to look
    // for one.
    if (recordingEnded && tesvik_record_stats(m_captureHandle).written == 0)
        ViewMessageBox(i18n_string(QStringLiteral("ids_recordnothing")),
                       MsgBox::IconInformation, this);
    if (m_batchActive && ended)
        BatchStep();
}

void CScopeFrame::OnBatchTimer()
{
    m_window->KillTimer(LiveTimer::NextBatchRecording);
    // A busy window leaves the batch waiting; giving the command again ends it.
    if (!m_batchActive || m_batchDone >= m_batchNumber || !LiveWindowFree() ||
        tesvik_fcapturing(m_captureHandle) || m_source.kind != 1)
        return;
    StartAstroRecording(false);
    FollowRecordingState();
}
