// Reports from Word and Excel templates as the image windows ask for them: the template list of
// the report folder, the default templates at start-up, and the report command itself.
#pragma once

#include <QString>

// Installs the report services of the image views.
void InstallReportServices(const QString& company, const QString& product);

// Start-up: when the report folder holds no template at all, the installation's default
// templates are copied into it (Word ones, then Excel ones).
void CopyDefaultReportTemplatesIfNone(const QString& company, const QString& product);
