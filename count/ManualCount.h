// Manual counting without widgets: the categories with their marks, the rules of clicks,
// erasing, adding and removing categories, the table the list and the exports show, and the
// geometry of a drawn mark.
#pragma once

#include "count/CountPalette.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

enum class ManualMarkShape : uint8_t {
    Square = 0,
    Circle = 1,
    Triangle0 = 2, // pointing up
    Triangle1 = 3, // pointing down
    Triangle2 = 4, // pointing right
    Triangle3 = 5, // pointing left
    Diamond = 6,
};

struct CountManualCategory {
    QString name;
    COLORREF color = 0;
    uint8_t size = 3;           // 1..7: half the width of a mark in device-independent pixels
    uint8_t shape = 0;          // ManualMarkShape
    std::vector<QPoint> points; // image pixels, in the order of the clicks
};

// The last choices of the add dialog as the profile holds them, brought into range.
int32_t ClampManualMarkSize(int32_t size);   // 1..7
int32_t ClampManualMarkShape(int32_t shape); // 0..6

// The view's zoom and where the image's top-left corner lies in the client area.
struct ManualMarkPlacement {
    int32_t zoomNum = 1;
    int32_t zoomDen = 1;
    QPoint origin; // image corner in client coordinates (scroll taken off)
};
// The centre of an image point's mark in client coordinates.
QPoint ManualMarkCentre(const QPoint& image, const ManualMarkPlacement& place);
// Half width of a drawn mark in drawing pixels at a scale percent and a horizontal DPI.
int32_t ManualMarkRadius(int32_t size, int32_t scalePercent, int32_t dpiX);
// Radius within which an erase click hits a mark (small marks keep a usable target).
int32_t ManualEraseRadius(int32_t size, int32_t dpiX);
// An erase click: per category, the first mark (in order of addition) within its hit radius
// goes. Returns the number of marks removed (at most one per category).
int32_t EraseManualMarks(std::vector<CountManualCategory>& categories, const QPoint& client,
                         const ManualMarkPlacement& place, int32_t dpiX);
// A marking click at an image point: appended to the current category when the point lies on
// the image and the index is valid. Returns whether a mark was added.
bool AddManualMark(std::vector<CountManualCategory>& categories, int32_t current,
                   const QPoint& image, const QSize& imageSize);

// A new category from the add dialog, appended; returns its index (the new current one).
int32_t AddManualCategory(std::vector<CountManualCategory>& categories, const QString& name,
                          COLORREF color, int32_t size, int32_t shape);
// Delete: the current category goes; the current index becomes -1. False for an invalid index.
bool DeleteManualCategory(std::vector<CountManualCategory>& categories, int32_t& current);
// Reset: the current category loses its marks. False for an invalid index.
bool ResetManualCategory(std::vector<CountManualCategory>& categories, int32_t current);
// The current index after the list changed under it: -1 without categories, else at most the
// last index.
int32_t FixManualCurrent(int32_t current, size_t count);
// Templates of categories: the same names, colours, sizes and shapes, without marks.
std::vector<CountManualCategory>
ManualCategoryTemplates(const std::vector<CountManualCategory>& categories);
// Rows the list shows: one per category and, with two or more, the total row.
int32_t ManualListRowCount(size_t categories);

// The table of the list and the exports.
struct ManualCountTexts {
    QString type = QStringLiteral("Type");
    QString count = QStringLiteral("Count");
    QString percent = QStringLiteral("Percentage");
    QString total = QStringLiteral("Total");
    QString noName = QStringLiteral("(No Name)");
};
size_t ManualMarkTotal(const std::vector<CountManualCategory>& categories);
// "25.00%"; empty when there are no marks at all.
QString ManualShareText(size_t count, size_t total);
// The shown name: the category's, or the no-name text for an empty one.
QString ManualCategoryName(const CountManualCategory& c, const ManualCountTexts& texts);
// Rows of the exports (name, count, share): one per category, then the total line when
// there are marks and at least two categories.
std::vector<QStringList> ManualCountRows(const std::vector<CountManualCategory>& categories,
                                         const ManualCountTexts& texts);
QStringList ManualCountHeaders(const ManualCountTexts& texts);
// The clipboard text: tab-separated, CR LF after the header and every category line; the total
// line has no line break after it.
QString ManualCountClipboardText(const std::vector<CountManualCategory>& categories,
                                 const ManualCountTexts& texts);

// Geometry of one mark: the box around the centre and, for the polygon shapes, their corners
// (empty for the square and the ellipse).
QRect ManualMarkBox(const QPoint& centre, int32_t r);
std::vector<QPoint> ManualMarkPolygon(int32_t shape, const QRect& box);
// Height in pixels of a mark's sequence number.
int32_t ManualSequenceFontPixels(int32_t size, int32_t scalePercent, int32_t dpiY);
// The export's scale percent: the zoom of the options grown with the image height per 1024 rows.
int32_t ManualExportScale(int32_t zoomPercent, int32_t imageHeight);
