// The browser's column mapping.
#include "db/DbFrameColumns.h"

#include <algorithm>
#include <numeric>

// Translates between a column's place in the list header and its index in the column vector, using
// each column's visible flag and order. A header lookup compares the position with the stored
// order directly, so it relies on the visible columns having been renumbered 0, 1, 2 … beforehand.
// Moving a column renumbers before and after the change, which keeps both views in step.
int32_t HeaderToColumnIndex(const std::vector<DbColumn>& columns, int32_t position)
{
    if (position < 0)
        return -1;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].visible && columns[i].order == position)
            return int32_t(i);
    return -1;
}

std::vector<size_t> RenumberVisibleDbColumns(std::vector<DbColumn>& columns)
{
    std::vector<size_t> visible;
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].visible)
            visible.push_back(i);
    // Indices are sorted, not the columns, so the vector keeps its layout. Visible orders 5, 2, 5
    // give the indices 1, 0, 2, and the columns then hold 1, 0, 2.
    std::stable_sort(visible.begin(), visible.end(),
                     [&](size_t a, size_t b) { return columns[a].order < columns[b].order; });
    for (size_t k = 0; k < visible.size(); ++k)
        columns[visible[k]].order = int32_t(k);
    return visible;
}

std::vector<size_t> DbFindColumnIndices(const std::vector<DbColumn>& columns)
{
    std::vector<size_t> found;
    for (size_t i = 0; i < columns.size(); ++i) {
        const DbColumn& c = columns[i];
        if (!c.visible || c.name == QLatin1String("CIMAGE"))
            continue;
        switch (c.kind) {
        case DbValueKind::BigInt:
        case DbValueKind::Int:
        case DbValueKind::Text:
        case DbValueKind::Decimal:
        case DbValueKind::SmallInt:
        case DbValueKind::Double:
        case DbValueKind::Timestamp:
        case DbValueKind::Date:
            found.push_back(i);
            break;
        default:
            break;
        }
    }
    return found;
}

void MoveDbColumn(std::vector<DbColumn>& columns, int32_t from, int32_t to)
{
    std::vector<size_t> order = RenumberVisibleDbColumns(columns);
    // The renumbering above has already happened, so even a refused move leaves the orders without
    // gaps.
    if (from < 0 || to < 0 || size_t(from) >= order.size() || size_t(to) >= order.size())
        return;
    const size_t moved = order[size_t(from)];
    order.erase(order.begin() + from);
    // The target counts positions after the removal: moving 0 to 2 in A B C D gives B C A D.
    order.insert(order.begin() + to, moved);
    for (size_t k = 0; k < order.size(); ++k)
        columns[order[k]].order = int32_t(k);
}

int32_t DbColumnPixelWidth(int32_t share, int32_t usableWidth)
{
    // The product needs 64 bits: 250000 times 10000 pixels exceeds int32_t.
    return int32_t(int64_t(std::max(usableWidth, 0)) * share / 1000000);
}

int32_t DbColumnShare(int32_t pixels, int32_t usableWidth)
{
    if (usableWidth <= 0)
        return 0;
    // Division truncates, so a round trip can lose a pixel: 1 of 3 gives 333333, which converts
    // back to 0.
    return int32_t(std::clamp<int64_t>(int64_t(pixels) * 1000000 / usableWidth, 0, 1000000));
}

void AddDbFindHistory(QStringList& history, const QString& text)
{
    if (text.isEmpty() || history.contains(text))
        return;
    history.prepend(text);
    while (history.size() > DbFindHistorySize)
        history.removeLast();
}
