// CMainFrame: the open-video command.
#include "app/DroppedStreams.h"
#include "app/FrameMenus.h"
#include "app/MainFrame.h"
#include "app/MessageIds.h"
#include "platform/i18n/I18n.h"
#include "platform/win/MessageWindow.h"
#include "platform/win/WindowMessages.h"

#include <QFileDialog>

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
