// The checks a folder the user chose passes before it is kept.
#include "app/ChosenFolder.h"

#include "ui/widgets/EditControls.h"
#include "view/CaptureFolderCheck.h"

QString ChosenFolderProblem(const QString& folder, int limit)
{
    if (folder.size() > limit)
        return PathTooLongText(limit);
    if (QString why; EnsureWritableFolder(folder, &why) != FolderCheck::Ok)
        return UnwritableFolderText(folder, why);
    return QString();
}
