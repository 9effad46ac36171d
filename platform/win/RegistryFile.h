// Reading, atomic writing and setting aside of one registry file.
#pragma once

#include "platform/win/RegistryNode.h"

#include <QString>
#include <QStringList>

#include <optional>

// Larger files are not read into memory: a profile never grows anywhere near this.
inline constexpr qint64 kMaxRegistryFileSize = 64 * 1024 * 1024;

struct RegistryFileRead {
    enum Status { Ok, Missing, Unreadable, Corrupt };
    Status status = Missing;
    RegistryNode root;
    QString error;
    // Read (Ok) without these: values or keys on lines that are not UTF-8 text, named as
    // ParseRegistryText names them.
    QStringList dropped;
};

// A missing file reads as an empty tree. Unreadable means the file exists but could not
// be read (it must then not be overwritten); Corrupt means it was read and is damaged.
RegistryFileRead ReadRegistryFile(const QString& path);

// Writes "<path>.tmp", flushes it to disk and renames it over the file, so the old file
// stays whole when anything fails. Creates the folder when needed. error gets the system's
// reason ("No space left on device").
bool WriteRegistryFile(const QString& path, const RegistryNode& root, QString* error);

// Renames a damaged file to "<path>.corrupt-<n>" with the first free n; returns the new
// name, or nothing when the rename failed.
std::optional<QString> SetAsideCorruptFile(const QString& path);
// Copies the file to "<path>.corrupt-<n>" with the first free n and leaves it in place; returns
// the copy's name, or nothing when no copy could be made.
std::optional<QString> KeepCopyOfCorruptFile(const QString& path);
