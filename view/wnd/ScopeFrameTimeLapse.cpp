// CScopeFrame: time-lapse series of the live window: stills for the save queue or frames of
// one AVI file, one every interval or one for every delivered frame.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/FileByName.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "video/CaptureStatusText.h"
#include "video/LiveServices.h"
#include "video/LiveVideoGeometry.h"
#include "view/ViewServices.h"
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeView.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

} // namespace

void CScopeFrame::StopTimeLapse()
{
    if (m_timeLapse.avi && TheLiveServices().queueAviFrame)
        TheLiveServices().queueAviFrame(nullptr);
    m_window->KillTimer(LiveTimer::TimeLapse);
    m_timeLapseRunning = false;
    if (m_captureHandle)
        tesvik_control_framerate(m_captureHandle, 0);
    SetCameraStateFlag(CameraStateBit::TimeLapse, false);
}

void CScopeFrame::OnTimeLapseAviClosed(int failure, uint32_t written)
{
    const bool wasRunning = m_timeLapseRunning;
    m_window->KillTimer(LiveTimer::TimeLapse);
    m_timeLapseRunning = false;
    if (m_captureHandle)
        tesvik_control_framerate(m_captureHandle, 0);
    SetCameraStateFlag(CameraStateBit::TimeLapse, false);
    if (failure == 0)
        return;
    // A file that took no frame at all is no video: it does not stay behind.
    if (written == 0 && !m_timeLapse.path.isEmpty())
        RemoveFileByName(m_timeLapse.path);
    // The file took no more frames: the count shown is the file's, and the user learns why the
    // series stopped and what the file keeps.
    if (wasRunning) {
        CaptureStatusLabels labels;
        labels.autoCapture = i18n_string(QStringLiteral("ids_autocapture"));
        SetQuickSaveStatus(FormatTimeLapseStatus(written, m_timeLapse.count, labels));
        UpdateCaptureStatus();
    }
    ViewMessageBox(RecordingStoppedText(failure, m_timeLapse.path, written),
                   MsgBox::IconExclamation, this);
}

void CScopeFrame::ToggleTimeLapse()
{
    if (m_timeLapseRunning) {
        StopTimeLapse();
        return;
    }
    const LiveServices& services = TheLiveServices();
    // The previous series' AVI must be closed before a new series starts.
    if (m_stillPending || m_batchActive || !m_captureHandle ||
        (services.aviOpen && services.aviOpen()))
        return;
    if (TheViewServices().astronomy) {
        if (!services.autoastroSettings)
            return;
        const AutoastroRun astro = services.autoastroSettings();
        m_timeLapse.avi = false;
        m_timeLapse.captureAll = astro.captureAll;
        m_timeLapse.intervalSeconds = std::clamp(astro.intervalSeconds, 1, 86400);
        m_timeLapse.limit = astro.limit;
        m_timeLapse.count = astro.limit ? std::clamp(astro.count, 1, 99999) : TimeLapseOpenCount;
    } else {
        if (!services.timeLapseWizard || !services.timeLapseWizard(m_timeLapse))
            return;
        if (m_timeLapse.avi) {
            const LiveVideoGeometry& g = TheLiveGeometry();
            const std::u16string path = m_timeLapse.path.toStdU16String();
            TesvikAvi avi =
                tesvik_avi_open(path.c_str(), GetLiveImageWidth(g), GetLiveImageHeight(g),
                                m_timeLapse.mjpg ? m_timeLapse.quality : -1, m_timeLapse.frameRate);
            // A series whose file cannot be made does not start, and says so.
            if (!avi) {
                PostMessage(handle(), LiveMsgs::TimeLapse, 1, 0);
                return;
            }
            if (services.setAviHandle)
                services.setAviHandle(avi);
        }
        if (!m_timeLapse.limit)
            m_timeLapse.count = TimeLapseOpenCount;
    }
    m_timeLapseRemaining = m_timeLapse.count;
    ++m_timeLapseRun;
    if (m_timeLapse.captureAll)
        tesvik_control_framerate(m_captureHandle, 1);
    else
        m_window->SetTimer(LiveTimer::TimeLapse, uint32_t(m_timeLapse.intervalSeconds) * 1000u);
    m_timeLapseRunning = true;
    SetCameraStateFlag(CameraStateBit::TimeLapse, true);
}

void CScopeFrame::OnSeriesSaveFailed(uint32_t run, const QString& path, const QString& reason,
                                     uint32_t saved)
{
    if (run != m_timeLapseRun)
        return;
    if (m_timeLapseRunning)
        StopTimeLapse();
    ShowSeriesSaveFailed(path, reason, saved);
}

void CScopeFrame::ShowSeriesSaveFailed(const QString& path, const QString& reason, uint32_t saved)
{
    const bool full = reason == QString::fromLocal8Bit(std::strerror(ENOSPC)) ||
                      reason == QString::fromLocal8Bit(std::strerror(EDQUOT));
    QString text = full ? i18n_string(QStringLiteral("ids_seriesdiskfull"))
                        : i18n_string(QStringLiteral("ids_seriesfailed"))
                              .arg(reason.isEmpty() ? i18n_string(QStringLiteral("ids_errgeneric"))
                                                    : reason);
    text += QStringLiteral("\n") +
            i18n_string(QStringLiteral("ids_serieskept")).arg(saved).arg(QFileInfo(path).path());
    ViewMessageBox(text, MsgBox::IconExclamation, this);
}

void CScopeFrame::OnFrameDelivered()
{
    // Every frame the camera delivered counts, also those the view had no time to show.
    while (m_timeLapseRunning && m_timeLapse.captureAll && m_captureHandle &&
           tesvik_series_next(m_captureHandle))
        TimeLapseTick();
}

void CScopeFrame::TimeLapseTick()
{
    const LiveServices& services = TheLiveServices();
    if (!m_timeLapseRunning || m_stillPending ||
        (services.canQueueCapture && !services.canQueueCapture()))
        return;
    if (--m_timeLapseRemaining < 0) {
        ToggleTimeLapse();
        return;
    }
    bool queued = false;
    if (m_timeLapse.avi) {
        if (tesvik_can_grab(m_captureHandle, LiveGrabFormatRgb24) && services.queueAviFrame)
            if (PackedDibPtr frame = GrabImage(false, LiveGrabFormatRgb24, nullptr, false)) {
                services.queueAviFrame(std::move(frame));
                queued = true;
            }
    } else {
        // Stills come in the format chosen on the camera pane; a source that cannot grab it
        // ends the series with a message.
        const int32_t format = services.captureFormatIndex ? int32_t(services.captureFormatIndex())
                                                           : LiveGrabFormatRgb24;
        if (tesvik_can_grab(m_captureHandle, format) && services.queueSeriesCapture) {
            CaptureMetadata metadata{};
            if (PackedDibPtr frame = GrabImage(false, format, &metadata, false)) {
                const uint32_t number =
                    m_timeLapse.seqEnable ? uint32_t(m_timeLapse.seqStart++) : 0;
                services.queueSeriesCapture(std::move(frame), metadata, format, number);
                queued = true;
            }
        }
    }
    if (m_timeLapseRemaining != 0 && queued)
        return;
    // Every-frame series stop through the message, after the frame that ended them.
    if (m_timeLapse.captureAll)
        PostMessage(handle(), LiveMsgs::TimeLapse, 0, 0);
    else
        ToggleTimeLapse();
    if (!queued)
        PostMessage(handle(), LiveMsgs::TimeLapse, 1, 0);
}

void CScopeFrame::OnTimeLapseMessage(uint64_t wParam)
{
    if (wParam != 0)
        ViewMessageBox(i18n_string(QStringLiteral("ids_videoautofail")), MsgBox::IconInformation,
                       this);
    else if (m_timeLapseRunning)
        ToggleTimeLapse();
}
