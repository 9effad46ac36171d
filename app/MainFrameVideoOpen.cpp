// CMainFrame: the open-video and open-stream-URL commands and the window a stream URL opens in.
#include "app/DroppedStreams.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "app/ui/widgets/SmallDialogs.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"
#include "video/LiveMessages.h"
#include "view/wnd/ScopeFrame.h"
#include "view/wnd/ScopeView.h"

#include <QFileDialog>

namespace {

QString Tr(const char* key)
{
    return i18n_string(QString::fromLatin1(key));
}

} // namespace

CScopeFrame* CMainFrame::OpenUrlFrame(const QString& url)
{
    if (url.isEmpty())
        return nullptr;
    // A URL plays in a live window (no seek slider): streams have no length to seek in.
    CScopeFrame* content = OpenVideoChild(ViewLive);
    if (!content ||
        !PostMessage(content->handle(), LiveMsg::VideoFile, 1, MakeMessageBlock<QString>(url)))
        return nullptr;
    return content;
}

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

void CMainFrame::OnOpenUrl()
{
    CNameDlg dialog(Tr("ids_menu_openurl").remove(QLatin1Char('&')).remove(QStringLiteral("...")),
                    QString(), true, this);
    dialog.setObjectName(QStringLiteral("IDD_OPENURL"));
    if (dialog.exec() != QDialog::Accepted || dialog.name().isEmpty())
        return;
    PostMessage(handle(), Msg::OpenVideo, 1, MakeMessageBlock<QString>(dialog.name()));
}
