// RowRanges: a loop over independent image rows, split into ranges that run at once on the row
// pool.
#pragma once

#include <cstdint>
#include <functional>

// How many ranges rows of rowBytes each are worth splitting into: one per pool thread, but
// none smaller than a chunk whose work outweighs waking a thread; 1 for small images.
int RowRangeCount(int64_t rows, int64_t rowBytes);

// Runs body(part, begin, end) for `parts` contiguous ranges that cover [0, rows) in order;
// part numbers 0 … parts - 1 let a body keep its own partial results. Returns when all are
// done. Bodies must not throw and must write only their own rows.
void RunRowRanges(int parts, int64_t rows,
                  const std::function<void(int part, int64_t begin, int64_t end)>& body);

// The common case: body(begin, end) over ranges of RowRangeCount(rows, rowBytes).
void ForRowRanges(int64_t rows, int64_t rowBytes,
                  const std::function<void(int64_t begin, int64_t end)>& body);
