// The segment selectors of the geometry group: their options and the export entries.
#pragma once

#include <QString>

#include <vector>

class QWidget;
class Shape;

// The segment lengths (or angles in the current angle unit) of a shape in the value format;
// an empty text where the shape cannot give a value.
std::vector<QString> SegmentValueTexts(const Shape& shape, bool angles);

// Export entry 0 copies the values to the clipboard, 1 saves them as a CSV file chosen by the
// user, 2 opens them as a spreadsheet (a CSV file handed to the desktop's program).
void ExportSegmentValues(const Shape& shape, bool angles, int exportIndex, QWidget* parent);
