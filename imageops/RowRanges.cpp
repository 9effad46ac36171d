// RowRanges: contiguous row ranges on the row pool.
#include "imageops/RowRanges.h"

#include "imageops/RowPool.h"

#include <algorithm>

namespace {

// Below this much image a range costs more to hand to a thread than to run here.
constexpr int64_t kMinRangeBytes = 128 * 1024;

} // namespace

int RowRangeCount(int64_t rows, int64_t rowBytes)
{
    if (rows <= 1 || rowBytes <= 0)
        return 1;
    const int64_t byBytes = std::max<int64_t>(1, rows * rowBytes / kMinRangeBytes);
    return int(std::min<int64_t>({byBytes, rows, int64_t(RowPoolThreads())}));
}

void RunRowRanges(int parts, int64_t rows,
                  const std::function<void(int part, int64_t begin, int64_t end)>& body)
{
    if (rows <= 0)
        return;
    parts = int(std::clamp<int64_t>(parts, 1, rows));
    if (parts == 1) {
        body(0, 0, rows);
        return;
    }
    RunRowParts(parts, [&](int part) {
        const int64_t begin = rows * part / parts;
        const int64_t end = rows * (part + 1) / parts;
        body(part, begin, end);
    });
}

void ForRowRanges(int64_t rows, int64_t rowBytes,
                  const std::function<void(int64_t begin, int64_t end)>& body)
{
    RunRowRanges(RowRangeCount(rows, rowBytes), rows,
                 [&](int, int64_t begin, int64_t end) { body(begin, end); });
}
