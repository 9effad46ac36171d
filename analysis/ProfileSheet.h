// A line profile as a spreadsheet workbook, for the profile window's export to the desktop's
// spreadsheet program.
#pragma once

#include "analysis/GraphData.h"

#include <QString>

#include <vector>

// Writes one sheet, a row per sample from the first row on, no header: colour samples as red,
// green, blue and brightness (columns A to D), grey samples as brightness alone (column A).
// Brightness is capped at level. False when the file could not be written.
bool WriteProfileWorkbook(const QString& path, const std::vector<COLORREF16>& samples, int level);
