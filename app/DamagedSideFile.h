// Per-user side files found damaged at start-up: kept under a name of their own before anything
// can write over them, and the notice the user gets once the main window is up.
#pragma once

#include <QString>

struct DamagedSideFile {
    // False when the file could not be moved aside: it must then not be written this session,
    // or the user's last good copy would be lost.
    bool setAside = false;
    QString notice;
};

// Renames the file at path to "<path>.corrupt-<n>". The notice comes from setAsideKey (arguments:
// the file, the name it now has) or, when the rename failed, from stuckKey (argument: the file).
DamagedSideFile SetAsideDamagedSideFile(const QString& path, const QString& setAsideKey,
                                        const QString& stuckKey);
