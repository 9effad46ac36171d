// Reading "~" in typed folders as the home folder.
#include "platform/win/HomeFolder.h"

#include "platform/win/FileNameText.h"

QString ExpandHomeFolder(const QString& typed)
{
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        return HomeFolderPath() + typed.mid(1);
    return typed;
}
