// Fonts, browse formats, report templates and the processing library's allocator.
#include "app/AppServices.h"

#include "app/ProgramPaths.h"
#include "platform/imgora/Imgora.h"
#include "platform/imgora/ImgoraFormats.h"
#include "platform/win/FileByName.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>

#include <cstdlib>

// A negative height is the em size in pixels, so -12 gives a 12 pixel font. A positive height
// limits the whole line cell, and zero keeps the system font's own size.
QFont CreateAppFont(int height)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (height < 0) {
        font.setPixelSize(-height);
    } else if (height > 0) {
        // The largest em size whose cell fits the height.
        int size = height;
        // The search starts at the height and steps down. If size 16 measures 19 and size 13 is
        // the first to measure 16, a height of 16 yields 13. It stops at size 1 even if that is
        // still too tall.
        font.setPixelSize(size);
        while (size > 1 && QFontMetrics(font).height() > height)
            font.setPixelSize(--size);
    }
    return font;
}

// An extension missing from the table counts as disabled.
bool IsBrowseFormatEnabled(const BrowseFormatTable& table, const QString& extension)
{
    const BrowseFormatRow* row = table.find(extension);
    return row && row->enabled;
}

std::vector<ImageFormatInfo> ImageFileLibraryFormats()
{
    std::vector<ImageFormatInfo> formats;
    // The table ends at the first row without an extension. A format with several extensions gives
    // one entry for each, and rows without format information are skipped.
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row && row->ext; ++row) {
        if (const ImgoraFmtInfo* info = Imgora_GetFmtInfo(row->fmt))
            formats.push_back({QString::fromUtf16(row->ext), QString::fromUtf16(info->name),
                               QString::fromUtf16(info->description)});
    }
    return formats;
}

// Case is ignored, so "TIF" matches "tif". Format information is not consulted, so an extension
// left out of ImageFileLibraryFormats can still be known here.
bool ImageFileLibraryKnows(const QString& extension)
{
    for (const ImgoraExtFmt* row = Imgora_ExtFmt(); row && row->ext; ++row)
        if (extension.compare(QString::fromUtf16(row->ext), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ReportTemplateFolder(const QString& company, const QString& product)
{
    return UserDataFolder(company, product);
}

QStringList FindReportTemplates(const QString& pattern, const QString& company,
                                const QString& product)
{
    const QString folder = ReportTemplateFolder(company, product);
    if (folder.isEmpty())
        return {};
    QStringList names = FolderFileNames(folder, {pattern});
    // Sorting is case-sensitive, so "Zeta" comes before "alpha".
    names.sort();
    return names;
}

void* ProcessingLibAlloc(size_t size)
{
    // The block must be released with free. A failed request returns null.
    return std::malloc(size);
}
