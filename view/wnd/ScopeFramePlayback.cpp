// CScopeFrame: the playback toolbar of a playing video: speed steps, play and pause, single
// steps; the seek slider and the buttons follow the file's state.
#include "view/wnd/ScopeFrame.h"

#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/LiveCommandIds.h"
#include "view/wnd/ScopeView.h"

#include <QAction>
#include <QSlider>
#include <QStyle>
#include <QToolBar>

namespace {

constexpr int32_t StateRunning = 1;

// Key names are plain Latin-1 literals; the translated text comes back from the string table.
QString PlaybackText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

void CScopeFrame::CreatePlaybackControls()
{
    m_playbar = new QToolBar(this);
    m_playbar->setObjectName(QStringLiteral("PlaybackToolbar"));
    m_playbar->setIconSize(QSize(16, 16));
    // Each button carries its command id as action data, which UpdatePlaybackControls reads back
    // to ask whether the command is enabled. A click refreshes the buttons right after the
    // command, so a new speed step enables or disables them without waiting for the next timer
    // tick.
    const auto add = [this](uint32_t id, QStyle::StandardPixmap icon, const char* key) {
        QAction* a = m_playbar->addAction(style()->standardIcon(icon), PlaybackText(key));
        a->setData(id);
        connect(a, &QAction::triggered, this, [this, id] {
            OnCommand(id);
            UpdatePlaybackControls();
        });
        return a;
    };
    add(ViewCmd::PlaySlower, QStyle::SP_MediaSeekBackward, "ids_playslower");
    // This is the one action kept in a member, because its icon and text change with the state.
    m_playPause = add(LiveCmd::PlayPause, QStyle::SP_MediaPause, "ids_pause");
    add(ViewCmd::PlayFaster, QStyle::SP_MediaSeekForward, "ids_playfaster");
    add(ViewCmd::PlayNormal, QStyle::SP_MediaPlay, "ids_playnormal");
    add(ViewCmd::PlayStep, QStyle::SP_MediaSkipForward, "ids_playstep");
    // The toolbar stays hidden until ShowPlaybackControls finds that the window plays a file.
    m_playbar->hide();
}

void CScopeFrame::ShowPlaybackControls()
{
    if (!m_playbar || m_kind != ViewPlayback)
        return;
    m_playbar->show();
    UpdateSeekSlider();
    UpdatePlaybackControls();
}

void CScopeFrame::OnSourceStateChanged()
{
    UpdateSeekSlider();
    UpdatePlaybackControls();
    if (TheViewServices().updateCommandUi)
        TheViewServices().updateCommandUi();
}

void CScopeFrame::UpdatePlaybackControls()
{
    // CreatePlaybackControls sets the toolbar and this action together, so testing the action also
    // covers the toolbar used below.
    if (!m_playPause || !m_captureHandle)
        return;
    // The button shows what it will do: play while the picture stands, pause while it runs.
    const bool running = tesvik_get_state(m_captureHandle) == StateRunning;
    m_playPause->setIcon(
        style()->standardIcon(running ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    m_playPause->setText(running ? PlaybackText("ids_pause") : PlaybackText("ids_play"));
    for (QAction* a : m_playbar->actions()) {
        const std::optional<bool> enabled = OnUpdateCommand(a->data().toUInt());
        // A command that no handler answers for comes back without a value and is shown disabled.
        a->setEnabled(enabled.value_or(false));
    }
}

// No value means the command is not handled here or the window is not a playback window; false
// means it belongs here but cannot run now. OnPlaybackCommand relies on that difference.
std::optional<bool> CScopeFrame::OnPlaybackUpdate(uint32_t id) const
{
    if (m_kind != ViewPlayback)
        return std::nullopt;
    int32_t step = 0;
    // A return of 0 is the success case that fills in step. Without a source or a readable speed,
    // the four commands below are disabled.
    const bool playing = m_captureHandle && tesvik_get_speed(m_captureHandle, &step) == 0;
    switch (id) {
    case ViewCmd::PlaySlower:
        // The speed steps reachable here run from -4 to 4: at -3 slower is still allowed and sets
        // -4, where it is disabled; at 3 faster sets 4 and is then disabled.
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
    // A disabled command counts as handled, so the caller does not take it for an unknown one.
    if (!*enabled)
        return true;
    int32_t step = 0;
    switch (id) {
    case ViewCmd::PlaySlower:
    case ViewCmd::PlayFaster:
        tesvik_get_speed(m_captureHandle, &step);
        tesvik_put_speed(m_captureHandle, step + (id == ViewCmd::PlayFaster ? 1 : -1));
        break;
    case ViewCmd::PlayNormal:
        // Step 0 is normal speed, the middle of the range.
        tesvik_put_speed(m_captureHandle, 0);
        break;
    case ViewCmd::PlayStep:
        UpdateSeekSlider();
        tesvik_step(m_captureHandle);
        tasvik_update_state(m_captureHandle, 2);
        // The position is read again because the step has moved the picture.
        UpdateSeekSlider();
        UpdatePlaybackControls();
        break;
    default:
        return false;
    }
    return true;
}
