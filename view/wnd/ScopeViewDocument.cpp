// CScopeView: commands on the document as a file: copy its path, open its folder, rename an
// unsaved image, open it in the external program.
#include "view/wnd/ScopeView.h"

#include "platform/i18n/I18n.h"
#include "view/ViewCommands.h"
#include "view/ViewServices.h"
#include "view/wnd/DragSource.h"
#include "view/wnd/FileNameDlg.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

bool IsStillKind(int32_t kind)
{
    return kind == ViewStill || kind == ViewSer || kind == ViewLiveStitch || kind == ViewLiveEdf;
}

bool HasFolder(const QString& path)
{
    return path.contains(u'/') || path.contains(u'\\');
}

QString ExternalProgram()
{
    return ViewProfileString(QStringLiteral("Settings"), QStringLiteral("External"), QString());
}

} // namespace

bool StartExternalProgram(const QString& program, const QString& imagePath)
{
    if (program.isEmpty() || imagePath.isEmpty())
        return false;
    // One argument, never a command line: the image's name is data, and an absolute path
    // cannot be taken for an option of the program.
    const QString argument = QFileInfo(imagePath).absoluteFilePath();
    return QProcess::startDetached(program, {argument});
}

bool CScopeView::OnDocumentCommand(uint32_t id)
{
    switch (id) {
    case ViewCmd::CopyFullPath:
        if (IsStillKind(m_kind) && !m_path.isEmpty())
            SetClipboardText(m_path);
        return true;
    case ViewCmd::OpenContainingFolder:
        if (IsStillKind(m_kind) && HasFolder(m_path))
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_path).absolutePath()));
        return true;
    case ViewCmd::Rename: {
        if (!IsStillKind(m_kind) || m_hasFile)
            return true;
        CFileNameDlg dialog(i18n_string(QStringLiteral("ids_menu_rename")).remove(u'&'), m_path,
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
        return IsStillKind(m_kind) && !m_path.isEmpty();
    case ViewCmd::OpenContainingFolder:
        return IsStillKind(m_kind) && m_hasFile && HasFolder(m_path);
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
