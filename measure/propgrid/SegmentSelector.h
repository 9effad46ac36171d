// The segment selectors of the geometry group: their options and the export entries.
#pragma once

#include <QString>

#include <vector>

class QWidget;
class Shape;

// The segment lengths (or angles in the current angle unit) of a shape in the value format;
// an empty text where the shape cannot give a value.
std::vector<QString> SegmentValueTexts(const Shape& shape, bool angles);

// The values a shape can give, joined by commas (the clipboard and file form).
QString JoinSegmentValues(const std::vector<QString>& texts);
// The joined values as the whole file (no line end), through a temporary name.
bool WriteSegmentValuesFile(const QString& path, const QString& joined);

// Export entry 0 copies the joined values to the clipboard, 1 saves them to a CSV file chosen by
// the user, 2 opens a new workbook with one value a row in column A in the desktop's program.
void ExportSegmentValues(const Shape& shape, bool angles, int exportIndex, QWidget* parent);
