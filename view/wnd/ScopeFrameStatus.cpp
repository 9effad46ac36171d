// CScopeFrame: the live window's timers: capture status and frame rate panes, keeping the
// machine awake, the seek slider of a video file and the next recording of a batch; freezing
// the video.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "platform/tesvik/LiveOverlay.h"
#include "platform/tesvik/TesvikRecording.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/MessageWindow.h"
#include "video/CaptureStatusText.h"
#include "video/FrameRateStatus.h"
#include "video/LiveServices.h"
#include "video/LiveStatusTexts.h"
#include "video/LiveVideoGeometry.h"
#include "video/PlaybackSeek.h"
#include "video/TriggerState.h"
#include "view/ViewServices.h"
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeView.h"

#include <QDir>
#include <QFileInfo>
#include <QSlider>

#include <chrono>
#include <ctime>

namespace {

QString FrameStatusText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

// Milliseconds of a steady clock cut to 32 bits, which wrap after about 49.7 days. Use only
// unsigned differences, which stay right across one wrap: from 4294967290 to 5 is 11 ms.
uint32_t SteadyTickMs()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {

CaptureStatusLabels Labels()
{
    CaptureStatusLabels l;
    l.record = FrameStatusText("ids_record");
    l.batchRecord = FrameStatusText("ids_batchrecord");
    l.time = FrameStatusText("ids_time");
    l.frame = FrameStatusText("ids_frame");
    l.file = FrameStatusText("ids_file");
    l.free = FrameStatusText("ids_free");
    l.autoCapture = FrameStatusText("ids_autocapture");
    return l;
}

// Free space of the volume that holds path, in MiB (0 when it cannot be read).
double FreeMiB(const QString& path)
{
    const qint64 free = FreeBytesAt(path);
    // A failed read gives 0 and not a negative number, because UpdateCaptureStatus takes a
    // negative m_freeSpaceMiB as not read yet and would read it again on every tick.
    return free >= 0 ? double(free) / (1024.0 * 1024.0) : 0;
}

void SetPane(uint32_t pane, const QString& text)
{
    if (TheViewServices().setStatusText)
        TheViewServices().setStatusText(pane, text);
}

// Empty when the library has no path to give.
QString RecordingPath(TesvikHandle handle)
{
    char16_t path[4096] = {};
    if (!tesvik_filepath(handle, path, int32_t(std::size(path))))
        return {};
    return QString::fromUtf16(path);
}

} // namespace

// Starts the periodic work of a live window; the ticks come back through OnTimer. The seek
// slider's timer runs only for a video file, source kind 4.
void CScopeFrame::StartLiveTimers()
{
    m_window->SetTimer(LiveTimer::Status, 1000);
    m_window->SetTimer(LiveTimer::KeepAwake, 10000);
    if (m_source.kind == 4)
        m_window->SetTimer(LiveTimer::SeekSlider, 500);
    // The temperature pane only for cameras that report one.
    int16_t tenths = 0;
    if (m_source.kind == 1 && m_cameraInterface && TheLiveServices().cameraTemperature &&
        TheLiveServices().cameraTemperature(m_cameraInterface, tenths)) {
        m_window->SetTimer(LiveTimer::Temperature, 2000);
        // Fills the pane now, since the first tick is two seconds away.
        UpdateTemperatureStatus();
    }
}

void CScopeFrame::UpdateTemperatureStatus()
{
    int16_t tenths = 0;
    // A failed reading leaves the last temperature in the pane.
    if (!m_cameraInterface || !TheLiveServices().cameraTemperature ||
        !TheLiveServices().cameraTemperature(m_cameraInterface, tenths))
        return;
    // Celsius is the default when no service states a preference.
    const bool celsius = !TheLiveServices().celsius || TheLiveServices().celsius();
    SetPane(LivePane::Temperature,
            FormatTemperatureStatus(tenths, celsius, FrameStatusText("ids_ucelsius"),
                                    FrameStatusText("ids_ufahrenheit")));
}

// Also stops the time-lapse and batch timers, which other methods start, so no later tick begins a
// capture after the live window's work has ended.
void CScopeFrame::StopLiveTimers()
{
    for (uint32_t id : {LiveTimer::TimeLapse, LiveTimer::KeepAwake, LiveTimer::SeekSlider,
                        LiveTimer::Status, LiveTimer::Temperature, LiveTimer::NextBatchRecording})
        m_window->KillTimer(id);
    // The machine is released only if this window asked for it to be kept awake.
    if (m_awake && TheLiveServices().keepAwake)
        TheLiveServices().keepAwake(false);
    m_awake = false;
}

// Sends each timer tick to its method. Timers repeat until killed, so a one-time wait such as the
// next batch recording has to kill its own timer, as OnBatchTimer does.
void CScopeFrame::OnTimer(uint32_t id)
{
    switch (id) {
    case LiveTimer::TimeLapse:
        TimeLapseTick();
        break;
    case LiveTimer::KeepAwake:
        KeepAwake();
        break;
    case LiveTimer::SeekSlider:
        UpdateSeekSlider();
        // Refreshed with the slider, so the buttons also follow changes of state or speed that
        // came from elsewhere.
        UpdatePlaybackControls();
        break;
    case LiveTimer::Status:
        UpdateFrameRateStatus();
        UpdateGeometryStatus();
        UpdateCaptureStatus();
        UpdateMarkerStatus();
        break;
    case LiveTimer::Temperature:
        UpdateTemperatureStatus();
        break;
    case LiveTimer::NextBatchRecording:
        OnBatchTimer();
        break;
    case LiveTimer::StillWait:
        OnStillWaitOver();
        break;
    default:
        break;
    }
}

void CScopeFrame::UpdateSeekSlider()
{
    // The slider follows the file unless the user holds it.
    if (!m_slider || m_slider->isSliderDown() || !m_captureHandle)
        return;
    int64_t duration = 0;
    // Without a known length there is no scale to place the position on, and the slider stays as
    // it is.
    if (tesvik_get_seek(m_captureHandle, &duration, 0) < 0 || duration <= 0)
        return;
    // Setting the value would otherwise send the slider's change signals, as if the user had moved
    // it.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(SeekSliderPosition(tesvik_get_pos(m_captureHandle), duration));
    // The slider first appears once a length is known, and the layout then has to make room for
    // it. isHidden asks about the slider's own setting, so a hidden parent does not cause a new
    // layout on every tick.
    if (m_slider->isHidden()) {
        m_slider->show();
        RecalcLayout();
    }
}

// Keeps the machine awake while video runs or is recorded. The service is called only when the
// answer changes, with m_awake holding the last one.
void CScopeFrame::KeepAwake()
{
    const bool video = m_captureHandle &&
                       (tesvik_fpreviewing(m_captureHandle) || tesvik_fcapturing(m_captureHandle));
    if (video != m_awake && TheLiveServices().keepAwake)
        TheLiveServices().keepAwake(video);
    m_awake = video;
}

// Collects the library's counters, the trigger state and the sequencer's progress into one line of
// text. Without a source the count and rate stay empty.
void CScopeFrame::UpdateFrameRateStatus()
{
    char16_t count[64] = {}, rate[64] = {};
    FrameRateStatusInput in;
    if (m_captureHandle && tesvik_get_property(m_captureHandle, count, rate)) {
        in.count = QString::fromUtf16(count);
        in.rate = QString::fromUtf16(rate);
    }
    const TriggerState& trigger = TheTriggerState();
    in.triggerMode = trigger.mode;
    in.triggerSubMode = trigger.secondary;
    in.triggerMix =
        ViewProfileInt(QStringLiteral("Settings"), QStringLiteral("TriggerMix"), 0) != 0;
    in.sequencerMode = m_sequencerMode;
    in.framesReceived = m_framesReceived;
    // The frames the running Sequence asks for, else one for each step of the current plan.
    in.planTotal = m_sequenceTarget ? m_sequenceTarget : uint32_t(m_sequencerList.steps.size());
    const FrameRateStatusLabels labels{FrameStatusText("ids_framerate"),
                                       FrameStatusText("ids_frame"), FrameStatusText("ids_plan"),
                                       FrameStatusText("ids_seqopt")};
    // The text is kept in a member as well as being shown in the pane.
    m_frameRateText = FormatFrameRateStatus(in, labels);
    SetPane(LivePane::FrameRate, m_frameRateText);
}

void CScopeFrame::UpdateGeometryStatus()
{
    const LiveVideoGeometry& g = TheLiveGeometry();
    // The size is cleared when no source is open.
    SetPane(LivePane::LiveSize,
            m_captureHandle ? FormatLiveSizeStatus(GetLiveImageWidth(g), GetLiveImageHeight(g),
                                                   FrameStatusText("ids_mul"))
                            : QString());
    LiveCalibrationText c;
    if (TheLiveServices().activeCalibration)
        c.active = TheLiveServices().activeCalibration(c.name, c.resolution);
    if (TheLiveServices().lengthUnit) {
        const LiveLengthUnit unit = TheLiveServices().lengthUnit();
        // The ratio of a unit with index 0 is passed as 0, so only units with a higher index bring
        // a conversion.
        c.unitRatio = unit.index > 0 ? unit.ratio : 0;
        c.unitAbbreviation = unit.abbreviation;
    }
    SetPane(LivePane::Calibration,
            FormatCalibrationStatus(c, FrameStatusText("ids_pixel"), FrameStatusText("ids_na")));
}

// Only stores the text and its time. UpdateCaptureStatus shows it on a later status tick, for less
// than ten seconds after this call and only while no series, batch or recording claims the pane.
void CScopeFrame::SetQuickSaveStatus(const QString& text)
{
    m_quickSaveText = text;
    m_quickSaveTick = SteadyTickMs();
}

void CScopeFrame::ShowQuickSavePath(const QString& path)
{
    SetQuickSaveStatus(QStringLiteral("%1: %2").arg(FrameStatusText("ids_quicksave"), path));
}

// Chooses one text for the capture pane from the numbered cases below, tried in order of priority.
// The first that applies returns, so moving a case changes what hides what.
void CScopeFrame::UpdateCaptureStatus()
{
    const CaptureStatusLabels labels = Labels();
    const bool recording = m_captureHandle && tesvik_fcapturing(m_captureHandle);
    // 1: a time-lapse series.
    if (m_timeLapseRunning) {
        // Pictures taken so far: a series of 20 with 15 remaining has taken 5.
        const uint32_t taken = uint32_t(m_timeLapse.count - m_timeLapseRemaining);
        QString text = FormatTimeLapseStatus(taken, m_timeLapse.count, labels);
        if (m_timeLapse.avi) {
            // The file's size is given in MiB and the free space in GiB. If the file cannot be
            // examined, the series text stands alone.
            if (const std::optional<FileFacts> avi = FileFactsOf(m_timeLapse.path))
                text += FormatAviFileStatus(double(avi->size) / (1024.0 * 1024.0),
                                            FreeMiB(ParentFolderPath(m_timeLapse.path)) / 1024.0,
                                            labels, true);
        }
        SetPane(LivePane::CaptureStatus, text);
        return;
    }
    // The free space of the recording's folder is read every other second.
    const bool refresh = m_freeSpaceMiB < 0 || (m_freeSpaceCalls++ & 1) == 1;
    // 2: a batch recording, recording or waiting.
    if (TheViewServices().astronomy && m_batchActive) {
        if (refresh) {
            // Between two recordings there is no open file to take the folder from, so the
            // configured folder is used, or the current one when none is set.
            const QString folder =
                TheLiveServices().recordFolder ? TheLiveServices().recordFolder() : QString();
            m_freeSpaceMiB = FreeMiB(folder.isEmpty() ? CurrentFolderPath() : folder);
        }
        if (!recording) {
            // Whole seconds since BatchStep noted the end of the last recording: 12500 ms shows as
            // 12.
            const uint32_t waited = (SteadyTickMs() - m_batchEndTick) / 1000;
            SetPane(LivePane::CaptureStatus,
                    FormatBatchWaitStatus(m_batchDone, m_batchNumber, waited,
                                          uint32_t(m_batchInterval), m_freeSpaceMiB / 1024.0,
                                          labels));
            return;
        }
    }
    // 3: a recording.
    if (recording) {
        RecordingStatus s;
        const int64_t start = tesvik_get_capstarttime(m_captureHandle);
        const int64_t now = int64_t(std::time(nullptr));
        // Both times are wall-clock seconds, so a clock set back during the recording could give a
        // negative difference; it is held at 0.
        s.elapsed = uint32_t(std::max<int64_t>(0, now - start));
        s.timeLimit = tesvik_get_timelimit(m_captureHandle);
        s.frameLimit = tesvik_get_framelimit(m_captureHandle);
        s.frames = tesvik_get_framecount(m_captureHandle);
        uint64_t kib = tesvik_filesize(m_captureHandle);
        // The disk is asked on every other tick, and also while the library still reports a size
        // of 0.
        if (refresh || kib == 0) {
            const QString file = RecordingPath(m_captureHandle);
            // Outside astronomy mode the size found on disk replaces the library's figure; in
            // astronomy mode the library's figure stays.
            if (const std::optional<FileFacts> facts = FileFactsOf(file);
                !TheViewServices().astronomy && facts)
                kib = uint64_t(facts->size) / 1024;
            // In an astronomy batch the free space was already read above from the recording
            // folder.
            if (!(TheViewServices().astronomy && m_batchActive))
                m_freeSpaceMiB = FreeMiB(ParentFolderPath(file));
        }
        // The size is in KiB up to here: 5120 becomes 5.0 MiB.
        s.fileMiB = double(kib) / 1024.0;
        // A negative value, the mark for not read yet, is shown as 0.
        s.freeGiB = std::max(0.0, m_freeSpaceMiB) / 1024.0;
        if (TheViewServices().astronomy && m_batchActive) {
            // m_batchDone counts finished recordings, so the running one is the next: with 2 done,
            // this is number 3.
            s.batchIndex = m_batchDone + 1;
            s.batchNumber = m_batchNumber;
        }
        SetPane(LivePane::CaptureStatus, FormatRecordingStatus(s, labels));
        return;
    }
    // 4: the last series' AVI is still being written.
    if (m_timeLapse.avi && !m_timeLapse.path.isEmpty() && TheLiveServices().aviOpen &&
        TheLiveServices().aviOpen()) {
        // When the file cannot be examined the pane keeps its last text, because the return below
        // applies either way.
        if (const std::optional<FileFacts> avi = FileFactsOf(m_timeLapse.path))
            SetPane(LivePane::CaptureStatus,
                    FormatAviFileStatus(double(avi->size) / (1024.0 * 1024.0),
                                        FreeMiB(ParentFolderPath(m_timeLapse.path)) / 1024.0,
                                        labels, false));
        return;
    }
    // 5: a recent quick save, else the source's name.
    if (!m_quickSaveText.isEmpty() && SteadyTickMs() - m_quickSaveTick < 10000)
        SetPane(LivePane::CaptureStatus, m_quickSaveText);
    else
        SetPane(LivePane::CaptureStatus, m_sourceTitle);
}

// Shows the position and length for a video file, and the marker and water offsets for a live
// picture. In any other state the text stays empty and clears the pane.
void CScopeFrame::UpdateMarkerStatus()
{
    QString text;
    if (m_source.kind == 4 && m_captureHandle) {
        int64_t duration = 0;
        if (tesvik_get_seek(m_captureHandle, &duration, 0) >= 0 && duration > 0) {
            // Position and length in 100-ns units, shown as hours, minutes and seconds.
            const int64_t p = tesvik_get_pos(m_captureHandle) / 10000000;
            const int64_t d = duration / 10000000;
            // A position of 37250000000 units is 3725 seconds and shows as 1:02:05.
            text = QString::asprintf("%d:%02d:%02d/%d:%02d:%02d", int(p / 3600), int(p / 60 % 60),
                                     int(p % 60), int(d / 3600), int(d / 60 % 60), int(d % 60));
        }
    } else if (m_captureHandle &&
               (tesvik_fpreviewing(m_captureHandle) || tesvik_fcapturing(m_captureHandle))) {
        // Offsets come back as x in the low and y in the high 32 bits.
        const int64_t marker = tesvik_markergeo_move(m_captureHandle, 0, 0);
        // A move by 0 and a turn by 0 change nothing and serve to read the current values.
        const int64_t water = tesvik_water_move(m_captureHandle, 0, 0);
        const int32_t angle = tesvik_water_rotate(m_captureHandle, 0);
        // Each half is cut to a signed 32-bit number, so negative offsets survive:
        // 0x00000002FFFFFFFB gives x -5 and y 2.
        text = FormatOverlayOffsetsStatus(FrameStatusText("ids_videomarker"),
                                          int32_t(marker & 0xFFFFFFFF), int32_t(marker >> 32),
                                          int32_t(water & 0xFFFFFFFF), int32_t(water >> 32), angle);
    }
    SetPane(LivePane::Offsets, text);
}

// Switches between running, state 1, and paused, state 2. A video file can also be started again
// from state 3; a live source in that state is left alone.
void CScopeFrame::OnFreeze()
{
    if (!m_captureHandle)
        return;
    const int32_t state = tesvik_get_state(m_captureHandle);
    if (state == 1) {
        // The command buttons are refreshed only when the library accepted the pause.
        if (tesvik_put_state(m_captureHandle, 2) >= 0 && TheViewServices().updateCommandUi)
            TheViewServices().updateCommandUi();
    } else if (state == 2 || (m_source.kind == 4 && state == 3)) {
        tesvik_put_state(m_captureHandle, 1);
    }
}
