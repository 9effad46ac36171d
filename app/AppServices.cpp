// Fonts, browse formats, report templates and the processing library's allocator.
#include "app/AppServices.h"

#include "app/ProgramPaths.h"

#include <QDir>
#include <QFontDatabase>

#include <cstdlib>

QFont CreateAppFont(int height)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (height != 0)
        font.setPixelSize(height < 0 ? -height : height);
    return font;
}

bool IsBrowseFormatEnabled(const BrowseFormatTable& table, const QString& extension)
{
    const BrowseFormatRow* row = table.find(extension);
    return row && row->enabled;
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
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

void* ProcessingLibAlloc(size_t size)
{
    return std::malloc(size);
}
