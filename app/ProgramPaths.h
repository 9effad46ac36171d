// Where the program is, what its side files are called, and its own temporary folder.
#pragma once

#include <QString>
#include <QStringList>

struct ProgramPaths {
    QString name;   // the file name the program was started under ("stellune" for the link)
    QString folder; // the folder of that file, links not resolved
};

// From argv[0] as typed: a link keeps its own name, so each edition's link finds its own
// side files. applicationDir is used when argv[0] holds no folder (started through PATH).
ProgramPaths ProgramPathsFromArgv0(const QString& argv0, const QString& applicationDir);

// "<name><extension>" in the parent of the program folder first, then in the program folder;
// the program-folder path when neither exists (so a message can name it).
QString FindProgramSideFile(const ProgramPaths& paths, const QString& extension);

// The user's data folder of the company and product ($XDG_DATA_HOME/<company>/<product>),
// made when missing; empty on failure.
QString UserDataFolder(const QString& company, const QString& product);

// "<program name><extension>" in the user's data folder for the company and product
// ($XDG_DATA_HOME/<company>/<product>/), the folders made when missing; empty on failure.
QString GetUserDataPath(const ProgramPaths& paths, const QString& company, const QString& product,
                        const QString& extension);

// The temporary folder of this process: "<tmp>/<product>-<pid>". One folder per running
// instance, so removing it at exit never takes files from another instance.
QString ProcessTempFolder(const QString& product, qint64 pid);
// Removes the folder with its contents; only folders made by ProcessTempFolder's rule.
bool RemoveProcessTempFolder(const QString& folder, const QString& product, qint64 pid);
// Removes the temporary folders of the product that instances left behind (ended by a signal or
// a crash): a folder named by ProcessTempFolder's rule, a folder itself (not a link), owned by
// this user, of a process that no longer runs and is not this one. Links inside are removed,
// never followed. Returns the folders removed.
QStringList RemoveStaleProcessTempFolders(const QString& product, qint64 ownPid);
