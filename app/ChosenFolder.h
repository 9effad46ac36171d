// The checks a folder the user chose for captures or recordings passes before it is kept, typed
// or picked with a chooser.
#pragma once

#include <QString>

// Why the folder cannot be kept, as the user is told, or empty when it can: longer than the
// field keeps (limit; a path cut to it would be another folder, so this is refused before
// anything is made), or it cannot be made or written in (the folder and the system's reason).
QString ChosenFolderProblem(const QString& folder, int limit);
