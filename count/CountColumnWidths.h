// The count result list's column widths kept as fractions of the usable width, one set per
// column count, so that the object layouts (7 and 8 columns) and the category layout (10)
// each come back as the user left them at any pane width.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Profile value name of the set for n columns (section "Workspace").
QString CountColumnWidthsEntry(int columns);

// The bytes to store: one little-endian double per column, width / usable with
// usable = client width - DPI(16) - scroll-bar width. Nothing when usable is not above DPI(16).
std::optional<QByteArray> CountColumnFractions(const std::vector<int>& widths, int clientWidth,
                                               int scrollBarWidth, int dpi);

// The widths to set for n columns from stored bytes (any size other than n doubles counts as
// missing): usable = client width - DPI(64) - scroll-bar width; a missing fraction or one below
// 0.001 is an equal share; no column is narrower than DPI(8). Nothing when usable is not above
// DPI(64).
std::optional<std::vector<int>> CountColumnWidthsFrom(const std::optional<QByteArray>& stored,
                                                      int columns, int clientWidth,
                                                      int scrollBarWidth, int dpi);
