// dlopen-based loading of the camera SDK and the network-camera library.
#include "app/LibraryLoader.h"
#include "platform/win/FileNameText.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

LoadedLibrary LoadLibraryBesideProgram(const QString& fileName, const QString& programFolder)
{
    LoadedLibrary library;
    if (fileName.isEmpty())
        return library;
    // A name with a folder in it is taken as it is; a bare name is looked for
    // beside the program before the system's library path.
    QStringList candidates;
    if (!fileName.contains(QLatin1Char('/')) && !programFolder.isEmpty())
        candidates << QDir(programFolder).filePath(fileName);
    candidates << fileName;
    for (const QString& candidate : candidates) {
        if (candidate.contains(QLatin1Char('/')) && !PathExists(candidate))
            continue;
        // By the bytes of its name: the program may lie in a folder whose name is not text.
        library.handle = ::dlopen(EncodeFileNameQt(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
        if (library.handle) {
            library.path = candidate;
            break;
        }
    }
    return library;
}

void* FindLibrarySymbol(const LoadedLibrary& library, const char* name)
{
    return library.handle ? ::dlsym(library.handle, name) : nullptr;
}

QString LibraryMissingMessage(const QString& fileName)
{
    return QStringLiteral("%1 is missing.").arg(fileName);
}
