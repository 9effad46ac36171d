// Folders named by the environment whose names are not text: told once at start, not used.
#pragma once

#include <QString>

#include <vector>

struct UnusableFolderVariable {
    QString variable; // the environment variable, e.g. "XDG_CONFIG_HOME"
    QString named;    // its value as far as it reads as text (the other bytes shown as U+FFFD)
    QString used;     // the folder used in its place
};

// The program keeps every path as text. A folder variable whose bytes are not UTF-8 would be
// read as another folder (its odd bytes replaced), so the program would write where nobody
// looks. Such a variable is taken out of this process's environment, so that the desktop's
// default folder under the home folder is used, and it is returned for the notice.
std::vector<UnusableFolderVariable> DropUnusableFolderVariables();
