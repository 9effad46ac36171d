// The place a file dialog opens at, for folders whose names are not text.
#pragma once

#include "platform/win/FileByName.h"

#include <QString>

#include <memory>

// Qt's file dialogs name every folder by text, which reaches the system as UTF-8: a folder whose
// name holds bytes that are not text (kept as in FileNameText.h) cannot be found by them, and the
// dialog silently opens somewhere else, so that a save lands in another folder. Such a folder is
// handed to the dialog as a link with a text name (the folder's name as it is shown) in a private
// temporary folder that goes with this object; a path the dialog returns through the link is
// turned back into the real one, bytes and all.
class CDialogFolderAlias {
public:
    // path: the folder the dialog opens at, or a file (or folders still to be made) in it.
    explicit CDialogFolderAlias(const QString& path);
    CDialogFolderAlias(const CDialogFolderAlias&) = delete;
    CDialogFolderAlias& operator=(const CDialogFolderAlias&) = delete;

    // What to hand the dialog: the path itself when Qt can name it.
    QString shown() const { return m_shown; }
    // A path the dialog returned, as the real path. Inside the linked folder the part the user
    // left as proposed keeps its bytes (EditedFileName).
    QString real(const QString& chosen) const;

private:
    std::unique_ptr<TemporaryFolder> m_private; // holds the link; empty when none is needed
    QString m_link;                             // the link's path
    QString m_folder;                           // the folder it leads to, by its bytes
    QString m_rest; // what the path held below that folder (a file name or missing folders)
    QString m_shown;
};
