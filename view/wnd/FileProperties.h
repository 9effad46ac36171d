// The desktop file manager's properties window of a file.
#pragma once

#include <QString>

// Asks the file manager to show the file's properties (no answer awaited: a session without a
// file manager shows nothing).
void ShowFileProperties(const QString& path);
