// What the Report preferences page does to the report folder, without widgets: the name of a
// cloned template and its checks, cloning, deleting and restoring templates, and which template
// the page shows as the default one.
#pragma once

#include <QString>
#include <QStringList>

// The name typed for a clone as the dialog takes it: trimmed at both ends and, when not
// shorter than maxLength, cut to maxLength - 1 characters.
QString CloneNameText(const QString& typed, int maxLength);

// The file name of a template named name: ".xlsx" (workbook) or ".docx" added unless the name
// already ends so (in any case); a name ending with a dot gets the extension without its dot.
QString TemplateFileName(const QString& name, bool isWorkbook);

enum class CloneNameProblem {
    None,
    ForbiddenCharacter, // one of < > : " / \ | ? *, or a name that would leave the folder
    OnlyDots,           // nothing but dots and blanks
    SameName,           // a file of that name is in the report folder already
};
// The checks of a clone's name (already trimmed and cut), in the order the dialog makes them.
// Without a report folder only the characters are checked.
CloneNameProblem CheckCloneName(const QString& name, bool isWorkbook, const QString& reportFolder);

// The path a clone named fileName gets in the report folder; empty when the name would put the
// file anywhere else (a folder in it, "." or "..").
QString ClonePath(const QString& reportFolder, const QString& fileName);

// The .docx paths of the report folder, then the .xlsx paths (the page's combo).
QStringList ListReportTemplatePaths(const QString& reportFolder);

// The entry the page selects: the first path whose file name equals the stored default
// (case-insensitively), the stored name also read the way the report command reads it (".docx"
// added when it names neither kind); an empty stored name counts as the product word. The first
// entry when none matches; -1 without entries.
int DefaultTemplateIndex(const QStringList& paths, const QString& storedName,
                         const QString& product);

// Deletes every .docx and .xlsx template of the report folder (never a folder, nor a hidden
// file); returns how many went.
int DeleteReportTemplates(const QString& reportFolder);

// Reset: every template deleted, then the installation's defaults copied (Word, then Excel).
void ResetReportTemplates(const QString& reportFolder, const QString& installFolder);

// The installation's defaults copied into the report folder (Word, then Excel), replacing
// templates of the same names.
void CopyAllDefaultTemplates(const QString& reportFolder, const QString& installFolder);
