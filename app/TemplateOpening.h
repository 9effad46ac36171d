// Opening a report template itself (not a copy) for editing: the desktop's program for the file
// type, started without a shell, and a clear message when the desktop has none.
#pragma once

#include "ui/widgets/DesktopDocuments.h"

#include <QString>

class QWidget;

// The template in the desktop's program for documents or workbooks; "ids_noword" or
// "ids_noexcel" (exclamation icon) when there is none.
void OpenTemplateInWord(const QString& path, QWidget* owner);
void OpenTemplateInExcel(const QString& path, QWidget* owner);
// The one of the two its name asks for (".xlsx": Excel).
void OpenTemplateForEditing(const QString& path, QWidget* owner);
