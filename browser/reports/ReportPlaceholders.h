// The placeholder grammar of report templates: inline placeholders ("{{YYYY}}", "{{LU}}",
// "{{MT.t.r.c}}" ...) replaced wherever they stand, the table forms that must fill a whole cell
// ("{{MT}}", "{{MT.t}}", "{{MT.t.r}}", "{{MH}}"), and the picture marks ("{{IP}}", "{{IPn}}").
// Matching is case-sensitive: "{{mm}}" is the month, "{{MM}}" the minute.
#pragma once

#include "browser/reports/ReportData.h"

#include <QDateTime>
#include <QHash>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Resolves the text between "{{" and "}}" of an inline placeholder to its value.
class PlaceholderResolver {
public:
    // The date and time placeholders use now; the unit placeholders the calibrated unit when the
    // first table is calibrated, else the pixel unit.
    PlaceholderResolver(const ReportData& data, const QDateTime& now);

    // The value of a placeholder, or nothing when it names no data of this report (it then stays
    // in the document as typed).
    std::optional<QString> Resolve(QStringView token) const;

private:
    const ReportData& m_data;
    std::vector<int32_t> m_positions;
    QHash<QString, QString> m_common;
};

// Replaces every inline placeholder of text in one pass from left to right: a value is never
// searched again, so a value that itself looks like a placeholder stays as it is.
QString ExpandPlaceholders(const QString& text, const PlaceholderResolver& resolver);

// The same over text that a document keeps in several pieces (the runs of a paragraph): a
// placeholder may start in one piece and end in another. Its value goes into the piece where it
// starts; the rest of its text is removed from the following pieces, which keep their own text.
// Returns whether anything was replaced.
bool ExpandPlaceholdersInPieces(std::vector<QString>& pieces, const PlaceholderResolver& resolver);

enum class TableForm { None, AllRows, TableRows, OneRow, Header };

struct TablePlaceholder {
    TableForm form = TableForm::None;
    int32_t table = 0; // 1-based, for TableRows and OneRow
    int32_t row = 0;   // 1-based, for OneRow
};

// The table form that text is, exactly (no spaces around it); {{MT.t}} and {{MT.t.r}} only name
// tables and rows of the report, in plain decimal.
TablePlaceholder ParseTablePlaceholder(const QString& text, const ReportData& data);

// The number of a picture mark (a picture's title, else its alternative text): 0 for "{{IP}}",
// n for "{{IP" followed by the decimal number n; nothing when it is no picture placeholder.
std::optional<uint32_t> PictureMarkNumber(const QString& mark);

// The image (0-based) each picture slot receives, or -1: when every slot is numbered, slot n gets
// image n; otherwise the slots take the images in their order.
std::vector<int32_t> AssignImagesToSlots(const std::vector<uint32_t>& slotNumbers,
                                         size_t imageCount);

// The size of a picture that fills the slot's box at the image's aspect ratio.
QSizeF FitPictureToSlot(QSizeF slot, QSize image);
