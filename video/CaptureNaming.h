// Capture folders and name parts: the sub-folder schemes and names that are safe to use as
// one level of a path.
#pragma once

#include <QDate>
#include <QString>

// The nine characters no generated name part may hold.
inline constexpr char InvalidFileNameChars[] = "<>:\"/\\|?*";

// True when text holds none of the nine characters.
bool IsValidFileNamePart(const QString& text);
// Removes the nine characters (and control characters) in place.
void RemoveInvalidFileNameChars(QString& text);
// One level of a path from outside text (target names, titles, stems): the nine characters
// and control characters removed, and a text of dots alone ("." or "..", which would name
// this or the parent folder) made empty, and device names (CON, NUL, COM1 …) given a
// trailing underscore.
QString SafePathPart(const QString& text);

// Microscope sub-folder schemes 0..2: none, "yyyyMMdd", "yyyy/MM/dd".
QString AppendSimpleDateSubfolder(const QString& base, int scheme, const QDate& date);
// Astronomy sub-folder schemes 0..7 with the observation target ("NA": none); the target is
// made a safe path part first.
QString AppendDateSubfolder(const QString& base, int scheme, const QString& target,
                            const QDate& date);

// The folder of a capture section: the configured path (trimmed) when set, else the product's
// folder in the documents folder, else the current folder.
QString ResolveCaptureFolder(const QString& configured, const QString& documents,
                             const QString& productFolder, const QString& current);
