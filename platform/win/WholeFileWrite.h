// Whole-file writes and copies that keep the system's reason for a failure and leave no part of
// a file behind.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

// The system's text for an errno code ("No space left on device").
QString SystemReasonText(int code);

// Writes every byte to the descriptor: 0, or the errno of the write that stopped. Qt's buffered
// files lose that reason when a write stops part way (a full disk, a file-size limit).
int WriteFully(int fd, const char* data, size_t size);

// Writes the bytes under a temporary name in the target's folder and renames that over the
// target once every byte reached the disk. On failure the old target is whole, the temporary
// file is gone and reason holds the system's text. A new file is readable by all (0644); a
// replaced one keeps its permissions.
bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* reason);

// Copies a regular file the same way: the target appears whole or not at all.
bool CopyWholeFile(const QString& source, const QString& target, QString* reason);

// Puts a finished temporary file that another library wrote in the target's folder over the
// target, with the permissions the rules above give; on failure the temporary file is removed.
bool ReplaceWithFinishedFile(const QString& temporary, const QString& target, QString* reason);

// Why a small file cannot be written in the folder now (the system's text), or empty when it
// can: brings out the cause of a failure whose own report has none.
QString FolderWriteProblem(const QString& folder);
