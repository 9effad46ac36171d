// Opening a report template itself (not a copy) for editing: the desktop's program for the file
// type, started without a shell, and a clear message when the desktop has none.
#pragma once

#include <QString>

#include <functional>

class QWidget;

// Starts opener (the desktop's file opener) with the path as its only argument. failed runs
// later, on the UI thread, when the opener cannot be started or ends without success (no
// program for the file, or the program could not be started); not when the opener is still
// running as the program ends.
void OpenWithDesktopProgram(const QString& path, std::function<void()> failed,
                            const QString& opener = QStringLiteral("xdg-open"));

// The template in the desktop's program for documents or workbooks; "ids_noword" or
// "ids_noexcel" (exclamation icon) when there is none.
void OpenTemplateInWord(const QString& path, QWidget* owner);
void OpenTemplateInExcel(const QString& path, QWidget* owner);
// The one of the two its name asks for (".xlsx": Excel).
void OpenTemplateForEditing(const QString& path, QWidget* owner);
