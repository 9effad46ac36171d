// CMainFrame: the open-video and open-broadcast commands.
#include "app/BroadcastAddress.h"
#include "ui/MiscSettings.h"
#include "app/DroppedStreams.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/OpenUrlDlg.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <iterator>

namespace {

// Both commands end alike: a name or address is posted to the frame's own window as
// Msg::OpenVideo, with 0 for a picked file and 1 for a stream. The broadcast command goes through
// the capture library, which is handed AskBroadcastUrl as its chooser. OfferedBroadcastUrl carries
// the prefilled address from the command to that callback.
QString MainFrameVideoOpenText(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

void CMainFrame::OnOpenVideo()
{
    QStringList patterns;
    for (const char* ext : VideoExtensions)
        patterns << QStringLiteral("*.%1").arg(QLatin1String(ext));
    const QString filter =
        QStringLiteral("%1 (%2);;%3 (*)")
            .arg(MainFrameVideoOpenText("ids_videofiles"), patterns.join(QLatin1Char(' ')),
                 MainFrameVideoOpenText("ids_allfiles"));
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    if (!name.isEmpty())
        PostMessage(handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(name));
}

namespace {

// The address the broadcast dialog offers: this program's own broadcast.
QString& OfferedBroadcastUrl()
{
    static QString url;
    return url;
}

// The capture library's chooser: the user types or confirms the stream's address.
bool AskBroadcastUrl(uint64_t, char16_t* url, int32_t capacity)
{
    COpenurlDlg dialog(QApplication::activeWindow());
    dialog.setWindowTitle(
        StripMnemonic(MainFrameVideoOpenText("ids_menu_openbroadcast")));
    dialog.edit()->setText(OfferedBroadcastUrl());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const std::u16string text = dialog.address().toStdU16String();
    // The size must stay below the capacity to leave room for the closing zero: a capacity of 2048
    // takes at most 2047 UTF-16 units. A longer address is refused, not cut.
    if (text.empty() || text.size() >= size_t(capacity))
        return false;
    std::copy(text.begin(), text.end(), url);
    url[text.size()] = 0;
    return true;
}

} // namespace

void CMainFrame::OnOpenBroadcast()
{
    // Set before the library is called, since the chooser is a plain function with no access to
    // the frame or its profile.
    OfferedBroadcastUrl() = BroadcastViewUrl(ReadBroadcastAddress(m_cfg.profile));
    tesvik_put_broadcast_chooser(&AskBroadcastUrl);
    // The source chosen arrives as a stream address; it opens as any stream URL does.
    char16_t address[2048] = {};
    if (!tesvik_open_broadcat(uint64_t(winId()), address, int32_t(std::size(address))))
        return;
    // fromUtf16 reads up to the first zero, so the last unit is forced to zero to keep it inside
    // the buffer.
    address[std::size(address) - 1] = 0;
    const QString url = QString::fromUtf16(address);
    if (!url.isEmpty())
        PostMessage(handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(url));
}
