// CScopeFrame: the controls of a playing video: the seek slider, the playback toolbar (speed,
// play and pause, single step) and freezing the live picture.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "video/PlaybackSeek.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/ScopeView.h"

#include <QAction>
#include <QSlider>
#include <QStyle>
#include <QToolBar>

namespace {

constexpr uint32_t SeekTimer = 63;
constexpr uint32_t SeekTimerMs = 500;
constexpr int32_t StateRunning = 1;
constexpr int32_t StatePaused = 2;
constexpr int32_t StateStopped = 3;

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

std::optional<SeekAction> SeekActionOf(int action)
{
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return SeekAction::LineRight;
    case QAbstractSlider::SliderSingleStepSub:
        return SeekAction::LineLeft;
    case QAbstractSlider::SliderPageStepAdd:
        return SeekAction::PageRight;
    case QAbstractSlider::SliderPageStepSub:
        return SeekAction::PageLeft;
    case QAbstractSlider::SliderToMinimum:
        return SeekAction::LeftEnd;
    case QAbstractSlider::SliderToMaximum:
        return SeekAction::RightEnd;
    case QAbstractSlider::SliderMove:
        return SeekAction::Track;
    default:
        return std::nullopt;
    }
}

} // namespace

void CScopeFrame::CreatePlaybackControls()
{
    m_playbar = new QToolBar(this);
    m_playbar->setObjectName(QStringLiteral("PlaybackToolbar"));
    m_playbar->setIconSize(QSize(16, 16));
    const auto add = [this](uint32_t id, QStyle::StandardPixmap icon, const char* key) {
        QAction* a = m_playbar->addAction(style()->standardIcon(icon), Tr(key));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] {
            OnCommand(id);
            UpdatePlaybackControls();
        });
        return a;
    };
    add(ViewCmd::PlaySlower, QStyle::SP_MediaSeekBackward, "ids_playslower");
    m_playPause = add(ViewCmd::PlayPause, QStyle::SP_MediaPause, "ids_pause");
    add(ViewCmd::PlayFaster, QStyle::SP_MediaSeekForward, "ids_playfaster");
    add(ViewCmd::PlayNormal, QStyle::SP_MediaPlay, "ids_playnormal");
    add(ViewCmd::PlayStep, QStyle::SP_MediaSkipForward, "ids_playstep");
    m_playbar->hide();

    connect(m_slider, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (const std::optional<SeekAction> seek = SeekActionOf(action))
            OnSeekAction(*seek, m_slider->value());
    });
    connect(m_slider, &QAbstractSlider::sliderReleased, this, [this] {
        m_seekDragging = false;
        OnSeekAction(SeekAction::Thumb, m_slider->sliderPosition());
    });
    m_window->onTimer([this](uint32_t id) {
        if (id == SeekTimer && !m_seekDragging)
            UpdateSeekSlider();
        if (id == SeekTimer)
            UpdatePlaybackControls();
    });
}

void CScopeFrame::ShowPlaybackControls()
{
    if (!m_slider || m_kind != ViewPlayback)
        return;
    m_slider->show();
    if (m_playbar)
        m_playbar->show();
    m_window->SetTimer(SeekTimer, SeekTimerMs);
    UpdatePlaybackControls();
}

void CScopeFrame::OnSeekAction(SeekAction action, int32_t thumb)
{
    if (m_kind != ViewPlayback || m_source.kind != 4 || !m_captureHandle)
        return;
    if (action == SeekAction::Track) {
        m_seekDragging = true;
        return;
    }
    // Qt moves the slider after this handler; the position asked for wins.
    const int32_t current = m_seekPosition;
    const std::optional<int32_t> target = SeekSliderTarget(action, current, thumb);
    if (!target) {
        m_slider->setSliderPosition(current);
        return;
    }
    m_seekPosition = *target;
    m_slider->setSliderPosition(*target);
    int64_t duration = 0;
    if (tesvik_get_seek(m_captureHandle, &duration, 0) == 0 && duration != 0)
        tesvik_put_pos(m_captureHandle, SeekFilePosition(*target, duration));
}

void CScopeFrame::UpdateSeekSlider()
{
    if (!m_slider || !m_captureHandle)
        return;
    int64_t duration = 0;
    if (tesvik_get_seek(m_captureHandle, &duration, 0) != 0 || duration == 0)
        return;
    m_seekPosition = SeekSliderPosition(tesvik_get_pos(m_captureHandle), duration);
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(m_seekPosition);
}

void CScopeFrame::OnSourceStateChanged()
{
    if (!m_seekDragging)
        UpdateSeekSlider();
    UpdatePlaybackControls();
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

bool CScopeFrame::CanFreeze() const
{
    if (!m_captureHandle)
        return false;
    const int32_t state = tesvik_get_state(m_captureHandle);
    // A file that reached its end plays again from its start.
    return state == StateRunning || state == StatePaused ||
           (m_source.kind == 4 && state == StateStopped);
}

void CScopeFrame::OnFreeze()
{
    if (!m_captureHandle)
        return;
    const int32_t state = tesvik_get_state(m_captureHandle);
    if (state == StateRunning) {
        tesvik_put_state(m_captureHandle, StatePaused);
        if (TheViewServices().updateCommandUi)
            TheViewServices().updateCommandUi();
    } else if (state == StatePaused || (m_source.kind == 4 && state == StateStopped)) {
        tesvik_put_state(m_captureHandle, StateRunning);
    }
    UpdatePlaybackControls();
}

void CScopeFrame::UpdatePlaybackControls()
{
    if (!m_playPause || !m_captureHandle)
        return;
    // The button shows what it will do: play while the picture stands, pause while it runs.
    const bool running = tesvik_get_state(m_captureHandle) == StateRunning;
    m_playPause->setIcon(
        style()->standardIcon(running ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playPause->setText(running ? Tr("ids_pause") : Tr("ids_play"));
    int32_t step = 0;
    tesvik_get_speed(m_captureHandle, &step);
    for (QAction* a : m_playbar->actions()) {
        const uint32_t id = a->data().toUInt();
        const std::optional<bool> enabled = OnPlaybackUpdate(id);
        a->setEnabled(enabled.value_or(false));
    }
}

std::optional<bool> CScopeFrame::OnPlaybackUpdate(uint32_t id) const
{
    if (m_kind != ViewLive && m_kind != ViewPlayback)
        return std::nullopt;
    if (id == ViewCmd::Freeze)
        return CanFreeze();
    if (m_kind != ViewPlayback)
        return std::nullopt;
    int32_t step = 0;
    const bool playing = m_captureHandle && tesvik_get_speed(m_captureHandle, &step) == 0;
    switch (id) {
    case ViewCmd::PlayPause:
        return CanFreeze();
    case ViewCmd::PlaySlower:
        return playing && step >= -3;
    case ViewCmd::PlayFaster:
        return playing && step < 4;
    case ViewCmd::PlayNormal:
        return playing;
    case ViewCmd::PlayStep:
        return playing && tesvik_get_state(m_captureHandle) != StateRunning;
    default:
        return std::nullopt;
    }
}

bool CScopeFrame::OnPlaybackCommand(uint32_t id)
{
    const std::optional<bool> enabled = OnPlaybackUpdate(id);
    if (!enabled)
        return false;
    if (!*enabled)
        return true;
    int32_t step = 0;
    switch (id) {
    case ViewCmd::Freeze:
    case ViewCmd::PlayPause:
        OnFreeze();
        break;
    case ViewCmd::PlaySlower:
    case ViewCmd::PlayFaster:
        tesvik_get_speed(m_captureHandle, &step);
        tesvik_put_speed(m_captureHandle, step + (id == ViewCmd::PlayFaster ? 1 : -1));
        break;
    case ViewCmd::PlayNormal:
        tesvik_put_speed(m_captureHandle, 0);
        break;
    case ViewCmd::PlayStep:
        UpdateSeekSlider();
        tesvik_step(m_captureHandle);
        tasvik_update_state(m_captureHandle, 2);
        UpdateSeekSlider();
        UpdatePlaybackControls();
        break;
    default:
        return false;
    }
    return true;
}
