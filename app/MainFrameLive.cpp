// CMainFrame: the camera menu, opening the live window for a camera and the live window's
// reports to the frame (open failure, camera lost).
#include "app/MainFrame.h"
#include "app/MdiTabGroups.h"

#include "app/BroadcastAddress.h"
#include "app/FrameMenus.h"
#include "app/MessageIds.h"
#include "app/OpenUrlDlg.h"
#include "app/ScopeApp.h"
#include "app/TesvikCallbacks.h"
#include "browser/wnd/UrlFileDownload.h"
#include "camerapane/wnd/CameraPane.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/StreamUrl.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/RegistryProfile.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveMessages.h"
#include "video/NetworkStill.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"
#include "view/wnd/VideoOverlaySheet.h"
#include "view/wnd/WatermarkDlg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>

#include <iterator>

namespace {

constexpr uint32_t FirstDeviceCommand = 31201;
constexpr uint32_t DeviceCommandCount = 30;
constexpr uint32_t CaptureCommand = 30835;
constexpr uint32_t BroadcastingBit = 0x10; // of the camera pane's state flags

QString MainFrameLiveText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

QMdiSubWindow* SubWindowOf(CScopeFrame* frame)
{
    return frame ? qobject_cast<QMdiSubWindow*>(frame->parentWidget()) : nullptr;
}

} // namespace

void CMainFrame::BuildCameraMenu()
{
    if (!m_cameraMenu)
        return;
    m_cameraMenu->clear();
    const std::vector<StreamRecord> devices =
        m_cfg.devices ? m_cfg.devices() : std::vector<StreamRecord>{};
    if (devices.empty()) {
        QAction* none = m_cameraMenu->addAction(MainFrameLiveText("ids_nodevice"));
        none->setEnabled(false);
        return;
    }
    for (size_t i = 0; i < devices.size() && i < DeviceCommandCount; ++i) {
        const uint32_t id = FirstDeviceCommand + uint32_t(i);
        QString text = devices[i].display;
        QAction* item =
            m_cameraMenu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setObjectName(QStringLiteral("MENU_VDEVICE%1").arg(i));
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] { OnSelectDevice(id); });
    }
}

void CMainFrame::OnSelectDevice(uint32_t id)
{
    // Only one live window: an open one is brought to the front. One that is closing does not
    // count: the camera opens once it is gone.
    if (CScopeFrame* live = LiveFrame(); live && !live->isClosing()) {
        const int32_t kind = live->source().kind;
        if (kind >= 1 && kind <= 3)
            if (QMdiSubWindow* sub = SubWindowOf(live))
                m_mdi->setActiveSubWindow(sub);
        return;
    }
    const std::vector<StreamRecord> devices =
        m_cfg.devices ? m_cfg.devices() : std::vector<StreamRecord>{};
    if (id < FirstDeviceCommand || id - FirstDeviceCommand >= devices.size())
        return;
    const StreamRecord& entry = devices[id - FirstDeviceCommand];
    // Unreachable network cameras are marked so in the list.
    if (entry.kind == 2 && entry.display.contains(QStringLiteral("(!)")))
        return;
    PostMessage(handle(), Msg::OpenStream, 0, MakeMessageBlock<StreamRecord>(entry));
}

CScopeFrame* CMainFrame::OpenLiveFrame(StreamRecord record)
{
    if (record.address.isEmpty())
        return nullptr;
    CScopeFrame* content = OpenVideoChild(ViewLive);
    if (!content || !PostMessage(content->handle(), LiveMsg::DeviceSelected, 0,
                                 MakeMessageBlock<StreamRecord>(std::move(record))))
        return nullptr;
    return content;
}

CScopeFrame* CMainFrame::OpenPlaybackFrame(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    CScopeFrame* content = OpenVideoChild(ViewPlayback);
    if (!content ||
        !PostMessage(content->handle(), LiveMsg::VideoFile, 0, MakeMessageBlock<QString>(path)))
        return nullptr;
    return content;
}

CScopeFrame* CMainFrame::OpenUrlFrame(const QString& url)
{
    if (url.isEmpty())
        return nullptr;
    CScopeFrame* content = OpenVideoChild(ViewLive);
    if (!content ||
        !PostMessage(content->handle(), LiveMsg::VideoFile, 1, MakeMessageBlock<QString>(url)))
        return nullptr;
    return content;
}

void CMainFrame::OnOpenUrl()
{
    COpenurlDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted || dialog.address().isEmpty())
        return;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = TemporaryFolderPath();
    OpenAddress(dialog.address(), folder);
}

void CMainFrame::OpenAddress(const QString& address, const QString& downloadFolder)
{
    // The address of an image file opens the file; any other address is a stream.
    if (IsWebFileAddress(address) && IsCommandLineDocument(WebFileName(address), m_cfg.astronomy)) {
        QString error;
        const QString file = DownloadWebFile(address, downloadFolder, this, &error);
        if (file.isEmpty()) {
            if (!error.isEmpty() && m_cfg.messages)
                m_cfg.messages(MessageIcon::Exclamation, error);
            return;
        }
        // The view has said why the file does not open; what was fetched for it goes again.
        bool loaded = false;
        OnOpenPath(file, &loaded);
        if (!loaded)
            RemoveFileByName(file);
        return;
    }
    const std::string scheme = StreamUrlScheme(address.trimmed().toStdString());
    if (!IsNetworkStreamScheme(scheme)) {
        if (m_cfg.messages)
            m_cfg.messages(MessageIcon::Exclamation,
                           QStringLiteral("Only network addresses are opened here (%1).\n%2")
                               .arg(QString::fromLatin1(NetworkStreamSchemesText().c_str()),
                                    address.trimmed()));
        return;
    }
    PostMessage(handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(address));
}

void CMainFrame::OnVideoOverlay()
{
    CVideoOverlaySheet sheet(m_cfg.astronomy, this);
    sheet.exec();
}

void CMainFrame::OnVideoWatermark()
{
    CScopeFrame* live = LiveFrame();
    if (!live || !live->captureHandle())
        return;
    const int32_t transparency =
        m_cfg.profile ? WatermarkTransparency(m_cfg.profile->getInt(
                            QStringLiteral("Water"), QStringLiteral("Transparnet"), 50))
                      : 50;
    CWatermarkDlg dialog(live->captureHandle(), transparency, this);
    dialog.exec();
}

void CMainFrame::OpenRecordFolder()
{
    if (m_cfg.recordFolder && m_cfg.openFolder)
        m_cfg.openFolder(m_cfg.recordFolder());
}

void CMainFrame::OpenImageFolder()
{
    if (m_cfg.astroCaptureFolder && m_cfg.openFolder)
        m_cfg.openFolder(m_cfg.astroCaptureFolder());
}

void CMainFrame::OnGoToFolder()
{
    if (const CScopeFrame* live = LiveFrame()) {
        const TesvikHandle capture = live->captureHandle();
        if (capture && tesvik_fcapturing(capture)) {
            OpenRecordFolder();
            return;
        }
        if (live->timeLapseRunning()) {
            OpenImageFolder();
            return;
        }
    }
    QAction* button = command(Cmd::GoToFolder);
    if (!button || !button->menu())
        return;
    if (auto* tool = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(button)))
        tool->showMenu();
}

void CMainFrame::ToggleBroadcast()
{
    CScopeFrame* live = LiveFrame();
    if (!live || !live->CanRecord())
        return;
    const TesvikHandle capture = live->captureHandle();
    if (tesvik_fbroadcasting(capture)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        tesvik_stop_broadcast(capture);
        QApplication::restoreOverrideCursor();
    } else {
        // The address and port come from the settings at each start.
        const BroadcastAddress where = ReadBroadcastAddress(m_cfg.profile);
        const std::u16string address = where.address.toStdU16String();
        tesvik_put_broadcast_address(address.c_str(), where.port);
        if (tesvik_start_broadcast(capture) < 0) {
            char16_t why[512] = {};
            tesvik_broadcast_error(why, int32_t(std::size(why)));
            if (m_cfg.messages)
                m_cfg.messages(MessageIcon::Exclamation,
                               QStringLiteral("%1\n%2").arg(MainFrameLiveText("ids_broadcastfail"),
                                                            QString::fromUtf16(why)));
        }
    }
    if (m_cameraPane)
        m_cameraPane->ChangeStateFlags(tesvik_fbroadcasting(capture) != 0, BroadcastingBit);
}

CScopeFrame* CMainFrame::OpenVideoChild(int32_t viewKind)
{
    auto* content = new CScopeFrame(viewKind);
    content->setWindowTitle(MainFrameLiveText("ids_video"));
    QMdiSubWindow* sub = OpenChildFrame(content, Msg::KindVideo, true);
    if (!sub) {
        delete content;
        return nullptr;
    }
    sub->setWindowIcon(windowIcon());
    // The sub-window follows its content's title.
    connect(content, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
    sub->setWindowTitle(content->windowTitle());
    return content;
}

void CMainFrame::registerLiveMessages()
{
    m_hub->onMessage(Msg::OpenStream, [this](WindowMessage& m) -> intptr_t {
        if (auto record = m.takeBlock<StreamRecord>()) {
            CScopeFrame* live = LiveFrame();
            if (live && live->isClosing()) {
                // The window still frees its camera: the choice is asked again once it is
                // gone, rather than handed to a window that will never open it.
                connect(
                    live, &QObject::destroyed, this,
                    [hub = handle(), again = std::move(*record)] {
                        PostMessage(hub, Msg::OpenStream, 0, MakeMessageBlock<StreamRecord>(again));
                    },
                    Qt::SingleShotConnection);
            } else if (live) {
                PostMessage(live->handle(), LiveMsg::DeviceSelected, 0,
                            MakeMessageBlock<StreamRecord>(std::move(*record)));
            } else {
                OpenLiveFrame(std::move(*record));
            }
        }
        return 0;
    });
    // A network camera's still from the library's thread: finished by the live window, dropped
    // when there is none.
    m_hub->onMessage(NetworkStillMessageId, [](WindowMessage& m) -> intptr_t {
        const auto still = m.takeBlock<NetworkStillMessage>();
        if (CScopeFrame* live = LiveFrame(); live && still)
            live->FinishNetworkStill(*still, int32_t(m.wParam));
        return 0;
    });
    // A still of a time-lapse series could not be saved: the live window's series ends and says
    // so once.
    m_hub->onMessage(Msg::CaptureSeriesFailed, [](WindowMessage& m) -> intptr_t {
        const auto failure = m.takeBlock<QStringList>();
        if (!failure || failure->size() != 3)
            return 0;
        const uint32_t series = uint32_t(m.wParam);
        if (series & TriggeredSeriesBit)
            OnTriggeredSeriesSaveFailed(LiveFrame(), series, failure->at(0), failure->at(1),
                                        failure->at(2).toUInt());
        else if (CScopeFrame* live = LiveFrame())
            live->OnSeriesSaveFailed(series, failure->at(0), failure->at(1),
                                     failure->at(2).toUInt());
        return 0;
    });
    // The time-lapse AVI is closed: the live window's series is over (wParam: the write failure
    // that ended it, 0 for an end by the series; lParam: the frames the file keeps).
    m_hub->onMessage(Msg::AviWriterEnded, [](WindowMessage& m) -> intptr_t {
        if (CScopeFrame* live = LiveFrame())
            live->OnTimeLapseAviClosed(int(intptr_t(m.wParam)), uint32_t(m.lParam));
        return 0;
    });
    // An overlay page applied: the live window hands the new record to its capture.
    m_hub->onMessage(OverlayChangedMessage, [](WindowMessage& m) -> intptr_t {
        if (CScopeFrame* live = LiveFrame())
            PostMessage(live->handle(), OverlayChangedMessage, m.wParam, 0);
        return 0;
    });
    // A source that did not start: the live window closes and the frame says why.
    m_hub->onMessage(Msg::VideoOpenFailed, [this](WindowMessage& m) -> intptr_t {
        const auto title = m.takeBlock<QString>();
        const uint32_t code = uint32_t(m.wParam);
        const char* key = "ids_videofilestartfail";
        if (code == 0x80040216u)
            key = "ids_filenofound";
        else if (code == 0x8004022Fu || code == 0x80040240u || code == 0x80040265u)
            key = "ids_videofileformat";
        else if (code == 0x800704D0u)
            key = "ids_streamunreachable";
        const QString text =
            QStringLiteral("%1\n%2").arg(MainFrameLiveText(key), title ? *title : QString());
        CloseLiveWindowThen([this, text] {
            if (m_cfg.messages)
                m_cfg.messages(MessageIcon::Exclamation, text);
        });
        return 0;
    });
    // The camera went away or stopped answering: its window closes, the user is told, and the
    // camera list is looked at again.
    m_hub->onMessage(Msg::LiveCameraLost, [this](WindowMessage& m) -> intptr_t {
        const auto title = m.takeBlock<QString>();
        const QString text = QStringLiteral("%1\n%2").arg(MainFrameLiveText("ids_cameralost"),
                                                          title ? *title : QString());
        CloseLiveWindowThen([this, text] {
            if (m_cfg.messages)
                m_cfg.messages(MessageIcon::Exclamation, text);
            if (m_cfg.refreshDeviceList && m_cfg.refreshDeviceList())
                PostMessage(handle(), Msg::CameraListChanged, 0, 1);
        });
        return 0;
    });
}

void CMainFrame::CloseLiveWindowThen(std::function<void()> then)
{
    // A closed child window goes on the next turn of the event loop, and the status bar takes
    // the layout of the windows left when it has gone. A message box shown before that would
    // keep the gone window's panes (its recording line among them) up behind it for as long
    // as the user leaves it open: the message waits for the window to go.
    CScopeFrame* live = LiveFrame();
    QPointer<QMdiSubWindow> sub = live ? qobject_cast<QMdiSubWindow*>(live->parentWidget()) : nullptr;
    if (live)
        live->CloseWithoutAsking();
    if (!sub || sub->isVisible()) {
        then();
        return;
    }
    // Queued behind the frame's own note of the destroyed child, which was connected first.
    connect(sub.data(), &QObject::destroyed, this, [this, then = std::move(then)] {
        QMetaObject::invokeMethod(this, then, Qt::QueuedConnection);
    });
}

bool CMainFrame::IsLiveWindowCommand(uint32_t id)
{
    return id == 30823 || id == 31452 || id == 30844 || id == 140;
}

bool CMainFrame::RouteLiveWindowCommand(uint32_t id)
{
    if (!IsLiveWindowCommand(id))
        return false;
    if (CScopeFrame* live = LiveFrame(); live && live->OnUpdateCommand(id).value_or(false))
        live->OnCommand(id);
    return true;
}
