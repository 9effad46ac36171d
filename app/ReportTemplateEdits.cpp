/*
 * Does the report folder's file work for the preferences page without touching any widget, and
 * keeps no state between calls. A typed clone name is trimmed and cut, checked, given its
 * extension and turned into a path; CheckCloneName uses the same two helpers that build the real
 * target, so the check and the copy agree on the file. One listing feeds both the page's combo and
 * the bulk delete.
 */
#include "app/ReportTemplateEdits.h"

#include "browser/reports/ReportTemplates.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "ui/TypedFileName.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString Docx = QStringLiteral(".docx");
const QString Xlsx = QStringLiteral(".xlsx");

} // namespace

// With maxLength 10, a name of ten characters is cut to nine and one of nine is kept. Zero or less
// means no limit.
QString CloneNameText(const QString& typed, int maxLength)
{
    const QString name = typed.trimmed();
    return maxLength > 0 && name.size() >= maxLength ? name.left(maxLength - 1) : name;
}

QString TemplateFileName(const QString& name, bool isWorkbook)
{
    const QString& extension = isWorkbook ? Xlsx : Docx;
    if (name.endsWith(extension, Qt::CaseInsensitive))
        return name;
    // "Lab" and "Lab." both become "Lab.docx", while "Lab.docx" cloned as a workbook becomes
    // "Lab.docx.xlsx".
    return name.endsWith(u'.') ? name + extension.mid(1) : name + extension;
}

QString ClonePath(const QString& reportFolder, const QString& fileName)
{
    if (reportFolder.isEmpty() || !IsPlainTemplateName(fileName))
        return {};
    const QString folder = AbsoluteFilePath(reportFolder);
    // cleanPath folds any ".." first, so a name that climbs out shows a different parent below.
    const QString path = QDir::cleanPath(QDir(folder).filePath(fileName));
    // The file must land in the folder itself, not beside or below it.
    if (ParentFolderPath(path) != folder)
        return {};
    return path;
}

CloneNameProblem CheckCloneName(const QString& name, bool isWorkbook, const QString& reportFolder)
{
    switch (CheckTypedFileName(name)) {
    case FileNameFault::ForbiddenCharacter:
        return CloneNameProblem::ForbiddenCharacter;
    case FileNameFault::OnlyDots:
        return CloneNameProblem::OnlyDots;
    case FileNameFault::None:
        break;
    }
    const QString fileName = TemplateFileName(name, isWorkbook);
    if (reportFolder.isEmpty())
        return CloneNameProblem::None;
    const QString path = ClonePath(reportFolder, fileName);
    if (path.isEmpty())
        return CloneNameProblem::ForbiddenCharacter;
    // The completed name is looked up: for a Word template "Lab" clashes with "Lab.docx" but not
    // with "Lab.xlsx".
    return PathExists(path) ? CloneNameProblem::SameName : CloneNameProblem::None;
}

QStringList ListReportTemplatePaths(const QString& reportFolder)
{
    if (reportFolder.isEmpty())
        return {};
    // Listing has a side effect: it asks for the folder to be made first.
    MakeFolderPath(reportFolder);
    QStringList paths;
    for (const QString& name : ListReportTemplateNames(reportFolder))
        paths << QDir(reportFolder).filePath(name);
    return paths;
}

int DefaultTemplateIndex(const QStringList& paths, const QString& storedName,
                         const QString& product)
{
    if (paths.isEmpty())
        return -1;
    const QString name = storedName.isEmpty() ? product : storedName;
    // The report command reads a name without extension as a Word template; the page shows
    // the template that command would use.
    const std::optional<QString> asReportReadsIt = ReportTemplatePath(QString(), QString(), name);
    const QString completed = asReportReadsIt ? QFileInfo(*asReportReadsIt).fileName() : name;
    // One pass tries both forms, so the earlier path wins. With "Lab" stored, completed is
    // "Lab.docx", and a list of "Old.docx" and "lab.DOCX" gives 1.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString fileName = QFileInfo(paths[i]).fileName();
        if (fileName.compare(name, Qt::CaseInsensitive) == 0 ||
            fileName.compare(completed, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return 0;
}

int DeleteReportTemplates(const QString& reportFolder)
{
    int deleted = 0;
    // A failed removal does not stop the loop and is left out of the count.
    for (const QString& path : ListReportTemplatePaths(reportFolder))
        if (RemoveFileByName(path))
            ++deleted;
    return deleted;
}

void CopyAllDefaultTemplates(const QString& reportFolder, const QString& installFolder)
{
    for (const char* pattern : {"*.docx", "*.xlsx"})
        CopyDefaultReportTemplates(installFolder, reportFolder, QString::fromLatin1(pattern));
}

void ResetReportTemplates(const QString& reportFolder, const QString& installFolder)
{
    // Deleting must come first, or the fresh defaults would go too.
    DeleteReportTemplates(reportFolder);
    CopyAllDefaultTemplates(reportFolder, installFolder);
}
