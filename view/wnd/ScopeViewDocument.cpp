// CScopeView: commands on the document as a file: copy its path, open its folder, show its
// properties, rename an unsaved image, open it in the external program.
#include "view/wnd/ScopeView.h"
#include "ui/MiscSettings.h"

#include "platform/i18n/I18n.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FileUriList.h"
#include "platform/win/ProgramStart.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "ui/widgets/DragSource.h"
#include "view/wnd/FileNameDlg.h"
#include "view/wnd/FileProperties.h"
#include "view/wnd/ScopeFrame.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

#include <sys/stat.h>

namespace {

bool HasFolder(const QString& path)
{
    return path.contains(u'/') || path.contains(u'\\');
}

QString ExternalProgram()
{
    return ViewProfileString(QStringLiteral("Settings"), QStringLiteral("External"), QString());
}

} // namespace

QString FilePropertiesText(const QString& path)
{
    // The file is asked about by its bytes; its name is shown with U+FFFD for those that are
    // not text.
    const QString absolute = AbsoluteFilePath(path);
    struct stat st {};
    const bool found = ::stat(EncodeFileNameQt(absolute).constData(), &st) == 0;
    const QLocale locale;
    const auto line = [](const char* key, const QString& value) {
        return i18n_string(QString::fromLatin1(key)) + QStringLiteral(": ") + value;
    };
    const QDateTime modified =
        found ? QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec) : QDateTime();
    const qsizetype slash = absolute.lastIndexOf(u'/');
    return QStringList{
        line("ids_name", ShownFileName(absolute.mid(slash + 1))),
        line("ids_folder", ShownFileName(slash > 0 ? absolute.left(slash) : QStringLiteral("/"))),
        line("ids_lsize", locale.formattedDataSize(found ? qint64(st.st_size) : 0)),
        line("ids_date", locale.toString(modified, QLocale::ShortFormat))}
        .join(u'\n');
}

void ShowFileProperties(const QString& path)
{
    const QString absolute = AbsoluteFilePath(path);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    // The address by the name's bytes: QUrl would replace those that are not text.
    call << QStringList{QString::fromLatin1(FileUri(absolute))} << QString();
    // The desktop's file manager shows its properties window; where none answers (or there is
    // no session bus at all), the user still learns what the file is.
    const auto fallBack = [absolute] {
        ViewMessageBox(FilePropertiesText(absolute), MsgBox::IconInformation);
    };
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call);
    if (pending.isFinished()) {
        if (pending.isError())
            fallBack();
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(pending, QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallBack](QDBusPendingCallWatcher* done) {
                         done->deleteLater();
                         if (done->isError())
                             fallBack();
                     });
}

bool StartExternalProgram(const QString& program, const QString& imagePath)
{
    if (program.isEmpty() || imagePath.isEmpty())
        return false;
    // One argument, never a command line: the image's name is data, and an absolute path
    // cannot be taken for an option of the program. It goes as its bytes, so a name that is not
    // text reaches the program as the file itself.
    return StartProgram(program, {AbsoluteFilePath(imagePath)});
}

QString CScopeView::VideoFilePath() const
{
    // Live and playback windows playing a video file name that file.
    if (m_kind != ViewLive && m_kind != ViewPlayback)
        return {};
    if (!m_frame || m_frame->source().kind != 4)
        return {};
    return m_frame->source().address;
}

QString CScopeView::DocumentFilePath() const
{
    // A record's image lives in the database: its file on disk is a private copy of ours, which
    // no path command hands out.
    if (!m_dbBlobId.isEmpty())
        return QString();
    return IsStillKind(m_kind) ? m_path : VideoFilePath();
}

bool CScopeView::OnDocumentCommand(uint32_t id)
{
    switch (id) {
    case ViewCmd::CopyFullPath:
        if (const QString path = DocumentFilePath(); !path.isEmpty())
            SetClipboardText(path);
        return true;
    case ViewCmd::OpenContainingFolder:
        if (DocumentCommandState(id).value_or(false))
            // The folder's address by its bytes, which QUrl::fromLocalFile would not keep.
            QDesktopServices::openUrl(
                QUrl::fromEncoded(FileUri(ParentFolderPath(DocumentFilePath()))));
        return true;
    case ViewCmd::FileProperties:
        if (DocumentCommandState(id).value_or(false))
            ShowFileProperties(DocumentFilePath());
        return true;
    case ViewCmd::Rename: {
        if (!IsStillKind(m_kind) || m_hasFile)
            return true;
        CFileNameDlg dialog(StripMnemonic(i18n_string(QStringLiteral("ids_menu_rename"))), m_path,
                            this);
        if (dialog.exec() != QDialog::Accepted)
            return true;
        RenameDocument(dialog.acceptedName());
        return true;
    }
    case ViewCmd::ExternalApplication: {
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return false; // the live window captures first (its frame answers)
        const QString program = ExternalProgram();
        if (program.isEmpty())
            return true;
        if (m_kind != ViewStill && m_kind != ViewLiveStitch && m_kind != ViewLiveEdf)
            return true;
        if (NeedsSave())
            OnQuickSave();
        if (m_hasFile)
            StartExternalProgram(program, m_path);
        return true;
    }
    default:
        return false;
    }
}

std::optional<bool> CScopeView::DocumentCommandState(uint32_t id) const
{
    switch (id) {
    case ViewCmd::CopyFullPath:
        return !DocumentFilePath().isEmpty();
    case ViewCmd::OpenContainingFolder:
        if (IsStillKind(m_kind))
            return m_hasFile && m_dbBlobId.isEmpty() && HasFolder(m_path);
        return !VideoFilePath().isEmpty();
    case ViewCmd::FileProperties:
        return IsStillKind(m_kind) ? m_hasFile && m_dbBlobId.isEmpty()
                                   : !VideoFilePath().isEmpty();
    case ViewCmd::Rename:
        return IsStillKind(m_kind) && !m_hasFile;
    case ViewCmd::ExternalApplication:
        if (m_kind == ViewLive || m_kind == ViewPlayback)
            return std::nullopt;
        return !ExternalProgram().isEmpty() &&
               (m_kind == ViewStill || m_kind == ViewLiveStitch || m_kind == ViewLiveEdf);
    default:
        return std::nullopt;
    }
}

void CScopeView::RenameDocument(const QString& name)
{
    if (name.isEmpty() || name == m_path)
        return;
    m_userNamed = true;
    m_path = name;
    UpdateTitle();
}
