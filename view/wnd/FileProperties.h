// The desktop file manager's properties window of a file.
#pragma once

#include <QString>

// Asks the file manager to show the file's properties. Where no file manager answers (a session
// without one), the file's name, folder, size and date are shown in a message box instead.
void ShowFileProperties(const QString& path);

// The text of that message box: one "caption: value" line each for the name, the folder, the
// size and the time of the last change.
QString FilePropertiesText(const QString& path);
