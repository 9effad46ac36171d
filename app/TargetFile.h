// The ".tgt" list of observation target names, with its MD5 trailer.
#pragma once

#include <QString>
#include <QStringList>

// The names used when no valid target file exists.
QStringList DefaultTargetList();

// True when the file exists, carries the signature, every field is complete and
// the stored digest matches. On false the list holds nothing useful.
bool ReadTargetFile(const QString& path, QStringList& list);

// Writes the whole file under a temporary name and renames it into place; false when it
// cannot be written (the old file is then left as it was), with the system's reason.
bool WriteTargetFile(const QString& path, const QStringList& list, QString* reason = nullptr);
