// The browser's file commands on disk: delete to the desktop's trash, copy and move into the
// browse folder, shortcuts, rename; and the file lists of the clipboard and of drag and drop.
// Every path the commands build is absolute and canonical, and a name that leads outside the
// folder the user chose is refused rather than followed.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QMimeData;

// Drop effects (the shell's values).
inline constexpr uint32_t BrowseEffectNone = 0;
inline constexpr uint32_t BrowseEffectCopy = 1;
inline constexpr uint32_t BrowseEffectMove = 2;
inline constexpr uint32_t BrowseEffectLink = 4;

// The clipboard format that says whether files were copied or cut.
inline constexpr char PreferredDropEffectFormat[] = "Preferred DropEffect";

// The folder as an absolute canonical path without a trailing separator; empty when it does
// not exist or is no folder.
QString CanonicalBrowseFolder(const QString& folder);

// The absolute path of an entry that lies directly in the folder, not resolving the entry
// itself (a symbolic link stays the link); nothing when the entry's own folder, once
// resolved, is not the folder, or the name is empty, "." or "..".
std::optional<QString> BrowseEntryInFolder(const QString& folder, const QString& path);

// How a name clash is settled: replace the existing file, skip this file, or stop.
enum class BrowseClash { Replace, Skip, Cancel };
using BrowseClashQuestion = std::function<BrowseClash(const QString& existingPath)>;

struct BrowseFileOpResult {
    bool cancelled = false;
    QStringList done;   // the sources that were handled
    QStringList failed; // sources (or entries) that could not be handled
    // One line for each failed source. A copy or move: the file that could not be read or
    // written and the system's reason. A delete: the reason alone (the system's, or where the
    // trash could not be made), so that files failing alike share one.
    QStringList reasons;
    bool ok() const { return !cancelled && failed.isEmpty(); }
};

// Moves the entries of the folder to the desktop's trash (permanent: deleted for good).
// Entries outside the folder are refused; a symbolic link is trashed itself, never its target.
BrowseFileOpResult DeleteBrowseFiles(const QString& folder, const QStringList& paths,
                                     bool permanent);

// Copies or moves files (and folders) into the folder, keeping their names. A source that is
// a symbolic link moves as the link; a clash asks the question (none: skip). A copy into the
// source's own folder takes a free name (FreeCopyName); a move there does nothing.
BrowseFileOpResult TransferBrowseFiles(const QStringList& sources, const QString& folder, bool move,
                                       const BrowseClashQuestion& clash);

// The first name "<stem> (n)<extension>", n = 2, 3 ..., that no entry of the folder has.
QString FreeCopyName(const QString& folder, const QString& name);

// CreateBrowseShortcut: a link "<folder>/<name>.lnk" to path. 1 made, -1 skipped or failed,
// 0 cancelled by the question.
int CreateBrowseShortcut(const QString& folder, const QString& path,
                         const BrowseClashQuestion& clash);

// Renames an entry of the folder to a plain new name in the same folder. Nothing but an
// error text on success is empty.
QString RenameBrowseFile(const QString& folder, const QString& path, const QString& newName);

// A data object carrying the paths as a file list with the preferred effect (copy 5, cut 2).
std::unique_ptr<QMimeData> MakeBrowseFileData(const QStringList& paths, uint32_t effect);
// The local files a data object carries, in order (empty when it carries none).
QStringList BrowseFilesOf(const QMimeData* data);
bool HasBrowseFiles(const QMimeData* data);
// The preferred effect, when the data says one.
std::optional<uint32_t> PreferredDropEffect(const QMimeData* data);

// The effect of a drag over the browse view.
uint32_t BrowseDragEffect(bool folderSet, bool hasFiles, bool fromThisView, bool ctrl, bool shift,
                          bool alt);
