// Making a folder with every missing level above it, keeping the system's reason when it fails.
#pragma once

#include <QString>

// Makes the folder and any missing folders on the way to it, by the bytes of its name (each new
// one with the mode, less the umask). True when it is a folder afterwards (made now or before).
// Otherwise reason holds the system's text for the level that could not be made ("Permission
// denied", "Read-only file system"); the caller names the folder.
bool MakeFolderPath(const QString& folder, QString* reason = nullptr, unsigned mode = 0755);

// Why a folder that does not exist cannot be made, without making it: the system's reason
// for the nearest folder above it that exists ("Permission denied" for a read-only home), or
// empty when it could be made or is there.
QString MissingFolderProblem(const QString& folder);
