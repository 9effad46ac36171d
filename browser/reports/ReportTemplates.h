// Report templates on disk: the per-user report folder's .docx and .xlsx files, the default
// templates that come with the installation (folder "mso" beside the program's folder), the
// choice of the template a report uses, the working copy a report is written to, and the
// clean-up of what an interrupted report left behind.
#pragma once

#include "browser/reports/OoxmlPackage.h"
#include "browser/reports/ReportData.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// The installation's template folder: the program's path without its file name and its last
// folder, joined with "mso".
QString InstalledTemplateFolder(const QString& programPath);

// The report-folder name of an installation file: a name starting with "@" carries the target
// name as hexadecimal UTF-16LE code units up to its last dot ("@41004200.docx" is "AB.docx");
// nothing when that part is not hexadecimal, the name has no dot, the decoded name is empty or
// holds a path separator. Any other name stays as it is.
std::optional<QString> DecodeInstalledTemplateName(const QString& fileName);

// Copies a file over any file at to, through a temporary name beside it so that a failed copy
// leaves the old one; the system's reason in error on failure.
bool CopyTemplateFile(const QString& from, const QString& to, QString* error);

// Copies the installation files matching pattern ("*.docx", "*.xlsx") into the report folder,
// replacing a template of the same name; returns how many were copied.
int CopyDefaultReportTemplates(const QString& installFolder, const QString& reportFolder,
                               const QString& pattern);

// The template names of the folder matching pattern (no hidden files, no folders).
QStringList FindTemplateNames(const QString& reportFolder, const QString& pattern);
// The .docx names, then the .xlsx names.
QStringList ListReportTemplateNames(const QString& reportFolder);

// A template name as the report command takes it: a plain file name, never a path.
bool IsPlainTemplateName(const QString& name);

// The template path of a report: the folder joined with templateName when one is given, else
// with the stored default name (".docx" added when it names neither kind; a final dot takes
// "docx" only). Nothing when the name is no plain file name. An empty stored name gives the
// folder itself (the caller resets the templates first).
std::optional<QString> ReportTemplatePath(const QString& reportFolder, const QString& templateName,
                                          const QString& storedName);

// The shell's pattern test for "*.xlsx": Excel reports; everything else is a Word report.
bool IsExcelTemplate(const QString& path);

// A new working-copy path in folder: "TMPxxxxxx.docx" or ".xlsx", its base reserved by an empty
// "TMPxxxxxx.tmp" file that stays. Empty when no name could be reserved.
QString ReserveWorkingCopyPath(const QString& folder, bool excel);

// Which file a report that failed could not do with: the template (unreadable, larger than a
// template needs, no document of its kind) or the report being written; or the user stopped it.
enum class ReportFailure { Template, Output, Cancelled };

// True when progress asks the report to stop: error and failure then say so.
bool ReportStopped(const ReportProgress* progress, QString* error, ReportFailure* failure);

// Fills a copy of the template at outputPath (written through a temporary name). progress, when
// given, is asked whether to stop between the steps and within the long ones, and told how far
// the report has come; a stopped report leaves nothing at outputPath.
bool WriteReport(const QString& templatePath, const QString& outputPath, const ReportData& data,
                 const QDateTime& now, QString* error, ReportFailure* failure = nullptr,
                 const ReportProgress* progress = nullptr);

// Removes the partly written reports ("TMPxxxxxx.docx.part", ".xlsx.part") that an interrupted
// report left in folder: regular files of that name only, never folders or links. Returns how
// many were removed.
int ClearOfficeRecoveryFiles(const QString& folder);
