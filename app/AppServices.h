// Small services of the application object that other parts of the program call.
#pragma once

#include "app/AppSettings.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

// The program's default GUI font with its height replaced when height is non-zero. As in a
// logical font, a negative height is the character (em) height in pixels and a positive one
// the cell height (ascent plus descent). (Text at an angle is drawn by rotating the painter,
// so there is no escapement here.)
QFont CreateAppFont(int height);

// The enabled flag of the browse file-format row of that extension (case-insensitive);
// false when no row matches.
bool IsBrowseFormatEnabled(const BrowseFormatTable& table, const QString& extension);

// The formats of the image-file library's extension table that it describes, one per row of
// the table (a format with several extensions has several), in table order.
std::vector<ImageFormatInfo> ImageFileLibraryFormats();
// True when the image-file library's extension table has this extension (no dot,
// case-insensitive).
bool ImageFileLibraryKnows(const QString& extension);

// The report-template folder: <user data>/<company>/<product>, made when missing.
QString ReportTemplateFolder(const QString& company, const QString& product);
// File names (not paths) in that folder matching the pattern ("*.docx"); hidden entries and
// folders are skipped.
QStringList FindReportTemplates(const QString& pattern, const QString& company,
                                const QString& product);

// The allocator handed to the processing library (freed with std::free).
void* ProcessingLibAlloc(size_t size);
