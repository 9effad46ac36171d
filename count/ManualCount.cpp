/*
 * Keeps the marks a user sets by hand on an image, grouped into categories, and turns them into
 * drawing geometry and result texts. Marks are stored in image pixels; placement, zoom and screen
 * resolution enter only when a mark is drawn or hit, so zooming never alters the data. The
 * functions hold no state of their own: the caller passes the category list and the current index,
 * where -1 means none. The tables and the clipboard text both derive their shares from the total
 * over all categories.
 */
#include "count/ManualCount.h"

#include "platform/i18n/NumberText.h"
#include "platform/win/ScreenDpi.h"

#include <algorithm>

int32_t ClampManualMarkSize(int32_t size)
{
    return std::clamp(size, 1, 7);
}

int32_t ClampManualMarkShape(int32_t shape)
{
    return std::clamp(shape, 0, 6);
}

// Scales each coordinate by num / den and then adds the origin: x = 10 at zoom 3 / 2 with origin
// 100 lands on 115. MulDiv forms the product in 64 bits and rounds to the nearest integer. It
// returns -1 for a zero denominator, which the fallback to 1 prevents.
QPoint ManualMarkCentre(const QPoint& image, const ManualMarkPlacement& place)
{
    const int32_t den = place.zoomDen > 0 ? place.zoomDen : 1;
    return QPoint(MulDiv(image.x(), place.zoomNum, den), MulDiv(image.y(), place.zoomNum, den)) +
           place.origin;
}

// Rounds after each step, so the order matters: size 5 at 150 percent gives 8, and at 144 dpi 12,
// while a single combined step would give 11.
int32_t ManualMarkRadius(int32_t size, int32_t scalePercent, int32_t dpiX)
{
    return MulDiv(MulDiv(size, scalePercent, 100), dpiX, 96);
}

// The lower limit of 2 gives the smallest marks a wider target. No scale percentage enters here,
// unlike in ManualMarkRadius.
int32_t ManualEraseRadius(int32_t size, int32_t dpiX)
{
    return MulDiv(std::clamp(size, 2, 7), dpiX, 96);
}

// Removes at most one mark per category, the first in stored order that lies within reach, so one
// click can take marks from several categories. The distance is measured in client pixels, after
// placement.
int32_t EraseManualMarks(std::vector<CountManualCategory>& categories, const QPoint& client,
                         const ManualMarkPlacement& place, int32_t dpiX)
{
    int32_t removed = 0;
    for (CountManualCategory& c : categories) {
        const int64_t r = ManualEraseRadius(c.size, dpiX);
        for (auto it = c.points.begin(); it != c.points.end(); ++it) {
            const QPoint d = client - ManualMarkCentre(*it, place);
            const int64_t dx = d.x();
            const int64_t dy = d.y();
            // Compares squares in 64 bits and includes the rim: with r = 5 an offset of (3, 4)
            // gives 25 >= 25 and hits.
            if (r * r >= dx * dx + dy * dy) {
                c.points.erase(it);
                ++removed;
                // Needed after erase, which invalidates the iterator.
                break;
            }
        }
    }
    return removed;
}

bool AddManualMark(std::vector<CountManualCategory>& categories, int32_t current,
                   const QPoint& image, const QSize& imageSize)
{
    if (current < 0 || size_t(current) >= categories.size())
        return false;
    // Valid positions run from 0 to width - 1 and height - 1, so an empty image accepts no mark.
    if (image.x() < 0 || image.y() < 0 || image.x() >= imageSize.width() ||
        image.y() >= imageSize.height())
        return false;
    categories[size_t(current)].points.push_back(image);
    return true;
}

int32_t AddManualCategory(std::vector<CountManualCategory>& categories, const QString& name,
                          COLORREF color, int32_t size, int32_t shape)
{
    CountManualCategory c;
    c.name = name.trimmed();
    c.color = color;
    // Clamping before the cast keeps the value within uint8_t.
    c.size = uint8_t(ClampManualMarkSize(size));
    c.shape = uint8_t(ClampManualMarkShape(shape));
    categories.push_back(std::move(c));
    return int32_t(categories.size()) - 1;
}

bool DeleteManualCategory(std::vector<CountManualCategory>& categories, int32_t& current)
{
    if (current < 0 || size_t(current) >= categories.size())
        return false;
    categories.erase(categories.begin() + current);
    // Later indices have moved down by one, so the caller's selection is dropped and has to be
    // chosen anew.
    current = -1;
    return true;
}

bool ResetManualCategory(std::vector<CountManualCategory>& categories, int32_t current)
{
    if (current < 0 || size_t(current) >= categories.size())
        return false;
    categories[size_t(current)].points.clear();
    return true;
}

// Pulls an index past the end back to the last category: 5 with 3 categories becomes 2. A
// selection of -1 stays as it is.
int32_t FixManualCurrent(int32_t current, size_t count)
{
    if (count == 0)
        return -1;
    return int32_t(std::min<int64_t>(current, int64_t(count) - 1));
}

// Copies name, colour, size and shape but starts each category with no points.
std::vector<CountManualCategory>
ManualCategoryTemplates(const std::vector<CountManualCategory>& categories)
{
    std::vector<CountManualCategory> out;
    out.reserve(categories.size());
    for (const CountManualCategory& c : categories)
        out.push_back(CountManualCategory{c.name, c.color, c.size, c.shape, {}});
    return out;
}

// Depends on the number of categories alone, not on whether there are marks.
int32_t ManualListRowCount(size_t categories)
{
    return int32_t(categories) + (categories >= 2 ? 1 : 0);
}

size_t ManualMarkTotal(const std::vector<CountManualCategory>& categories)
{
    size_t total = 0;
    for (const CountManualCategory& c : categories)
        total += c.points.size();
    return total;
}

// Empty text for a zero total avoids the division; 1 of 3 gives 33.33 percent.
QString ManualShareText(size_t count, size_t total)
{
    if (total == 0)
        return {};
    return FormatDecimal(double(count) * 100.0 / double(total), 2) + QLatin1Char('%');
}

QString ManualCategoryName(const CountManualCategory& c, const ManualCountTexts& texts)
{
    return c.name.isEmpty() ? texts.noName : c.name;
}

QStringList ManualCountHeaders(const ManualCountTexts& texts)
{
    return {texts.type, texts.count, texts.percent};
}

std::vector<QStringList> ManualCountRows(const std::vector<CountManualCategory>& categories,
                                         const ManualCountTexts& texts)
{
    const size_t total = ManualMarkTotal(categories);
    std::vector<QStringList> rows;
    for (const CountManualCategory& c : categories)
        rows.push_back({ManualCategoryName(c, texts), QString::number(c.points.size()),
                        ManualShareText(c.points.size(), total)});
    // A single category would equal the total, so the extra row appears from two categories on,
    // and only when there are marks.
    if (total > 0 && categories.size() >= 2)
        rows.push_back({texts.total, QString::number(total), QStringLiteral("100%")});
    return rows;
}

QString ManualCountClipboardText(const std::vector<CountManualCategory>& categories,
                                 const ManualCountTexts& texts)
{
    const QString crlf = QStringLiteral("\r\n");
    const QChar tab(u'\t');
    QString text = texts.type + tab + texts.count + tab + texts.percent + crlf;
    const size_t total = ManualMarkTotal(categories);
    for (const CountManualCategory& c : categories)
        text += ManualCategoryName(c, texts) + tab + QString::number(c.points.size()) + tab +
                ManualShareText(c.points.size(), total) + crlf;
    // The total line carries no line break at its end, unlike the lines before it.
    if (total > 0 && categories.size() >= 2)
        text += texts.total + tab + QString::number(total) + QStringLiteral("\t100%");
    return text;
}

QRect ManualMarkBox(const QPoint& centre, int32_t r)
{
    // Edges as left/top/right/bottom (the right and bottom edges themselves are outside).
    return QRect(QPoint(centre.x() - r, centre.y() - r), QSize(2 * r, 2 * r));
}

std::vector<QPoint> ManualMarkPolygon(int32_t shape, const QRect& box)
{
    const int32_t l = box.left();
    const int32_t t = box.top();
    // QRect::right() is left + width - 1, so the outer edges are computed from the width and
    // height. For centre 10 and radius 4 the edges are 6 and 14, and their middle is 10 again.
    const int32_t r = box.left() + box.width();
    const int32_t b = box.top() + box.height();
    const int32_t mx = (l + r) / 2;
    const int32_t my = (t + b) / 2;
    switch (ManualMarkShape(shape)) {
    case ManualMarkShape::Triangle0:
        return {{mx, t}, {l, b}, {r, b}};
    case ManualMarkShape::Triangle1:
        return {{mx, b}, {l, t}, {r, t}};
    case ManualMarkShape::Triangle2:
        return {{l, t}, {l, b}, {r, my}};
    case ManualMarkShape::Triangle3:
        return {{r, b}, {r, t}, {l, my}};
    case ManualMarkShape::Diamond:
        return {{l, my}, {mx, t}, {r, my}, {mx, b}};
    // An empty list means that the shape is not drawn as a polygon.
    default:
        return {};
    }
}

// The size plus 5 is a height in points, 72 to the inch: size 3 at 100 percent and 96 dpi gives 8
// * 96 / 72, rounded to 11 pixels.
int32_t ManualSequenceFontPixels(int32_t size, int32_t scalePercent, int32_t dpiY)
{
    return MulDiv(MulDiv(size + 5, scalePercent, 100), dpiY, 72);
}

// Takes the image height as a whole percentage of 1024 first, cutting off the fraction: 768 gives
// 75, and a zoom of 200 then gives 150.
int32_t ManualExportScale(int32_t zoomPercent, int32_t imageHeight)
{
    return zoomPercent * (imageHeight * 100 / 1024) / 100;
}
