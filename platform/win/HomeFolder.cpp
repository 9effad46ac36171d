// Reading "~" in typed folders as the home folder.
#include "platform/win/HomeFolder.h"

#include <QDir>

QString ExpandHomeFolder(const QString& typed)
{
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        return QDir::homePath() + typed.mid(1);
    return typed;
}
