// File names as the system gives them (bytes), kept in the program's UTF-16 text without loss.
#pragma once

#include "platform/win/FileNameBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <filesystem>
#include <string>
#include <string_view>

// A name whose bytes are not UTF-8 would lose them in an ordinary conversion (Qt puts U+FFFD in
// their place, std::filesystem throws), and could then never be opened again: the program keeps
// them as FileNameBytes.h says (DecodeFileName, EncodeFileName). Nothing here throws.
QString DecodeFileNameQt(QByteArrayView bytes);
QByteArray EncodeFileNameQt(QStringView text);

// std::filesystem paths on the real bytes, and back.
std::filesystem::path FileSystemPath(std::u16string_view text);
std::filesystem::path FileSystemPath(const QString& text);
std::u16string PathText(const std::filesystem::path& path);
QString PathQText(const std::filesystem::path& path);

// A name as the user sees it: each byte that is not text shows as U+FFFD (as other programs show
// it), every other character as it is. Only for showing: it does not name the file any more.
QString ShownFileName(QStringView text);
// The name a user meant by editing the shown form of a name (ShownFileName(original)): where
// the edited text still begins and ends as the shown form did, those parts are the original's,
// bytes that are not text included; only what the user changed in between is taken as typed.
// A name edited where no such bytes are is the edited text itself.
QString EditedFileName(QStringView original, QStringView edited);
// True when the text carries bytes that are not text (a name only the round trip above keeps).
bool HasRawFileNameBytes(QStringView text);

// The questions the program asks of a path, on its real bytes (QFileInfo would ask about the
// name with U+FFFD in place of such bytes).
bool PathExists(const QString& path);     // follows links; a dangling link does not exist
bool EntryExists(const QString& path);    // the entry itself: a dangling link exists
bool IsFolderPath(const QString& path);   // follows links
bool IsRegularFilePath(const QString& path); // follows links
bool IsSymLinkPath(const QString& path);
// The absolute, cleaned path (relative to the current folder); links not resolved.
QString AbsoluteFilePath(const QString& path);
// The absolute folder the path lies in (the folder of AbsoluteFilePath), "/" for the root.
QString ParentFolderPath(const QString& path);
// The current folder, the home folder ($HOME) and the temporary folder ($TMPDIR, else /tmp),
// cleaned, by their bytes (Qt's QDir::currentPath, homePath and tempPath replace the odd ones).
QString CurrentFolderPath();
QString HomeFolderPath();
QString TemporaryFolderPath();
// The path with every link resolved; empty when it does not exist.
QString CanonicalFilePath(const QString& path);

// The names in a folder as its bytes give them ("." and ".." left out), in the order the system
// lists them; empty when it cannot be read.
QStringList FolderEntryNames(const QString& folder);
// The names of the folders in a folder (links to folders too), as FolderEntryNames gives them;
// the entry's type comes from the listing where the file system gives it, so a folder of many
// files costs no question per file.
QStringList SubfolderNames(const QString& folder);
// Removes a file, a link (never what it points to) or a folder with everything in it, walking
// the folder by its handles so that no link inside leads the removal out of it. True when
// nothing of it is left (also when it did not exist).
bool RemovePathTree(const QString& path);
