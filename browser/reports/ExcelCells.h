// Cell references and values of a worksheet: "B5" and its parts, rows shifted by inserted rows in
// references and formulas, and how a written text is stored.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct CellRef {
    int32_t column = 0; // 0-based: A is 0
    int32_t row = 0;    // 1-based
};

// "B5", "$AB$12" -> column and row; nothing for any other text.
std::optional<CellRef> ParseCellRef(const QString& text);
QString ColumnLetters(int32_t column);
QString FormatCellRef(CellRef ref);

// A reference list ("A1:B2 D4") with every row at or below fromRow moved down by shift.
QString ShiftRangeList(const QString& refs, int32_t fromRow, int32_t shift);
// A formula with the same-sheet cell references at or below fromRow moved down by shift; texts in
// quotes and references to other sheets are left alone.
QString ShiftFormulaRows(const QString& formula, int32_t fromRow, int32_t shift);

// A written value is stored as a number only when it is a plain decimal number ("12.5", "-3",
// "1e-3", no leading zeros); anything else, formulas-to-be such as "=1+1", "+A1", "-A1" and
// "@SUM(A1)" above all, is stored as text and shown as typed.
bool IsPlainNumber(const QString& text);
