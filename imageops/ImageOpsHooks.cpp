// The image operations' program-wide hooks.
#include "imageops/ImageOpsHooks.h"

namespace {

// Holds the undo hooks and the kernel folder in function-local statics, each built when first
// asked for.
QString& Folder()
{
    static QString folder;
    return folder;
}

} // namespace

UndoHooks& TheUndoHooks()
{
    static UndoHooks hooks;
    return hooks;
}

void SetKernelFileFolder(const QString& folder)
{
    Folder() = folder;
}

QString KernelFileFolder()
{
    return Folder();
}
