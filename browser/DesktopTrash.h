// The desktop's trash: files moved into the trash folder of the user (or of the mount the
// file lies on) with the record of where they came from, so a file manager can restore them.
#pragma once

#include <QString>

// The trash folder of the user's home: $XDG_DATA_HOME/Trash.
QString HomeTrashFolder();
// Moves the entry (a link is moved itself); an empty result on success, else the reason.
QString MoveToDesktopTrash(const QString& absolutePath);
