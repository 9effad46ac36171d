/*
 * Finds, names, copies and cleans up the files around a report, and leaves the filling itself to
 * the Word or Excel writer. CopyDefaultReportTemplates brings installed templates into the report
 * folder, decoding each name before it copies. A report then takes its template from
 * ReportTemplatePath and its target from ReserveWorkingCopyPath, and WriteReport picks the writer
 * by the template's ending. Decoded, given and stored names pass IsPlainTemplateName before they
 * are joined with a folder.
 */
#include "browser/reports/ReportTemplates.h"

#include "browser/reports/ExcelReport.h"
#include "browser/reports/WordReport.h"
#include "platform/win/FileByName.h"
#include "platform/win/FileNameText.h"
#include "platform/win/FolderMaking.h"
#include "platform/win/WholeFileWrite.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

QString InstalledTemplateFolder(const QString& programPath)
{
    if (programPath.isEmpty())
        return {};
    // The folders need not exist yet: the path is worked out as text.
    const QString programFolder = ParentFolderPath(programPath);
    // For "C:/App/bin/view.exe" the program folder is "C:/App/bin", its parent "C:/App" and the
    // result "C:/App/mso".
    const QString installFolder = QFileInfo(programFolder).path();
    return QDir(installFolder).filePath(QStringLiteral("mso"));
}

std::optional<QString> DecodeInstalledTemplateName(const QString& fileName)
{
    if (!fileName.startsWith(u'@'))
        return fileName;
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0)
        return std::nullopt;
    // The digits between "@" and the last dot: in "@41004200.docx" the dot is at 9, so eight
    // characters from 1. No digits at all give an empty name, refused below.
    const QString hex = fileName.mid(1, dot - 1);
    if (hex.size() % 2 != 0)
        return std::nullopt;
    auto digit = [](QChar ch) -> int {
        if (ch >= u'0' && ch <= u'9')
            return ch.unicode() - u'0';
        if (ch >= u'a' && ch <= u'f')
            return ch.unicode() - u'a' + 10;
        if (ch >= u'A' && ch <= u'F')
            return ch.unicode() - u'A' + 10;
        return -1;
    };
    std::vector<int> bytes;
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = digit(hex[i]);
        const int low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.push_back(high * 16 + low);
    }
    QString name;
    // Low byte first: 0x41, 0x00 become 0x0041, "A".
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        name += QChar(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    if (name.isEmpty())
        return std::nullopt;
    name += fileName.mid(dot);
    // The digits can spell a separator or a NUL, and the caller joins the name with the report
    // folder, so this check has to follow the decoding.
    if (!IsPlainTemplateName(name))
        return std::nullopt;
    return name;
}

namespace {

QStringList MatchingFiles(const QString& folder, const QString& pattern)
{
    if (folder.isEmpty())
        return {};
    // Unsorted: the order the file system lists them in.
    return FolderFileNames(folder, {pattern});
}

} // namespace

bool CopyTemplateFile(const QString& from, const QString& to, QString* error)
{
    // Through a temporary name, so a failed copy leaves the old file as it was.
    return CopyWholeFile(from, to, error);
}

int CopyDefaultReportTemplates(const QString& installFolder, const QString& reportFolder,
                               const QString& pattern)
{
    // MakeFolderPath stands last, so no folder is made when either path is empty.
    if (installFolder.isEmpty() || reportFolder.isEmpty() || !MakeFolderPath(reportFolder))
        return 0;
    int copied = 0;
    // A file whose name does not decode or whose copy fails is passed over and the rest go on; the
    // count holds the successes, the reasons are dropped.
    for (const QString& file : MatchingFiles(installFolder, pattern)) {
        const std::optional<QString> name = DecodeInstalledTemplateName(file);
        if (!name)
            continue;
        if (CopyTemplateFile(QDir(installFolder).filePath(file), QDir(reportFolder).filePath(*name),
                             nullptr))
            ++copied;
    }
    return copied;
}

QStringList FindTemplateNames(const QString& reportFolder, const QString& pattern)
{
    return MatchingFiles(reportFolder, pattern);
}

QStringList ListReportTemplateNames(const QString& reportFolder)
{
    return FindTemplateNames(reportFolder, QStringLiteral("*.docx")) +
           FindTemplateNames(reportFolder, QStringLiteral("*.xlsx"));
}

bool IsPlainTemplateName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u"." &&
           name != u".." && !name.contains(QChar(0));
}

std::optional<QString> ReportTemplatePath(const QString& reportFolder, const QString& templateName,
                                          const QString& storedName)
{
    // A given name wins over the stored one and is taken as typed, without an added ending.
    if (!templateName.isEmpty()) {
        if (!IsPlainTemplateName(templateName))
            return std::nullopt;
        return QDir(reportFolder).filePath(templateName);
    }
    if (storedName.isEmpty())
        return reportFolder;
    if (!IsPlainTemplateName(storedName))
        return std::nullopt;
    QString name = storedName;
    // "Daily" and "Daily." both become "Daily.docx", while "Daily.XLSX" stays as it is.
    if (!name.endsWith(QStringLiteral(".docx"), Qt::CaseInsensitive) &&
        !name.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        name += name.endsWith(u'.') ? QStringLiteral("docx") : QStringLiteral(".docx");
    return QDir(reportFolder).filePath(name);
}

bool IsExcelTemplate(const QString& path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive);
}

QString ReserveWorkingCopyPath(const QString& folder, bool excel)
{
    const QString path = MakeUniqueFile(folder, QStringLiteral("TMP"), QStringLiteral(".tmp"));
    if (path.isEmpty())
        return {};
    // Exchanges the last four characters, ".tmp"; the reserving file keeps its own name, and the
    // new path is returned without being created.
    return path.left(path.size() - 4) + (excel ? QStringLiteral(".xlsx") : QStringLiteral(".docx"));
}

// Also called after a step has failed, to turn that failure into a cancel when a stop was asked
// for. error must not be null; failure may be.
bool ReportStopped(const ReportProgress* progress, QString* error, ReportFailure* failure)
{
    if (!progress || !progress->Cancelled())
        return false;
    *error = QStringLiteral("cancelled");
    if (failure)
        *failure = ReportFailure::Cancelled;
    return true;
}

bool WriteReport(const QString& templatePath, const QString& outputPath, const ReportData& data,
                 const QDateTime& now, QString* error, ReportFailure* failure,
                 const ReportProgress* progress)
{
    return IsExcelTemplate(templatePath)
               ? CreateExcelReport(templatePath, outputPath, data, now, error, failure, progress)
               : CreateWordReport(templatePath, outputPath, data, now, error, failure, progress);
}

int ClearOfficeRecoveryFiles(const QString& folder)
{
    // The stem fits what ReserveWorkingCopyPath hands out. "TMPa1B2c3.docx.part" matches, the
    // finished "TMPa1B2c3.docx" does not.
    static const QRegularExpression ours(
        QStringLiteral("^TMP[A-Za-z0-9]{6}\\.(docx|xlsx)\\.part$"));
    int removed = 0;
    for (const QString& name : FolderEntryNames(folder)) {
        const QString path = folder + u'/' + name;
        // The name is matched first, so the disk is asked only about files that could be ours.
        if (!ours.match(name).hasMatch() || IsSymLinkPath(path) || !IsRegularFilePath(path))
            continue;
        if (RemoveFileByName(path))
            ++removed;
    }
    return removed;
}
