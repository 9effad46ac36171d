// The folder checks of the capture settings pages: a typed folder made absolute, then made
// and tested for writing.
#pragma once

#include <QString>

// A typed folder: blanks trimmed; a leading "~" is the home folder; a relative one lies below the capture folder; the result is
// absolute and clean. Empty when nothing usable was typed.
QString ResolveFolderText(const QString& text, const QString& captureFolder);

enum class FolderCheck {
    Ok,
    NotWritable, // refused creation or writing: the user is told
    Failed,      // any other creation error: refused without a word
};
// Makes the folder with every missing level when it is not there, then tests that the
// program may write in it. When it is not Ok, reason holds the system's text for what failed
// ("Permission denied", "Read-only file system").
FolderCheck EnsureWritableFolder(const QString& path, QString* reason = nullptr);

// The refusal of a folder the program cannot write in: "ids_writabledir", then the folder
// (shown as the user reads it) and the system's reason on a line of their own; the bare text
// when no folder was given.
QString UnwritableFolderText(const QString& folder, const QString& reason);
