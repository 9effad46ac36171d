// Folders whose names are not text, shown to file dialogs through a link with a text name.
#include "ui/widgets/DialogFolderAlias.h"

#include "platform/win/FileNameText.h"

#include <unistd.h>

CDialogFolderAlias::CDialogFolderAlias(const QString& path) : m_shown(path)
{
    if (path.isEmpty() || !HasRawFileNameBytes(path))
        return;
    // The nearest folder that exists; a file name or folders still to be made stay below it.
    QString folder = AbsoluteFilePath(path);
    QString rest;
    while (folder != QStringLiteral("/") && !IsFolderPath(folder)) {
        const qsizetype slash = folder.lastIndexOf(u'/');
        rest = folder.mid(slash + 1) + (rest.isEmpty() ? QString() : u'/' + rest);
        folder = ParentFolderPath(folder);
    }
    if (!HasRawFileNameBytes(folder)) {
        // Qt finds the folder; only a name below it is not text, which the dialog shows as
        // U+FFFD and the caller maps back.
        m_shown = ShownFileName(path);
        m_folder = folder;
        m_link = folder;
        m_rest = rest;
        return;
    }
    auto temporary = std::make_unique<TemporaryFolder>();
    if (!temporary->isValid() || HasRawFileNameBytes(temporary->path()))
        return;
    const QString name = ShownFileName(folder.mid(folder.lastIndexOf(u'/') + 1));
    const QString link = temporary->filePath(name.isEmpty() ? QStringLiteral("folder") : name);
    if (::symlink(EncodeFileNameQt(folder).constData(), EncodeFileNameQt(link).constData()) != 0)
        return;
    m_private = std::move(temporary);
    m_link = link;
    m_folder = folder;
    m_rest = rest;
    m_shown = rest.isEmpty() ? link : link + u'/' + ShownFileName(rest);
}

QString CDialogFolderAlias::real(const QString& chosen) const
{
    if (m_link.isEmpty() || chosen.isEmpty())
        return chosen;
    if (chosen == m_link)
        return m_folder;
    if (!chosen.startsWith(m_link + u'/'))
        return chosen;
    const QString below = chosen.mid(m_link.size() + 1);
    return m_folder + u'/' + (m_rest.isEmpty() ? below : EditedFileName(m_rest, below));
}
