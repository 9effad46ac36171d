// File lists of drag and drop and the clipboard ("text/uri-list") with every file named by its
// real bytes.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The lines of a uri-list for local files: "file://" and the path's bytes percent-encoded, so a
// name that is not UTF-8 reaches the receiver as the bytes it is (QUrl would put U+FFFD there).
QByteArray FileUriList(const QStringList& paths);
// One "file://" URL of a path, as in FileUriList.
QByteArray FileUri(const QString& path);
// The local files of a uri-list, in order: each "file:" URL on this machine (no host or
// "localhost") decoded to its path's bytes; comments, other schemes and other hosts skipped.
QStringList LocalFilesOfUriList(const QByteArray& list);
