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
// program may write in it.
FolderCheck EnsureWritableFolder(const QString& path);
