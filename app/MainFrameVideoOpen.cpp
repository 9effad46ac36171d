// CMainFrame: the open-video and open-broadcast commands.
#include "app/DroppedStreams.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "platform/i18n/I18n.h"
#include "platform/tesvik/TesvikSource.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

#include <QFileDialog>

#include <iterator>

namespace {

QString Tr(const char* key)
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
            .arg(Tr("ids_videofiles"), patterns.join(QLatin1Char(' ')), Tr("ids_allfiles"));
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    if (!name.isEmpty())
        PostMessage(handle(), Msg::OpenVideo, 0, MakeMessageBlock<QString>(name));
}

void CMainFrame::OnOpenBroadcast()
{
    // The source chosen arrives as a stream address; it opens as any stream URL does.
    char16_t address[2048] = {};
    if (!tesvik_open_broadcat(uint64_t(winId()), address, int32_t(std::size(address))))
        return;
    address[std::size(address) - 1] = 0;
    const QString url = QString::fromUtf16(address);
    if (!url.isEmpty())
        PostMessage(handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(url));
}
