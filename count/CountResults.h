// The count result list's arithmetic without widgets: per-category statistics, the two display
// orders, the cells of the object and category rows in the current length unit, and the CSV and
// workbook exports of the same rows.
#pragma once

#include "platform/pixolan/ZivaSegm.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Statistics of one category in pixel units (population standard deviations).
struct CountCategoryStats {
    int32_t category = 0;
    int32_t count = 0;
    double meanPerimeter = 0, sdPerimeter = 0;
    double meanIntensity = 0, sdIntensity = 0;
    double meanArea = 0, sdArea = 0;
};

// One entry per category name; objects whose category names no entry are left out of the
// statistics (the list shows them under "none").
std::vector<CountCategoryStats> ComputeCategoryStats(const std::vector<SegmObject>& objects,
                                                     size_t categoryCount);

// The data of both modes and the rules the list and the exports share.
struct CountResultContext {
    std::vector<SegmObject> objects;       // the library's order
    std::vector<CountCategoryStats> stats; // category order
    std::vector<QString> names;            // category names by index
    double referenceArea = 0;              // pixels squared; used only above 0
    int32_t shape = 0;                     // 0 none, 1 circle, 2 ellipse
    int32_t precision = 2;                 // decimals, 0..6
    double g = 1;                          // units per pixel
};

// Units per pixel: unit ratio / resolution when both are above 0, otherwise 1 (pixels).
double CountScale(double unitRatio, double resolution);
// The Ramanujan perimeter of an ellipse with semi-axes a and b.
double EllipsePerimeter(double a, double b);

// Object-mode column count (7, or 8 with a circle or ellipse) and category-mode (10).
int32_t CountObjectColumns(int32_t shape);
inline constexpr int32_t CountCategoryColumns = 10;
// Header texts (localised) of a mode.
QStringList CountObjectHeaders(int32_t shape);
QStringList CountCategoryHeaders();

// The label drawn at an object on the image: its number (label mode 2, or label type 0), else its
// area (type 1) or perimeter (type 2) in the current unit (g units per pixel) with the
// measurement precision.
QString CountLabelText(const SegmObject& o, int32_t labelMode, int32_t labelType, double g,
                       int32_t precision);

// The name of a category index, "none" when no entry has it.
QString CountCategoryName(const CountResultContext& c, int32_t category);
// The shown perimeter and area (pixel units) of an object under the shape rule.
double ShownPerimeter(const SegmObject& o, int32_t shape);
double ShownArea(const SegmObject& o, int32_t shape);

// Sorted copies by a displayed column (raw values, ascending); the index and category columns
// (object mode) and the name column (category mode) keep the given order.
std::vector<SegmObject> SortCountObjects(std::vector<SegmObject> objects, int32_t column,
                                         int32_t shape);
std::vector<CountCategoryStats> SortCountCategories(std::vector<CountCategoryStats> stats,
                                                    int32_t column);

// A row of the list: its cells and item data (object number, -1 total, -2 average, 0 category).
struct CountRow {
    QStringList cells;
    int32_t data = 0;
};
// The rows of a mode in display order (rows walked backwards when descending); object mode adds
// the average and total rows after at least two objects.
std::vector<CountRow> CountObjectRows(const CountResultContext& c,
                                      const std::vector<SegmObject>& sorted, bool ascending);
std::vector<CountRow> CountCategoryRows(const CountResultContext& c,
                                        const std::vector<CountCategoryStats>& sorted,
                                        bool ascending);

// Export fields, numbers with a '.' decimal point: object rows are name, x, y, [radius | a, b],
// perimeter, area, [percentage when a reference area exists], intensity; category rows have
// the ten list columns. No summary rows, no object numbers.
std::vector<QStringList> CountExportObjectFields(const CountResultContext& c,
                                                 const std::vector<SegmObject>& sorted,
                                                 bool ascending);
std::vector<QStringList> CountExportCategoryFields(const CountResultContext& c,
                                                   const std::vector<CountCategoryStats>& sorted,
                                                   bool ascending);
// Headers matching the export fields of the object mode.
QStringList CountExportObjectHeaders(const CountResultContext& c);

// A CSV text of the rows: fields quoted when they hold a comma, quote or line break; a text
// field starting with = + - @ (or a tab or carriage return) is led by a quote mark so that a
// spreadsheet keeps it as text. Numeric columns are passed in numeric and never altered. Lines
// end with CR LF, none after the last; a UTF-8 signature first when bom is set.
QByteArray CountCsvText(const std::vector<QStringList>& rows, const std::vector<bool>& numeric,
                        bool bom);
// Writes bytes to a temporary name beside path and renames it over path; an empty result or
// the error text.
QString WriteCountFile(const QString& path, const QByteArray& bytes);
// The picture put below a workbook's table: PNG bytes and the image's size in pixels.
struct CountWorkbookPicture {
    QByteArray png;
    int width = 0;
    int height = 0;
};
// The zero-based sheet row where the picture starts: one empty row below the header and the
// data rows.
inline int CountPictureRow(size_t dataRows)
{
    return int(dataRows) + 2;
}
// A workbook: header row, then the rows; cells of numeric columns as numbers, the rest as text;
// a picture (when given) below them at two thirds of its pixel size. A picture the workbook
// refuses is left out; the table is still written. Written to a temporary name and renamed; an
// empty result or the error text.
QString WriteCountWorkbook(const QString& path, const QStringList& headers,
                           const std::vector<QStringList>& rows, const std::vector<bool>& numeric,
                           const CountWorkbookPicture& picture = {});
