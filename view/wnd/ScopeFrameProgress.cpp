// CScopeFrame: the countdown of long exposures and trigger delays in status pane 31263.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "video/ExposureProgress.h"
#include "video/LiveServices.h"
#include "view/ViewServices.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace {

constexpr uint32_t ProgressPane = 31263;
constexpr uint32_t ShownFromTenths = 30; // three seconds

// Milliseconds since the first call, from a timer that does not follow changes of the wall clock.
// Only differences between two results mean anything.
int64_t NowMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// A negative percent empties the progress display by passing a range of 0 with the value 0;
// otherwise the range is 100.
void SetPane(const QString& text, int32_t percent)
{
    const ViewServices& s = TheViewServices();
    if (s.setStatusProgress)
        s.setStatusProgress(ProgressPane, percent < 0 ? 0 : 100, std::max(0, percent));
    if (s.setStatusText)
        s.setStatusText(ProgressPane, text);
}

} // namespace

// The length is in tenths of a second. Mode 3 is labelled as a delay and other modes as an
// exposure; only mode 1 can span several frames.
void CScopeFrame::StartExposureProgress(uint32_t length, int32_t mode)
{
    m_progressMode = mode;
    if (m_source.kind == 1 && m_captureHandle) {
        m_progressFrames = 1;
        if (mode == 1 && TheLiveServices().cameraFieldCount)
            m_progressFrames = std::max(1, TheLiveServices().cameraFieldCount(m_cameraInterface));
        m_progressLength = length;
        m_progressStart = NowMs();
    } else {
        // With zeros the product below is 0, so a source without an exposure to count takes the
        // branch that stops the timer and clears the pane.
        m_progressFrames = 0;
        m_progressLength = 0;
        m_progressStart = 0;
    }
    // The whole sequence decides, not one frame: 10 tenths over 4 frames gives 40 and is shown,
    // over 2 frames gives 20 and is not. The 64-bit product cannot wrap round to a small number.
    if (uint64_t(m_progressLength) * uint64_t(m_progressFrames) >= ShownFromTenths) {
        if (!m_progressTimer) {
            m_progressTimer = new QTimer(this);
            connect(m_progressTimer, &QTimer::timeout, this, [this] { UpdateExposureProgress(); });
        }
        // Stands in for the status bar's idle update: the countdown keeps moving.
        m_progressTimer->start(100);
        // Draws the first state now instead of after the first 100 ms.
        UpdateExposureProgress();
    } else {
        if (m_progressTimer)
            m_progressTimer->stop();
        SetPane(QString(), -1);
    }
}

// In mode 1 each arriving frame restarts the clock, so the elapsed time always belongs to the
// frame now being exposed.
void CScopeFrame::OnProgressFrame()
{
    if (m_progressMode != 1)
        return;
    m_progressStart = NowMs();
    UpdateExposureProgress();
}

void CScopeFrame::UpdateExposureProgress()
{
    // OnProgressFrame calls this for short exposures too, and they must leave the pane alone.
    if (uint64_t(m_progressLength) * uint64_t(m_progressFrames) < ShownFromTenths)
        return;
    // Elapsed tenths, held at the full length when a frame is late: with a length of 50, 3200 ms
    // gives 32 and 7300 ms gives 50.
    const auto elapsed =
        uint32_t(std::min<int64_t>(m_progressLength, (NowMs() - m_progressStart) / 100));
    const QString time = ExposureProgressText(elapsed, m_progressLength, m_progressFrames,
                                              i18n_string(QStringLiteral("ids_mul")));
    const int32_t percent = ExposureProgressPercent(elapsed, m_progressLength, m_progressFrames);
    const QString label = i18n_string(m_progressMode == 3 ? QStringLiteral("ids_delay")
                                                          : QStringLiteral("ids_exposure"));
    SetPane(QStringLiteral("%1: %2%; %3").arg(label).arg(percent).arg(time), percent);
}
